// Reading a checked value's text as content by the rules that the readers
// use for a union's variant (Buffered), a JSON value (Value) and an
// untagged union's form (Attempt), for tests that read such a value alone.
#pragma once

#include "json/view.hpp"
#include "schema/codec.hpp"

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

}  // namespace qx::schema
