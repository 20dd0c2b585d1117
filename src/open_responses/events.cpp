/*
 * Describes each Open Responses stream event payload as a record of named members, and the union
 * of all of them as a tagged object whose "type" member picks the alternative. EventTags gives
 * each alternative's written tag in variant order, accepts two further reasoning tags on input,
 * and sends any other tag to Unknown. The functions below read and write events through these
 * descriptions, either through a JSON value or straight on the text. The text reader scans objects
 * directly and hands other input to a reading of the text's canonical form, so that both routes
 * agree. Member-name matchers expose the field order of several payloads.
 */
#include "open_responses/events.hpp"

#include <array>
#include <utility>

#include "core/event_text.hpp"
#include "json/scanner.hpp"
#include "schema/declare.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

namespace ev = ::qx::open_responses_events;

// The lifecycle and item payloads.
#define QX_RESPONSE_EVENT(V)                                                                              \
  template <>                                                                                             \
  struct Codec<ev::V> : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V,                             \
                                      Field<"sequence_number", &ev::V::sequence_number>,                  \
                                      Field<"response", &ev::V::response>> {}
// Each lifecycle payload has only sequence_number and the whole response, in that order; the Field
// order is the order that find reports and the order of the array form.
QX_RESPONSE_EVENT(ResponseCreated);
QX_RESPONSE_EVENT(ResponseQueued);
QX_RESPONSE_EVENT(ResponseInProgress);
QX_RESPONSE_EVENT(ResponseCompleted);
QX_RESPONSE_EVENT(ResponseFailed);
QX_RESPONSE_EVENT(ResponseIncomplete);
#undef QX_RESPONSE_EVENT

// Output item events carry no item_id: just the output index and the whole OutputItem after the
// sequence number.
#define QX_ITEM_EVENT(V)                                                                            \
  template <>                                                                                       \
  struct Codec<ev::V> : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V,                       \
                                      Field<"sequence_number", &ev::V::sequence_number>,            \
                                      Field<"output_index", &ev::V::output_index>, Field<"item", &ev::V::item>> {}
QX_ITEM_EVENT(OutputItemAdded);
QX_ITEM_EVENT(OutputItemDone);
#undef QX_ITEM_EVENT

// Payloads of one item's part: sequence number, item id, output index, the
// part's index under `Index`, then the last member.
#define QX_PART_EVENT(V, Index, Last)                                                                             \
  template <>                                                                                                     \
  struct Codec<ev::V> : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V,                                     \
                                      Field<"sequence_number", &ev::V::sequence_number>,                          \
                                      Field<"item_id", &ev::V::item_id>, Field<"output_index", &ev::V::output_index>, \
                                      Field<#Index, &ev::V::Index>, Field<#Last, &ev::V::Last>> {}
// The macro stringizes Index and Last, so each JSON member name is its C++ member name; e.g.
// RefusalDone gets content_index and refusal, and ReasoningSummaryTextDone gets summary_index and
// text.
QX_PART_EVENT(ContentPartAdded, content_index, part);
QX_PART_EVENT(ContentPartDone, content_index, part);
QX_PART_EVENT(RefusalDelta, content_index, delta);
QX_PART_EVENT(RefusalDone, content_index, refusal);
QX_PART_EVENT(ReasoningDone, content_index, text);
// The summary part events index by summary_index rather than content_index but keep the same
// five-member layout.
QX_PART_EVENT(ReasoningSummaryPartAdded, summary_index, part);
QX_PART_EVENT(ReasoningSummaryPartDone, summary_index, part);
QX_PART_EVENT(ReasoningSummaryTextDone, summary_index, text);
#undef QX_PART_EVENT

// The same with an optional obfuscation after the delta; in the array form its
// element must be there (null for absent).
#define QX_OBFUSCATED_PART_EVENT(V, Index)                                                                       \
  template <>                                                                                                    \
  struct Codec<ev::V>                                                                                            \
      : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V, Field<"sequence_number", &ev::V::sequence_number>, \
                      Field<"item_id", &ev::V::item_id>, Field<"output_index", &ev::V::output_index>,            \
                      Field<#Index, &ev::V::Index>, Field<"delta", &ev::V::delta>,                               \
                      Field<"obfuscation", &ev::V::obfuscation>> {}
// The two reasoning deltas differ only in the index member: content_index for reasoning text,
// summary_index for its summary.
QX_OBFUSCATED_PART_EVENT(ReasoningDelta, content_index);
QX_OBFUSCATED_PART_EVENT(ReasoningSummaryTextDelta, summary_index);
#undef QX_OBFUSCATED_PART_EVENT

// `logprobs` may be missing (the empty list), also at the end of a short array.
template <>
struct Codec<ev::OutputTextDelta>
    : VariantRecord<
          ev::OutputTextDelta, "OpenResponsesStreamEvent::OutputTextDelta",
          Field<"sequence_number", &ev::OutputTextDelta::sequence_number>,
          Field<"item_id", &ev::OutputTextDelta::item_id>, Field<"output_index", &ev::OutputTextDelta::output_index>,
          Field<"content_index", &ev::OutputTextDelta::content_index>, Field<"delta", &ev::OutputTextDelta::delta>,
          Field<"logprobs", &ev::OutputTextDelta::logprobs, Default>,
          Field<"obfuscation", &ev::OutputTextDelta::obfuscation>> {};
template <>
struct Codec<ev::OutputTextDone>
    : VariantRecord<ev::OutputTextDone, "OpenResponsesStreamEvent::OutputTextDone",
                    Field<"sequence_number", &ev::OutputTextDone::sequence_number>,
                    Field<"item_id", &ev::OutputTextDone::item_id>,
                    Field<"output_index", &ev::OutputTextDone::output_index>,
                    Field<"content_index", &ev::OutputTextDone::content_index>,
                    Field<"text", &ev::OutputTextDone::text>,
                    Field<"logprobs", &ev::OutputTextDone::logprobs, Default>> {};
// Two indexes follow output_index here, content_index then annotation_index, before the optional
// annotation itself.
template <>
struct Codec<ev::OutputTextAnnotationAdded>
    : VariantRecord<ev::OutputTextAnnotationAdded, "OpenResponsesStreamEvent::OutputTextAnnotationAdded",
                    Field<"sequence_number", &ev::OutputTextAnnotationAdded::sequence_number>,
                    Field<"item_id", &ev::OutputTextAnnotationAdded::item_id>,
                    Field<"output_index", &ev::OutputTextAnnotationAdded::output_index>,
                    Field<"content_index", &ev::OutputTextAnnotationAdded::content_index>,
                    Field<"annotation_index", &ev::OutputTextAnnotationAdded::annotation_index>,
                    Field<"annotation", &ev::OutputTextAnnotationAdded::annotation>> {};

#define QX_TOOL_DELTA_EVENT(V)                                                                                   \
  template <>                                                                                                    \
  struct Codec<ev::V>                                                                                            \
      : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V, Field<"sequence_number", &ev::V::sequence_number>, \
                      Field<"item_id", &ev::V::item_id>, Field<"output_index", &ev::V::output_index>,            \
                      Field<"delta", &ev::V::delta>, Field<"obfuscation", &ev::V::obfuscation>> {}
QX_TOOL_DELTA_EVENT(FunctionCallArgumentsDelta);
QX_TOOL_DELTA_EVENT(CustomToolCallInputDelta);
#undef QX_TOOL_DELTA_EVENT

#define QX_TOOL_DONE_EVENT(V, Last)                                                                               \
  template <>                                                                                                     \
  struct Codec<ev::V> : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V,                                     \
                                      Field<"sequence_number", &ev::V::sequence_number>,                          \
                                      Field<"item_id", &ev::V::item_id>, Field<"output_index", &ev::V::output_index>, \
                                      Field<#Last, &ev::V::Last>> {}
QX_TOOL_DONE_EVENT(FunctionCallArgumentsDone, arguments);
QX_TOOL_DONE_EVENT(CustomToolCallInputDone, input);
#undef QX_TOOL_DONE_EVENT

// These place output_index before item_id, the reverse of the part and tool events, and carry no
// other payload.
#define QX_WEB_SEARCH_EVENT(V)                                                                                    \
  template <>                                                                                                     \
  struct Codec<ev::V> : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V,                                     \
                                      Field<"sequence_number", &ev::V::sequence_number>,                          \
                                      Field<"output_index", &ev::V::output_index>, Field<"item_id", &ev::V::item_id>> {}
QX_WEB_SEARCH_EVENT(WebSearchCallInProgress);
QX_WEB_SEARCH_EVENT(WebSearchCallSearching);
QX_WEB_SEARCH_EVENT(WebSearchCallCompleted);
#undef QX_WEB_SEARCH_EVENT

// A keepalive holds its sequence number and nothing more.
template <>
struct Codec<ev::Keepalive> : VariantRecord<ev::Keepalive, "OpenResponsesStreamEvent::Keepalive",
                                            Field<"sequence_number", &ev::Keepalive::sequence_number>> {};

// `code` and `param` may also be left off the end of the array form.
template <>
struct Codec<ev::Error>
    : VariantRecord<ev::Error, "OpenResponsesStreamEvent::Error", Field<"sequence_number", &ev::Error::sequence_number>,
                    Field<"code", &ev::Error::code, Default>, Field<"message", &ev::Error::message>,
                    Field<"param", &ev::Error::param, Default>> {};

namespace {

// The written tag of each kind in variant order; two further tags, read
// only, select the reasoning delta and done events. Any other tag reads as
// the catch-all `Unknown`, which is written with the tag "Unknown".
using EventTags = Tagged<
    OpenResponsesStreamEvent, "OpenResponsesStreamEvent", "type", Catch::Last,
    Alt<"response.created", ev::ResponseCreated>, Alt<"response.queued", ev::ResponseQueued>,
    Alt<"response.in_progress", ev::ResponseInProgress>, Alt<"response.completed", ev::ResponseCompleted>,
    Alt<"response.failed", ev::ResponseFailed>, Alt<"response.incomplete", ev::ResponseIncomplete>,
    Alt<"response.output_item.added", ev::OutputItemAdded>, Alt<"response.output_item.done", ev::OutputItemDone>,
    Alt<"response.content_part.added", ev::ContentPartAdded>, Alt<"response.content_part.done", ev::ContentPartDone>,
    Alt<"response.output_text.delta", ev::OutputTextDelta>, Alt<"response.output_text.done", ev::OutputTextDone>,
    Alt<"response.output_text.annotation.added", ev::OutputTextAnnotationAdded>,
    Alt<"response.refusal.delta", ev::RefusalDelta>, Alt<"response.refusal.done", ev::RefusalDone>,
    AltAlso<"response.reasoning.delta", ev::ReasoningDelta, "response.reasoning_text.delta">,
    AltAlso<"response.reasoning.done", ev::ReasoningDone, "response.reasoning_text.done">,
    Alt<"response.reasoning_summary_part.added", ev::ReasoningSummaryPartAdded>,
    Alt<"response.reasoning_summary_part.done", ev::ReasoningSummaryPartDone>,
    Alt<"response.reasoning_summary_text.delta", ev::ReasoningSummaryTextDelta>,
    Alt<"response.reasoning_summary_text.done", ev::ReasoningSummaryTextDone>,
    Alt<"response.function_call_arguments.delta", ev::FunctionCallArgumentsDelta>,
    Alt<"response.function_call_arguments.done", ev::FunctionCallArgumentsDone>,
    Alt<"response.custom_tool_call_input.delta", ev::CustomToolCallInputDelta>,
    Alt<"response.custom_tool_call_input.done", ev::CustomToolCallInputDone>,
    Alt<"response.web_search_call.in_progress", ev::WebSearchCallInProgress>,
    Alt<"response.web_search_call.searching", ev::WebSearchCallSearching>,
    Alt<"response.web_search_call.completed", ev::WebSearchCallCompleted>, Alt<"keepalive", ev::Keepalive>,
    Alt<"error", ev::Error>, Alt<"Unknown", ev::Unknown>>;

// Events arrive as JSON values: the text of one is read by read_event_text.
using EventDesc = EventTags;

// tags holds one written tag per Alt, with the two read-only reasoning tags excluded, so this
// fails to compile whenever the Alt count and the variant count differ.
static_assert(EventTags::tags.size() == kOpenResponsesStreamEventVariants);

}  // namespace

// Defines the union codec that events.hpp declares, from EventTags.
QX_DEFINE_CODEC(OpenResponsesStreamEvent, EventDesc)

}  // namespace qx::schema

namespace qx {

namespace ev = open_responses_events;

// Catch::Last makes the last Alt, Unknown at index 30, the choice for any unmatched text; e.g.
// "response.reasoning_text.done" gives 16 and "response.reasoning_text" gives 30.
std::size_t identify_open_responses_stream_event_type(std::string_view tag) {
  // With a catch-all every text selects an alternative.
  return *schema::EventTags::identify(tag);
}

// Variant index i maps to tags[i] because the Alt list follows the variant order; e.g. 15 gives
// "response.reasoning.delta", never the read-only tag, and any index of 31 or more gives the last
// tag, "Unknown".
std::string_view open_responses_stream_event_tag(std::size_t index) {
  auto& tags = schema::EventTags::tags;
  return index < tags.size() ? tags[index] : tags.back();
}

// Reads through the same EventTags description that the text reader uses, so both pick
// alternatives alike.
json::Result<OpenResponsesStreamEvent> read_open_responses_stream_event(const json::Value& value) {
  return schema::read_from_value<OpenResponsesStreamEvent>(value);
}

// The direct reader and the fallback must agree with read_open_responses_stream_event on the
// parsed value, for the event and the error text alike, so a change to one route needs the same
// change to the other.
json::Result<OpenResponsesStreamEvent> read_open_responses_stream_event_text(std::string_view text) {
  // Straight from the text when the union's reading takes the whole text; else
  // through the text's value (its canonical text first), which gives the
  // reference outcome.
  auto read = [](const schema::TextIn& in, OpenResponsesStreamEvent& e) -> schema::Status {
    // Text that does not open with '{' after whitespace goes to the fallback, whose reading gives
    // the event or error that the value route would give.
    if (in.sc.peek_ws() != '{') return schema::fall_back();
    // Otherwise the tagged object is read straight into e, with its "type" member choosing the
    // alternative.
    return schema::EventTags::read_union(in, e, false);
  };
  // Begun as the empty alternative: a default-made event (response.created,
  // with a whole response) would be built and destroyed for nothing.
  using Event = OpenResponsesStreamEvent;
  // The last argument is the fallback, run on the canonical text under schema::rules::value, the
  // rules that keep its outcome that of the value reader.
  return read_event_text<json::Result<Event>>(
      text, ore::Unknown{}, read,
      [](std::string_view canonical) { return schema::read_from_text<Event>(canonical, schema::rules::value); });
}

// Each alternative is written with its EventTags tag, so a ReasoningDelta read under
// "response.reasoning_text.delta" is written back as "response.reasoning.delta", and an Unknown as
// "Unknown".
json::Value write_open_responses_stream_event(const OpenResponsesStreamEvent& event) {
  return schema::write_value(event);
}

// Writes straight to text with schema::write_text; its output must stay the text of the value
// written by write_open_responses_stream_event.
void append_open_responses_stream_event(std::string& out, const OpenResponsesStreamEvent& event) {
  schema::write_text(out, event);
}

// No error path is taken here: each event becomes one value in input order, with room for all of
// them reserved first.
Outcome<json::Array> open_responses_events_to_json(const std::vector<OpenResponsesStreamEvent>& events) {
  json::Array out;
  out.reserve(events.size());
  for (auto& e : events) out.push_back(write_open_responses_stream_event(e));
  return out;
}

// Each matcher asks its payload codec's find; e.g. for FunctionCallArgumentsDelta "delta" gives 3,
// and any unknown name gives 5, its member count.
std::size_t identify_tool_call_delta_event_field(std::string_view name) {
  return schema::Codec<ev::FunctionCallArgumentsDelta>::find(name);
}
// Members here are sequence_number, item_id, output_index and input, so "input" gives 3 and any
// other name 4.
std::size_t identify_custom_tool_call_input_done_event_field(std::string_view name) {
  return schema::Codec<ev::CustomToolCallInputDone>::find(name);
}
// Error lists sequence_number, code, message and param: "message" gives 2, and anything else 4.
std::size_t identify_error_event_field(std::string_view name) { return schema::Codec<ev::Error>::find(name); }
std::size_t identify_reasoning_delta_event_field(std::string_view name) {
  return schema::Codec<ev::ReasoningDelta>::find(name);
}
// The Added codec answers for the Done event too, since both list the same five members in the
// same order; "part" gives 4.
std::size_t identify_reasoning_summary_part_event_field(std::string_view name) {
  return schema::Codec<ev::ReasoningSummaryPartAdded>::find(name);
}
// Same layout as the reasoning delta, with summary_index in position 3; "delta" gives 4 and an
// unknown name 6.
std::size_t identify_reasoning_summary_text_delta_event_field(std::string_view name) {
  return schema::Codec<ev::ReasoningSummaryTextDelta>::find(name);
}

}  // namespace qx
