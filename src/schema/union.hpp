// Unions: the pieces tagged and untagged unions share. A union type
// derives from std::variant over its alternatives:
//
//   struct TextFormat : std::variant<TextFormatText, TextFormatJsonSchema> {
//     using variant::variant;
//   };
//   template <> struct Codec<TextFormat>
//       : Tagged<TextFormat, "TextFormat", "type", Catch::None,
//                Alt<"text", TextFormatText>, Alt<"json_schema", TextFormatJsonSchema>> {};
//
// tagged.hpp reads unions whose tag names the alternative, untagged.hpp
// those whose forms are tried in order, lookup.hpp tagged unions of lenient
// records read as their JSON value.
#pragma once

#include <array>
#include <span>
#include <variant>

#include "schema/codec.hpp"

namespace qx::schema {

// An alternative: its written tag, its type and codec, and any further tags
// that select it when read (never written); a further tag ending in '*'
// selects every tag that begins with the text before the star.
template <Lit Tag, class T, class C = Codec<T>, Lit... Also>
struct Alt {
  using type = T;
  using Coder = C;
  static constexpr std::string_view tag = Tag.view();
  static constexpr std::array<std::string_view, sizeof...(Also)> also = {Also.view()...};
};
// The same with the alternative's own codec, for tags read only.
template <Lit Tag, class T, Lit... Also>
using AltAlso = Alt<Tag, T, Codec<T>, Also...>;

// A form of an untagged union.
template <class T, class C = Codec<T>>
struct Form {
  using type = T;
  using Coder = C;
};

enum class Catch : bool { None = false, Last = true };

namespace detail {

// A tag read only, and the alternative it selects.
struct TagAlias {
  std::string_view tag;
  std::size_t index = 0;
};

struct TagSpec {
  std::string_view union_name;
  std::string_view tag_key;
  std::span<const std::string_view> tags;
  bool catch_last;
  std::span<const TagAlias> aliases = {};
};

// The alternative a tag text selects: a written tag, else a tag read only
// (or a prefix, in the order declared), else the catch-all (when there is
// one); else the unknown-variant error naming the written tags.
json::Result<std::size_t> match_tag(std::string_view s, const TagSpec& spec);

// The check that explains a tagged union's failure: the tag of the object
// or array at the scanner (its tag member, or element 0), every other
// member or element skipped (strictly on text: their errors and positions
// those of reading them), by `integer_tags`.
json::Result<std::size_t> tagged_check(json::Scanner& sc, bool integer_tags, const TagSpec& spec);

// A tag's value: a string naming a variant, or with `integer_tags` an
// alternative's position; anything else is named by its kind.
json::Result<std::size_t> tag_from_content(json::Scanner& sc, bool integer_tags, const TagSpec& spec);

// Whether the description lists the union's alternatives in variant order.
template <class U, class Listed, std::size_t... I>
constexpr bool in_variant_order(std::index_sequence<I...>) {
  using V = typename U::variant;
  return sizeof...(I) == std::variant_size_v<V> &&
         (std::is_same_v<typename std::tuple_element_t<I, Listed>::type, std::variant_alternative_t<I, V>> && ...);
}
}  // namespace detail

}  // namespace qx::schema
