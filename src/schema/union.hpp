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
//
// From text, both first try a direct road that reads the value in place: a
// tagged union finds its tag (the first member, or by a search) and reads a
// record variant's members from the text; when the tag comes late, the
// member names before it often leave one alternative (or two), which is
// read from the start at once and kept only where the tag member names it,
// so the members are read once; an untagged union reads the one
// form the value's first byte leaves (or several exact ones). The direct
// road reports nothing, skips as strictly as buffering reads, and gives up
// at the first doubt (a repeated tag, an integer tag, any error); the
// scanner is then rewound and the value buffered as above, so that results,
// errors and positions are the buffered road's.
//
// Failing from text holds no more than the failure needs. A tagged union
// whose variant is a record finds its tag by a first pass that skips the
// other members strictly, and buffers only the members the record reads
// (read_general). An untagged union whose forms all surely fail on the
// value's content (detail::refutes judges that from the text) reports its
// mismatch after a strict skip. Inside an untagged union's attempt at a form
// whose failure it does not trust (TextIn::attempt), unions fail at once.
// Each gives the buffered road's results, errors and positions, which
// read_buffered keeps for comparison.
//
// An alternative may name further tags that select it when read, prefixes
// among them (Alt, AltAlso). A tagged union declares other reading rules by
// wrapping its description: TextAsValue and TextThroughValue (from text, the
// value's road), ContentRoad (one content road whichever brought it),
// LastWins (repeated members keep the last, a default tag); lookup.hpp reads
// lenient variants by looking their members up in a JSON value.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <variant>

#include "schema/codec.hpp"
#include "schema/enum.hpp"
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

// What the first pass keeps of a member other than the tag: nothing (the
// value skipped), the value whole, or, for a member read by a plain scalar
// codec, the value whole unless it is an array or an object, kept then as an
// empty one (such a codec fails on any array or object alike).
enum class KeepAs : std::uint8_t { Skip, Whole, ScalarOnly };
using KeepMember = KeepAs (*)(std::string_view key);
// A member kept whole that the variant's record surely fails on may be kept
// as a small stand-in that it fails on alike (see reduced_member).
using ReduceMember = std::optional<Content> (*)(json::Scanner& sc, std::string_view key);

// The first pass on the text road: the variant's position and the rest.
// With `keep`, an object's members are kept as it says (the rest holding
// only those); without, every member is kept whole.
json::Result<std::size_t> tagged_first_pass_text(json::Scanner& sc, const TagSpec& spec, Content& rest,
                                                 KeepMember keep = nullptr, ReduceMember reduce = nullptr);
// The first pass on a content road: the variant's position, the value left
// in place (the tag member, or element 0, is the rest's to skip).
json::Result<std::size_t> tagged_tag_of_content(const Content& c, Road road, const TagSpec& spec);
// A copy of the value less its tag member or its first elements.
Content rest_of(const Content& c, std::string_view skip_key, std::size_t first);

// The fast road's search for the tag inside an object whose opening brace
// has been consumed: the alternative's position (a string tag only; with
// `last_wins` the last tag member counts, else the first), whether the tag
// was the first member, or nullopt without a tag member. A catch-all match,
// a tag of another kind and any reading error are failures, which send the
// reader back to the general road.
//
// Given the names the alternatives' records declare, the search stops at a
// first member that is the tag (the scanner after its value), and at the
// first member before any tag member after which at most two alternatives
// declare every name met (names no alternative declares say nothing):
// `guess` is the first of them, which the caller reads from the start and
// keeps only as the tag would have chosen it.
struct TagFound {
  std::optional<std::size_t> index;
  bool first = false;
  std::optional<std::size_t> guess;
};
// A member name and the alternatives whose records declare it, as bits.
struct KeyAlts {
  std::string_view key;
  std::uint64_t alts = 0;
};
// Each name once; `open` holds the alternatives whose names are not known
// (they stay in the running), `all` every alternative that may be guessed.
struct KeyTable {
  std::span<const KeyAlts> keys;
  std::uint64_t open = 0;
  std::uint64_t all = 0;
};
// With `at_start` false the search starts after a member already read (so
// a tag member met is never the first).
json::Result<TagFound> find_tag_text(json::Scanner& sc, const TagSpec& spec, bool last_wins,
                                     const KeyTable* names = nullptr, bool at_start = true);
// The alternative named by the object's first member when that is the tag
// (read, the scanner after it), else nullopt; failures as for find_tag_text.
json::Result<std::optional<std::size_t>> first_tag_text(json::Scanner& sc, const TagSpec& spec);

// Where member f of a record's Fields surely fails on the value at the
// scanner (read on `road`), a small stand-in for the value that the member's
// content read fails on with the same error; nullopt otherwise. The scanner
// is left anywhere.
template <class Fields>
std::optional<Content> reduced_member(json::Scanner& sc, Road road, std::size_t f);

}  // namespace detail

namespace detail {

// The plain scalar codecs: on a content road they read their one kind and
// fail on any array or object with the invalid-type error, whose text names
// the kind only.
template <class C>
constexpr bool plain_scalar_codec =
    std::is_same_v<C, Codec<std::string>> || std::is_same_v<C, Codec<std::optional<std::string>>> ||
    std::is_same_v<C, Codec<bool>> || std::is_same_v<C, Codec<std::optional<bool>>> ||
    std::is_same_v<C, Codec<double>> || std::is_same_v<C, Codec<std::optional<double>>> ||
    std::is_same_v<C, Codec<std::uint8_t>> || std::is_same_v<C, Codec<std::optional<std::uint8_t>>> ||
    std::is_same_v<C, Codec<std::uint32_t>> || std::is_same_v<C, Codec<std::optional<std::uint32_t>>> ||
    std::is_same_v<C, Codec<std::uint64_t>> || std::is_same_v<C, Codec<std::optional<std::uint64_t>>> ||
    std::is_same_v<C, Codec<std::int64_t>> || std::is_same_v<C, Codec<std::optional<std::int64_t>>>;
template <class Fields>
struct ScalarFields;
template <class... Fs>
struct ScalarFields<std::tuple<Fs...>> {
  static constexpr std::array<bool, sizeof...(Fs)> of = {plain_scalar_codec<typename Fs::Coder>...};
};

// The generic record codec a description derives from (void for others).
template <class T, Lit P, Lit N, Reports R, class... Fs>
RecordCodec<T, P, N, R, Fs...> record_base_of(const RecordCodec<T, P, N, R, Fs...>*);
void record_base_of(...);
template <class D>
using RecordBase = decltype(record_base_of(static_cast<const D*>(nullptr)));
// Whether D derives from the generic record codec, and (at run time, as
// addresses of functions compare) whether its name lookup and in-place reads
// are the generic ones.
template <class D>
constexpr bool has_record_base = !std::is_void_v<RecordBase<D>>;
template <class D>
bool same_in_place() {
  using B = RecordBase<D>;
  return &D::read_in_place == &B::read_in_place && &D::find == &B::find;
}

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
  static Status read_after_lead(TextIn in, U& out, VariantText vt, LeadHolder& h) {
    if constexpr (has_lead) {
      using A = std::tuple_element_t<I, std::tuple<Alts...>>;
      typename A::type v{};
      LeadField<I>::type::get(v) = std::move(h);
      vt.tag_key = TagKey.view();
      vt.tag = A::tag;
      if (auto st = A::Coder::read_variant_text_after(in, v, vt, lead_pos<I>()); !st) return st;
      out.template emplace<I>(std::move(v));
      return {};
    } else {
      return fall_back();
    }
  }
  using LeadReader = Status (*)(TextIn, U&, VariantText, LeadHolder&);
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
  static bool read_by_lead(TextIn in, U& out, json::Scanner::Mark body) {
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
      json::Result<detail::TagFound> found;
      {
        json::Scanner::StrictSkips loose(sc, false);
        found = detail::find_tag_text(sc, spec(), false, nullptr, false);
      }
      if (!found || !found->index) return give_up();
      sc.reset(after);
      VariantText vt;
      vt.first = false;
      if (!lead_readers[*found->index](in.quiet(), out, vt, h)) return give_up();
      return true;
    } else {
      (void)in;
      (void)out;
      (void)body;
      return false;
    }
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

  // The fast road: reads the variant straight from the text, the members
  // of a variant record that the buffered road would read, with nothing
  // reported and skips as strict as buffering.
  template <std::size_t I>
  static Status read_text_one(TextIn in, U& out, VariantText vt) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    if constexpr (C == Catch::Last && I + 1 == sizeof...(Alts)) {
      return fall_back();
    } else {
      typename A::type v{};
      vt.tag_key = TagKey.view();
      vt.tag = A::tag;
      if (auto st = read_variant_text_with<typename A::Coder>(in, v, vt); !st) return st;
      out.template emplace<I>(std::move(v));
      return {};
    }
  }
  using TextReader = Status (*)(TextIn, U&, VariantText);
  template <std::size_t... I>
  static constexpr std::array<TextReader, sizeof...(Alts)> make_text_readers(std::index_sequence<I...>) {
    return {&read_text_one<I>...};
  }
  static constexpr std::array<TextReader, sizeof...(Alts)> text_readers =
      make_text_readers(std::index_sequence_for<Alts...>{});

  // The members of an object whose opening brace has been consumed at
  // `body`: after a first tag member, the variant's members follow it;
  // otherwise the tag is looked for and the members are read from the start
  // (the default variant without a tag member). `default_index`
  // serves an object without a tag member; with `last_wins`, tag members may
  // repeat if all name the chosen variant.
  static bool read_body(TextIn in, U& out, json::Scanner::Mark body, std::optional<std::size_t> default_index,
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
    // the search would have chosen it. Otherwise, or when the guess fails,
    // the members are read from the start as the tag (or the default) says.
    if constexpr (has_lead)
      if (!last_wins && !default_index && read_by_lead(in, out, body)) return true;
    json::Result<detail::TagFound> found;
    {
      json::Scanner::StrictSkips loose(sc, false);
      found = detail::find_tag_text(sc, spec(), last_wins, &key_table);
    }
    if (!found) return false;
    if (found->first) {
      vt.first = false;
      vt.tag_seen = true;
      return static_cast<bool>(text_readers[*found->index](quiet, out, vt));
    }
    if (found->guess) {
      bool tag_read = false;
      VariantText guess = vt;
      guess.tag_read = &tag_read;
      sc.reset(body);
      if (text_readers[*found->guess](quiet, out, guess) && (tag_read || found->guess == default_index)) return true;
      sc.reset(body);
      json::Scanner::StrictSkips loose(sc, false);
      found = detail::find_tag_text(sc, spec(), last_wins);
      if (!found) return false;
    }
    auto idx = found->index ? found->index : default_index;
    if (!idx) return false;
    sc.reset(body);
    return static_cast<bool>(text_readers[*idx](quiet, out, vt));
  }

  // The fast road for an object. False leaves the scanner anywhere; the
  // caller resets it.
  static bool read_direct(TextIn in, U& out, std::optional<std::size_t> default_index, bool last_wins) {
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
  static bool read_text_fast(TextIn in, U& out, std::optional<std::size_t> default_index, bool last_wins) {
    auto& sc = in.sc;
    if (sc.peek_ws() != '{') return false;
    auto mark = sc.mark();
    if (read_direct(in, out, default_index, last_wins)) return true;
    sc.reset(mark);
    return false;
  }

  static Status read(TextIn in, U& out) {
    if (read_text_fast(in, out, std::nullopt, false)) return {};
    if (in.attempt) return fall_back();
    return read_general(in, out);
  }

  // What the first pass keeps of a member for alternative I's record, which
  // reads its members from the rest in place and passes over the others.
  template <std::size_t I>
  static detail::KeepAs keep_for(std::string_view key) {
    using D = AltCoder<I>;
    std::size_t f = D::find(key);
    if (f == D::N) return detail::KeepAs::Skip;
    return detail::ScalarFields<typename D::Fields>::of[f] ? detail::KeepAs::ScalarOnly : detail::KeepAs::Whole;
  }
  template <std::size_t I>
  static constexpr bool keeps = [] {
    if constexpr (catch_all<I>) return false;
    else return detail::has_record_base<AltCoder<I>>;
  }();
  template <std::size_t I>
  static constexpr detail::KeepMember keeper() {
    if constexpr (keeps<I>) return &keep_for<I>;
    else return nullptr;
  }
  static constexpr std::array<detail::KeepMember, sizeof...(Alts)> keepers =
      []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<detail::KeepMember, sizeof...(Alts)>{keeper<I>()...};
      }(std::index_sequence_for<Alts...>{});
  template <std::size_t I>
  static std::optional<Content> reduce_for(json::Scanner& sc, std::string_view key) {
    using D = AltCoder<I>;
    std::size_t f = D::find(key);
    if (f == D::N) return std::nullopt;
    return detail::reduced_member<typename D::Fields>(sc, Road::Buffered, f);
  }
  template <std::size_t I>
  static constexpr detail::ReduceMember reducer() {
    if constexpr (keeps<I>) return &reduce_for<I>;
    else return nullptr;
  }
  static constexpr std::array<detail::ReduceMember, sizeof...(Alts)> reducers =
      []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<detail::ReduceMember, sizeof...(Alts)>{reducer<I>()...};
      }(std::index_sequence_for<Alts...>{});
  static detail::KeepAs keep_none(std::string_view) { return detail::KeepAs::Skip; }
  template <std::size_t I>
  static bool in_place_one() {
    if constexpr (keeps<I>) return detail::same_in_place<AltCoder<I>>();
    else return false;
  }
  static constexpr std::array<bool (*)(), sizeof...(Alts)> in_place = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<bool (*)(), sizeof...(Alts)>{&in_place_one<I>...};
  }(std::index_sequence_for<Alts...>{});

  // The general road from text without holding the whole value, for an
  // object whose variant is a record: a first pass finds the tag, skipping
  // every other member as strictly as buffering reads it (so its errors and
  // positions are read_buffered's), and a second keeps only the members the
  // record reads (see KeepAs), a member the record surely fails on as a
  // small stand-in it fails on alike (see ReduceMember), from which the
  // variant is read as from the whole rest. Anything else takes
  // read_buffered.
  static Status read_general(TextIn in, U& out) {
    auto& sc = in.sc;
    if (sc.peek_ws() != '{') return read_buffered(in, out);
    auto start = sc.mark();
    json::Scanner::StrictSkips strict(sc);
    Content rest;
    auto idx = detail::tagged_first_pass_text(sc, spec(), rest, &keep_none);
    if (!idx) return fail(std::move(idx.error()));
    detail::KeepMember keep = keepers[*idx] && in_place[*idx]() ? keepers[*idx] : nullptr;
    sc.reset(start);
    if (!keep) return read_buffered(in, out);
    auto again = detail::tagged_first_pass_text(sc, spec(), rest, keep, reducers[*idx]);
    if (!again || *again != *idx) {  // the same text read again: never, but the old road decides then
      sc.reset(start);
      return read_buffered(in, out);
    }
    return readers[*idx](rest, out, {}, 0);
  }
  // The general road from text: the tag read and the rest buffered.
  static Status read_buffered(TextIn in, U& out) {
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
  static void write_one_text(std::string& out, const U& u) {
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
  template <std::size_t... I>
  static void write_alt_text(std::string& out, const U& u, std::index_sequence<I...>) {
    (void)((u.index() == I ? (write_one_text<I>(out, u), true) : false) || ...);
  }
  static void write_text(std::string& out, const U& u) {
    write_alt_text(out, u, std::index_sequence_for<Alts...>{});
  }

  static constexpr unsigned shape = shape::Object | shape::List;
};

// A union that travels as a JSON value (stream events and their parts): from
// text the value is taken whole first and read on the value road (string tags
// only), as when it arrives as a value.
template <class D>
struct TextAsValue : D {
  using D::read;
  static Status read(TextIn in, typename D::Union& out) {
    auto c = in.sc.read_content();
    if (!c) return fail(std::move(c.error()));
    return D::read(*c, out, Road::Value);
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
  using D::read;
  static Status read(TextIn in, typename D::Union& out) {
    TextIn fast = in.quiet();
    fast.as_value = true;
    if (D::read_text_fast(fast, out, std::nullopt, false)) return {};
    auto v = in.sc.read_value();
    if (!v) return fail(std::move(v.error()));
    return D::read(json::content_from_value(*v), out, Road::Value);
  }
};

// A union read from content on one road whichever road brought it: a value
// met inside buffered content is a buffered copy (integer tags hold there),
// also when the content came from a JSON value.
template <Road R, class D>
struct ContentRoad : D {
  using D::read;
  static Status read(const Content& c, typename D::Union& out, Road) { return D::read(c, out, R); }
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

  static Status read(const Content& c, typename D::Union& out, Road) {
    Content item = json::content_as_value(c);
    if constexpr (default_index.has_value()) {
      if (auto* members = std::get_if<json::ContentMembers>(&item.v)) {
        constexpr std::string_view key = D::spec().tag_key;
        auto at = std::lower_bound(members->begin(), members->end(), key,
                                   [](const json::ContentMember& m, std::string_view k) { return m.key < k; });
        if (at == members->end() || at->key != key)
          members->insert(at, json::ContentMember{.key = std::string(key),
                                                  .value = Content{std::string(DefaultTag.view())}});
      }
    }
    return D::read(item, out, Road::Value);
  }
  static Status read(TextIn in, typename D::Union& out) {
    if (D::read_text_fast(in, out, default_index, true)) return {};
    if (in.attempt) return fall_back();
    return read_buffered(in, out);
  }
  // The general road from text: the value buffered whole.
  static Status read_buffered(TextIn in, typename D::Union& out) {
    auto c = in.sc.read_content();
    if (!c) return fail(std::move(c.error()));
    return read(*c, out, Road::Buffered);
  }
};

namespace detail {
// The rules a value is read by on a content road: the road its codec is
// given, and whether the content is that of a JSON value (at every level a
// repeated member keeping its last value).
struct Rules {
  Road road = Road::Attempt;
  bool as_value = false;
};
// Whether codec C surely fails to read, by rules `r`, the content of the
// well-formed value at the scanner (false when it cannot tell). The scanner
// is left anywhere.
template <class T, class C>
bool refutes(json::Scanner& sc, Rules r);
}  // namespace detail

template <class U, Lit Name, class... Forms>
struct Untagged {
  using FormList = std::tuple<Forms...>;
  static_assert(detail::in_variant_order<U, std::tuple<Forms...>>(std::index_sequence_for<Forms...>{}),
                "an untagged union lists every form of its variant, in order");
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
  static constexpr unsigned shapes[sizeof...(Forms)] = {shape_of<typename Forms::Coder>()...};
  static constexpr bool exacts[sizeof...(Forms)] = {exact_of<typename Forms::Coder>()...};

  // Whether the forms that can read a value of shape `bit` may be tried on
  // the text road: one form only, or exact forms only.
  static constexpr bool direct(unsigned bit) {
    std::size_t n = 0;
    bool all_exact = true;
    for (std::size_t i = 0; i < sizeof...(Forms); ++i)
      if (shapes[i] & bit) {
        ++n;
        all_exact = all_exact && exacts[i];
      }
    return n == 1 || (n > 1 && all_exact);
  }
  template <std::size_t I>
  static bool try_text(TextIn in, U& out, unsigned bit, json::Scanner::Mark mark) {
    using F = std::tuple_element_t<I, std::tuple<Forms...>>;
    if (!(shapes[I] & bit)) return false;
    typename F::type v{};
    // A failure of a form that is not exact is not trusted (the value is
    // then read as content), so unions inside it may fail at once.
    TextIn q = in.quiet();
    q.attempt = in.attempt || !exacts[I];
    if (F::Coder::read(q, v)) {
      out.template emplace<I>(std::move(v));
      return true;
    }
    in.sc.reset(mark);
    return false;
  }
  template <std::size_t... I>
  static bool try_text_forms(TextIn in, U& out, unsigned bit, std::index_sequence<I...>) {
    json::Scanner::StrictSkips strict(in.sc);
    auto mark = in.sc.mark();
    return (try_text<I>(in, out, bit, mark) || ...);
  }

  // The forms the first byte leaves are read straight from the text when
  // that gives what the buffered road gives; the value is buffered only
  // when forms overlap or the direct read fails (so errors stay the same).
  //
  // When no form reads it from text, the value is skipped as strictly as
  // buffering reads it (the same errors at the same positions) and, where
  // every form surely fails on its content (a form of another shape, an
  // exact form that failed on the text, or one that detail::refutes), the
  // mismatch is reported where buffering would have left the scanner,
  // without buffering. Otherwise the value is buffered and tried as content.
  // Read for the text's JSON value (as_value), the content judged is that
  // value's (a repeated member keeping its last value), so the forms are
  // judged by those rules, and the value is never held to find a mismatch
  // (a big value at such a member was held once as content and once more
  // as the value's content).
  static Status read(TextIn in, U& out) {
    unsigned bit = shape_of_byte(in.sc.peek_ws());
    bool tried = bit && direct(bit);
    if (tried && try_text_forms(in, out, bit, std::index_sequence_for<Forms...>{})) return {};
    if (in.attempt) return fall_back();
    auto& sc = in.sc;
    auto start = sc.mark();
    {
      json::Scanner::StrictSkips strict(sc);
      if (auto st = sc.skip_value(); !st) return st;
    }
    auto end = sc.mark();
    std::size_t first = first_unrefuted(sc, start, bit, tried, in.as_value, std::index_sequence_for<Forms...>{});
    if (first == sizeof...(Forms)) {
      sc.reset(end);
      return fail(json::untagged_mismatch(Name.view()));
    }
    sc.reset(start);
    if (!in.as_value && first == raw_form && read_raw_text(in, out)) return {};
    return read_buffered(in, out);
  }
  // The first form that may read the value's content (every form before it
  // surely fails on it); sizeof...(Forms) when none may.
  template <std::size_t... I>
  static std::size_t first_unrefuted(json::Scanner& sc, json::Scanner::Mark start, unsigned bit, bool tried,
                                     bool as_value, std::index_sequence<I...>) {
    std::size_t first = sizeof...(I);
    (void)((refuted<I>(sc, start, bit, tried, as_value) ? false : (first = I, true)) || ...);
    return first;
  }
  // A form that holds any JSON value as its canonical text reads the same
  // text from the source as from buffered content, so when every form before
  // it surely fails, the value is read as text without buffering it. The
  // value has already been skipped strictly, so the read cannot fail; if it
  // did, the scanner is rewound and the buffered road decides.
  static constexpr std::size_t raw_form = [] {
    constexpr bool raw[] = {std::is_same_v<typename Forms::type, json::RawValue>...};
    for (std::size_t i = 0; i < sizeof...(Forms); ++i)
      if (raw[i]) return i;
    return sizeof...(Forms);
  }();
  static bool read_raw_text(TextIn in, U& out) {
    if constexpr (raw_form < sizeof...(Forms)) {
      using F = std::tuple_element_t<raw_form, std::tuple<Forms...>>;
      auto start = in.sc.mark();
      json::RawValue v;
      if (F::Coder::read(in.quiet(), v)) {
        out.template emplace<raw_form>(std::move(v));
        return true;
      }
      in.sc.reset(start);
    }
    return false;
  }
  // An exact form that failed on the text fails on the content alike; on a
  // value's content only where it reads no arrays or objects (a member
  // repeated in the text is no failure there).
  template <std::size_t I>
  static bool refuted(json::Scanner& sc, json::Scanner::Mark start, unsigned bit, bool tried, bool as_value) {
    using F = std::tuple_element_t<I, std::tuple<Forms...>>;
    if (!(shapes[I] & bit)) return true;
    constexpr bool scalar_only = (shapes[I] & (shape::List | shape::Object)) == 0;
    if (tried && exacts[I] && (!as_value || scalar_only)) return true;
    sc.reset(start);
    return detail::refutes<typename F::type, typename F::Coder>(sc, detail::Rules{Road::Attempt, as_value});
  }
  // The general road from text: the value buffered and tried as content.
  static Status read_buffered(TextIn in, U& out) {
    auto c = in.sc.read_content();
    if (!c) return fail(std::move(c.error()));
    if (in.as_value) return read(json::content_as_value(*c), out, Road::Buffered);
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

  template <std::size_t... I>
  static void write_forms_text(std::string& out, const U& u, std::index_sequence<I...>) {
    (void)((u.index() == I
                ? (write_with<typename std::tuple_element_t<I, std::tuple<Forms...>>::Coder>(out, std::get<I>(u)), true)
                : false) ||
           ...);
  }
  static void write_text(std::string& out, const U& u) {
    write_forms_text(out, u, std::index_sequence_for<Forms...>{});
  }

  static constexpr unsigned shape = (shape_of<typename Forms::Coder>() | ...);
};

}  // namespace qx::schema

// ---------------------------------------------------------------- refuting a value's content from its text

namespace qx::schema::detail {

// The generic codecs a codec derives from, found by deduction (void for
// none); each is used only where the codec's content read is the generic
// one, so that a codec with rules of its own is never judged by these.
template <class T, class E>
struct ListParts {
  using Base = ListCodec<T, E>;
  using Item = T;
  using Inner = E;
};
template <class T, class E>
ListParts<T, E> list_parts_of(const ListCodec<T, E>*);
void list_parts_of(...);
template <class T, class E>
struct OptParts {
  using Base = OptCodec<T, E>;
  using Item = T;
  using Inner = E;
};
template <class T, class E>
OptParts<T, E> opt_parts_of(const OptCodec<T, E>*);
void opt_parts_of(...);
template <class U, Lit N, Lit K, Catch C, class... A>
Tagged<U, N, K, C, A...> tagged_base_of(const Tagged<U, N, K, C, A...>*);
void tagged_base_of(...);
template <class D, Lit Def>
LastWins<D, Def> last_wins_base_of(const LastWins<D, Def>*);
void last_wins_base_of(...);
template <class U, Lit N, class... F>
Untagged<U, N, F...> untagged_base_of(const Untagged<U, N, F...>*);
void untagged_base_of(...);
template <class C>
using ListPartsOf = decltype(list_parts_of(static_cast<const C*>(nullptr)));
template <class C>
using OptPartsOf = decltype(opt_parts_of(static_cast<const C*>(nullptr)));
template <class C>
using TaggedBase = decltype(tagged_base_of(static_cast<const C*>(nullptr)));
template <class C>
using LastWinsBase = decltype(last_wins_base_of(static_cast<const C*>(nullptr)));
template <class C>
using UntaggedBase = decltype(untagged_base_of(static_cast<const C*>(nullptr)));
template <class P>
struct BaseOfParts {
  using type = typename P::Base;
};
template <>
struct BaseOfParts<void> {
  using type = void;
};

// Whether C's content read is B's: B not void and C's read of content
// B's (at run time, as addresses of functions compare).
template <class C, class B, class T>
constexpr bool comparable_read = [] {
  if constexpr (std::is_void_v<B>) return false;
  else return requires { static_cast<Status (*)(const Content&, T&, Road)>(&C::read); };
}();
template <class C, class B, class T>
bool same_read() {
  using Fn = Status (*)(const Content&, T&, Road);
  return static_cast<Fn>(&C::read) == static_cast<Fn>(&B::read);
}

// The enumerations' codecs, found as above.
template <class E, Lit... N>
Enum<E, N...> enum_base_of(const Enum<E, N...>*);
void enum_base_of(...);
template <class C>
using EnumBase = decltype(enum_base_of(static_cast<const C*>(nullptr)));

// Whether codec C's content read fails on every array (or every object)
// with an error that names the kind only: the plain scalar codecs on both,
// enumerations on arrays (an object may be a unit variant), lists on
// objects.
template <class T, class C>
bool fails_on_kind(int c) {
  if constexpr (plain_scalar_codec<C>) {
    return true;
  } else {
    using E = EnumBase<C>;
    if constexpr (comparable_read<C, E, T>) {
      if (c == '[' && same_read<C, E, T>()) return true;
    }
    if constexpr (std::is_same_v<C, ItemEnum<T>>) {
      if (c == '[') return true;
    }
    using List = ListPartsOf<C>;
    if constexpr (comparable_read<C, typename BaseOfParts<List>::type, T>) {
      if (c == '{' && same_read<C, typename BaseOfParts<List>::type, T>()) return true;
    }
    return false;
  }
}

inline Content empty_of(int c) {
  return c == '[' ? Content{json::ContentList{}} : Content{json::ContentMembers{}};
}

// Skips a well-formed value whose content does not matter.
inline void pass_over(json::Scanner& sc) {
  json::Scanner::StrictSkips loose(sc, false);
  (void)sc.skip_value();
}

template <class Fields>
struct FieldFacts;
template <class... Fs>
struct FieldFacts<std::tuple<Fs...>> {
  static constexpr bool may_end[sizeof...(Fs) == 0 ? 1 : sizeof...(Fs)] = {Fs::may_end_array...};
};

// Member f of a record's Fields.
template <class Fields, std::size_t... I>
bool refutes_field([[maybe_unused]] json::Scanner& sc, [[maybe_unused]] Rules r, [[maybe_unused]] std::size_t f,
                   std::index_sequence<I...>) {
  bool out = false;
  (void)((f == I ? (out = refutes<typename std::tuple_element_t<I, Fields>::Value,
                                  typename std::tuple_element_t<I, Fields>::Coder>(sc, r),
                    true)
                 : false) ||
         ...);
  return out;
}

// Whether record D surely fails on the object or array at the scanner, as
// read_in_place reads it (less the member `skip_key`, or the elements
// before `first`): a named member that fails, one repeated (where the
// content is a value's, the last of a name counts instead), a required one
// missing, surplus or missing elements.
template <class D>
bool refutes_record(json::Scanner& sc, Rules r, std::string_view skip_key, std::size_t first) {
  constexpr std::size_t N = D::N;
  using Fields = typename D::Fields;
  auto field = [&](std::size_t f) { return refutes_field<Fields>(sc, r, f, std::make_index_sequence<N>{}); };
  int c = sc.peek_ws();
  sc.eat();
  if (c == '{') {
    std::array<std::optional<json::Scanner::Mark>, N == 0 ? 1 : N> last{};
    std::bitset<N == 0 ? 1 : N> seen;
    bool first_member = true;
    std::string scratch;
    while (true) {
      auto more = sc.next_key(first_member);
      if (!more) return false;
      if (!*more) break;
      auto k = sc.parse_str(scratch);
      if (!k) return false;
      std::size_t f = (!skip_key.empty() && *k == skip_key) ? N : D::find(*k);
      if (!sc.parse_colon()) return false;
      if (f < N) {
        if (seen[f] && !r.as_value) return true;  // a repeated member
        seen[f] = true;
        last[f] = sc.mark();
        if (!r.as_value && field(f)) return true;
        sc.reset(*last[f]);
      }
      pass_over(sc);
    }
    if (r.as_value)
      for (std::size_t f = 0; f < N; ++f) {
        if (!last[f]) continue;
        sc.reset(*last[f]);
        if (field(f)) return true;
      }
    return !D::check_missing(seen);
  }
  bool first_element = true;
  std::size_t at = 0;
  while (true) {
    auto more = sc.next_element(first_element);
    if (!more) return false;
    if (!*more) break;
    if (at >= first && at - first < N) {
      auto m = sc.mark();
      if (field(at - first)) return true;
      sc.reset(m);
    }
    pass_over(sc);
    ++at;
  }
  std::size_t given = at > first ? at - first : 0;
  if (given > N) return true;
  for (std::size_t i = given; i < N; ++i)
    if (!FieldFacts<Fields>::may_end[i]) return true;
  return false;
}

// The alternative a tag value at the scanner selects, as the content road
// reads it: a string by name, an unsigned integer by position off the
// value road; nullopt where that read fails.
inline std::optional<std::size_t> tag_of_text(json::Scanner& sc, const TagSpec& spec, Road road) {
  int c = sc.peek_ws();
  if (c == '"') {
    sc.eat();
    std::string scratch;
    auto s = sc.parse_str(scratch);
    if (!s) return std::nullopt;
    auto idx = match_tag(*s, spec);
    if (!idx) return std::nullopt;
    return *idx;
  }
  if (road == Road::Value || !(c >= '0' && c <= '9')) return std::nullopt;
  auto n = sc.parse_number();
  if (!n || n->kind != json::Number::Kind::Unsigned) return std::nullopt;
  if (n->u < spec.tags.size()) return static_cast<std::size_t>(n->u);
  if (spec.catch_last) return spec.tags.size() - 1;
  return std::nullopt;
}

// Alternative I of tagged union B on the object or array at the scanner,
// less the tag member or the elements before `first`.
template <class B, std::size_t I>
bool refutes_variant(json::Scanner& sc, Rules r, std::string_view skip_key, std::size_t first) {
  using Alts = typename B::Alternatives;
  using A = std::tuple_element_t<I, Alts>;
  if constexpr (B::catch_rule == Catch::Last && I + 1 == std::tuple_size_v<Alts>) {
    // A unit variant: an array form may hold nothing after its tag.
    if (sc.peek_ws() != '[') return false;
    sc.eat();
    bool first_element = true;
    std::size_t n = 0;
    while (true) {
      auto more = sc.next_element(first_element);
      if (!more || !*more) break;
      pass_over(sc);
      ++n;
    }
    return n > 1;
  } else if constexpr (has_record_base<typename A::Coder>) {
    return same_in_place<typename A::Coder>() && refutes_record<typename A::Coder>(sc, r, skip_key, first);
  } else {
    return false;
  }
}
template <class B, std::size_t... I>
bool refutes_variant_at(json::Scanner& sc, Rules r, std::size_t idx, std::string_view skip_key, std::size_t first,
                        std::index_sequence<I...>) {
  bool out = false;
  (void)((idx == I ? (out = refutes_variant<B, I>(sc, r, skip_key, first), true) : false) || ...);
  return out;
}

// Tagged union B (its content read the generic one) on the object or array
// at the scanner, by rules `r`; `default_index` stands for a missing tag
// member (a LastWins reader's default tag).
template <class B>
bool refutes_tagged(json::Scanner& sc, Rules r, std::optional<std::size_t> default_index) {
  constexpr auto spec = B::spec();
  using Alts = typename B::Alternatives;
  constexpr std::size_t count = std::tuple_size_v<Alts>;
  int c = sc.peek_ws();
  auto start = sc.mark();
  std::optional<std::size_t> idx;
  std::size_t first = 0;
  std::string_view skip_key;
  if (c == '{') {
    sc.eat();
    bool first_member = true;
    bool tagged = false;
    std::string scratch;
    while (true) {
      auto more = sc.next_key(first_member);
      if (!more) return false;
      if (!*more) break;
      auto k = sc.parse_str(scratch);
      if (!k) return false;
      bool is_tag = *k == spec.tag_key;
      if (!sc.parse_colon()) return false;
      if (!is_tag) {
        pass_over(sc);
        continue;
      }
      if (tagged && !r.as_value) return true;  // a repeated tag member
      tagged = true;
      auto value = sc.mark();
      idx = tag_of_text(sc, spec, r.road);
      if (idx) continue;
      if (!r.as_value) return true;
      sc.reset(value);  // a later tag member may still count
      pass_over(sc);
    }
    if (!tagged) idx = default_index;
    if (!idx) return true;  // no tag, or the last one fails
    skip_key = spec.tag_key;
  } else {
    sc.eat();
    bool first_element = true;
    auto more = sc.next_element(first_element);
    if (!more) return false;
    if (!*more) return true;  // no tag
    idx = tag_of_text(sc, spec, r.road);
    if (!idx) return true;
    first = 1;
  }
  sc.reset(start);
  return refutes_variant_at<B>(sc, Rules{Road::Buffered, r.as_value}, *idx, skip_key, first,
                               std::make_index_sequence<count>{});
}

// Every form of an untagged union, each on the value at `start`.
template <class FormList, std::size_t I>
bool refutes_form(json::Scanner& sc, json::Scanner::Mark start, Rules r) {
  using F = std::tuple_element_t<I, FormList>;
  sc.reset(start);
  return refutes<typename F::type, typename F::Coder>(sc, r);
}
template <class FormList, std::size_t... I>
bool refutes_forms(json::Scanner& sc, json::Scanner::Mark start, Rules r, std::index_sequence<I...>) {
  return (refutes_form<FormList, I>(sc, start, r) && ...);
}

template <class T, class C>
bool refutes(json::Scanner& sc, Rules r) {
  int c = sc.peek_ws();
  if (!(shape_of<C>() & shape_of_byte(c))) return true;
  if ((c == '[' || c == '{') && fails_on_kind<T, C>(c)) return true;
  if constexpr (exact_of<C>() && requires(TextIn in, T& v) { C::read(in, v); }) {
    // An exact codec fails on the text as on an untagged union's content;
    // on other roads, or on a value's content, only where it reads no
    // arrays or objects (it reads scalars alike on every road).
    constexpr bool scalar_only = (shape_of<C>() & (shape::List | shape::Object)) == 0;
    if ((r.road == Road::Attempt && !r.as_value) || scalar_only) {
      Path root;
      TextIn in{sc, root, nullptr};
      json::Scanner::StrictSkips strict(sc);
      T v{};
      return !C::read(in, v);
    }
  }
  if constexpr (requires { C::refutes(sc, r.road, r.as_value); }) {
    return C::refutes(sc, r.road, r.as_value);  // a declared codec, through its description
  }
  using List = ListPartsOf<C>;
  using Opt = OptPartsOf<C>;
  using TaggedB = TaggedBase<C>;
  using LastWinsB = LastWinsBase<C>;
  using UntaggedB = UntaggedBase<C>;
  if constexpr (comparable_read<C, typename BaseOfParts<Opt>::type, T>) {
    if (same_read<C, typename BaseOfParts<Opt>::type, T>()) {
      if (c == 'n') return false;
      return refutes<typename Opt::Item, typename Opt::Inner>(sc, r);
    }
  }
  if constexpr (comparable_read<C, typename BaseOfParts<List>::type, T>) {
    if (same_read<C, typename BaseOfParts<List>::type, T>()) {
      // A list fails where an element does.
      sc.eat();
      bool first = true;
      while (true) {
        auto more = sc.next_element(first);
        if (!more || !*more) return false;
        auto m = sc.mark();
        if (refutes<typename List::Item, typename List::Inner>(sc, r)) return true;
        sc.reset(m);
        pass_over(sc);
      }
    }
  }
  if constexpr (has_record_base<C> && comparable_read<C, RecordBase<C>, T>) {
    if (same_in_place<C>() && same_read<C, RecordBase<C>, T>()) return refutes_record<C>(sc, r, {}, 0);
  }
  if constexpr (comparable_read<C, TaggedB, T>) {
    if (same_read<C, TaggedB, T>()) return refutes_tagged<TaggedB>(sc, r, std::nullopt);
  }
  if constexpr (comparable_read<C, LastWinsB, T>) {
    // Read as the content's JSON value: the last tag member, on the value
    // road, the default tag without one.
    using D = typename LastWinsB::Base;
    if constexpr (comparable_read<D, TaggedBase<D>, T>) {
      if (same_read<C, LastWinsB, T>() && same_read<D, TaggedBase<D>, T>())
        return refutes_tagged<TaggedBase<D>>(sc, Rules{Road::Value, true}, LastWinsB::default_index);
    }
  }
  if constexpr (comparable_read<C, UntaggedB, T>) {
    // No form reads it (each is tried on the untagged union's road).
    if (same_read<C, UntaggedB, T>())
      return refutes_forms<typename UntaggedB::FormList>(
          sc, sc.mark(), Rules{Road::Attempt, r.as_value},
          std::make_index_sequence<std::tuple_size_v<typename UntaggedB::FormList>>{});
  }
  if (c != '[' && c != '{') {
    // A scalar is small: its content is tried as it is.
    auto x = sc.read_content();
    T v{};
    return x && !C::read(*x, v, r.road);
  }
  return false;
}

template <class T, class D>
bool refutes_as(json::Scanner& sc, Road road, bool as_value) {
  return refutes<T, D>(sc, Rules{road, as_value});
}

}  // namespace qx::schema::detail

// ---------------------------------------------------------------- a small stand-in for a value a content read fails on

namespace qx::schema::detail {

template <class T, class C>
std::optional<Content> reduced(json::Scanner& sc, Road road);
template <class FormList, class Fails, std::size_t... I>
std::optional<Content> reduced_form(json::Scanner& sc, json::Scanner::Mark start, const Fails& fails,
                                    std::index_sequence<I...>);

template <class Fields, std::size_t... I>
std::optional<Content> reduced_field([[maybe_unused]] json::Scanner& sc, [[maybe_unused]] Road road,
                                     [[maybe_unused]] std::size_t f, std::index_sequence<I...>) {
  std::optional<Content> out;
  (void)((f == I ? (out = reduced<typename std::tuple_element_t<I, Fields>::Value,
                                  typename std::tuple_element_t<I, Fields>::Coder>(sc, road),
                    true)
                 : false) ||
         ...);
  return out;
}

template <class Fields>
std::optional<Content> reduced_member(json::Scanner& sc, Road road, std::size_t f) {
  constexpr std::size_t N = std::tuple_size_v<Fields>;
  auto start = sc.mark();
  if (!refutes_field<Fields>(sc, Rules{road, false}, f, std::make_index_sequence<N>{})) return std::nullopt;
  sc.reset(start);
  return reduced_field<Fields>(sc, road, f, std::make_index_sequence<N>{});
}

// Record D (read in place, on `road`) on the object or array at the
// scanner, less the member `skip_key` or the elements before `first`, as
// read_in_place reads it: the members up to the first that surely fails (as
// a stand-in) or repeats, unknown members left out; the elements before
// `first`, then up to the first that surely fails. A read that fails on no
// such member keeps every member it reads whole (the failure is then a
// missing member, or a member that was not judged); one that may fail on
// the number of elements gives nullopt.
template <class D>
std::optional<Content> reduced_record(json::Scanner& sc, Road road, std::string_view skip_key, std::size_t first) {
  constexpr std::size_t N = D::N;
  using Fields = typename D::Fields;
  auto member = [&](std::size_t f) { return reduced_member<Fields>(sc, road, f); };
  int c = sc.peek_ws();
  sc.eat();
  if (c == '{') {
    json::ContentMembers out;
    std::bitset<N == 0 ? 1 : N> seen;
    bool first_member = true;
    std::string scratch;
    while (true) {
      auto more = sc.next_key(first_member);
      if (!more) return std::nullopt;
      if (!*more) return Content{std::move(out)};
      auto k = sc.parse_str(scratch);
      if (!k) return std::nullopt;
      std::string key(*k);
      std::size_t f = (!skip_key.empty() && key == skip_key) ? N : D::find(key);
      if (!sc.parse_colon()) return std::nullopt;
      if (f >= N) {
        pass_over(sc);
        continue;
      }
      if (seen[f]) {  // a repeated member: its value is never read
        out.push_back(json::ContentMember{std::move(key), Content{json::Null{}}});
        return Content{std::move(out)};
      }
      seen[f] = true;
      auto at = sc.mark();
      if (auto small = member(f)) {
        out.push_back(json::ContentMember{std::move(key), std::move(*small)});
        return Content{std::move(out)};
      }
      sc.reset(at);
      auto v = sc.read_content();
      if (!v) return std::nullopt;
      out.push_back(json::ContentMember{std::move(key), std::move(*v)});
    }
  }
  json::ContentList out;
  bool first_element = true;
  for (std::size_t at = 0;; ++at) {
    auto more = sc.next_element(first_element);
    if (!more) return std::nullopt;
    if (!*more) return Content{std::move(out)};
    if (at >= first && at - first >= N) return std::nullopt;  // the count may decide
    auto m = sc.mark();
    if (at >= first) {
      if (auto small = member(at - first)) {
        out.push_back(std::move(*small));
        return Content{std::move(out)};
      }
      sc.reset(m);
    }
    auto v = sc.read_content();
    if (!v) return std::nullopt;
    out.push_back(std::move(*v));
  }
}

template <class B, std::size_t I>
std::optional<Content> reduced_variant(json::Scanner& sc, std::string_view skip_key, std::size_t first) {
  using A = std::tuple_element_t<I, typename B::Alternatives>;
  if constexpr (B::catch_rule == Catch::Last && I + 1 == std::tuple_size_v<typename B::Alternatives>) {
    return std::nullopt;
  } else if constexpr (has_record_base<typename A::Coder>) {
    if (!same_in_place<typename A::Coder>()) return std::nullopt;
    return reduced_record<typename A::Coder>(sc, Road::Buffered, skip_key, first);
  } else {
    return std::nullopt;
  }
}
template <class B, std::size_t... I>
std::optional<Content> reduced_variant_at(json::Scanner& sc, std::size_t idx, std::string_view skip_key,
                                          std::size_t first, std::index_sequence<I...>) {
  std::optional<Content> out;
  (void)((idx == I ? (out = reduced_variant<B, I>(sc, skip_key, first), true) : false) || ...);
  return out;
}

// A tag member's value as the tag's read needs it: an array or an object
// fails there on its kind alone.
inline std::optional<Content> tag_value(json::Scanner& sc) {
  int c = sc.peek_ws();
  if (c == '[' || c == '{') {
    pass_over(sc);
    return empty_of(c);
  }
  auto v = sc.read_content();
  if (!v) return std::nullopt;
  return std::move(*v);
}

// Tagged union B (its content read the generic one) on the object or array
// at the scanner: the tag members alone where the tag fails, else the tag
// member and the variant record's stand-in.
template <class B>
std::optional<Content> reduced_tagged(json::Scanner& sc, Road road) {
  constexpr auto spec = B::spec();
  constexpr std::size_t count = std::tuple_size_v<typename B::Alternatives>;
  int c = sc.peek_ws();
  auto start = sc.mark();
  sc.eat();
  if (c == '{') {
    json::ContentMembers tags;
    bool first_member = true;
    std::string scratch;
    while (true) {
      auto more = sc.next_key(first_member);
      if (!more) return std::nullopt;
      if (!*more) break;
      auto k = sc.parse_str(scratch);
      if (!k) return std::nullopt;
      bool is_tag = *k == spec.tag_key;
      if (!sc.parse_colon()) return std::nullopt;
      if (!is_tag) {
        pass_over(sc);
        continue;
      }
      auto v = tag_value(sc);
      if (!v) return std::nullopt;
      tags.push_back(json::ContentMember{std::string(spec.tag_key), std::move(*v)});
    }
    Content tag_only{std::move(tags)};
    auto idx = tagged_tag_of_content(tag_only, road, spec);
    if (!idx) return tag_only;
    sc.reset(start);
    auto rest = reduced_variant_at<B>(sc, *idx, spec.tag_key, 0, std::make_index_sequence<count>{});
    if (!rest) return std::nullopt;
    auto& members = std::get<json::ContentMembers>(rest->v);
    auto& tag = std::get<json::ContentMembers>(tag_only.v);
    members.insert(members.begin(), std::move(tag[0]));
    return rest;
  }
  bool first_element = true;
  auto more = sc.next_element(first_element);
  if (!more) return std::nullopt;
  if (!*more) return Content{json::ContentList{}};
  auto v = tag_value(sc);
  if (!v) return std::nullopt;
  json::ContentList list;
  list.push_back(std::move(*v));
  Content tag_only{std::move(list)};
  auto idx = tagged_tag_of_content(tag_only, road, spec);
  if (!idx) return tag_only;
  sc.reset(start);
  return reduced_variant_at<B>(sc, *idx, {}, 1, std::make_index_sequence<count>{});
}

// The stand-in for a value that codec C surely fails on (refutes said so),
// always of the value's kind: the value itself where it is a scalar, an
// empty array or object where the codec fails on the kind alone, the part
// that fails for lists, records and tagged unions read by the generic
// codecs (and declared codecs described by them), content no form reads
// for untagged unions; nullopt for anything else, which the value itself
// then decides.
template <class T, class C>
std::optional<Content> reduced(json::Scanner& sc, Road road) {
  int c = sc.peek_ws();
  if (c != '[' && c != '{') {
    auto v = sc.read_content();
    if (!v) return std::nullopt;
    return std::move(*v);
  }
  if (fails_on_kind<T, C>(c)) return empty_of(c);
  if constexpr (requires { C::reduced(sc, road); }) {
    return C::reduced(sc, road);  // a declared codec, through its description
  }
  using List = ListPartsOf<C>;
  using Opt = OptPartsOf<C>;
  using TaggedB = TaggedBase<C>;
  if constexpr (comparable_read<C, typename BaseOfParts<Opt>::type, T>) {
    if (same_read<C, typename BaseOfParts<Opt>::type, T>()) return reduced<typename Opt::Item, typename Opt::Inner>(sc, road);
  }
  if constexpr (comparable_read<C, typename BaseOfParts<List>::type, T>) {
    if (same_read<C, typename BaseOfParts<List>::type, T>()) {
      // A list fails at its first element that fails.
      sc.eat();
      json::ContentList out;
      bool first = true;
      while (true) {
        auto more = sc.next_element(first);
        if (!more || !*more) return std::nullopt;
        auto m = sc.mark();
        if (refutes<typename List::Item, typename List::Inner>(sc, Rules{road, false})) {
          sc.reset(m);
          auto e = reduced<typename List::Item, typename List::Inner>(sc, road);
          if (!e) return std::nullopt;
          out.push_back(std::move(*e));
          return Content{std::move(out)};
        }
        sc.reset(m);
        auto e = sc.read_content();
        if (!e) return std::nullopt;
        out.push_back(std::move(*e));
      }
    }
  }
  if constexpr (has_record_base<C> && comparable_read<C, RecordBase<C>, T>) {
    if (same_in_place<C>() && same_read<C, RecordBase<C>, T>()) return reduced_record<C>(sc, road, {}, 0);
  }
  if constexpr (comparable_read<C, TaggedB, T>) {
    if (same_read<C, TaggedB, T>()) return reduced_tagged<TaggedB>(sc, road);
  }
  using UntaggedB = UntaggedBase<C>;
  if constexpr (comparable_read<C, UntaggedB, T>) {
    // Every form fails (refutes said so), and the untagged union then fails
    // with its one text whatever the value: any content of the same kind
    // (an optional around it reads null as absent) that no form reads stands
    // in, tried here. First a form's own stand-in, then an empty value of
    // the kind, then an array holding null.
    if (same_read<C, UntaggedB, T>()) {
      auto start = sc.mark();
      auto fails = [&](const Content& x) {
        T v{};
        return !C::read(x, v, road);
      };
      if (auto s = reduced_form<typename UntaggedB::FormList>(
              sc, start, fails, std::make_index_sequence<std::tuple_size_v<typename UntaggedB::FormList>>{}))
        return s;
      if (Content x = empty_of(c); fails(x)) return x;
      if (c == '[') {
        json::ContentList nulls;
        nulls.push_back(Content{json::Null{}});
        if (Content x{std::move(nulls)}; fails(x)) return x;
      }
    }
  }
  return std::nullopt;
}

template <class FormList, std::size_t I, class Fails>
std::optional<Content> reduced_one_form(json::Scanner& sc, json::Scanner::Mark start, const Fails& fails) {
  using F = std::tuple_element_t<I, FormList>;
  sc.reset(start);
  if (!refutes<typename F::type, typename F::Coder>(sc, Rules{Road::Attempt, false})) return std::nullopt;
  sc.reset(start);
  auto s = reduced<typename F::type, typename F::Coder>(sc, Road::Attempt);
  if (s && fails(*s)) return s;
  return std::nullopt;
}
template <class FormList, class Fails, std::size_t... I>
std::optional<Content> reduced_form(json::Scanner& sc, json::Scanner::Mark start, const Fails& fails,
                                    std::index_sequence<I...>) {
  std::optional<Content> out;
  (void)((out = reduced_one_form<FormList, I>(sc, start, fails)) || ...);
  return out;
}

template <class T, class D>
std::optional<Content> reduced_as(json::Scanner& sc, Road road) {
  return reduced<T, D>(sc, road);
}

}  // namespace qx::schema::detail

// The content roads' outcomes from text, for every codec that includes this
// header (declared codecs define theirs with their descriptions).
#include "schema/content_walk.hpp"
