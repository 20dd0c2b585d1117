// Tagged unions of lenient records (tool definitions), read as their JSON
// value would be:
//
//   using ToolDesc = LookupTagged<Tool, "Tool", "type", Names<"function", "custom">, rules::buffered,
//                                 Alt<"function", FunctionTool, FunctionToolDesc>, ...>;
//
// The value is read whole as its canonical text (members sorted by name, of
// a repeated name the last). A tag member that is missing or not a string
// is a missing field; an unknown tag fails naming `Listed`. The variant is
// read from the canonical text by the record reader on rules R; of the
// members that fail or are missing, the one declared first is reported.
// Exact variants are read from the text first (read_text_fast).
#pragma once

#include <algorithm>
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

// Member F of the object (canonical text) at the scanner, looked up by name
// and read alone.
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
    found = found && !F::absent_kind(sc.peek_ws());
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

  // Reads a value's canonical text. A failure is explained by the members
  // looked up in declaration order. No error points into the text, which is
  // gone when the error is reported: they carry no position.
  static Status read_raw(const json::RawValue& v, U& out) {
    json::Scanner sc(v.text(), 4 * json::Scanner::kDepthBudget);
    auto start = sc.mark();
    auto found = tag_of(sc);
    if (!found) return fail(detail::unpositioned(std::move(found.error())));
    Path root;
    const TextIn in{sc, root, nullptr, R};
    Status st = Base::read_variant(in, out, *found, R);
    if (!st) {
      sc.reset(start);
      Status first = explainers[found->idx](in, out);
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
  // The alternative the string tag member of canonical text names, and
  // where its value is; the scanner is left at the value's start.
  static json::Result<typename Base::Found> tag_of(json::Scanner& sc) {
    auto start = sc.mark();
    std::size_t passed = 0;
    bool found = sc.peek_ws() == '{' && (sc.eat(), sc.seek_member(TagKey.view(), passed)) == json::Scanner::Seek::Found;
    if (!found || sc.peek_ws() != '"') return std::unexpected(json::missing_field(TagKey.view()));
    const char* at = sc.position();
    sc.eat();
    std::string scratch;
    auto name = sc.parse_str(scratch);
    const char* end = sc.position();
    sc.reset(start);
    if (!name) return std::unexpected(std::move(name.error()));
    detail::TagSpec spec = Base::spec();
    spec.catch_last = false;
    auto idx = detail::match_tag(*name, spec);
    if (!idx) return std::unexpected(json::unknown_variant(*name, Listed::names));
    return typename Base::Found{*idx, at, end, passed == 0};
  }
  // The variants read from text as from their canonical text, on success:
  // exact records without kept members (a repeated member fails the text).
  static constexpr std::array<bool, sizeof...(Alts)> plain = {
      (exact_of<typename Alts::Coder>() && !Alts::Coder::has_kept)...};

  static constexpr bool any_plain = std::ranges::any_of(plain, [](bool p) { return p; });

  // An object whose string tag selects a plain variant is read from the
  // text, with strict skips; any failure rewinds to the canonical text.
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

  // The value read whole as canonical text (its errors and positions are
  // the value reader's), then read_raw.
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
