// A record's members: each member's wire name, member pointer, flags and
// codec (Field).
//
// A member of type std::optional<T> may be missing from an object (null is
// absent too); the array form must still give it unless it is flagged
// ShortArray, which lets a short array end before it. Any other member is
// required unless flagged Default (missing, it keeps its initial value).
// The array form's length in error texts counts every member.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "schema/codec.hpp"

namespace qx::schema {

enum Flags : unsigned {
  None = 0,
  Default = 1,         // missing (or past the end of a short array) keeps the initial value
  NullIfAbsent = 2,    // an absent optional member is written as null
  SkipEmpty = 4,       // an empty member (list, text, map) is not written
  ShortArray = 16,     // an optional member that a short array form may leave out
  WrongKindAbsent = 32,  // a value of a kind the codec never reads counts as absent
  Kept = 64,           // keeps the unknown members (a map by name, or one object text);
                       // written merged in, named members winning
};

enum class Reports : bool { No = false, Yes = true };

// A member pointer's member and owner types.
template <class T, class V>
V member_type(V T::*);
template <class T, class V>
T owner_type(V T::*);

template <class V>
constexpr bool is_vector = false;
template <class V, class A>
constexpr bool is_vector<std::vector<V, A>> = true;
template <class V>
constexpr bool is_optional = false;
template <class V>
constexpr bool is_optional<std::optional<V>> = true;

// The codec of the member that keeps unknown members: never read or written
// by name.
struct KeptCodec {
  template <class V>
  static Status read(const TextIn&, V&) {
    return {};
  }
  static constexpr unsigned shape = shape::Object;
};

template <Lit Name, auto Member, unsigned F = None, class C = void>
struct Field {
  using Value = decltype(member_type(Member));
  using Owner = decltype(owner_type(Member));
  using Coder =
      std::conditional_t<(F & Kept) != 0, KeptCodec, std::conditional_t<std::is_void_v<C>, Codec<Value>, C>>;
  static constexpr std::string_view name = Name.view();
  static constexpr unsigned flags = F;
  // `,"name":` as written after another member; without its comma first.
  static_assert(detail::plain_text(name), "a wire name must need no escaping");
  static constexpr auto comma_quoted_chars = detail::joined<name.size() + 4>({",\"", name, "\":"});
  static constexpr std::string_view comma_quoted{comma_quoted_chars.data(), comma_quoted_chars.size()};
  static constexpr bool optional = is_optional<Value>;
  static constexpr bool may_end_array = (F & (Default | ShortArray)) != 0;
  // With WrongKindAbsent: a value beginning with byte c, of a kind the codec
  // never reads, leaves the member absent.
  static constexpr bool absent_kind(int c) {
    return (F & WrongKindAbsent) != 0 && !(shape_of_byte(c) & shape_of<Coder>());
  }
  static_assert((F & ShortArray) == 0 || (optional && (F & Default) == 0),
                "ShortArray is for an optional member without Default");

  static Value& get(Owner& o) { return o.*Member; }
  static const Value& get(const Owner& o) { return o.*Member; }

  // A SkipEmpty member with an empty value is not written.
  static bool skipped_empty(const Value& v) {
    if constexpr ((F & SkipEmpty) == 0) {
      return false;
    } else if constexpr (optional) {
      return v->empty();
    } else {
      return v.empty();
    }
  }

  // The member as `"name":value` text (nothing where it is not written).
  static void write_text(const Owner& o, json::Out& out, bool& first) {
    const Value& v = o.*Member;
    if constexpr ((F & Kept) != 0) {
      return;
    } else {
      if constexpr (optional) {
        if (!v) {
          if constexpr ((F & NullIfAbsent) != 0) {
            detail::write_quoted_key(out, comma_quoted, first);
            out += "null";
          }
          return;
        }
      }
      if (skipped_empty(v)) return;
      detail::write_quoted_key(out, comma_quoted, first);
      write_with<Coder>(out, v);
    }
  }
};

namespace detail {

std::string record_expecting(std::string_view prefix, std::string_view name, std::size_t n);
std::string elements_in_sequence(std::size_t n);
// In content, after an array form's `n` elements: the error for any more.
Status no_surplus_elements(const TextIn& in, bool& first, std::size_t n);

// The unknown member `name` read into the kept members.
Status keep_member(json::Scanner& sc, std::string_view name, json::RawValue& kept);
Status keep_member(json::Scanner& sc, std::string_view name, std::map<std::string, json::Value>& kept);
// The kept members as an object.
json::Object kept_object(const json::RawValue& kept);
json::Object kept_object(const std::map<std::string, json::Value>& kept);
// A record with kept members written: `kept`, the members of `named` over
// them, the tag {tag_key: tag} (none when tag_key is empty) over both.
void write_merged(json::Out& out, json::Object kept, std::string_view named, std::string_view tag_key,
                  std::string_view tag);

}  // namespace detail

}  // namespace qx::schema
