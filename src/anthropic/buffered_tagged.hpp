// A tagged-union reader for the unions of Anthropic content, which nest in
// one another (blocks hold documents, documents hold blocks) and carry large
// payloads (base64 data). It reads the variant's members in place from the
// buffered content instead of copying every member but the tag into a second
// buffer first, which at each level of nesting would copy the whole subtree
// again, and it calls each variant's reader through a table so that one
// level's stack frame holds only the chosen variant. The text road, writing
// and every error text are those of the framework's Tagged.
//
// Requirements: every alternative's codec is a record codec (RecordCodec) and
// no variant has a member named like the tag, so that the tag member, met
// again by the variant's reader, is skipped as a member it does not know.
// Internal to the Anthropic model's .cpp files.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema::anthropic_detail {

template <class U, Lit Name, class... Alts>
struct BufferedTagged {
  using Framework = Tagged<U, Name, "type", Catch::None, Alts...>;
  static constexpr std::size_t kCount = sizeof...(Alts);
  static constexpr std::array<std::string_view, kCount> tags = {Alts::tag...};
  using Reader = Status (*)(const Content& c, std::size_t first, U& out);

  // The tag's variant: a tag name, or on buffered content also its position.
  static json::Result<std::size_t> tag_index(const Content& t, Road road) {
    if (auto* s = t.if_text()) {
      for (std::size_t i = 0; i < kCount; ++i)
        if (tags[i] == *s) return i;
      return std::unexpected(json::unknown_variant(*s, tags));
    }
    if (t.kind() == Content::Kind::Unsigned && road == Road::Buffered) {
      auto i = std::get<std::uint64_t>(t.v);
      if (i < kCount) return static_cast<std::size_t>(i);
      return std::unexpected(json::invalid_value(t.describe(), "variant index 0 <= i < " + std::to_string(kCount)));
    }
    return std::unexpected(json::invalid_type(t.describe(), "variant identifier"));
  }

  // Variant I from the object (first == 0: the tag member is skipped as
  // unknown) or from the array's elements after the tag (first == 1).
  template <std::size_t I>
  static Status read_one(const Content& c, std::size_t first, U& out) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    using C = typename A::Coder;
    typename A::type v{};
    if (auto* list = c.if_list()) {
      std::size_t given = list->size() - first;
      for (std::size_t i = 0; i < C::N; ++i) {
        if (i >= given)
          return fail(json::invalid_length(
              i, C::expecting() + " with " + std::to_string(C::N) + (C::N == 1 ? " element" : " elements")));
        if (auto st = C::read_content_field(i, (*list)[first + i], v, Road::Buffered, std::make_index_sequence<C::N>{});
            !st)
          return st;
      }
      if (given > C::N) return fail(json::invalid_length(given, detail::elements_in_sequence(C::N)));
    } else if (auto st = C::read(c, v, Road::Buffered); !st) {
      return st;
    }
    out.template emplace<I>(std::move(v));
    return {};
  }

  template <std::size_t... I>
  static constexpr std::array<Reader, kCount> make_readers(std::index_sequence<I...>) {
    return {&read_one<I>...};
  }
  static constexpr std::array<Reader, kCount> readers = make_readers(std::index_sequence_for<Alts...>{});

  static Status read(const Content& c, U& out, Road road) {
    if (auto* members = c.if_members()) {
      std::size_t idx = kCount;
      for (auto& m : *members) {
        if (m.key != "type") continue;
        if (idx != kCount) return fail(json::duplicate_field("type"));
        auto t = tag_index(m.value, road);
        if (!t) return fail(std::move(t.error()));
        idx = *t;
      }
      if (idx == kCount) return fail(json::missing_field("type"));
      return readers[idx](c, 0, out);
    }
    if (auto* list = c.if_list()) {
      if (list->empty()) return fail(json::missing_field("type"));
      auto t = tag_index((*list)[0], road);
      if (!t) return fail(std::move(t.error()));
      return readers[*t](c, 1, out);
    }
    return fail(json::invalid_type(c.describe(), "internally tagged enum " + std::string(Name.view())));
  }

  static Status read(TextIn in, U& out) { return Framework::read(in, out); }
  static json::Value write(const U& u) { return Framework::write(u); }
};

}  // namespace qx::schema::anthropic_detail
