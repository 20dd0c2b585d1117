// What model headers and conversions need of the codecs, without the
// scanner: TextIn, the Codec template and the writers. Readers are
// instantiated in the .cpp files that include codec.hpp, so that a change
// to the scanner rebuilds the readers alone.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/error.hpp"
#include "json/out.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace qx::json {
class Scanner;
}  // namespace qx::json

namespace qx::schema {

using json::Status;
using json::fail;

// How a read goes, set where it starts: a payload's text, or buffered
// content (a union's variant, an untagged union's form, a JSON value).
struct Rules {
  // Content: checked already, so no syntax error arises in it; its errors
  // carry no position (the reader that started it positions them).
  bool content = false;
  // A union's tag may be the alternative's position.
  bool integer_tags = false;
  // `{}` reads as a unit value.
  bool empty_object_unit = false;
  // Surplus array elements are "fewer elements in array".
  bool value_wording = false;
  // For the outcome of the text's JSON value: an untagged union in content
  // reads the value as that value holds it (a repeated member the last).
  bool as_value = false;
  // A failure only sends the caller to another road: a union fails at once
  // rather than check the value for its error.
  bool trial = false;
};
namespace rules {
inline constexpr Rules text{};
// A tagged union's variant.
inline constexpr Rules buffered{.content = true, .integer_tags = true, .empty_object_unit = true};
// An untagged union's form.
inline constexpr Rules form{.content = true, .integer_tags = true};
// A JSON value (stream events, collector input).
inline constexpr Rules value{.content = true, .value_wording = true};
}  // namespace rules

// A compile-time string, for names in descriptions.
template <std::size_t N>
struct Lit {
  char s[N];
  constexpr Lit(const char (&a)[N]) { std::copy_n(a, N, s); }
  constexpr std::string_view view() const { return {s, N - 1}; }
};

// The location of the value being read: a chain of segments on the stack.
struct Path {
  enum class Kind : std::uint8_t { Root, Index, Key, Optional };
  Kind kind = Kind::Root;
  const Path* parent = nullptr;
  std::uint64_t index = 0;
  std::string_view key;

  static Path index_of(const Path& p, std::uint64_t i) { return Path{Kind::Index, &p, i, {}}; }
  static Path key_of(const Path& p, std::string_view k) { return Path{Kind::Key, &p, 0, k}; }
  static Path optional_of(const Path& p) { return Path{Kind::Optional, &p, 0, {}}; }
};

// "." for the root; else the segments joined by ".", "?" for an optional.
std::string render_path(const Path& p);

// The unknown member paths of one payload parse, in text order.
using UnknownFieldSink = std::vector<std::string>;

// What a reader reads from: the scanner, the place in the payload, where
// unknown members are reported, and how (taken by const reference).
struct TextIn {
  json::Scanner& sc;
  const Path& path;
  UnknownFieldSink* sink;
  Rules rules = rules::text;

  TextIn at(const Path& p) const { return TextIn{sc, p, sink, rules}; }
  // The same place with nothing reported.
  TextIn quiet() const { return TextIn{sc, path, nullptr, rules}; }
  // The same place read as content by `r`, with nothing reported.
  TextIn as_content(Rules r) const { return TextIn{sc, path, nullptr, r}; }
};
template <class T, class Enable = void>
struct Codec;

// The kinds of JSON value a codec can read (any kind without `shape`).
namespace shape {
inline constexpr unsigned Null = 1, Bool = 2, Number = 4, Text = 8, List = 16, Object = 32, Any = 63;
}  // namespace shape

// The shape bit of the value starting with byte c (0 for none).
constexpr unsigned shape_of_byte(int c) {
  switch (c) {
    case 'n': return shape::Null;
    case 't': case 'f': return shape::Bool;
    case '"': return shape::Text;
    case '[': return shape::List;
    case '{': return shape::Object;
    default: return (c == '-' || (c >= '0' && c <= '9')) ? shape::Number : 0;
  }
}

template <class C>
constexpr unsigned shape_of() {
  if constexpr (requires { C::shape; }) return C::shape;
  else return shape::Any;
}

// Exact codecs read from text what they read as an untagged union's form in
// content, so a failure on the text means the form does not match: scalars,
// enumerations and free values; lists, optionals, maps and records as their
// elements or members are.
template <class C>
constexpr bool exact_of() {
  if constexpr (requires { C::exact; }) return C::exact;
  else return false;
}

// Writes v as JSON text with codec C: its own text writer, else its JSON value.
template <class C, class T>
void write_with(json::Out& out, const T& v) {
  if constexpr (requires { C::write_text(out, v); }) C::write_text(out, v);
  else json::write_value(out, C::write(v));
}

namespace detail {
// The JSON value of `text`, a text this library wrote (read with room for
// the records around values read within the nesting budget).
json::Value value_of_written(std::string_view text);
// The JSON value of the text `write` appends.
template <class Write>
json::Value value_of_text(Write&& write) {
  std::string text;
  {
    json::Out out(text);
    write(out);
  }
  return value_of_written(text);
}
// Adds the tag member to a written variant (replacing a member of that name).
json::Value with_tag(json::Value v, std::string_view key, std::string_view tag);
// Whether a name or tag is written as it stands, without escaping.
constexpr bool plain_text(std::string_view s) {
  for (char c : s)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}
// The N bytes of `parts` joined, at compile time (member texts to write).
template <std::size_t N>
constexpr std::array<char, N> joined(std::initializer_list<std::string_view> parts) {
  std::array<char, N> out{};
  std::size_t n = 0;
  for (auto part : parts)
    for (char c : part) out[n++] = c;
  return out;
}
// Writes `"key":`, given as `,"key":`, with its comma unless it is first.
[[gnu::always_inline]] inline void write_quoted_key(json::Out& out, std::string_view comma_quoted, bool& first) {
  out.append(comma_quoted.data() + (first ? 1 : 0), comma_quoted.size() - (first ? 1 : 0));
  first = false;
}
// The key and the tag of a tag member's text `,"key":"tag"`.
constexpr std::string_view key_of_member(std::string_view member) {
  return member.substr(2, member.find('"', 2) - 2);
}
constexpr std::string_view tag_of_member(std::string_view member) {
  std::size_t at = key_of_member(member).size() + 5;
  return member.substr(at, member.size() - at - 1);
}
}  // namespace detail

// Writes v as an object with the tag member `member` (`,"key":"tag"`)
// merged in key order.
template <class C, class T>
void write_tagged_with(json::Out& out, const T& v, std::string_view member) {
  if constexpr (requires { C::write_tagged_text(out, v, member); }) C::write_tagged_text(out, v, member);
  else if constexpr (requires { C::write_text(out, v, member); }) C::write_text(out, v, member);
  else
    json::write_value(out, detail::with_tag(detail::value_of_text([&](json::Out& s) { write_with<C>(s, v); }),
                                            detail::key_of_member(member), detail::tag_of_member(member)));
}

// A failure that only sends a reader to another road.
inline std::unexpected<json::Error> fall_back() { return std::unexpected<json::Error>(json::Error{}); }

// How a union reads a variant record from inside its object (or array).
struct VariantText {
  std::string_view tag_key;   // the union's tag member, left out where met (none when empty)
  bool first = true;          // no member (element) has been read yet
  bool tag_seen = false;      // the union has read the tag member already
  bool elements = false;      // the array form, after its tag element: the variant's elements follow
  // The tag's value as the union's look-ahead read it, with every check:
  // where it starts (past its blanks) and where it ends. A tag member met
  // in the variant must be this one (none where the look-ahead found no tag).
  const char* tag_at = nullptr;
  const char* tag_end = nullptr;
};

// Whether codec C reads a variant record's members (or elements) from
// inside its union's object (or array): a record's codec does.
template <class C, class T>
concept ReadsVariantText = requires(const TextIn& in, T& out, const VariantText& vt) {
  { C::read_variant_text(in, out, vt) } -> std::same_as<Status>;
};

// Reads a variant record's members (or elements) with codec C; a codec that
// cannot is refused when compiled.
template <class C, class T>
Status read_variant_text_with(const TextIn& in, T& out, const VariantText& vt) {
  static_assert(ReadsVariantText<C, T>, "a tagged union's alternative is read by a record's codec (read_variant_text)");
  return C::read_variant_text(in, out, vt);
}

// T's JSON value.
template <class T>
json::Value write_value(const T& v) {
  if constexpr (requires(json::Out& s) { Codec<T>::write_text(s, v); })
    return detail::value_of_text([&](json::Out& s) { Codec<T>::write_text(s, v); });
  else
    return Codec<T>::write(v);
}

// Appends T's JSON text.
template <class T>
void write_text(json::Out& out, const T& v) {
  write_with<Codec<T>>(out, v);
}
// The same, appended to a string that no Out is writing.
template <class T>
void write_text(std::string& s, const T& v) {
  json::Out out(s);
  write_with<Codec<T>>(out, v);
}

}  // namespace qx::schema
