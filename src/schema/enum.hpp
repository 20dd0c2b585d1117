// Unit enumerations: read from the JSON string of a value's name, or from an
// object with one member named by the value whose value is null; written as
// the plain string. The enum's underlying values are the names' positions.
//
//   template <> struct Codec<Verbosity> : Enum<Verbosity, "low", "medium", "high"> {};
#pragma once

#include <array>

#include "schema/codec_decl.hpp"

namespace qx::schema {

namespace detail {

// Matches a name against the list; the unknown-variant error otherwise.
json::Result<std::size_t> match_variant(std::string_view s, std::span<const std::string_view> names);
// The unit value of the one-member object form, on the text road.
Status read_unit_text(json::Scanner& sc);
// The enum: string or one-member object form. In content, `{}` is a unit
// value where `empty_object_unit` or the rules say so.
json::Result<std::size_t> read_enum(const TextIn& in, std::span<const std::string_view> names, bool empty_object_unit);

}  // namespace detail

template <class E, Lit... Names>
struct Enum {
  static constexpr std::array<std::string_view, sizeof...(Names)> names = {Names.view()...};

  static std::string_view name_of(E e) { return names[static_cast<std::size_t>(e)]; }

  static Status read(const TextIn& in, E& out) {
    auto r = detail::read_enum(in, names, false);
    if (!r) return fail(std::move(r.error()));
    out = static_cast<E>(*r);
    return {};
  }
  static json::Value write(E e) { return json::Value(name_of(e)); }
  static void write_text(json::Out& out, E e) { json::write_string(out, name_of(e)); }
  static constexpr unsigned shape = shape::Text | shape::Object;
  static constexpr bool exact = true;
};

// The item-level form of an enumeration: takes `{}` as a unit value too.
template <class E>
struct ItemEnum {
  static Status read(const TextIn& in, E& out) {
    auto r = detail::read_enum(in, Codec<E>::names, true);
    if (!r) return fail(std::move(r.error()));
    out = static_cast<E>(*r);
    return {};
  }
  static json::Value write(E e) { return Codec<E>::write(e); }
  static void write_text(json::Out& out, E e) { write_with<Codec<E>>(out, e); }
};

}  // namespace qx::schema
