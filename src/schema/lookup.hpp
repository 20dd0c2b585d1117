// Tagged unions of lenient records (tool definitions), read as their JSON
// value would be:
//
//   using ToolDesc = LookupTagged<Tool, "Tool", "type", Names<"function", "custom">, rules::buffered,
//                                 Alt<"function", FunctionTool, FunctionToolDesc>, ...>;
//
// The value is read whole first, as its canonical text (one string, no
// tree: members sorted by name, of a repeated name the last). A missing tag
// member, or one that is not a string, is a missing field; the tag selects
// its alternative as in a tagged union (further tags and prefixes included),
// and an unknown tag fails naming `Listed`. The variant is then read from
// the canonical text by the record reader on rules R, the tag left out
// (WrongKindAbsent members of a kind their codec never reads count as
// absent, and the Kept member takes every other member); of the members
// that fail or are missing, the one declared first is reported. Writing is
// the tagged union's.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

// The alternatives' names as an unknown-tag error lists them.
template <Lit... Ns>
struct Names {
  static constexpr std::array<std::string_view, sizeof...(Ns)> names = {Ns.view()...};
};

namespace detail {

// Whether a variant's members are all texts, flags, free values kept whole
// or the optional members below, with no Kept member: for those the strict
// text road, when it reads the object, gives what the canonical text gives
// (a repeated member fails it, and the value road then decides).
template <class C>
constexpr bool plain_lookup_coder =
    std::is_same_v<C, Codec<std::string>> || std::is_same_v<C, Codec<std::optional<std::string>>> ||
    std::is_same_v<C, Codec<bool>> || std::is_same_v<C, Codec<std::optional<bool>>> ||
    std::is_same_v<C, Codec<json::Value>> || std::is_same_v<C, Codec<std::optional<json::Value>>> ||
    std::is_same_v<C, Codec<json::RawValue>> || std::is_same_v<C, Codec<std::optional<json::RawValue>>>;

}  // namespace detail

// Whether T's codec, where it reads a value from text, reads what it reads
// from that value on the value road: a description that knows so for a
// record it declares says so here, so that lookups taking it as an optional
// member may be read from text as well.
template <class T>
constexpr bool text_reads_as_value = false;

namespace detail {

// Optional members read on the value road that the text road reads alike:
// unit enumerations (a string, or one member whose value is null, on both
// roads) and the records declared so above.
template <class C>
constexpr bool optional_lookup_coder = false;
template <class T>
constexpr bool optional_lookup_coder<Codec<std::optional<T>>> =
    text_reads_as_value<T> || requires { Codec<T>::names, Codec<T>::name_of(T{}); };
// Required members holding a record declared so above: missing, null or of
// another kind, the text road fails and the value road decides.
template <class C>
constexpr bool record_lookup_coder = false;
template <class T>
constexpr bool record_lookup_coder<Codec<T>> = text_reads_as_value<T>;
template <class... Fs>
constexpr bool plain_lookup_fields(std::tuple<Fs...>*) {
  return (((plain_lookup_coder<typename Fs::Coder> || optional_lookup_coder<typename Fs::Coder> ||
            record_lookup_coder<typename Fs::Coder>) &&
           (Fs::flags & Kept) == 0) &&
          ...);
}

}  // namespace detail

// Whether a record description's members all read from text as they read
// from a JSON value on every road: texts, flags, free values kept whole,
// unit enumerations and records declared so, none keeping unknown members.
// Its text road then reads what its value road reads (a repeated member
// fails the text road only), so a description may declare its record
// text_reads_as_value with it.
template <class D>
constexpr bool reads_as_value_members = detail::plain_lookup_fields(static_cast<typename D::Fields*>(nullptr));

namespace detail {

// Member F of the object (canonical text) at the scanner, looked up by name
// and read alone: missing or null where optional it is absent, and with
// WrongKindAbsent so is a value of a kind its codec never reads.
template <class F, class T>
Status lookup_member(const TextIn& in, T& out) {
  if constexpr ((F::flags & Kept) != 0) {
    return {};
  } else {
    auto& sc = in.sc;
    auto start = sc.mark();
    sc.eat();
    std::size_t passed = 0;
    bool found = sc.seek_member(F::name, passed) == json::Scanner::Seek::Found;
    if constexpr ((F::flags & WrongKindAbsent) != 0)
      found = found && (shape_of_byte(sc.peek_ws()) & shape_of<typename F::Coder>());
    Status st;
    if (found) st = F::Coder::read(in, F::get(out));
    else if constexpr (!F::optional && (F::flags & Default) == 0) st = fail(json::missing_field(F::name));
    sc.reset(start);
    return st;
  }
}
template <class T, class... Fs>
Status lookup_members(const TextIn& in, T& out, std::tuple<Fs...>*) {
  Status st;
  (void)((st = lookup_member<Fs>(in, out)) && ...);
  return st;
}

}  // namespace detail

template <class U, Lit Name, Lit TagKey, class Listed, Rules R, class... Alts>
struct LookupTagged : Tagged<U, Name, TagKey, Catch::None, Alts...> {
  using Base = Tagged<U, Name, TagKey, Catch::None, Alts...>;
  using Union = U;

  // Reads from a value's canonical text: the tag looked up, then its
  // variant read by the record reader on rules R. A failure is explained
  // by looking the variant's members up in declaration order: the first
  // that fails or is missing is reported.
  static Status read_raw(const json::RawValue& v, U& out) {
    json::Scanner sc(v.text(), 4 * json::Scanner::kDepthBudget);
    auto start = sc.mark();
    auto idx = tag_of(sc);
    if (!idx) return fail(std::move(idx.error()));
    Path root;
    const TextIn in{sc, root, nullptr, R};
    Status st = Base::read_variant(in, out, *idx, R);
    if (!st) {
      sc.reset(start);
      Status first = explainers[*idx](in, out);
      return fail(detail::unpositioned(std::move(first ? st.error() : first.error())));
    }
    return {};
  }
  template <std::size_t I>
  static Status explain(const TextIn& in, U& out) {
    using D = typename std::tuple_element_t<I, std::tuple<Alts...>>::Coder;
    return detail::lookup_members(in, out.template emplace<I>(), static_cast<typename D::Fields*>(nullptr));
  }
  using Explainer = Status (*)(const TextIn&, U&);
  static constexpr std::array<Explainer, sizeof...(Alts)> explainers =
      []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Explainer, sizeof...(Alts)>{&explain<I>...};
      }(std::index_sequence_for<Alts...>{});
  // The alternative the string tag member of canonical text names; the
  // scanner is left at the value's start.
  static json::Result<std::size_t> tag_of(json::Scanner& sc) {
    auto start = sc.mark();
    std::size_t passed = 0;
    bool found = sc.peek_ws() == '{' && (sc.eat(), sc.seek_member(TagKey.view(), passed)) == json::Scanner::Seek::Found;
    if (!found || sc.peek_ws() != '"') return std::unexpected(json::missing_field(TagKey.view()));
    sc.eat();
    std::string scratch;
    auto name = sc.parse_str(scratch);
    sc.reset(start);
    if (!name) return std::unexpected(std::move(name.error()));
    detail::TagSpec spec = Base::spec();
    spec.catch_last = false;
    if (auto idx = detail::match_tag(*name, spec)) return idx;
    return std::unexpected(json::unknown_variant(*name, Listed::names));
  }
  static constexpr std::array<bool, sizeof...(Alts)> plain = {
      detail::plain_lookup_fields(static_cast<typename Alts::Coder::Fields*>(nullptr))...};

  static constexpr bool any_plain = [] {
    for (bool p : plain)
      if (p) return true;
    return false;
  }();

  // The fast road: an object whose string tag (the first tag member, found
  // by a search when it is not the first member) selects a plain variant is
  // read straight from the text, quietly and with strict skips. Anything
  // else (a repeated tag, a repeated member, any error) rewinds to the value
  // road, so results and errors are the value road's.
  static bool read_text_fast(const TextIn& in, U& out) {
    if constexpr (!any_plain) {
      return false;
    } else {
      auto& sc = in.sc;
      if (sc.peek_ws() != '{') return false;
      auto start = sc.mark();
      json::Scanner::StrictSkips strict(sc);
      auto found = Base::find_tag(sc, false);
      if (found && plain[found->idx] && Base::read_variant(in, out, *found, R)) return true;
      sc.reset(start);
      return false;
    }
  }

  // The general road from text: the value read whole as canonical text
  // (its errors and positions are the value reader's), then looked up.
  static Status read_through_value(const TextIn& in, U& out) {
    auto v = json::read_raw_value(in.sc);
    if (!v) return fail(std::move(v.error()));
    return read_raw(*v, out);
  }
  static Status read(const TextIn& in, U& out) {
    if (read_text_fast(in, out)) return {};
    return read_through_value(in, out);
  }

};

}  // namespace qx::schema
