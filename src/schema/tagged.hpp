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
// From text it first tries a direct road that reads the value in place: it
// finds the tag (the first member, or by a search) and reads a record
// variant's members from the text; when the tag comes late, the member
// names before it often leave one alternative (or two), which is read from
// the start at once and kept only where the tag member names it, so the
// members are read once. The direct road reports nothing, skips as strictly
// as checking the value does, and gives up at the first doubt (a repeated
// tag, an integer tag, any error); the scanner is then rewound, the tag
// found by a first pass that checks every other member with a strict skip
// (their syntax errors and positions), and the variant read through a view.
// Inside an untagged union's attempt at a form whose failure it does not
// trust (TextIn::attempt), it fails at once instead: the untagged union
// then reads the value through a view anyway.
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

  // The member names of the alternatives' records, for the tag search's
  // guess: a record that keeps unknown members, a codec declared elsewhere
  // and the catch-all are never guessed.
  static_assert(sizeof...(Alts) <= 64, "a tagged union has at most 64 alternatives");
  template <std::size_t I>
  static constexpr bool catch_all = C == Catch::Last && I + 1 == sizeof...(Alts);
  template <std::size_t I>
  static constexpr bool names_known() {
    if constexpr (catch_all<I>) {
      return false;
    } else {
      using D = typename std::tuple_element_t<I, std::tuple<Alts...>>::Coder;
      if constexpr (requires {
                      D::names;
                      D::N;
                      D::has_kept;
                    })
        return !D::has_kept;
      else
        return false;
    }
  }
  template <std::size_t I>
  static constexpr std::size_t name_count() {
    if constexpr (names_known<I>()) return std::tuple_element_t<I, std::tuple<Alts...>>::Coder::N;
    else return 0;
  }
  static constexpr std::size_t name_total = [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (name_count<I>() + ... + 0);
    }(std::index_sequence_for<Alts...>{});
  }();
  struct NameTable {
    std::array<detail::KeyAlts, name_total == 0 ? 1 : name_total> keys{};
    std::size_t size = 0;
    std::uint64_t open = 0;
    std::uint64_t all = 0;
  };
  template <std::size_t I>
  static constexpr void add_names(NameTable& t) {
    std::uint64_t bit = std::uint64_t{1} << I;
    if constexpr (catch_all<I>) {
      return;
    } else if constexpr (names_known<I>()) {
      using D = typename std::tuple_element_t<I, std::tuple<Alts...>>::Coder;
      t.all |= bit;
      for (std::size_t k = 0; k < D::N; ++k) {
        std::size_t at = 0;
        while (at < t.size && t.keys[at].key != D::names[k]) ++at;
        if (at == t.size) t.keys[t.size++].key = D::names[k];
        t.keys[at].alts |= bit;
      }
    } else {
      t.open |= bit;
    }
  }
  static constexpr NameTable name_table = [] {
    NameTable t;
    []<std::size_t... I>(NameTable& n, std::index_sequence<I...>) {
      (add_names<I>(n), ...);
    }(t, std::index_sequence_for<Alts...>{});
    return t;
  }();
  static constexpr detail::KeyTable key_table{std::span<const detail::KeyAlts>(name_table.keys.data(), name_table.size),
                                              name_table.open, name_table.all | name_table.open};

  // The names after which, as an object's first member, the tag search
  // stops with a guess (one or two alternatives left, the first of them),
  // each with its guess: the search's narrowing, done once per name. Such a
  // first name is compared in place and its guess taken without the search.
  struct FirstGuess {
    std::string_view name;
    std::size_t guess = 0;
  };
  static constexpr std::size_t kNoFirstGuess = static_cast<std::size_t>(-1);
  // The guess after key_table.keys[k] as the first name, else kNoFirstGuess.
  static constexpr std::size_t guess_after_first(std::size_t k) {
    if (name_table.keys[k].key == TagKey.view()) return kNoFirstGuess;
    std::uint64_t left = key_table.all & (name_table.keys[k].alts | name_table.open);
    if (!detail::one_or_two(left)) return kNoFirstGuess;
    return static_cast<std::size_t>(std::countr_zero(left));
  }
  static constexpr std::size_t first_guess_count = [] {
    std::size_t n = 0;
    for (std::size_t k = 0; k < name_table.size; ++k)
      if (guess_after_first(k) != kNoFirstGuess) ++n;
    return n;
  }();
  static constexpr std::array<FirstGuess, first_guess_count> first_guesses = [] {
    std::array<FirstGuess, first_guess_count> g{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < name_table.size; ++k)
      if (std::size_t guess = guess_after_first(k); guess != kNoFirstGuess)
        g[n++] = FirstGuess{name_table.keys[k].key, guess};
    return g;
  }();
  // The guess for the object at the scanner (past its opening brace) when
  // its first member's name is one of those, spelled without escapes.
  static std::optional<std::size_t> first_name_guess(json::Scanner& sc) {
    if constexpr (first_guess_count == 0) {
      return std::nullopt;
    } else {
      if (sc.peek_ws() != '"') return std::nullopt;
      const char* p = sc.position() + 1;
      std::size_t room = sc.remaining() - 1;
      for (const FirstGuess& g : first_guesses)
        if (room > g.name.size() && p[g.name.size()] == '"' && detail::same_bytes(p, g.name.data(), g.name.size()))
          return g.guess;
      return std::nullopt;
    }
  }

  // A lead member: the first member of the first alternative's record,
  // which every alternative's record declares with one value type (or that
  // type made optional), each read by its plain codec. Objects whose first
  // member is the lead and whose tag comes later (sorted keys put "content"
  // before "role") read the lead once into a holder, find the tag, and move
  // the holder into the alternative the tag names, whose other members are
  // then read from the text after the lead.
  template <class V>
  struct strip_optional {
    using type = V;
  };
  template <class V>
  struct strip_optional<std::optional<V>> {
    using type = V;
  };
  template <std::size_t I>
  using AltCoder = typename std::tuple_element_t<I, std::tuple<Alts...>>::Coder;
  static constexpr bool all_known = [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (names_known<I>() && ...);
    }(std::index_sequence_for<Alts...>{});
  }();
  static constexpr std::string_view lead_name = [] {
    if constexpr (all_known) {
      if constexpr (AltCoder<0>::N > 0) return std::string_view(AltCoder<0>::names[0]);
      else return std::string_view{};
    } else {
      return std::string_view{};
    }
  }();
  template <std::size_t I>
  static constexpr std::size_t lead_pos() {
    for (std::size_t k = 0; k < AltCoder<I>::N; ++k)
      if (AltCoder<I>::names[k] == lead_name) return k;
    return AltCoder<I>::N;
  }
  template <std::size_t I>
  struct LeadField {
    using type = std::tuple_element_t<lead_pos<I>(), typename AltCoder<I>::Fields>;
  };
  struct NoLead {};
  static constexpr auto lead_holder() {
    if constexpr (all_known && !lead_name.empty() && AltCoder<0>::N > 0)
      return std::type_identity<typename strip_optional<typename LeadField<0>::type::Value>::type>{};
    else
      return std::type_identity<NoLead>{};
  }
  using LeadHolder = typename decltype(lead_holder())::type;
  template <std::size_t I>
  static constexpr bool lead_fits() {
    if constexpr (std::is_same_v<LeadHolder, NoLead>) {
      return false;
    } else if constexpr (lead_pos<I>() >= AltCoder<I>::N) {
      return false;
    } else {
      using F = typename LeadField<I>::type;
      using V = typename F::Value;
      if constexpr (std::is_same_v<V, LeadHolder>)
        return std::is_same_v<typename F::Coder, Codec<V>>;
      else if constexpr (std::is_same_v<V, std::optional<LeadHolder>>)
        return std::is_same_v<typename F::Coder, Codec<V>> && std::is_base_of_v<OptCodec<LeadHolder>, Codec<V>>;
      else
        return false;
    }
  }
  // Whether some alternative's lead is optional (null reads as absent there).
  static constexpr bool lead_optional = [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return ([] {
        if constexpr (lead_fits<I>()) return is_optional<typename LeadField<I>::type::Value>::value;
        else return false;
      }() || ...);
    }(std::index_sequence_for<Alts...>{});
  }();
  static constexpr bool has_lead = sizeof...(Alts) > 1 && [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (lead_fits<I>() && ...);
    }(std::index_sequence_for<Alts...>{});
  }();

  // Alternative I from the text after the lead, the lead taken from `h`.
  template <std::size_t I>
  static Status read_after_lead(const TextIn& in, U& out, VariantText vt, LeadHolder& h) {
    if constexpr (has_lead) {
      using A = std::tuple_element_t<I, std::tuple<Alts...>>;
      auto& v = out.template emplace<I>();
      LeadField<I>::type::get(v) = std::move(h);
      vt.tag_key = TagKey.view();
      vt.tag = A::tag;
      return A::Coder::read_variant_text_after(in, v, vt, lead_pos<I>());
    } else {
      return fall_back();
    }
  }
  using LeadReader = Status (*)(const TextIn&, U&, VariantText, LeadHolder&);
  template <std::size_t... I>
  static constexpr std::array<LeadReader, sizeof...(Alts)> make_lead_readers(std::index_sequence<I...>) {
    return {&read_after_lead<I>...};
  }
  static constexpr std::array<LeadReader, sizeof...(Alts)> lead_readers =
      make_lead_readers(std::index_sequence_for<Alts...>{});

  // The lead road for an object whose opening brace has been consumed at
  // `body`: true when it read the object's members, false when it gave up
  // (the scanner back at `body`, for the road below, which gives the
  // results and errors).
  static bool read_by_lead(const TextIn& in, U& out, json::Scanner::Mark body) {
    if constexpr (has_lead) {
      auto& sc = in.sc;
      auto give_up = [&] {
        sc.reset(body);
        return false;
      };
      bool first = true;
      auto more = sc.next_key(first);
      if (!more || !*more) return give_up();
      std::string scratch;
      auto k = sc.parse_str(scratch);
      if (!k || *k != lead_name) return give_up();
      if (!sc.parse_colon()) return give_up();
      // A value the lead's codec never reads (null for an optional lead)
      // is left to the road below without a failed read.
      int lead_byte = sc.peek_ws();
      if (!(shape_of_byte(lead_byte) & shape_of<Codec<LeadHolder>>())) return give_up();
      if (lead_byte == 'n' && lead_optional) return give_up();
      LeadHolder h{};
      if (!Codec<LeadHolder>::read(in.quiet(), h)) return give_up();
      auto after = sc.mark();
      // The tag mostly follows the lead at once; else it is searched for.
      std::optional<std::size_t> tag = tag_after_lead(sc);
      if (!tag) {
        sc.reset(after);
        json::Result<detail::TagFound> found;
        {
          json::Scanner::StrictSkips loose(sc, false);
          found = detail::find_tag_text(sc, spec(), false, nullptr, false);
        }
        if (!found || !found->index) return give_up();
        tag = found->index;
      }
      sc.reset(after);
      VariantText vt;
      vt.first = false;
      if (!lead_readers[*tag](in.quiet(), out, vt, h)) return give_up();
      return true;
    } else {
      (void)in;
      (void)out;
      (void)body;
      return false;
    }
  }

  // When the member after the one just read is the tag member, its key
  // spelled without escapes: the alternative its value names (the scanner
  // past it); else nullopt, the scanner anywhere.
  static std::optional<std::size_t> tag_after_lead(json::Scanner& sc) {
    if (sc.peek_ws() != ',') return std::nullopt;
    sc.eat();
    if (!first_key_is_tag(sc)) return std::nullopt;
    sc.skip_seen(TagKey.view().size() + 2);
    auto t = detail::tag_after_key(sc, spec());
    if (!t) return std::nullopt;
    return *t;
  }

  // Reads alternative I through a view of the value less its tag (the tag
  // member, or the elements before the variant's).
  template <std::size_t I>
  static Status read_one(const View& rest, U& out) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      // The catch-all is a unit variant: it drops the members of an object
      // form, but elements after the tag of an array form are too many.
      if (rest.is_list())
        if (std::size_t n = rest.size(); n > 0) return fail(json::invalid_length(n, detail::elements_in_sequence(0)));
      out.template emplace<I>();
      return {};
    } else {
      return read_view<typename A::Coder>(rest, out.template emplace<I>(), Road::Buffered);
    }
  }

  // One reader per alternative, called through a table so that a level of
  // nested unions holds only the chosen alternative's frame.
  using Reader = Status (*)(const View&, U&);
  template <std::size_t... I>
  static constexpr std::array<Reader, sizeof...(Alts)> make_readers(std::index_sequence<I...>) {
    return {&read_one<I>...};
  }
  static constexpr std::array<Reader, sizeof...(Alts)> readers = make_readers(std::index_sequence_for<Alts...>{});
  // Alternative `idx` through a view of the value less its tag.
  static Status read_variant(const View& c, U& out, std::size_t idx) {
    if (c.is_list()) return readers[idx](c.from(1), out);
    return readers[idx](c.without(TagKey.view()), out);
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

  // The members of an object whose opening brace has been consumed at
  // `body`: after a first tag member, the variant's members follow it;
  // otherwise the tag is looked for and the members are read from the start
  // (the default variant without a tag member). `default_index` (else
  // kNoDefault) serves an object without a tag member; with `last_wins`, tag
  // members may repeat if all name the chosen variant.
  static bool read_body(const TextIn& in, U& out, json::Scanner::Mark body, std::size_t default_index,
                        bool last_wins) {
    auto& sc = in.sc;
    TextIn quiet = in.quiet();
    VariantText vt;
    vt.tag_repeats = last_wins;
    // The search needs no strict skips: a read from the start checks the
    // whole object again. A first tag member stops it, and the variant's
    // members follow in place. Where the names before the tag leave one or
    // two alternatives, the first of them is read from the start at once and
    // kept when a tag member named it (or, without one, it is the default):
    // the search would have chosen it. A first name that settles the guess
    // alone is compared in place, without the search. Otherwise, or when
    // the guess fails, the members are read from the start as the tag (or
    // the default) says.
    if constexpr (has_lead)
      if (!last_wins && default_index == kNoDefault && read_by_lead(in, out, body)) return true;
    // Where the first member is the tag (every stream event puts it there),
    // the tag is taken in place, without the search; a look at the key's
    // bytes tells that case apart at little cost to the others, and the key
    // is not read again.
    if (first_key_is_tag(sc)) {
      sc.skip_seen(TagKey.view().size() + 2);
      if (auto lead_tag = detail::tag_after_key(sc, spec())) {
        vt.first = false;
        vt.tag_seen = true;
        return static_cast<bool>(text_readers[*lead_tag](quiet, out, vt));
      }
      sc.reset(body);
    }
    json::Result<detail::TagFound> found;
    std::optional<std::size_t> guessed = first_name_guess(sc);
    if (!guessed) {
      {
        json::Scanner::StrictSkips loose(sc, false);
        found = detail::find_tag_text(sc, spec(), last_wins, &key_table, true);
      }
      if (!found) return false;
      if (found->first) {
        vt.first = false;
        vt.tag_seen = true;
        return static_cast<bool>(text_readers[*found->index](quiet, out, vt));
      }
      guessed = found->guess;
    }
    if (guessed) {
      bool tag_read = false;
      VariantText guess = vt;
      guess.tag_read = &tag_read;
      sc.reset(body);
      if (text_readers[*guessed](quiet, out, guess) && (tag_read || *guessed == default_index)) return true;
      sc.reset(body);
      json::Scanner::StrictSkips loose(sc, false);
      found = detail::find_tag_text(sc, spec(), last_wins);
      if (!found) return false;
    }
    std::size_t idx = found->index ? *found->index : default_index;
    if (idx == kNoDefault) return false;
    sc.reset(body);
    return static_cast<bool>(text_readers[idx](quiet, out, vt));
  }
  // The fast road for an object. False leaves the scanner anywhere; the
  // caller resets it.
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
    if (in.viewing()) return read_view_road(view_at(in), out, in.road);
    if (read_text_fast(in, out, std::nullopt, false)) return {};
    if (in.attempt) return fall_back();
    return read_through_view(in, out);
  }

  // The road from text that gives the results, errors and positions: the
  // tag found by a first pass that skips every other member strictly, then
  // the variant read through a view of the value less its tag.
  static Status read_through_view(const TextIn& in, U& out) {
    auto& sc = in.sc;
    sc.peek_ws();
    const char* start = sc.position();
    json::Scanner::StrictSkips strict(sc);
    auto idx = detail::tagged_first_pass_text(sc, spec());
    if (!idx) return fail(std::move(idx.error()));
    return read_variant(View(std::string_view(start, static_cast<std::size_t>(sc.position() - start))), out, *idx);
  }
  // The union through a view, on `road`.
  static Status read_view_road(const View& c, U& out, Road road) {
    auto idx = detail::tagged_tag_of_view(c, road, spec());
    if (!idx) return fail(std::move(idx.error()));
    return read_variant(c, out, *idx);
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

// A union that travels as a JSON value (stream events and their parts): from
// text the value is taken whole first and read on the value road (string tags
// only), as when it arrives as a value.
template <class D>
struct TextAsValue : D {
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.viewing()) return D::read_view_road(view_at(in), out, in.road);
    auto c = json::skip_to_view(in.sc);
    if (!c) return fail(std::move(c.error()));
    return D::read_view_road(*c, out, Road::Value);
  }
};

// A union whose outcome from text is that of the JSON value the text holds
// (stream events, which arrive as JSON values and may be read from their
// text): an object is read straight from the text when the fast road reads
// it; otherwise the text is read whole as a JSON value (a later member
// replacing an earlier one of the same name, members in key order) and read
// on the value road, whose errors carry no position.
template <class D>
struct TextThroughValue : D {
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.viewing()) return D::read_view_road(view_at(in), out, in.road);
    TextIn fast = in.quiet();
    fast.as_value = true;
    if (D::read_text_fast(fast, out, std::nullopt, false)) return {};
    auto v = json::read_raw_value(in.sc);
    if (!v) return fail(std::move(v.error()));
    return D::read_view_road(View(v->text(), true), out, Road::Value);
  }
};

// A union read through a view on one road whichever road brought it: a
// value met inside a union's variant is read by the buffered rules (integer
// tags hold there), also when the outer value came as a JSON value.
template <Road R, class D>
struct ContentRoad : D {
  static Status read_view_road(const View& c, typename D::Union& out, Road) { return D::read_view_road(c, out, R); }
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.viewing()) return read_view_road(view_at(in), out, in.road);
    return D::read(in, out);
  }
};

// A union read as the JSON value of its content would be: at every level a
// repeated member keeps its last value (so no duplicate-field error arises
// inside), the tag is a string (the value road's tag rule) while the
// variant's members keep the buffered rules. With a default tag, an object
// without the tag member is that alternative. From text, an object is read
// straight into its variant when that gives the same result (the last tag
// member chooses, the default without one); a repeated member or anything
// the direct read refuses sends it to the road above, with the same result
// or the same error.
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

  static Status read_view_road(const View& c, typename D::Union& out, Road) {
    std::string own;
    View item = json::value_view(c, own);
    if constexpr (default_index.has_value()) {
      if (item.is_object() && !item.find(D::spec().tag_key))
        return D::read_variant(item, out, *default_index);
    }
    return D::read_view_road(item, out, Road::Value);
  }
  static Status read(const TextIn& in, typename D::Union& out) {
    if (in.viewing()) return read_view_road(view_at(in), out, in.road);
    if (D::read_text_fast(in, out, default_index, true)) return {};
    if (in.attempt) return fall_back();
    return read_through_view(in, out);
  }
  // The road from text that gives the results and errors: the value
  // checked whole, then read as its JSON value.
  static Status read_through_view(const TextIn& in, typename D::Union& out) {
    auto c = json::skip_to_view(in.sc);
    if (!c) return fail(std::move(c.error()));
    return read_view_road(*c, out, Road::Buffered);
  }
};

}  // namespace qx::schema
