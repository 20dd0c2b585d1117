#include "open_responses/events.hpp"

#include <array>
#include <utility>

#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema {

namespace ev = ::qx::open_responses_events;

// The lifecycle and item payloads.
#define QX_RESPONSE_EVENT(V)                                                                              \
  template <>                                                                                             \
  struct Codec<ev::V> : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V,                             \
                                      Field<"sequence_number", &ev::V::sequence_number>,                  \
                                      Field<"response", &ev::V::response>> {}
QX_RESPONSE_EVENT(ResponseCreated);
QX_RESPONSE_EVENT(ResponseQueued);
QX_RESPONSE_EVENT(ResponseInProgress);
QX_RESPONSE_EVENT(ResponseCompleted);
QX_RESPONSE_EVENT(ResponseFailed);
QX_RESPONSE_EVENT(ResponseIncomplete);
#undef QX_RESPONSE_EVENT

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
QX_PART_EVENT(ContentPartAdded, content_index, part);
QX_PART_EVENT(ContentPartDone, content_index, part);
QX_PART_EVENT(RefusalDelta, content_index, delta);
QX_PART_EVENT(RefusalDone, content_index, refusal);
QX_PART_EVENT(ReasoningDone, content_index, text);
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
                      Field<"obfuscation", &ev::V::obfuscation, ArrayRequired>> {}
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
          Field<"obfuscation", &ev::OutputTextDelta::obfuscation, ArrayRequired>> {};
template <>
struct Codec<ev::OutputTextDone>
    : VariantRecord<ev::OutputTextDone, "OpenResponsesStreamEvent::OutputTextDone",
                    Field<"sequence_number", &ev::OutputTextDone::sequence_number>,
                    Field<"item_id", &ev::OutputTextDone::item_id>,
                    Field<"output_index", &ev::OutputTextDone::output_index>,
                    Field<"content_index", &ev::OutputTextDone::content_index>,
                    Field<"text", &ev::OutputTextDone::text>,
                    Field<"logprobs", &ev::OutputTextDone::logprobs, Default>> {};
template <>
struct Codec<ev::OutputTextAnnotationAdded>
    : VariantRecord<ev::OutputTextAnnotationAdded, "OpenResponsesStreamEvent::OutputTextAnnotationAdded",
                    Field<"sequence_number", &ev::OutputTextAnnotationAdded::sequence_number>,
                    Field<"item_id", &ev::OutputTextAnnotationAdded::item_id>,
                    Field<"output_index", &ev::OutputTextAnnotationAdded::output_index>,
                    Field<"content_index", &ev::OutputTextAnnotationAdded::content_index>,
                    Field<"annotation_index", &ev::OutputTextAnnotationAdded::annotation_index>,
                    Field<"annotation", &ev::OutputTextAnnotationAdded::annotation, ArrayRequired>> {};

#define QX_TOOL_DELTA_EVENT(V)                                                                                   \
  template <>                                                                                                    \
  struct Codec<ev::V>                                                                                            \
      : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V, Field<"sequence_number", &ev::V::sequence_number>, \
                      Field<"item_id", &ev::V::item_id>, Field<"output_index", &ev::V::output_index>,            \
                      Field<"delta", &ev::V::delta>, Field<"obfuscation", &ev::V::obfuscation, ArrayRequired>> {}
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

#define QX_WEB_SEARCH_EVENT(V)                                                                                    \
  template <>                                                                                                     \
  struct Codec<ev::V> : VariantRecord<ev::V, "OpenResponsesStreamEvent::" #V,                                     \
                                      Field<"sequence_number", &ev::V::sequence_number>,                          \
                                      Field<"output_index", &ev::V::output_index>, Field<"item_id", &ev::V::item_id>> {}
QX_WEB_SEARCH_EVENT(WebSearchCallInProgress);
QX_WEB_SEARCH_EVENT(WebSearchCallSearching);
QX_WEB_SEARCH_EVENT(WebSearchCallCompleted);
#undef QX_WEB_SEARCH_EVENT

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

constexpr std::string_view kUnionName = "OpenResponsesStreamEvent";

// The written tags in variant order (the input-only tags are matched in
// identify_open_responses_stream_event_type).
constexpr std::array<std::string_view, kOpenResponsesStreamEventVariants> kTags = {
    "response.created",
    "response.queued",
    "response.in_progress",
    "response.completed",
    "response.failed",
    "response.incomplete",
    "response.output_item.added",
    "response.output_item.done",
    "response.content_part.added",
    "response.content_part.done",
    "response.output_text.delta",
    "response.output_text.done",
    "response.output_text.annotation.added",
    "response.refusal.delta",
    "response.refusal.done",
    "response.reasoning.delta",
    "response.reasoning.done",
    "response.reasoning_summary_part.added",
    "response.reasoning_summary_part.done",
    "response.reasoning_summary_text.delta",
    "response.reasoning_summary_text.done",
    "response.function_call_arguments.delta",
    "response.function_call_arguments.done",
    "response.custom_tool_call_input.delta",
    "response.custom_tool_call_input.done",
    "response.web_search_call.in_progress",
    "response.web_search_call.searching",
    "response.web_search_call.completed",
    "keepalive",
    "error",
    "Unknown",
};
constexpr std::size_t kUnknownIndex = kOpenResponsesStreamEventVariants - 1;
constexpr std::size_t kReasoningDeltaIndex = 15;
constexpr std::size_t kReasoningDoneIndex = 16;

// The table and the indexes name the variant's alternatives by position.
using EventVariant = OpenResponsesStreamEvent::variant;
static_assert(std::variant_size_v<EventVariant> == kOpenResponsesStreamEventVariants);
static_assert(std::is_same_v<std::variant_alternative_t<kUnknownIndex, EventVariant>, ev::Unknown> &&
              std::is_same_v<std::variant_alternative_t<kReasoningDeltaIndex, EventVariant>, ev::ReasoningDelta> &&
              std::is_same_v<std::variant_alternative_t<kReasoningDoneIndex, EventVariant>, ev::ReasoningDone>);
constexpr bool every_tag_named() {
  for (auto t : kTags)
    if (t.empty()) return false;
  return kTags[kUnknownIndex] == "Unknown" && kTags[kReasoningDeltaIndex] == "response.reasoning.delta" &&
         kTags[kReasoningDoneIndex] == "response.reasoning.done";
}
static_assert(every_tag_named());

// The variant index a tag value selects. On the buffered road a non-negative
// integer also names a variant by position; out of range it is an error.
json::Result<std::size_t> tag_index(const Content& tag, Road road) {
  if (auto* t = tag.if_text()) return identify_open_responses_stream_event_type(*t);
  if (tag.kind() == Content::Kind::Unsigned && road != Road::Value) {
    auto i = std::get<std::uint64_t>(tag.v);
    if (i < kOpenResponsesStreamEventVariants) return static_cast<std::size_t>(i);
    return std::unexpected(json::invalid_value(
        tag.describe(), "variant index 0 <= i < " + std::to_string(kOpenResponsesStreamEventVariants)));
  }
  return std::unexpected(json::invalid_type(tag.describe(), "variant identifier"));
}

template <std::size_t I>
Status read_variant(const Content& body, OpenResponsesStreamEvent& out) {
  using V = std::variant_alternative_t<I, OpenResponsesStreamEvent::variant>;
  if constexpr (I == kUnknownIndex) {
    // The catch-all reads no member; in the array form nothing may follow the tag.
    if (auto* list = body.if_list(); list && !list->empty())
      return fail(json::invalid_length(list->size(), detail::elements_in_sequence(0)));
    out.emplace<I>();
    return {};
  } else {
    V v{};
    if (auto st = Codec<V>::read(body, v, Road::Buffered); !st) return st;
    out.emplace<I>(std::move(v));
    return {};
  }
}

template <std::size_t... I>
Status read_body(std::size_t idx, const Content& body, OpenResponsesStreamEvent& out, std::index_sequence<I...>) {
  Status st;
  (void)((idx == I ? (st = read_variant<I>(body, out), true) : false) || ...);
  return st;
}

Status read_tagged(std::size_t idx, const Content& body, OpenResponsesStreamEvent& out) {
  return read_body(idx, body, out, std::make_index_sequence<kOpenResponsesStreamEventVariants>{});
}

std::string expecting_union() { return "internally tagged enum " + std::string(kUnionName); }

}  // namespace

Status Codec<OpenResponsesStreamEvent>::read(const Content& c, OpenResponsesStreamEvent& out, Road road) {
  if (auto* members = c.if_members()) {
    const Content* tag = nullptr;
    json::ContentMembers body;
    body.reserve(members->size());
    for (auto& m : *members) {
      if (m.key == "type") {
        if (tag) return fail(json::duplicate_field("type"));
        tag = &m.value;
      } else {
        body.push_back(m);
      }
    }
    if (!tag) return fail(json::missing_field("type"));
    auto idx = tag_index(*tag, road);
    if (!idx) return fail(std::move(idx.error()));
    return read_tagged(*idx, Content{std::move(body)}, out);
  }
  if (auto* list = c.if_list()) {
    if (list->empty()) return fail(json::missing_field("type"));
    auto idx = tag_index(list->front(), road);
    if (!idx) return fail(std::move(idx.error()));
    return read_tagged(*idx, Content{json::ContentList(list->begin() + 1, list->end())}, out);
  }
  return fail(json::invalid_type(c.describe(), expecting_union()));
}

// The value road without the intermediate copy of the whole event: the tag is
// looked at where it stands and only the body is converted to content. The
// outcome is that of read_from_value<OpenResponsesStreamEvent>.
Status Codec<OpenResponsesStreamEvent>::read_event_from_value(const json::Value& v, OpenResponsesStreamEvent& out) {
  if (auto* object = v.if_object()) {
    const json::Value* tag = nullptr;
    json::ContentMembers body;
    body.reserve(object->size());
    for (auto& m : *object) {
      if (m.key == "type") tag = &m.value;
      else
        body.push_back(json::ContentMember{.key = m.key, .value = json::content_from_value(m.value)});
    }
    if (!tag) return fail(json::missing_field("type"));
    auto idx = tag_index(json::content_from_value(*tag), Road::Value);
    if (!idx) return fail(std::move(idx.error()));
    return read_tagged(*idx, Content{std::move(body)}, out);
  }
  if (auto* array = v.if_array()) {
    if (array->empty()) return fail(json::missing_field("type"));
    auto idx = tag_index(json::content_from_value(array->front()), Road::Value);
    if (!idx) return fail(std::move(idx.error()));
    json::ContentList body;
    body.reserve(array->size() - 1);
    for (std::size_t i = 1; i < array->size(); ++i) body.push_back(json::content_from_value((*array)[i]));
    return read_tagged(*idx, Content{std::move(body)}, out);
  }
  return read(json::content_from_value(v), out, Road::Value);
}

// Events are never read from payload text; should one be, its value is
// buffered whole and read as on the buffered road, like an untagged union.
Status Codec<OpenResponsesStreamEvent>::read(TextIn in, OpenResponsesStreamEvent& out) {
  auto c = in.sc.read_content();
  if (!c) return fail(std::move(c.error()));
  return read(*c, out, Road::Buffered);
}

json::Value Codec<OpenResponsesStreamEvent>::write(const OpenResponsesStreamEvent& e) {
  return std::visit(
      [&](const auto& v) -> json::Value {
        using V = std::decay_t<decltype(v)>;
        std::string_view tag = kTags[e.index()];
        if constexpr (std::is_same_v<V, ev::Unknown>) {
          return detail::with_tag(json::Value(json::Object{}), "type", tag);
        } else {
          return detail::with_tag(Codec<V>::write(v), "type", tag);
        }
      },
      static_cast<const OpenResponsesStreamEvent::variant&>(e));
}

}  // namespace qx::schema

namespace qx {

namespace ev = open_responses_events;

std::size_t identify_open_responses_stream_event_type(std::string_view tag) {
  // "Unknown" is the catch-all's written tag, not a tag that selects it, and
  // any other text selects it too.
  for (std::size_t i = 0; i < schema::kUnknownIndex; ++i)
    if (schema::kTags[i] == tag) return i;
  if (tag == "response.reasoning_text.delta") return schema::kReasoningDeltaIndex;
  if (tag == "response.reasoning_text.done") return schema::kReasoningDoneIndex;
  return schema::kUnknownIndex;
}

std::string_view open_responses_stream_event_tag(std::size_t index) {
  return index < schema::kTags.size() ? schema::kTags[index] : schema::kTags[schema::kUnknownIndex];
}

json::Result<OpenResponsesStreamEvent> read_open_responses_stream_event(const json::Value& value) {
  OpenResponsesStreamEvent out;
  if (auto st = schema::Codec<OpenResponsesStreamEvent>::read_event_from_value(value, out); !st)
    return std::unexpected(std::move(st.error()));
  return out;
}

json::Value write_open_responses_stream_event(const OpenResponsesStreamEvent& event) {
  return schema::write_value(event);
}

Outcome<json::Array> open_responses_events_to_json(const std::vector<OpenResponsesStreamEvent>& events) {
  json::Array out;
  out.reserve(events.size());
  for (auto& e : events) out.push_back(write_open_responses_stream_event(e));
  return out;
}

std::size_t identify_tool_call_delta_event_field(std::string_view name) {
  return schema::Codec<ev::FunctionCallArgumentsDelta>::find(name);
}
std::size_t identify_custom_tool_call_input_done_event_field(std::string_view name) {
  return schema::Codec<ev::CustomToolCallInputDone>::find(name);
}
std::size_t identify_error_event_field(std::string_view name) { return schema::Codec<ev::Error>::find(name); }
std::size_t identify_reasoning_delta_event_field(std::string_view name) {
  return schema::Codec<ev::ReasoningDelta>::find(name);
}
std::size_t identify_reasoning_summary_part_event_field(std::string_view name) {
  return schema::Codec<ev::ReasoningSummaryPartAdded>::find(name);
}
std::size_t identify_reasoning_summary_text_delta_event_field(std::string_view name) {
  return schema::Codec<ev::ReasoningSummaryTextDelta>::find(name);
}

}  // namespace qx
