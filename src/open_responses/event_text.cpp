/*
 * Reads a stream event from its text by first making a JSON value and then decoding that value,
 * and appends an event by writing its value as text.
 */
#include "open_responses/event_text.hpp"

#include "core/event_text.hpp"
#include "json/write.hpp"

namespace qx {

json::Result<OpenResponsesStreamEvent> read_open_responses_stream_event_text(std::string_view text) {
  return read_event_text_through_value<OpenResponsesStreamEvent>(text, read_open_responses_stream_event);
}

void append_open_responses_stream_event(std::string& out, const OpenResponsesStreamEvent& event) {
  json::write_value(out, write_open_responses_stream_event(event));
}

}  // namespace qx
