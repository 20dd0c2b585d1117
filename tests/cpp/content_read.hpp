// Reading a checked value's text as content by the rules that the readers
// use for a union's variant (Buffered), a JSON value (Value) and an
// untagged union's form (Attempt), for tests that read such a value alone.
#pragma once

#include "json/scanner.hpp"
#include "json/view.hpp"
#include "schema/codec.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

enum class Road { Buffered, Value, Attempt };

inline Rules rules_of(Road road) {
  switch (road) {
    case Road::Value: return rules::value;
    case Road::Attempt: return rules::form;
    case Road::Buffered: break;
  }
  return rules::buffered;
}

template <class C, class T>
Status read_view(const json::View& c, T& out, Road road) {
  return detail::read_content_text<C>(c.source(), out, rules_of(road));
}

template <class T>
json::Result<T> read_from_view(const json::View& c, Road road = Road::Buffered) {
  return read_from_text<T>(c.source(), rules_of(road));
}

// The reading of a value that checks it first, as the tests' reference for
// the one reading of a union: for a tagged union the tag found by a strict
// first pass (syntax and tag errors, with their positions), then the variant
// read (the tag where the look-ahead finds it), its error without a position; a codec with a
// checked road of its own (a union read as its JSON value) takes it; any
// other value is checked by a strict skip, then read as content.
template <class T>
Status read_checked(const TextIn& in, T& out) {
  using C = Codec<T>;
  auto& sc = in.sc;
  if constexpr (requires { C::read_checked(in, out); }) {
    return C::read_checked(in, out);
  } else if constexpr (requires { C::spec(); }) {
    sc.peek_ws();
    auto start = sc.mark();
    json::Result<std::size_t> idx;
    {
      json::Scanner::StrictSkips strict(sc);
      idx = detail::tagged_check(sc, false, C::spec());
    }
    if (!idx) return fail(std::move(idx.error()));
    auto end = sc.mark();
    sc.reset(start);
    // The variant is read with its tag where the look-ahead finds it, which
    // must be the tag the check found.
    auto found = C::find_tag(sc, false);
    if (!found || found->idx != *idx) return fail("the look-ahead disagrees with the check");
    Status st = C::read_variant(in, out, *found);
    sc.reset(end);
    if (!st) return fail(detail::unpositioned(std::move(st.error())));
    return {};
  } else {
    return detail::read_checked_content(sc, [&] { return C::read(in.as_content(rules::buffered), out); });
  }
}

}  // namespace qx::schema
