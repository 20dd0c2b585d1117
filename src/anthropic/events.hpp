// The events of a streamed Anthropic Messages response. Events are JSON
// values (read from their text with the same outcome), so their reading
// errors carry no position; the "type" of an
// event must be a string, and an unrecognised one reads as Unknown, which
// keeps nothing and is written back as {"type":"Unknown"}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "anthropic/deltas.hpp"
#include "anthropic/output_blocks.hpp"
#include "anthropic/response.hpp"
#include "anthropic/service_tier.hpp"
#include "anthropic/usage.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"

namespace qx {

// The message-level changes that a message_delta event announces.
struct AnthropicMessageDelta {
  std::optional<AnthropicStopReason> stop_reason;
  std::optional<std::string> stop_sequence;
};

// The payload of an error event; "type" is the error's kind, any text.
struct AnthropicStreamError {
  std::string type;
  std::string message;
};

struct AnthropicMessageStartEvent {
  AnthropicResponse message;
};
struct AnthropicContentBlockStartEvent {
  std::uint64_t index = 0;
  AnthropicOutputContentBlock content_block;
};
struct AnthropicContentBlockDeltaEvent {
  std::uint64_t index = 0;
  AnthropicStreamDelta delta;
};
struct AnthropicContentBlockStopEvent {
  std::uint64_t index = 0;
};
struct AnthropicMessageDeltaEvent {
  AnthropicMessageDelta delta;
  std::optional<AnthropicUsage> usage;
};
struct AnthropicMessageStopEvent {};
struct AnthropicPingEvent {};
struct AnthropicErrorEvent {
  AnthropicStreamError error;
};
struct AnthropicUnknownEvent {};

struct AnthropicStreamEvent
    : std::variant<AnthropicMessageStartEvent, AnthropicContentBlockStartEvent, AnthropicContentBlockDeltaEvent,
                   AnthropicContentBlockStopEvent, AnthropicMessageDeltaEvent, AnthropicMessageStopEvent,
                   AnthropicPingEvent, AnthropicErrorEvent, AnthropicUnknownEvent> {
  using variant::variant;
};

// The variants in declaration order (the alternatives' positions).
enum class AnthropicStreamEventType : std::uint8_t {
  MessageStart,
  ContentBlockStart,
  ContentBlockDelta,
  ContentBlockStop,
  MessageDelta,
  MessageStop,
  Ping,
  Error,
  Unknown,
};

// The variant whose tag equals the text byte for byte; Unknown otherwise.
AnthropicStreamEventType identify_anthropic_stream_event_type(std::string_view tag);

// Reads one event from a parsed JSON value; errors carry no position.
json::Result<AnthropicStreamEvent> read_anthropic_stream_event(const json::Value& value);
// Reads one event from its JSON text, straight into the record where it can:
// the outcome is that of read_anthropic_stream_event on
// json::parse_value(text) (malformed text fails with its position, an event
// that does not read without one).
json::Result<AnthropicStreamEvent> read_anthropic_stream_event_text(std::string_view text);

json::Value write_anthropic_stream_event(const AnthropicStreamEvent& event);
// Appends the event's JSON text: that of write_anthropic_stream_event.
void append_anthropic_stream_event(std::string& out, const AnthropicStreamEvent& event);

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(AnthropicMessageDelta);
QX_DECLARE_CODEC(AnthropicStreamError);
QX_DECLARE_CODEC(AnthropicStreamEvent);

}  // namespace qx::schema
