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
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "schema/codec.hpp"

namespace qx {

// The direct road: `read` (a text-road reader of T) over the whole text,
// with skips as strict as reading a JSON value, what an untagged union
// reads as content read as the value holds it (Rules::as_value), and
// nothing after the value. False for any failure or doubt; the caller then
// takes the value road. Since a failure here only sends the event there,
// the readers inside give up at once where they would check a value to
// find their error (Rules::trial).
template <class T, class Read>
bool read_event_text_direct(std::string_view text, T& out, Read&& read) {
  json::Scanner sc(text);
  sc.drop_positions();
  json::Scanner::StrictSkips strict(sc);
  schema::Path root;
  if (!read(schema::TextIn{sc, root, nullptr, schema::Rules{.as_value = true, .trial = true}}, out)) return false;
  return sc.peek_ws() < 0;
}

// One event's text read into R (a json::Result or an Outcome of the event).
// First the direct road, into the result's own event, begun as `blank` (an
// alternative cheap to make, which the reader replaces). Where that fails,
// the value road without a tree: the text becomes its canonical text, the
// text of its JSON value (members sorted by name, of a repeated name the
// last; malformed text fails as json::parse_value fails, with the same text
// and position), and `from_canonical` reads that text as content, for its
// result or its error. (A direct read of the canonical text would give the same
// outcome, but an event that came this far mostly failed for good, so it is
// not tried again.) The event is read where it is returned, so it is never
// moved on the way out.
template <class R, class Read, class FromCanonical>
R read_event_text(std::string_view text, typename R::value_type blank, Read&& read, FromCanonical&& from_canonical) {
  R result{std::in_place, std::move(blank)};
  if (read_event_text_direct(text, *result, read)) return result;
  using Slow = json::Result<typename R::value_type>;
  auto canonical = json::parse_raw_value(text);
  Slow slow = canonical ? Slow(from_canonical(std::string_view(canonical->text())))
                        : Slow(std::unexpected(std::move(canonical.error())));
  if (slow) {
    *result = std::move(*slow);
  } else if constexpr (std::is_same_v<typename R::error_type, json::Error>) {
    result = std::unexpected(std::move(slow.error()));
  } else {
    result = std::unexpected(ConversionFailure::schema(slow.error()));
  }
  return result;
}

}  // namespace qx
