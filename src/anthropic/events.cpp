#include "anthropic/events.hpp"

#include "core/event_text.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

template <>
struct Codec<AnthropicMessageStartEvent>
    : VariantRecord<AnthropicMessageStartEvent, "AnthropicStreamEvent::MessageStart",
                    Field<"message", &AnthropicMessageStartEvent::message>> {};
namespace {

// The block that content_block_start announces. A known block is an object
// with a "type" member or an array with its tag first, so a value that no
// known kind can read on any road is kept raw at once, as its canonical text
// read straight from the text: the text that trying the known kinds through
// a view and keeping it raw would give, without trying them. Certainly not known: an object whose (last) "type" member is
// missing or neither a string nor an unsigned number (a number may be a tag
// index where content is read), an array that is empty, whose first element
// is neither, or that is longer than any kind's array form can be. Anything
// else reads as the block's own codec reads it.
struct StartBlockCodec : Codec<AnthropicOutputContentBlock> {
  using Codec<AnthropicOutputContentBlock>::read;

  // Longer than the tag and every member of any known kind's array form.
  static constexpr std::size_t kLongerThanAnyForm = 16;

  // Whether a value starting with byte c may be a tag (by string or index).
  static bool may_be_tag(int c) { return c == '"' || (c >= '0' && c <= '9'); }

  // Whether the value at the scanner is certainly no known block; the
  // scanner is left anywhere. A reading error says nothing (false).
  static bool certainly_unknown(json::Scanner& sc) {
    std::string scratch;
    bool first = true;
    if (sc.peek_ws() == '{') {
      if (!sc.enter()) return false;
      sc.eat();
      bool tag_seen = false;
      bool tag_may_be = false;
      while (true) {
        auto more = sc.next_key(first);
        if (!more) return false;
        if (!*more) break;
        auto k = sc.parse_str(scratch);
        if (!k || !sc.parse_colon()) return false;
        if (*k == "type") {
          tag_seen = true;
          tag_may_be = may_be_tag(sc.peek_ws());
        }
        if (!sc.skip_value()) return false;
      }
      sc.leave();
      return !tag_seen || !tag_may_be;
    }
    if (!sc.enter()) return false;
    sc.eat();
    std::size_t n = 0;
    bool tag_may_be = false;
    while (true) {
      auto more = sc.next_element(first);
      if (!more) return false;
      if (!*more) break;
      if (n++ == 0) tag_may_be = may_be_tag(sc.peek_ws());
      if (!sc.skip_value()) return false;
    }
    sc.leave();
    return n == 0 || !tag_may_be || n > kLongerThanAnyForm;
  }

  static Status read(const TextIn& in, AnthropicOutputContentBlock& out) {
    auto& sc = in.sc;
    int c = sc.peek_ws();
    if (in.rules.as_value && (c == '{' || c == '[')) {
      auto mark = sc.mark();
      bool unknown = certainly_unknown(sc);
      sc.reset(mark);
      if (!unknown) {
        // A known block read straight from the text, as the general road
        // reads it first.
        AnthropicKnownOutputContentBlock known;
        TextIn quiet = in.quiet();
        quiet.rules.trial = true;
        if (c == '{' && Codec<AnthropicKnownOutputContentBlock>::read(quiet, known)) {
          out.emplace<0>(std::move(known));
          return {};
        }
        sc.reset(mark);
      }
      if (unknown) {
        auto raw = json::read_raw_value(sc);
        if (!raw) return fail(std::move(raw.error()));
        out.emplace<1>(std::move(*raw));
        return {};
      }
    }
    return Codec<AnthropicOutputContentBlock>::read(in, out);
  }
};

}  // namespace

template <>
struct Codec<AnthropicContentBlockStartEvent>
    : VariantRecord<AnthropicContentBlockStartEvent, "AnthropicStreamEvent::ContentBlockStart",
                    Field<"index", &AnthropicContentBlockStartEvent::index>,
                    Field<"content_block", &AnthropicContentBlockStartEvent::content_block, None, StartBlockCodec>> {
};
template <>
struct Codec<AnthropicContentBlockDeltaEvent>
    : VariantRecord<AnthropicContentBlockDeltaEvent, "AnthropicStreamEvent::ContentBlockDelta",
                    Field<"index", &AnthropicContentBlockDeltaEvent::index>,
                    Field<"delta", &AnthropicContentBlockDeltaEvent::delta>> {};
template <>
struct Codec<AnthropicContentBlockStopEvent>
    : VariantRecord<AnthropicContentBlockStopEvent, "AnthropicStreamEvent::ContentBlockStop",
                    Field<"index", &AnthropicContentBlockStopEvent::index>> {};
template <>
struct Codec<AnthropicMessageDeltaEvent>
    : VariantRecord<AnthropicMessageDeltaEvent, "AnthropicStreamEvent::MessageDelta",
                    Field<"delta", &AnthropicMessageDeltaEvent::delta>,
                    Field<"usage", &AnthropicMessageDeltaEvent::usage, ArrayRequired>> {};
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
                                Field<"stop_reason", &AnthropicMessageDelta::stop_reason, ArrayRequired>,
                                Field<"stop_sequence", &AnthropicMessageDelta::stop_sequence, ArrayRequired>>;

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

using EventDesc = TextAsValue<EventTags>;

// AnthropicStreamEventType names the alternatives by position.
constexpr bool event_type_is_position(AnthropicStreamEventType t, std::string_view tag) {
  return EventTags::tags[static_cast<std::size_t>(t)] == tag;
}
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
  for (std::size_t i = 0; i + 1 < EventTags::tags.size(); ++i)
    if (EventTags::tags[i] == tag) return i;
  return EventTags::tags.size() - 1;
}

}  // namespace

}  // namespace qx::schema

namespace qx {

AnthropicStreamEventType identify_anthropic_stream_event_type(std::string_view tag) {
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
  auto read = [](const schema::TextIn& in, AnthropicStreamEvent& e) {
    return schema::EventTags::read_text_fast(in, e, std::nullopt, false) ? schema::Status{} : schema::fall_back();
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
