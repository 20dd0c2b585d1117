// Tagged unions. A union type derives from std::variant over its
// alternatives:
//
//   struct TextFormat : std::variant<TextFormatText, TextFormatJsonSchema> {
//     using variant::variant;
//   };
//   template <> struct Codec<TextFormat>
//       : Tagged<TextFormat, "TextFormat", "type", Catch::None,
//                Alt<"text", TextFormatText>, Alt<"json_schema", TextFormatJsonSchema>> {};
//
// The tag is the first member (or element 0 of the array form), or one
// look-ahead over the members finds it; then the variant is read once from
// inside the value by the buffered content rules, the tag left out where it
// is met. A failure is explained by a check of the whole value, whose error
// stands where it finds one; otherwise the variant's error stands. With
// Catch::Last an unrecognised tag reads as the last alternative, written
// back as {tag: its tag}. Wrappers declare other rules: ContentTagRules,
// LastWins.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "schema/record.hpp"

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

template <class U, Lit Name, Lit TagKey, Catch C, class... Alts>
struct Tagged {
  using Union = U;
  static_assert(detail::in_variant_order<U, std::tuple<Alts...>>(std::index_sequence_for<Alts...>{}),
                "a tagged union lists every alternative of its variant, in order");
  static constexpr std::array<std::string_view, sizeof...(Alts)> tags = {Alts::tag...};
  static constexpr auto aliases = [] {
    std::array<detail::TagAlias, (Alts::also.size() + ... + 0)> out{};
    std::size_t k = 0, i = 0;
    ((std::ranges::for_each(Alts::also, [&](auto a) { out[k++] = detail::TagAlias{a, i}; }), ++i), ...);
    return out;
  }();
  static constexpr detail::TagSpec spec() {
    return detail::TagSpec{Name.view(), TagKey.view(), tags, C == Catch::Last, aliases};
  }
  // The alternative a tag text selects (see detail::match_tag).
  static json::Result<std::size_t> identify(std::string_view tag) { return detail::match_tag(tag, spec()); }

  // Alternative I read from inside its object or array (past its tag
  // element), the tag left out. The catch-all is a unit variant, read as a
  // record without members: it drops an object's members, but elements
  // after the tag of an array form are too many.
  template <std::size_t I>
  static Status read_variant_one(const TextIn& in, U& out, const VariantText& vt) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    using Coder = std::conditional_t<C == Catch::Last && I + 1 == sizeof...(Alts),
                                     RecordCodec<typename A::type, "struct variant ", Name, Reports::No>,
                                     typename A::Coder>;
    return read_variant_text_with<Coder>(in, out.template emplace<I>(), vt);
  }
  using VariantReader = Status (*)(const TextIn&, U&, const VariantText&);
  static constexpr auto variant_readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<VariantReader, sizeof...(Alts)>{&read_variant_one<I>...};
  }(std::index_sequence_for<Alts...>{});

  // No default alternative: an object without a tag member is no variant.
  static constexpr std::size_t kNoDefault = static_cast<std::size_t>(-1);

  // A tag found: its alternative, where its value starts (past its blanks)
  // and ends, and whether it is the first member (or element 0), after
  // which the variant is read. A default alternative has no tag.
  struct Found {
    std::size_t idx = 0;
    const char* tag_at = nullptr;
    const char* tag_end = nullptr;
    bool first = false;
  };
  // The tag's value at the scanner (past its blanks) read for `found`.
  static bool read_tag(json::Scanner& sc, bool integer_tags, bool first, Found& found) {
    sc.peek_ws();
    const char* at = sc.position();
    auto t = detail::tag_from_content(sc, integer_tags, spec());
    if (!t) return false;
    found = Found{*t, at, sc.position(), first};
    return true;
  }

  // Alternative `found.idx` read as content by `r` from the object or array
  // at the scanner, its tag left out: the variant is read from after a first
  // tag, else from the start, where the tag member it meets must be the one
  // found (a repeated tag member fails it).
  // Every step is checked: text not checked before fails where it is
  // malformed.
  [[gnu::always_inline]] static Status read_variant(const TextIn& in, U& out, const Found& found,
                                                    Rules r = rules::buffered) {
    auto& sc = in.sc;
    int c = sc.peek_ws();
    VariantText vt;
    vt.tag_key = TagKey.view();
    vt.elements = c == '[';
    vt.tag_at = found.tag_at;
    vt.tag_end = found.tag_end;
    Status st;
    if (st = sc.enter(); !st) return st;
    sc.eat();
    if (found.first) {
      // The look-ahead checked every byte up to the tag's end.
      sc.skip_to(found.tag_end);
      vt.first = false;
      vt.tag_seen = true;
    } else if (vt.elements) {
      // Element 0 is the tag, always found first.
      st = fail(json::internal_error("a union's tag element was not found first"));
    }
    // Read for the outcome of a JSON value, the variant keeps that rule.
    r.as_value = in.rules.as_value;
    if (st) st = variant_readers[found.idx](in.as_content(r), out, vt);
    sc.leave();
    if (!st) return st;
    return c == '[' ? sc.end_seq() : sc.end_map();
  }
  // An alternative without a tag (a default one).
  static Status read_variant(const TextIn& in, U& out, std::size_t idx, Rules r = rules::buffered) {
    return read_variant(in, out, Found{.idx = idx}, r);
  }

  // The alternative the value at the scanner names: in an object its first
  // tag member (or without one `default_index`), in an array element 0; a
  // string, or with `integer_tags` an alternative's position. Nullopt where
  // there is none or anything is amiss (the check explains it). The scanner
  // is left at the value's start.
  [[gnu::always_inline]] static std::optional<Found> find_tag(json::Scanner& sc, bool integer_tags,
                                       std::size_t default_index = kNoDefault) {
    int c = sc.peek_ws();
    if (c != '{' && c != '[') return std::nullopt;
    auto start = sc.mark();
    std::optional<Found> found;
    if (sc.enter()) {
      sc.eat();
      if (c == '[') {
        // Element 0 is the tag; the variant's elements follow it.
        Found f;
        if (sc.peek_ws() != ']' && read_tag(sc, integer_tags, true, f)) found = f;
      } else {
        // A first member spelled as the tag key (most payloads begin so) is
        // taken in place; else the walk finds the first tag member.
        std::size_t passed = 0;
        auto seek = json::Scanner::Seek::Irregular;
        constexpr std::string_view key = TagKey.view();
        auto body = sc.mark();
        bool in_place = false;
        if (sc.peek_ws() == '"') {
          sc.eat();
          in_place = sc.take_name(key);
        }
        if (in_place) {
          if (sc.peek_ws() >= 0) seek = json::Scanner::Seek::Found;
        } else {
          sc.reset(body);
          seek = sc.seek_member(key, passed);
        }
        Found f;
        if (seek == json::Scanner::Seek::Found) {
          if (read_tag(sc, integer_tags, passed == 0, f)) found = f;
        } else if (seek == json::Scanner::Seek::Absent && default_index != kNoDefault) {
          found = Found{.idx = default_index};
        }
      }
    }
    sc.reset(start);
    return found;
  }

  static Status read(const TextIn& in, U& out) { return read_union(in, out, in.rules.integer_tags); }

  // The one reading of a tagged union: find_tag, then read_variant. A
  // failure is explained by the check (strict on text: syntax and tag
  // errors with their positions), whose error stands where it finds one;
  // else the variant's, positioned by the reader around the union. On trial
  // a failure falls back.
  static Status read_union(const TextIn& in, U& out, bool integer_tags, std::size_t default_index = kNoDefault) {
    auto& sc = in.sc;
    const bool content = in.rules.content;
    sc.peek_ws();
    auto start = sc.mark();
    std::optional<json::Error> variant_error;
    {
      // Content checked before keeps the skips it has.
      json::Scanner::StrictSkips strict(sc, !content || sc.strict_skips());
      if (auto found = find_tag(sc, content && integer_tags, default_index)) {
        Status st = read_variant(in, out, *found);
        if (st) return st;
        variant_error = std::move(st.error());
      }
    }
    sc.reset(start);
    if (in.rules.trial) return fall_back();
    json::Result<std::size_t> idx;
    {
      json::Scanner::StrictSkips strict(sc, !content || sc.strict_skips());
      idx = detail::tagged_check(sc, content && integer_tags, spec());
    }
    if (!idx) return fail(std::move(idx.error()));
    // The look-ahead finds a tag wherever the check does.
    if (!variant_error) return fail(json::internal_error("a union's check found a tag that its look-ahead did not"));
    return fail(detail::unpositioned(std::move(*variant_error)));
  }


  // Alternative I's tag member after a comma: `,"key":"tag"`.
  template <std::size_t I>
  struct TagMember {
    static constexpr std::string_view key = TagKey.view();
    static constexpr std::string_view tag = std::tuple_element_t<I, std::tuple<Alts...>>::tag;
    static_assert(detail::plain_text(key) && detail::plain_text(tag), "a tag and its key need no escaping");
    static constexpr auto chars = detail::joined<key.size() + tag.size() + 6>({",\"", key, "\":\"", tag, "\""});
    static constexpr std::string_view text{chars.data(), chars.size()};
  };

  template <std::size_t I>
  static void write_one_text(json::Out& out, const U& u) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      out += '{';
      out += TagMember<I>::text.substr(1);
      out += '}';
    } else if constexpr (requires { A::Coder::template write_tagged_text<TagKey>(out, std::get<I>(u), ""); }) {
      A::Coder::template write_tagged_text<TagKey>(out, std::get<I>(u), TagMember<I>::text);
    } else {
      write_tagged_with<typename A::Coder>(out, std::get<I>(u), TagMember<I>::text);
    }
  }
  // One writer per alternative, called through a table.
  using TextWriter = void (*)(json::Out&, const U&);
  static constexpr auto text_writers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<TextWriter, sizeof...(Alts)>{&write_one_text<I>...};
  }(std::index_sequence_for<Alts...>{});
  static void write_text(json::Out& out, const U& u) { text_writers[u.index()](out, u); }

  static constexpr unsigned shape = shape::Object | shape::List;
};

namespace detail {
// The value at the scanner checked by a strict skip (its syntax errors and
// positions), then `read` as content from its start, its failure without a
// position; the scanner is left past the value.
template <class Read>
Status read_checked_content(json::Scanner& sc, Read&& read) {
  sc.peek_ws();
  auto start = sc.mark();
  {
    json::Scanner::StrictSkips strict(sc);
    if (auto st = sc.skip_value(); !st) return st;
  }
  auto end = sc.mark();
  sc.reset(start);
  Status st = read();
  sc.reset(end);
  if (!st) return fail(unpositioned(std::move(st.error())));
  return {};
}
// `read` given the canonical text of the (checked) value at the scanner, as
// content: members sorted by name, of a repeated name the last.
template <class Read>
Status read_canonical_content(const TextIn& in, Read&& read) {
  auto v = json::read_raw_value(in.sc);
  if (!v) return fail(std::move(v.error()));
  json::Scanner sc(v->text(), 4 * json::Scanner::kDepthBudget);
  Status st = read(TextIn{sc, in.path, nullptr, rules::value});
  if (!st) return fail(unpositioned(std::move(st.error())));
  return {};
}
}  // namespace detail

// A union whose tag is read in content by the rules R whichever rules
// brought it (integer tags inside a variant of a JSON value).
template <Rules R, class D>
struct ContentTagRules : D {
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.rules.content) return D::read_union(in, out, R.integer_tags);
    return D::read(in, out);
  }
};

// A union read as its JSON value would be: at every level a repeated member
// keeps its last value, the tag is a string, the variant's members keep the
// buffered rules; with a default tag, an object without the tag member is
// that alternative. From text, the union's reading on trial; a repeated
// member or any failure sends it to the canonical text, for the same result
// or error.
template <class D, Lit DefaultTag = "">
struct LastWins : D {
  using Base = D;
  static constexpr std::optional<std::size_t> default_index = [] {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < D::tags.size(); ++i)
      if (!DefaultTag.view().empty() && D::tags[i] == DefaultTag.view()) found = i;
    return found;
  }();
  static_assert(DefaultTag.view().empty() || default_index, "the default tag names an alternative");

  // In content: the value's canonical text, read as content.
  static Status read_content(const TextIn& in, typename D::Union& out) {
    return detail::read_canonical_content(in, [&](const TextIn& value) -> Status {
      if constexpr (default_index.has_value()) {
        auto& sc = value.sc;
        auto start = sc.mark();
        std::size_t passed = 0;
        bool tagged = sc.peek_ws() != '{' ||
                      (sc.eat(), sc.seek_member(D::spec().tag_key, passed) == json::Scanner::Seek::Found);
        sc.reset(start);
        if (!tagged) return D::read_variant(value, out, *default_index);
      }
      return D::read_union(value, out, false);
    });
  }
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.rules.content) return read_content(in, out);
    TextIn fast = in;
    fast.rules.trial = true;
    if (in.sc.peek_ws() == '{' && D::read_union(fast, out, false, default_index.value_or(D::kNoDefault))) return {};
    if (in.rules.trial) return fall_back();
    return read_checked(in, out);
  }
  // From text: the value checked whole, then read as its JSON value.
  static Status read_checked(const TextIn& in, typename D::Union& out) {
    return detail::read_checked_content(in.sc, [&] { return read_content(in, out); });
  }
};

}  // namespace qx::schema
