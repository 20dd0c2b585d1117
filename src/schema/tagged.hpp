// Tagged unions:
//
//   template <> struct Codec<TextFormat>
//       : Tagged<TextFormat, "TextFormat", "type", Catch::None,
//                Alt<"text", TextFormatText>, Alt<"json_schema", TextFormatJsonSchema>> {};
//
// A tagged union finds its tag member (object form) or reads element 0 as
// the tag (array form), then reads the variant through a view of the value
// less its tag (json/view.hpp) on the buffered road. With Catch::Last, an
// unrecognised tag reads as the last alternative (default-constructed),
// which is written back as {tag: its tag}.
//
// From text it first tries a direct road that reads the value in place: the
// tag is the first member, or a look-ahead over the members finds it, and a
// record variant's members are read from the text with the tag left out.
// The direct road reports nothing, skips as strictly as checking the value
// does, and gives up at the first doubt (a repeated tag, an integer tag,
// any error); the scanner is then rewound, the tag found by a first pass
// that checks every other member with a strict skip (their syntax errors
// and positions), and the variant read through a view. Inside an untagged
// union's attempt at a form whose failure it does not trust
// (TextIn::attempt), it fails at once instead: the untagged union then
// reads the value through a view anyway.
//
// A tagged union declares other reading rules by wrapping its description:
// TextAsValue and TextThroughValue (from text, the value's road),
// ContentRoad (one view road whichever brought it), LastWins (repeated
// members keep the last, a default tag).
#pragma once

#include <optional>
#include <string>

#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema {

template <class U, Lit Name, Lit TagKey, Catch C, class... Alts>
struct Tagged {
  using Union = U;
  using Alternatives = std::tuple<Alts...>;
  static constexpr Catch catch_rule = C;
  static_assert(detail::in_variant_order<U, std::tuple<Alts...>>(std::index_sequence_for<Alts...>{}),
                "a tagged union lists every alternative of its variant, in order");
  static constexpr std::array<std::string_view, sizeof...(Alts)> tags = {Alts::tag...};
  static constexpr std::size_t alias_count = (Alts::also.size() + ... + 0);
  static constexpr std::array<detail::TagAlias, alias_count> make_aliases() {
    std::array<detail::TagAlias, alias_count> out{};
    std::size_t k = 0;
    std::size_t i = 0;
    (
        [&] {
          for (auto a : Alts::also) out[k++] = detail::TagAlias{a, i};
          ++i;
        }(),
        ...);
    return out;
  }
  static constexpr std::array<detail::TagAlias, alias_count> aliases = make_aliases();
  static constexpr detail::TagSpec spec() {
    return detail::TagSpec{Name.view(), TagKey.view(), tags, C == Catch::Last, aliases};
  }
  // The alternative a tag text selects (see detail::match_tag).
  static json::Result<std::size_t> identify(std::string_view tag) { return detail::match_tag(tag, spec()); }

  // Alternative I read as content from inside its object or array (the
  // tag element read already), the tag left out. The catch-all is a unit
  // variant: it drops an object's members, but elements after the tag of
  // an array form are too many.
  template <std::size_t I>
  static Status read_content_one(const TextIn& in, U& out, const VariantText& vt) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      auto& sc = in.sc;
      bool first = vt.first;
      std::size_t n = 0;
      // Content was checked: the steps cannot fail.
      while (true) {
        auto more = vt.elements ? sc.next_element(first) : sc.next_key(first);
        if (!more || !*more) break;
        if (!vt.elements) {
          std::string scratch;
          (void)sc.parse_str(scratch);
          (void)sc.parse_colon();
        }
        (void)sc.skip_value();
        ++n;
      }
      if (vt.elements && n > 0) return fail(json::invalid_length(n, detail::elements_in_sequence(0)));
      out.template emplace<I>();
      return {};
    } else {
      return read_variant_text_with<typename A::Coder>(in, out.template emplace<I>(), vt);
    }
  }
  using ContentReader = Status (*)(const TextIn&, U&, const VariantText&);
  template <std::size_t... I>
  static constexpr std::array<ContentReader, sizeof...(Alts)> make_content_readers(std::index_sequence<I...>) {
    return {&read_content_one<I>...};
  }
  static constexpr std::array<ContentReader, sizeof...(Alts)> content_readers =
      make_content_readers(std::index_sequence_for<Alts...>{});
  // Alternative `idx` read as content, by the buffered rules, from the
  // object or array at the scanner (checked already), its tag left out
  // where it is met.
  static Status read_variant(const TextIn& in, U& out, std::size_t idx) {
    auto& sc = in.sc;
    int c = sc.peek_ws();
    // Content was checked, within the nesting budget.
    (void)sc.enter();
    sc.eat();
    VariantText vt;
    vt.tag_key = TagKey.view();
    vt.tag_any = true;
    if (c == '[') {
      bool first = true;
      (void)sc.next_element(first);
      (void)sc.skip_value();
      vt.first = false;
      vt.elements = true;
    }
    Status st = content_readers[idx](in.as_content(rules::buffered), out, vt);
    sc.leave();
    if (!st) return st;
    return c == '[' ? sc.end_seq() : sc.end_map();
  }

  // The fast road: reads the variant straight from the text, the members
  // of a variant record that the view would give, with nothing reported and
  // skips as strict as checking the value.
  template <std::size_t I>
  static Status read_text_one(const TextIn& in, U& out, VariantText vt) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      return fall_back();
    } else {
      vt.tag_key = TagKey.view();
      vt.tag = A::tag;
      return read_variant_text_with<typename A::Coder>(in, out.template emplace<I>(), vt);
    }
  }
  using TextReader = Status (*)(const TextIn&, U&, VariantText);
  template <std::size_t... I>
  static constexpr std::array<TextReader, sizeof...(Alts)> make_text_readers(std::index_sequence<I...>) {
    return {&read_text_one<I>...};
  }
  static constexpr std::array<TextReader, sizeof...(Alts)> text_readers =
      make_text_readers(std::index_sequence_for<Alts...>{});

  // Whether the next bytes (past blanks) are the tag key, quoted.
  static bool first_key_is_tag(json::Scanner& sc) {
    constexpr std::string_view key = TagKey.view();
    if (sc.peek_ws() != '"' || sc.remaining() < key.size() + 2) return false;
    const char* p = sc.position() + 1;
    return detail::same_bytes(p, key.data(), key.size()) && p[key.size()] == '"';
  }

  // No default alternative: an object without a tag member is no variant.
  static constexpr std::size_t kNoDefault = static_cast<std::size_t>(-1);

  // The direct road for an object whose opening brace has been consumed at
  // `body`: the tag taken from the first member, where the variant's
  // members follow it in place; otherwise found by a look-ahead over the
  // members (the first tag member, or with `last_wins` the last; without
  // one the default alternative, `default_index` unless kNoDefault), and
  // the variant's members read from the start with the tag left out. The
  // look-ahead skips loosely: the read from the start checks every member.
  static bool read_body(const TextIn& in, U& out, json::Scanner::Mark body, std::size_t default_index,
                        bool last_wins) {
    auto& sc = in.sc;
    TextIn quiet = in.quiet();
    VariantText vt;
    vt.tag_repeats = last_wins;
    if (!last_wins && first_key_is_tag(sc)) {
      sc.skip_seen(TagKey.view().size() + 2);
      auto tag = detail::tag_after_key(sc, spec());
      if (!tag) return false;
      vt.first = false;
      vt.tag_seen = true;
      return static_cast<bool>(text_readers[*tag](quiet, out, vt));
    }
    json::Result<detail::TagFound> found;
    {
      json::Scanner::StrictSkips loose(sc, false);
      found = detail::find_tag_text(sc, spec(), last_wins);
    }
    if (!found) return false;
    std::size_t idx = found->index ? *found->index : default_index;
    if (idx == kNoDefault) return false;
    sc.reset(body);
    return static_cast<bool>(text_readers[idx](quiet, out, vt));
  }

  // The direct road for an object, with skips as strict as checking the
  // value and nothing reported. False leaves the scanner anywhere; the
  // caller rewinds it.
  static bool read_direct(const TextIn& in, U& out, std::size_t default_index, bool last_wins) {
    auto& sc = in.sc;
    json::Scanner::StrictSkips strict(sc);
    if (!sc.enter()) return false;
    sc.eat();
    bool ok = read_body(in, out, sc.mark(), default_index, last_wins);
    sc.leave();
    return ok && sc.end_map();
  }

  // Reads an object straight from the text when it can, else rewinds; for
  // readers that put their own rules around the union (a default tag, the
  // last tag member winning).
  static bool read_text_fast(const TextIn& in, U& out, std::optional<std::size_t> default_index, bool last_wins) {
    auto& sc = in.sc;
    if (sc.peek_ws() != '{') return false;
    auto mark = sc.mark();
    if (read_direct(in, out, default_index ? *default_index : kNoDefault, last_wins)) return true;
    sc.reset(mark);
    return false;
  }

  static Status read(const TextIn& in, U& out) {
    if (in.rules.content) return read_content(in, out, in.rules.integer_tags);
    if (read_text_fast(in, out, std::nullopt, false)) return {};
    if (in.rules.trial) return fall_back();
    return read_checked(in, out);
  }

  // The road from text that gives the results, errors and positions: the
  // tag found by a first pass that skips every other member strictly, then
  // the variant read from the value's start as content. A failure of the
  // variant is positioned by the reader around the union, at the end of
  // the value.
  static Status read_checked(const TextIn& in, U& out) {
    auto& sc = in.sc;
    sc.peek_ws();
    auto start = sc.mark();
    json::Result<std::size_t> idx;
    {
      json::Scanner::StrictSkips strict(sc);
      idx = detail::tagged_first_pass_text(sc, spec());
    }
    if (!idx) return fail(std::move(idx.error()));
    auto end = sc.mark();
    sc.reset(start);
    Status st = read_variant(in, out, *idx);
    sc.reset(end);
    if (!st) return fail(detail::unpositioned(std::move(st.error())));
    return {};
  }
  // In content: the tag by the content rules (`integer_tags` allowing an
  // alternative's position), then the variant.
  static Status read_content(const TextIn& in, U& out, bool integer_tags) {
    auto& sc = in.sc;
    sc.peek_ws();
    auto start = sc.mark();
    auto idx = detail::tagged_tag_of_content(sc, integer_tags, spec());
    if (!idx) return fail(std::move(idx.error()));
    sc.reset(start);
    return read_variant(in, out, *idx);
  }

  // Its JSON value is its text read back.
  static json::Value write(const U& u) {
    return detail::value_of_text([&](json::Out& s) { write_text(s, u); });
  }

  // Alternative I's tag member as text after a comma: `,"key":"tag"` (tags
  // and the key are written without escaping).
  template <std::size_t I>
  struct TagMember {
    static constexpr std::string_view key = TagKey.view();
    static constexpr std::string_view tag = std::tuple_element_t<I, std::tuple<Alts...>>::tag;
    static constexpr bool plain(std::string_view s) {
      for (char c : s)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
      return true;
    }
    static_assert(plain(key) && plain(tag), "a tag and its key need no escaping");
    static constexpr std::array<char, key.size() + tag.size() + 6> chars = [] {
      std::array<char, key.size() + tag.size() + 6> c{};
      std::size_t n = 0;
      c[n++] = ',';
      c[n++] = '"';
      for (char k : key) c[n++] = k;
      c[n++] = '"';
      c[n++] = ':';
      c[n++] = '"';
      for (char t : tag) c[n++] = t;
      c[n++] = '"';
      return c;
    }();
    static constexpr std::string_view text{chars.data(), chars.size()};
  };

  template <std::size_t I>
  static void write_one_text(json::Out& out, const U& u) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      out += '{';
      out += TagMember<I>::text.substr(1);
      out += '}';
    } else if constexpr (requires {
                           A::Coder::template write_tagged_text_at<TagKey>(out, std::get<I>(u), A::tag,
                                                                           TagMember<I>::text);
                         }) {
      A::Coder::template write_tagged_text_at<TagKey>(out, std::get<I>(u), A::tag, TagMember<I>::text);
    } else {
      write_tagged_with<typename A::Coder>(out, std::get<I>(u), TagKey.view(), A::tag);
    }
  }
  // One writer per alternative, called through a table: one indirect call
  // where a chain would compare the index with every alternative before it.
  using TextWriter = void (*)(json::Out&, const U&);
  template <std::size_t... I>
  static constexpr std::array<TextWriter, sizeof...(Alts)> make_text_writers(std::index_sequence<I...>) {
    return {&write_one_text<I>...};
  }
  static constexpr std::array<TextWriter, sizeof...(Alts)> text_writers =
      make_text_writers(std::index_sequence_for<Alts...>{});
  static void write_text(json::Out& out, const U& u) { text_writers[u.index()](out, u); }

  static constexpr unsigned shape = shape::Object | shape::List;
};

namespace detail {
// Reads the value at the scanner as `read` reads content: the value checked
// first by a strict skip (its syntax errors and positions), then `read`
// from its start; a failure of `read` comes without a position, the scanner
// past the value.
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
// Reads the value at the scanner (checked already) as its JSON value holds
// it, members sorted by name, of a repeated name the last: `read` is given
// a place reading that value's canonical text as content.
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

// A union that travels as a JSON value (stream events and their parts): from
// text the value is checked whole first and read as content with string tags
// only, as when it arrives as a value.
template <class D>
struct TextAsValue : D {
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.rules.content) return D::read_content(in, out, in.rules.integer_tags);
    return detail::read_checked_content(in.sc, [&] { return D::read_content(in, out, false); });
  }
};

// A union whose outcome from text is that of the JSON value the text holds
// (stream events, which arrive as JSON values and may be read from their
// text): an object is read straight from the text when the fast road reads
// it; otherwise the text is read whole as a JSON value (a later member
// replacing an earlier one of the same name, members in key order) and
// read as content with string tags only, its errors without a position.
template <class D>
struct TextThroughValue : D {
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.rules.content) return D::read_content(in, out, in.rules.integer_tags);
    TextIn fast = in.quiet();
    fast.rules.as_value = true;
    if (D::read_text_fast(fast, out, std::nullopt, false)) return {};
    return detail::read_canonical_content(in, [&](const TextIn& value) { return D::read_content(value, out, false); });
  }
};

// A union whose tag is read in content by the rules R whichever rules
// brought it: a value met inside a union's variant takes integer tags
// there, also when the outer value came as a JSON value.
template <Rules R, class D>
struct ContentRoad : D {
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.rules.content) return D::read_content(in, out, R.integer_tags);
    return D::read(in, out);
  }
};

// A union read as the JSON value of its content would be: at every level a
// repeated member keeps its last value (so no duplicate-field error arises
// inside), the tag is a string (the value's tag rule) while the variant's
// members keep the buffered rules. With a default tag, an object without
// the tag member is that alternative. From text, an object is read straight
// into its variant when that gives the same result (the last tag member
// chooses, the default without one); a repeated member or anything the
// direct read refuses sends it to the road above, with the same result or
// the same error.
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
  static Status read_content(const TextIn& in, typename D::Union& out, bool) {
    return detail::read_canonical_content(in, [&](const TextIn& value) -> Status {
      if constexpr (default_index.has_value()) {
        if (value.sc.peek_ws() == '{' && !has_tag_member(value.sc)) return D::read_variant(value, out, *default_index);
      }
      return D::read_content(value, out, false);
    });
  }
  // Whether the object at the scanner (canonical text) has a tag member;
  // the scanner is left where it was.
  static bool has_tag_member(json::Scanner& sc) {
    auto start = sc.mark();
    sc.eat();
    bool first = true;
    bool found = false;
    std::string scratch;
    while (!found) {
      auto more = sc.next_key(first);
      if (!more || !*more) break;
      auto k = sc.parse_str(scratch);
      found = k && *k == D::spec().tag_key;
      (void)sc.parse_colon();
      (void)sc.skip_value();
    }
    sc.reset(start);
    return found;
  }
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.rules.content) return read_content(in, out, false);
    if (D::read_text_fast(in, out, default_index, true)) return {};
    if (in.rules.trial) return fall_back();
    return read_checked(in, out);
  }
  // The road from text that gives the results and errors: the value
  // checked whole, then read as its JSON value.
  static Status read_checked(const TextIn& in, typename D::Union& out) {
    return detail::read_checked_content(in.sc, [&] { return read_content(in, out, false); });
  }
};

}  // namespace qx::schema
