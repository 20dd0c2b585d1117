// The Open Responses stream events from and to their JSON text, for the
// stream converters and the collector. The events are read by hand from a
// JSON value and written through one, so their text goes through a value.
#pragma once

#include <string>
#include <string_view>

#include "open_responses/events.hpp"

namespace qx {

// Reads one event from its JSON text: the outcome of
// read_open_responses_stream_event on json::parse_value(text).
json::Result<OpenResponsesStreamEvent> read_open_responses_stream_event_text(std::string_view text);
// Appends the event's JSON text: that of write_open_responses_stream_event.
void append_open_responses_stream_event(std::string& out, const OpenResponsesStreamEvent& event);

}  // namespace qx
