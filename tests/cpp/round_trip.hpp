// Shared read-and-write-back helpers of the C++ tests: a record read from
// text (through a JSON value or through buffered content) and written back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/format.hpp"
#include "json/error.hpp"
#include "json/scanner.hpp"
#include "json/view.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "schema/codec.hpp"

namespace qx::testdata {

inline std::string error_text(const json::Error& e) { return e.text(); }
inline std::string error_text(const ConversionFailure& e) { return e.message; }

// Parses the text into a JSON value, reads a record from it with `read` and
// writes it back with `write`: the written text, or the reading error's text.
// Text that is not JSON is a fault of the test, reported as such.
template <class Read, class Write>
std::string value_round_trip(std::string_view text, Read read, Write write) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v.has_value()) << "test input is not JSON: " << text;
  if (!v) return "not JSON";
  auto r = read(*v);
  if (!r) return error_text(r.error());
  return json::to_string(write(*r));
}

// Buffers the text (members in text order, repeats kept) and reads a record
// from the content with `read`; the written text or the error's text.
template <class Read, class Write>
std::string content_round_trip(std::string_view text, Read read, Write write) {
  json::Scanner sc(text);
  auto c = json::skip_to_view(sc);
  EXPECT_TRUE(c.has_value()) << "test input is not JSON: " << text;
  if (!c) return "not JSON";
  auto r = read(*c);
  if (!r) return error_text(r.error());
  return json::to_string(write(*r));
}

// The value with the null members of every object left out, except members
// named `keep` (a written record keeps some nulls, such as finish_reason).
inline json::Value without_nulls(const json::Value& v, std::string_view keep = {}) {
  if (auto* a = v.if_array()) {
    json::Array out;
    for (auto& e : *a) out.push_back(without_nulls(e, keep));
    return json::Value(std::move(out));
  }
  if (auto* o = v.if_object()) {
    json::Object out;
    for (auto& m : *o)
      if (!m.value.is_null() || (!keep.empty() && m.key == keep)) out.insert(m.key, without_nulls(m.value, keep));
    return json::Value(std::move(out));
  }
  return v;
}

}  // namespace qx::testdata
