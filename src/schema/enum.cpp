#include "schema/enum.hpp"

#include "schema/codec.hpp"

namespace qx::schema::detail {

json::Result<std::size_t> match_variant(std::string_view s, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == s) return i;
  return std::unexpected(json::unknown_variant(s, names));
}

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
    if (d < 0) return sc.fail_here("EOF while parsing an object");
    return sc.fail_here("expected value");
  }
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  return sc.fail_peek("expected value");
}

json::Result<std::size_t> read_enum_view(const View& c, std::span<const std::string_view> names,
                                         bool empty_object_unit) {
  std::string scratch;
  if (c.is_text()) return match_variant(c.text(scratch), names);
  if (c.is_object()) {
    auto members = c.members();
    std::string_view key;
    View value;
    if (c.size() != 1 || !members.next(key, value))
      return std::unexpected(json::invalid_value("map", "map with a single key"));
    auto r = match_variant(key, names);
    if (!r) return r;
    if (value.is_null()) return r;
    if (value.is_object() && value.size() == 0 && empty_object_unit) return r;
    return std::unexpected(json::invalid_type(value.describe(), "unit"));
  }
  return std::unexpected(json::invalid_type(c.describe(), "string or map"));
}
}  // namespace

json::Result<std::size_t> read_enum(const TextIn& in, std::span<const std::string_view> names, bool empty_object_unit) {
  if (!in.viewing()) return read_enum_text(in.sc, names);
  return read_enum_view(view_at(in), names, empty_object_unit || in.road == Road::Buffered);
}

}  // namespace qx::schema::detail
