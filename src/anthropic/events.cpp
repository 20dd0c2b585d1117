/*
 * Declares how each stream event and its parts read from and write to JSON, and provides reading,
 * writing and tag lookup. Each event struct maps to its fields. The event union picks its
 * alternative by its "type" member, with Unknown last as the catch-all, while the message_delta
 * and error payloads are plain records. Reading from text first tries the union straight from the
 * text; otherwise it goes through the canonical form to the value reader, so both roads end in the
 * same record. A static_assert keeps AnthropicStreamEventType's values equal to the tags'
 * positions.
 */
#include "anthropic/events.hpp"

#include "core/event_text.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

// The start message is a whole AnthropicResponse, read and written through that type's own codec.
template <>
struct Codec<AnthropicMessageStartEvent>
    : VariantRecord<AnthropicMessageStartEvent, "AnthropicStreamEvent::MessageStart",
                    Field<"message", &AnthropicMessageStartEvent::message>> {};
template <>
struct Codec<AnthropicContentBlockStartEvent>
    : VariantRecord<AnthropicContentBlockStartEvent, "AnthropicStreamEvent::ContentBlockStart",
                    Field<"index", &AnthropicContentBlockStartEvent::index>,
                    Field<"content_block", &AnthropicContentBlockStartEvent::content_block>> {
};
// The delta reads through the AnthropicStreamDelta codec, so a delta of an unrecognised type reads
// as that union's Unknown while the event itself stays a content_block_delta.
template <>
struct Codec<AnthropicContentBlockDeltaEvent>
    : VariantRecord<AnthropicContentBlockDeltaEvent, "AnthropicStreamEvent::ContentBlockDelta",
                    Field<"index", &AnthropicContentBlockDeltaEvent::index>,
                    Field<"delta", &AnthropicContentBlockDeltaEvent::delta>> {};
template <>
struct Codec<AnthropicContentBlockStopEvent>
    : VariantRecord<AnthropicContentBlockStopEvent, "AnthropicStreamEvent::ContentBlockStop",
                    Field<"index", &AnthropicContentBlockStopEvent::index>> {};
// usage is an optional in the struct, so a message_delta can be held without it.
template <>
struct Codec<AnthropicMessageDeltaEvent>
    : VariantRecord<AnthropicMessageDeltaEvent, "AnthropicStreamEvent::MessageDelta",
                    Field<"delta", &AnthropicMessageDeltaEvent::delta>,
                    Field<"usage", &AnthropicMessageDeltaEvent::usage>> {};
// message_stop, ping and Unknown declare no fields, so nothing else in their objects is kept.
template <>
struct Codec<AnthropicMessageStopEvent>
    : VariantRecord<AnthropicMessageStopEvent, "AnthropicStreamEvent::MessageStop"> {};
template <>
struct Codec<AnthropicPingEvent> : VariantRecord<AnthropicPingEvent, "AnthropicStreamEvent::Ping"> {};
template <>
struct Codec<AnthropicErrorEvent>
    : VariantRecord<AnthropicErrorEvent, "AnthropicStreamEvent::Error", Field<"error", &AnthropicErrorEvent::error>> {
};
template <>
struct Codec<AnthropicUnknownEvent> : VariantRecord<AnthropicUnknownEvent, "AnthropicStreamEvent::Unknown"> {};

namespace {

using MessageDeltaDesc = Record<AnthropicMessageDelta, "AnthropicMessageDelta", Reports::No,
                                Field<"stop_reason", &AnthropicMessageDelta::stop_reason>,
                                Field<"stop_sequence", &AnthropicMessageDelta::stop_sequence>>;

using StreamErrorDesc =
    Record<AnthropicStreamError, "AnthropicStreamError", Reports::No, Field<"type", &AnthropicStreamError::type>,
           Field<"message", &AnthropicStreamError::message>>;

using EventTags =
    Tagged<AnthropicStreamEvent, "AnthropicStreamEvent", "type", Catch::Last,
           Alt<"message_start", AnthropicMessageStartEvent>,
           Alt<"content_block_start", AnthropicContentBlockStartEvent>,
           Alt<"content_block_delta", AnthropicContentBlockDeltaEvent>,
           Alt<"content_block_stop", AnthropicContentBlockStopEvent>, Alt<"message_delta", AnthropicMessageDeltaEvent>,
           Alt<"message_stop", AnthropicMessageStopEvent>, Alt<"ping", AnthropicPingEvent>,
           Alt<"error", AnthropicErrorEvent>, Alt<"Unknown", AnthropicUnknownEvent>>;

// Events arrive as JSON values: the text of one is read by read_event_text.
using EventDesc = EventTags;

// AnthropicStreamEventType names the alternatives by position.
constexpr bool event_type_is_position(AnthropicStreamEventType t, std::string_view tag) {
  return EventTags::tags[static_cast<std::size_t>(t)] == tag;
}
// Reordering the tags or the enum breaks the build here, instead of letting
// identify_anthropic_stream_event_type return the wrong type.
static_assert(event_type_is_position(AnthropicStreamEventType::MessageStart, "message_start") &&
              event_type_is_position(AnthropicStreamEventType::ContentBlockStart, "content_block_start") &&
              event_type_is_position(AnthropicStreamEventType::ContentBlockDelta, "content_block_delta") &&
              event_type_is_position(AnthropicStreamEventType::ContentBlockStop, "content_block_stop") &&
              event_type_is_position(AnthropicStreamEventType::MessageDelta, "message_delta") &&
              event_type_is_position(AnthropicStreamEventType::MessageStop, "message_stop") &&
              event_type_is_position(AnthropicStreamEventType::Ping, "ping") &&
              event_type_is_position(AnthropicStreamEventType::Error, "error") &&
              static_cast<std::size_t>(AnthropicStreamEventType::Unknown) + 1 == EventTags::tags.size());

}  // namespace

QX_DEFINE_CODEC(AnthropicMessageDelta, MessageDeltaDesc)
QX_DEFINE_CODEC(AnthropicStreamError, StreamErrorDesc)
QX_DEFINE_CODEC(AnthropicStreamEvent, EventDesc)

namespace {

// The description's tags, the catch-all's "Unknown" last.
std::size_t event_tag_position(std::string_view tag) {
  // The last tag is left out of the search, so "Unknown" and every unrecognised tag both give the
  // catch-all's position: "message_start" gives 0, "error" 7 and "foo" 8.
  for (std::size_t i = 0; i + 1 < EventTags::tags.size(); ++i)
    if (EventTags::tags[i] == tag) return i;
  return EventTags::tags.size() - 1;
}

}  // namespace

}  // namespace qx::schema

namespace qx {

AnthropicStreamEventType identify_anthropic_stream_event_type(std::string_view tag) {
  // The position can be cast to the enum because of the static_assert above.
  return static_cast<AnthropicStreamEventType>(schema::event_tag_position(tag));
}

json::Result<AnthropicStreamEvent> read_anthropic_stream_event(const json::Value& value) {
  return schema::read_from_value<AnthropicStreamEvent>(value);
}

json::Result<AnthropicStreamEvent> read_anthropic_stream_event_text(std::string_view text) {
  // The direct road takes an object whose tag is a known string and reads
  // the variant's members from the text (nested unions read there as they
  // read from the buffered variant); anything else (an unknown tag, an array,
  // a repeated member, any error) goes the value road, through the text's
  // canonical form first.
  auto read = [](const schema::TextIn& in, AnthropicStreamEvent& e) -> schema::Status {
    // Only an object can take the direct road; an array, a string or any other value goes straight
    // to the value road.
    if (in.sc.peek_ws() != '{') return schema::fall_back();
    return schema::EventTags::read_union(in, e, false);
  };
  // Begun as the empty alternative: a default-made event (a message start,
  // with a whole response) would be built and destroyed for nothing.
  return read_event_text<json::Result<AnthropicStreamEvent>>(
      text, AnthropicUnknownEvent{}, read,
      [](std::string_view canonical) { return schema::read_from_text<AnthropicStreamEvent>(canonical, schema::rules::value); });
}

json::Value write_anthropic_stream_event(const AnthropicStreamEvent& event) { return schema::write_value(event); }

void append_anthropic_stream_event(std::string& out, const AnthropicStreamEvent& event) {
  schema::write_text(out, event);
}

}  // namespace qx
