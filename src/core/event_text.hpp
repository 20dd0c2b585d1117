// Reading one stream event from its JSON text. Events are defined as JSON
// values: reading the text is meant to give what reading json::parse_value of
// it gives (a later member replacing an earlier one of the same name, errors
// of the value's shape without a position), but building that value first
// costs a tree per event. So the text is read straight into the record first;
// only when that fails is it read the long way, which gives the outcome, or
// the exact error, of the value road.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/format.hpp"
#include "json/content.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "schema/codec.hpp"
#include "schema/content_walk.hpp"

namespace qx {

// The direct road: `read` (a text-road reader of T) over the whole text,
// with skips as strict as reading a JSON value, what an untagged union
// buffers read as the value holds it, and nothing after the value. False for
// any failure or doubt; the caller then takes the value road.
template <class T, class Read>
bool read_event_text_direct(std::string_view text, T& out, Read&& read) {
  json::Scanner sc(text);
  json::Scanner::StrictSkips strict(sc);
  schema::Path root;
  if (!read(schema::TextIn{sc, root, nullptr, true}, out)) return false;
  return sc.peek_ws() < 0;
}

// The value road: the text as one JSON value (its syntax errors carry their
// position), then the value read by `from_value`.
template <class T, class FromValue>
json::Result<T> read_event_text_through_value(std::string_view text, FromValue&& from_value) {
  auto v = json::parse_value(text);
  if (!v) return std::unexpected(std::move(v.error()));
  return from_value(*v);
}

// The value road without a tree of the whole text wherever it can: the text
// first becomes its canonical text, the text of its JSON value (members
// sorted by name, of a repeated name the last; malformed text fails as
// json::parse_value fails, with the same text and position). Read on the
// direct road, that text gives the value's members in the value's order and
// none twice, so a direct read of it is the value's outcome. Where that
// fails, `walk` (the value road's read, schema::detail::content_read_text
// of the event's codec on Road::Value) walks the canonical text for the
// value road's error, building the content only of values it cannot follow.
// Only where the walk finds no error (the value reads) or doubts is a tree
// built, for the value road's result or error: the buffered content of the
// canonical text, which is the content of the value (so one tree, where the
// value and its content copy were two), read by `from_content` (the value
// road from content). The canonical text is dropped before the tree is
// built.
template <class T, class Read, class Walk, class FromContent>
json::Result<T> read_event_text_through_canonical(std::string_view text, Read&& read, Walk&& walk,
                                                  FromContent&& from_content) {
  auto canonical = json::parse_raw_value(text);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  std::string value_text = canonical->take_text();
  T out;
  if (read_event_text_direct(value_text, out, read)) return out;
  {
    json::Scanner sc(value_text);
    schema::detail::ContentWalk w{sc};
    auto st = walk(w);
    // Content reads fail without a position and never with an empty text
    // (the walk's own give-up); anything else goes the tree's way.
    if (!st && !w.doubt && !st.error().positioned && !st.error().msg.empty())
      return std::unexpected(std::move(st.error()));
  }
  json::Result<json::Content> content;
  {
    json::Scanner sc(value_text);
    content = sc.read_content();
  }
  std::string().swap(value_text);
  // The canonical text reads back as content: it is well-formed and no
  // deeper than the text it came from.
  if (!content) return std::unexpected(std::move(content.error()));
  return from_content(*content);
}

}  // namespace qx
