// The Open Responses stream events: a union of thirty named event kinds and
// the catch-all `Unknown`, tagged by the member "type". Events are read from
// a JSON value, or from their text with the same outcome, so their errors
// carry no position; members an event does not know are dropped without a
// warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "open_responses/content.hpp"
#include "open_responses/output.hpp"
#include "open_responses/response.hpp"
#include "schema/declare.hpp"

namespace qx {

namespace open_responses_events {

// Variants 0 to 5: the response lifecycle.
struct ResponseCreated {
  std::uint64_t sequence_number = 0;
  OpenResponsesResponse response;
};
struct ResponseQueued {
  std::uint64_t sequence_number = 0;
  OpenResponsesResponse response;
};
struct ResponseInProgress {
  std::uint64_t sequence_number = 0;
  OpenResponsesResponse response;
};
struct ResponseCompleted {
  std::uint64_t sequence_number = 0;
  OpenResponsesResponse response;
};
struct ResponseFailed {
  std::uint64_t sequence_number = 0;
  OpenResponsesResponse response;
};
struct ResponseIncomplete {
  std::uint64_t sequence_number = 0;
  OpenResponsesResponse response;
};

// Variants 6 and 7: output items.
struct OutputItemAdded {
  std::uint64_t sequence_number = 0;
  std::uint64_t output_index = 0;
  OutputItem item;
};
struct OutputItemDone {
  std::uint64_t sequence_number = 0;
  std::uint64_t output_index = 0;
  OutputItem item;
};

// Variants 8 to 12: content parts, output text and annotations.
struct ContentPartAdded {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  ContentPart part;
};
struct ContentPartDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  ContentPart part;
};
struct OutputTextDelta {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  std::string delta;
  std::vector<LogProb> logprobs;  // missing reads as empty; always written
  std::optional<std::string> obfuscation;
};
struct OutputTextDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  std::string text;
  std::vector<LogProb> logprobs;  // missing reads as empty; always written
};
struct OutputTextAnnotationAdded {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  std::uint64_t annotation_index = 0;
  std::optional<Annotation> annotation;
};

// Variants 13 to 20: refusal, reasoning text and reasoning summary.
struct RefusalDelta {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  std::string delta;
};
struct RefusalDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  std::string refusal;
};
struct ReasoningDelta {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  std::string delta;
  std::optional<std::string> obfuscation;
};
struct ReasoningDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t content_index = 0;
  std::string text;
};
struct ReasoningSummaryPartAdded {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t summary_index = 0;
  ContentPart part;
};
struct ReasoningSummaryPartDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t summary_index = 0;
  ContentPart part;
};
struct ReasoningSummaryTextDelta {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t summary_index = 0;
  std::string delta;
  std::optional<std::string> obfuscation;
};
struct ReasoningSummaryTextDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::uint64_t summary_index = 0;
  std::string text;
};

// Variants 21 to 24: function call arguments and custom tool input.
struct FunctionCallArgumentsDelta {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::string delta;
  std::optional<std::string> obfuscation;
};
struct FunctionCallArgumentsDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::string arguments;
};
struct CustomToolCallInputDelta {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::string delta;
  std::optional<std::string> obfuscation;
};
struct CustomToolCallInputDone {
  std::uint64_t sequence_number = 0;
  std::string item_id;
  std::uint64_t output_index = 0;
  std::string input;
};

// Variants 25 to 27: web search progress (output_index before item_id).
struct WebSearchCallInProgress {
  std::uint64_t sequence_number = 0;
  std::uint64_t output_index = 0;
  std::string item_id;
};
struct WebSearchCallSearching {
  std::uint64_t sequence_number = 0;
  std::uint64_t output_index = 0;
  std::string item_id;
};
struct WebSearchCallCompleted {
  std::uint64_t sequence_number = 0;
  std::uint64_t output_index = 0;
  std::string item_id;
};

// Variants 28 to 30.
struct Keepalive {
  std::uint64_t sequence_number = 0;
};
struct Error {
  std::uint64_t sequence_number = 0;
  std::optional<std::string> code;
  std::string message;
  std::optional<std::string> param;
};
// Any unrecognised "type"; keeps nothing and is written as {"type":"Unknown"}.
struct Unknown {};

}  // namespace open_responses_events

namespace ore = open_responses_events;

struct OpenResponsesStreamEvent
    : std::variant<ore::ResponseCreated, ore::ResponseQueued, ore::ResponseInProgress, ore::ResponseCompleted,
                   ore::ResponseFailed, ore::ResponseIncomplete, ore::OutputItemAdded, ore::OutputItemDone,
                   ore::ContentPartAdded, ore::ContentPartDone, ore::OutputTextDelta, ore::OutputTextDone,
                   ore::OutputTextAnnotationAdded, ore::RefusalDelta, ore::RefusalDone, ore::ReasoningDelta,
                   ore::ReasoningDone, ore::ReasoningSummaryPartAdded, ore::ReasoningSummaryPartDone,
                   ore::ReasoningSummaryTextDelta, ore::ReasoningSummaryTextDone, ore::FunctionCallArgumentsDelta,
                   ore::FunctionCallArgumentsDone, ore::CustomToolCallInputDelta, ore::CustomToolCallInputDone,
                   ore::WebSearchCallInProgress, ore::WebSearchCallSearching, ore::WebSearchCallCompleted,
                   ore::Keepalive, ore::Error, ore::Unknown> {
  using variant::variant;

  using ResponseCreated = ore::ResponseCreated;
  using ResponseQueued = ore::ResponseQueued;
  using ResponseInProgress = ore::ResponseInProgress;
  using ResponseCompleted = ore::ResponseCompleted;
  using ResponseFailed = ore::ResponseFailed;
  using ResponseIncomplete = ore::ResponseIncomplete;
  using OutputItemAdded = ore::OutputItemAdded;
  using OutputItemDone = ore::OutputItemDone;
  using ContentPartAdded = ore::ContentPartAdded;
  using ContentPartDone = ore::ContentPartDone;
  using OutputTextDelta = ore::OutputTextDelta;
  using OutputTextDone = ore::OutputTextDone;
  using OutputTextAnnotationAdded = ore::OutputTextAnnotationAdded;
  using RefusalDelta = ore::RefusalDelta;
  using RefusalDone = ore::RefusalDone;
  using ReasoningDelta = ore::ReasoningDelta;
  using ReasoningDone = ore::ReasoningDone;
  using ReasoningSummaryPartAdded = ore::ReasoningSummaryPartAdded;
  using ReasoningSummaryPartDone = ore::ReasoningSummaryPartDone;
  using ReasoningSummaryTextDelta = ore::ReasoningSummaryTextDelta;
  using ReasoningSummaryTextDone = ore::ReasoningSummaryTextDone;
  using FunctionCallArgumentsDelta = ore::FunctionCallArgumentsDelta;
  using FunctionCallArgumentsDone = ore::FunctionCallArgumentsDone;
  using CustomToolCallInputDelta = ore::CustomToolCallInputDelta;
  using CustomToolCallInputDone = ore::CustomToolCallInputDone;
  using WebSearchCallInProgress = ore::WebSearchCallInProgress;
  using WebSearchCallSearching = ore::WebSearchCallSearching;
  using WebSearchCallCompleted = ore::WebSearchCallCompleted;
  using Keepalive = ore::Keepalive;
  using Error = ore::Error;
  using Unknown = ore::Unknown;
};

// The number of variants, `Unknown` included.
inline constexpr std::size_t kOpenResponsesStreamEventVariants = 31;
static_assert(std::variant_size_v<OpenResponsesStreamEvent::variant> == kOpenResponsesStreamEventVariants);

// The variant index that a tag names: the exact, whole tag; the two input-only
// tags "response.reasoning_text.delta" and "response.reasoning_text.done" name
// the reasoning delta and done events; every other text names `Unknown`.
std::size_t identify_open_responses_stream_event_type(std::string_view tag);
// The tag an event of this variant index is written with.
std::string_view open_responses_stream_event_tag(std::size_t index);

// Reads one event from a JSON value. The error has no position.
json::Result<OpenResponsesStreamEvent> read_open_responses_stream_event(const json::Value& value);
// Reads one event from its JSON text, straight into the record where it can:
// the outcome (event or error text) is that of reading json::parse_value(text)
// with read_open_responses_stream_event. Malformed text fails as
// parse_value fails; an event that does not read fails without position.
json::Result<OpenResponsesStreamEvent> read_open_responses_stream_event_text(std::string_view text);
// Writes an event as a JSON object (members sorted, "type" among them).
json::Value write_open_responses_stream_event(const OpenResponsesStreamEvent& event);
// Appends the event's JSON text to `out`: the text of
// write_open_responses_stream_event, without the JSON value between.
void append_open_responses_stream_event(std::string& out, const OpenResponsesStreamEvent& event);
// Writes a list of events as their JSON values, in order.
Outcome<json::Array> open_responses_events_to_json(const std::vector<OpenResponsesStreamEvent>& events);

// Member-name matchers of the tool call, custom tool input, error and
// refusal/reasoning payloads: the member's position in declaration order for
// its exact name, or the member count ("skip") for any other name.
std::size_t identify_tool_call_delta_event_field(std::string_view name);
std::size_t identify_custom_tool_call_input_done_event_field(std::string_view name);
std::size_t identify_error_event_field(std::string_view name);
std::size_t identify_reasoning_delta_event_field(std::string_view name);
std::size_t identify_reasoning_summary_part_event_field(std::string_view name);
std::size_t identify_reasoning_summary_text_delta_event_field(std::string_view name);

}  // namespace qx

namespace qx::schema {

// The events' description holds their tags (written, and read only) and the
// variants' members.
QX_DECLARE_CODEC(::qx::OpenResponsesStreamEvent);

}  // namespace qx::schema
