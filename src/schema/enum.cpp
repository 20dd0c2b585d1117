/*
 * Reads a unit enumeration's position from JSON, either a name string or a one-member object whose
 * value is the unit. read_enum chooses between two roads: the text road reads in place and tracks
 * nesting through enter and leave, while the content road checks the whole object first. On the
 * content road the scanner always ends past the object, and `{}` may count as the unit.
 */
#include "schema/enum.hpp"

#include "schema/codec.hpp"

namespace qx::schema::detail {

// A linear search that returns the first matching position, so with duplicate names the earlier
// one wins. An empty list always gives the unknown-variant error.
json::Result<std::size_t> match_variant(std::string_view s, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == s) return i;
  return std::unexpected(json::unknown_variant(s, names));
}

// Only `null` is accepted: a negative peek is EOF, any first byte but 'n' is an invalid type, and
// the rest must spell "ull".
Status read_unit_text(json::Scanner& sc) {
  int c = sc.peek_ws();
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  if (c != 'n') return fail(sc.peek_invalid_type("unit"));
  sc.eat();
  return sc.parse_ident("ull");
}

namespace {
json::Result<std::size_t> read_identifier_text(json::Scanner& sc, std::span<const std::string_view> names) {
  int c = sc.peek_ws();
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  if (c != '"') return std::unexpected(sc.peek_invalid_type("variant identifier"));
  sc.eat();
  std::string scratch;
  auto s = sc.parse_str(scratch);
  if (!s) return std::unexpected(std::move(s.error()));
  auto r = match_variant(*s, names);
  if (!r) return std::unexpected(sc.fix(std::move(r.error())));
  return r;
}
}  // namespace

namespace {
json::Result<std::size_t> read_enum_text(json::Scanner& sc, std::span<const std::string_view> names) {
  int c = sc.peek_ws();
  if (c == '"') return read_identifier_text(sc, names);
  if (c == '{') {
    // Once enter succeeds, leave runs on every path below, errors included, so the nesting depth
    // stays balanced.
    if (auto st = sc.enter(); !st) return std::unexpected(std::move(st.error()));
    sc.eat();
    auto r = read_identifier_text(sc, names);
    if (r) {
      if (auto st = sc.parse_colon(); !st) r = std::unexpected(std::move(st.error()));
    }
    if (r) {
      if (auto st = read_unit_text(sc); !st) r = std::unexpected(std::move(st.error()));
    }
    sc.leave();
    if (!r) return r;
    int d = sc.peek_ws();
    if (d == '}') {
      sc.eat();
      return r;
    }
    // Anything after the unit other than the closing brace fails, so `{"a":null,"b":null}` reaches
    // here with ',' and gives "expected value".
    if (d < 0) return sc.fail_here("EOF while parsing an object");
    return sc.fail_here("expected value");
  }
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  return sc.fail_peek("expected value");
}

// In content: a string naming a value, or an object of one member whose
// name names it and whose value is null (or `{}` where `empty_object_unit`);
// anything else is named by its kind. Content may come straight from a
// payload's text: the object is checked whole first, and every step over it
// is checked again.
json::Result<std::size_t> read_enum_content(json::Scanner& sc, std::span<const std::string_view> names,
                                            bool empty_object_unit) {
  std::string scratch;
  int c = sc.peek_ws();
  if (c == '"') {
    sc.eat();
    auto s = sc.parse_str(scratch);
    if (!s) return std::unexpected(std::move(s.error()));
    return match_variant(*s, names);
  }
  if (c != '{') return std::unexpected(sc.peek_invalid_type("string or map"));
  auto start = sc.mark();
  // Skipping the whole object first proves it well-formed and marks its end. The scanner then
  // rewinds, and each successful or map-shaped return resets to that end.
  if (auto st = sc.skip_value(); !st) return std::unexpected(std::move(st.error()));
  auto end = sc.mark();
  sc.reset(start);
  sc.eat();
  bool first = true;
  auto more = sc.next_key(first);
  if (!more) return std::unexpected(std::move(more.error()));
  if (*more) {
    auto k = sc.parse_str(scratch);
    if (!k) return std::unexpected(std::move(k.error()));
    std::string key(*k);
    if (auto st = sc.parse_colon(); !st) return std::unexpected(std::move(st.error()));
    // The value's first byte, past the blanks before it.
    sc.peek_ws();
    auto value = sc.mark();
    if (auto st = sc.skip_value(); !st) return std::unexpected(std::move(st.error()));
    auto again = sc.next_key(first);
    if (!again) return std::unexpected(std::move(again.error()));
    if (!*again) {
      auto r = match_variant(key, names);
      if (!r) return r;
      sc.reset(value);
      // The value was already skipped as well-formed, so a leading 'n' can only be null.
      int v = sc.peek();
      if (v == 'n') {
        sc.reset(end);
        return r;
      }
      if (v == '{' && empty_object_unit) {
        sc.eat();
        if (sc.peek_ws() == '}') {
          sc.reset(end);
          return r;
        }
        // A non-empty object rewinds to the value's start, so the invalid-type error points at it.
        sc.reset(value);
      }
      return std::unexpected(sc.peek_invalid_type("unit"));
    }
  }
  // Reached by an empty object or by one with two or more members.
  sc.reset(end);
  return std::unexpected(json::invalid_value("map", "map with a single key"));
}
}  // namespace

json::Result<std::size_t> read_enum(const TextIn& in, std::span<const std::string_view> names, bool empty_object_unit) {
  if (!in.rules.content) return read_enum_text(in.sc, names);
  return read_enum_content(in.sc, names, empty_object_unit || in.rules.empty_object_unit);
}

}  // namespace qx::schema::detail
