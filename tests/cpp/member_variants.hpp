// Hostile variants of a recorded payload: every member (at any depth, array
// elements too) replaced in turn by a value of each kind, and each object
// given a repeat of one of its members at its end. Readers with a fast road
// and a reference road are compared over them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/scanner.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace qx::testdata {

// One value of each kind, and the shapes the readers treat apart: signed and
// float zeros, escapes, a tag of another kind, tagged arrays, repeats, a list
// too long for any record, deep nesting.
inline const std::vector<std::string>& replacement_texts() {
  static const std::vector<std::string> texts = {
      "null", "true", "false", "0", "-0", "7", "-3", "1.5", "1e2", "-0.0", "18446744073709551615",
      R"("")", R"("s")", R"("\u00e9\n")", "[]", "[0,0,0,0,0,0,0,0,0]", R"(["text","a"])", R"([{"type":"text"}])",
      "{}", R"({"type":"text","text":"a"})", R"({"type":0})", R"({"a":1,"a":[2]})", "[[[[[[[[]]]]]]]]",
  };
  return texts;
}

namespace detail {

inline void collect_variants(const json::Value& root, json::Value& at, std::vector<std::string>& out,
                             std::size_t kinds) {
  auto replace_here = [&](json::Value& slot) {
    json::Value saved = slot;
    for (std::size_t k = 0; k < kinds && k < replacement_texts().size(); ++k) {
      const auto& r = replacement_texts()[k * replacement_texts().size() / kinds];
      slot = *json::parse_value(r);
      out.push_back(json::to_string(root));
    }
    slot = std::move(saved);
  };
  if (auto* o = at.if_object()) {
    for (auto& m : *o) {
      replace_here(m.value);
      collect_variants(root, m.value, out, kinds);
    }
  } else if (auto* a = at.if_array()) {
    for (auto& e : *a) {
      replace_here(e);
      collect_variants(root, e, out, kinds);
    }
  }
}

}  // namespace detail

// The shape of a value: every string but a "type" member's emptied, every
// number 0; events of one shape take the same roads.
inline std::string shape_of(const json::Value& v, bool is_type = false) {
  if (auto* o = v.if_object()) {
    std::string s = "{";
    for (auto& m : *o) s += m.key + ":" + shape_of(m.value, m.key == "type") + ",";
    return s + "}";
  }
  if (auto* a = v.if_array()) {
    std::string s = "[";
    for (auto& e : *a) s += shape_of(e) + ",";
    return s + "]";
  }
  if (v.is_string()) return is_type ? json::to_string(v) : "\"\"";
  if (v.is_null() || v.is_bool()) return json::to_string(v);
  return "0";
}

// The variants of `text` (one JSON value); none when it does not read. With
// `kinds` below the number of replacement texts, that many of them, spread
// over the list.
inline std::vector<std::string> member_variants(std::string_view text, std::size_t kinds = SIZE_MAX) {
  kinds = std::min(kinds, replacement_texts().size());
  std::vector<std::string> out;
  auto v = json::parse_value(text);
  if (!v) return out;
  json::Value root = std::move(*v);
  detail::collect_variants(root, root, out, kinds);
  // A repeated member at the end of the text: its value stands in the JSON
  // value, which readers of the text must see.
  if (!text.empty() && text.back() == '}' && root.if_object() && root.as_object().begin() != root.as_object().end()) {
    for (auto& m : root.as_object()) {
      std::string key;
      json::write_value(key, json::Value(m.key));
      for (const char* r : {"null", "0", R"("x")", "[]"})
        out.push_back(std::string(text.substr(0, text.size() - 1)) + "," + key + ":" + r + "}");
    }
  }
  return out;
}

}  // namespace qx::testdata
