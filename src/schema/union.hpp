// Unions. A union type derives from std::variant over its alternatives:
//
//   struct TextFormat : std::variant<TextFormatText, TextFormatJsonSchema> {
//     using variant::variant;
//   };
//   template <> struct Codec<TextFormat>
//       : Tagged<TextFormat, "TextFormat", "type", Catch::None,
//                Alt<"text", TextFormatText>, Alt<"json_schema", TextFormatJsonSchema>> {};
//
// A tagged union is read in two passes: the first reads the tag member and
// buffers every other member (object form), or reads element 0 as the tag and
// buffers the rest (array form); the variant is then read from the buffer on
// the buffered road. With Catch::Last, an unrecognised tag reads as the last
// alternative (default-constructed), which is written back as {tag: its tag}.
//
// An untagged union buffers its value and tries its forms in order; the first
// that reads wins, and when none does the errors are replaced by "data did
// not match any variant of untagged enum " + its name.
#pragma once

#include <array>
#include <variant>

#include "schema/codec.hpp"
#include "schema/record.hpp"

namespace qx::schema {

template <Lit Tag, class T, class C = Codec<T>>
struct Alt {
  using type = T;
  using Coder = C;
  static constexpr std::string_view tag = Tag.view();
};

template <class T, class C = Codec<T>>
struct Form {
  using type = T;
  using Coder = C;
};

enum class Catch : bool { None = false, Last = true };

namespace detail {

struct TagSpec {
  std::string_view union_name;
  std::string_view tag_key;
  std::span<const std::string_view> tags;
  bool catch_last;
};

// The first pass on the text road: the variant's position and the rest.
json::Result<std::size_t> tagged_first_pass_text(json::Scanner& sc, const TagSpec& spec, Content& rest);
// The first pass on a content road: the variant's position, the value left
// in place (the tag member, or element 0, is the rest's to skip).
json::Result<std::size_t> tagged_tag_of_content(const Content& c, Road road, const TagSpec& spec);
// A copy of the value less its tag member or its first elements.
Content rest_of(const Content& c, std::string_view skip_key, std::size_t first);
// Adds the tag member to a written variant.
json::Value with_tag(json::Value v, std::string_view key, std::string_view tag);

}  // namespace detail

template <class U, Lit Name, Lit TagKey, Catch C, class... Alts>
struct Tagged {
  static constexpr std::array<std::string_view, sizeof...(Alts)> tags = {Alts::tag...};
  static constexpr detail::TagSpec spec() {
    return detail::TagSpec{Name.view(), TagKey.view(), tags, C == Catch::Last};
  }

  // Reads alternative I from `c`, less its tag member (`skip_key`) or the
  // elements before `first`. A record alternative reads in place; any other
  // reads a copy of the rest.
  template <std::size_t I>
  static Status read_one(const Content& c, U& out, std::string_view skip_key, std::size_t first) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    typename A::type v{};
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      // The catch-all is a unit variant: it drops the members of an object
      // form, but elements after the tag of an array form are too many.
      if (auto* list = c.if_list(); list && list->size() > first)
        return fail(json::invalid_length(list->size() - first, detail::elements_in_sequence(0)));
    } else if constexpr (requires { A::Coder::read_in_place(c, v, Road::Buffered, skip_key, first); }) {
      if (auto st = A::Coder::read_in_place(c, v, Road::Buffered, skip_key, first); !st) return st;
    } else {
      if (skip_key.empty() && first == 0) {
        if (auto st = A::Coder::read(c, v, Road::Buffered); !st) return st;
      } else {
        Content rest = detail::rest_of(c, skip_key, first);
        if (auto st = A::Coder::read(rest, v, Road::Buffered); !st) return st;
      }
    }
    out.template emplace<I>(std::move(v));
    return {};
  }

  // One reader per alternative, called through a table so that a level of
  // nested unions holds only the chosen alternative's frame.
  using Reader = Status (*)(const Content&, U&, std::string_view, std::size_t);
  template <std::size_t... I>
  static constexpr std::array<Reader, sizeof...(Alts)> make_readers(std::index_sequence<I...>) {
    return {&read_one<I>...};
  }
  static constexpr std::array<Reader, sizeof...(Alts)> readers = make_readers(std::index_sequence_for<Alts...>{});

  static Status read(TextIn in, U& out) {
    Content rest;
    auto idx = detail::tagged_first_pass_text(in.sc, spec(), rest);
    if (!idx) return fail(std::move(idx.error()));
    return readers[*idx](rest, out, {}, 0);
  }
  static Status read(const Content& c, U& out, Road road) {
    auto idx = detail::tagged_tag_of_content(c, road, spec());
    if (!idx) return fail(std::move(idx.error()));
    if (c.if_list()) return readers[*idx](c, out, {}, 1);
    return readers[*idx](c, out, TagKey.view(), 0);
  }

  template <std::size_t... I>
  static json::Value write_alt(const U& u, std::index_sequence<I...>) {
    json::Value out;
    (void)((u.index() == I ? (out = write_one<I>(u), true) : false) || ...);
    return out;
  }
  template <std::size_t I>
  static json::Value write_one(const U& u) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      return detail::with_tag(json::Value(json::Object{}), TagKey.view(), A::tag);
    } else {
      return detail::with_tag(A::Coder::write(std::get<I>(u)), TagKey.view(), A::tag);
    }
  }
  static json::Value write(const U& u) { return write_alt(u, std::index_sequence_for<Alts...>{}); }
};

template <class U, Lit Name, class... Forms>
struct Untagged {
  template <std::size_t... I>
  static bool try_forms(const Content& c, U& out, std::index_sequence<I...>) {
    return (try_one<I>(c, out) || ...);
  }
  template <std::size_t I>
  static bool try_one(const Content& c, U& out) {
    using F = std::tuple_element_t<I, std::tuple<Forms...>>;
    typename F::type v{};
    if (!F::Coder::read(c, v, Road::Attempt)) return false;
    out.template emplace<I>(std::move(v));
    return true;
  }

  static Status read(const Content& c, U& out, Road) {
    if (try_forms(c, out, std::index_sequence_for<Forms...>{})) return {};
    return fail(json::untagged_mismatch(Name.view()));
  }
  static Status read(TextIn in, U& out) {
    auto c = in.sc.read_content();
    if (!c) return fail(std::move(c.error()));
    return read(*c, out, Road::Buffered);
  }

  template <std::size_t... I>
  static json::Value write_forms(const U& u, std::index_sequence<I...>) {
    json::Value out;
    (void)((u.index() == I ? (out = std::tuple_element_t<I, std::tuple<Forms...>>::Coder::write(std::get<I>(u)), true)
                           : false) ||
           ...);
    return out;
  }
  static json::Value write(const U& u) { return write_forms(u, std::index_sequence_for<Forms...>{}); }
};

}  // namespace qx::schema
