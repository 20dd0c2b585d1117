/*
 * Out-of-line helpers for records: texts for a wrong array length, the check that an array form
 * has no surplus elements, and the kept-member path, where unknown members are collected while
 * reading and merged under the named members and tag when writing.
 */
#include "schema/record.hpp"

namespace qx::schema::detail {

// Builds, for example, prefix "struct ", name "TextConfig" and n 2 into "struct TextConfig with 2
// elements"; n 1 takes the singular.
std::string record_expecting(std::string_view prefix, std::string_view name, std::size_t n) {
  std::string s(prefix);
  s += name;
  s += " with ";
  s += std::to_string(n);
  s += n == 1 ? " element" : " elements";
  return s;
}

std::string elements_in_sequence(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

json::Object kept_object(const json::RawValue& kept) {
  json::Value v = value_of_written(kept.text());
  auto* o = v.if_object();
  // Kept text whose value is not an object yields an empty object.
  return o ? std::move(*o) : json::Object();
}

json::Object kept_object(const std::map<std::string, json::Value>& kept) {
  json::Object o;
  for (auto& [name, value] : kept) o.push_sorted(name, value);
  return o;
}

void write_merged(json::Out& out, json::Object kept, std::string_view named, std::string_view tag_key,
                  std::string_view tag) {
  // The named members' text was written by this library from values read
  // within the nesting budget, inside the records around them.
  json::Scanner sc(named, 4 * json::Scanner::kDepthBudget);
  auto v = sc.read_value();
  // A named text that fails to read or is not an object adds nothing; otherwise each named member
  // is inserted into the kept object, over any kept member of that key.
  if (auto* o = v ? v->if_object() : nullptr)
    for (auto& m : *o) kept.insert(m.key, std::move(m.value));
  json::Value all(std::move(kept));
  json::write_value(out, tag_key.empty() ? all : with_tag(std::move(all), tag_key, tag));
}

Status keep_member(json::Scanner& sc, std::string_view name, json::RawValue& kept) {
  auto v = json::read_raw_value(sc);
  if (!v) return fail(std::move(v.error()));
  std::string text = kept.take_text();
  // Extends the kept object text in place: "null" means nothing is kept yet and starts a fresh
  // "{", otherwise the closing brace becomes a comma, so {"a":1} plus b with 2 becomes
  // {"a":1,"b":2}.
  if (text == "null") text = "{";
  else text.back() = ',';
  json::write_string(text, name);
  text += ':';
  text += v->text();
  text += '}';
  kept = json::RawValue::from_canonical(std::move(text));
  return {};
}

Status keep_member(json::Scanner& sc, std::string_view name, std::map<std::string, json::Value>& kept) {
  auto v = sc.read_value();
  if (!v) return fail(std::move(v.error()));
  // A repeated unknown name replaces the earlier value, so the last one is kept.
  kept.insert_or_assign(std::string(name), std::move(*v));
  return {};
}

Status no_surplus_elements(const TextIn& in, bool& first, std::size_t n) {
  std::size_t given = n;
  // Content may come straight from a payload's text: every step checked.
  while (true) {
    auto more = in.sc.next_element(first);
    if (!more) return fail(std::move(more.error()));
    if (!*more) break;
    if (auto st = in.sc.skip_value(); !st) return st;
    ++given;
  }
  // `given` starts at n and counts each further element skipped; for example, n 3 with 5 elements
  // fails reporting length 5.
  if (given == n) return {};
  if (in.rules.value_wording) return fail(json::invalid_length(given, "fewer elements in array"));
  return fail(json::invalid_length(given, elements_in_sequence(n)));
}

}  // namespace qx::schema::detail
