/*
 * Defines the codecs for the Open Responses request and its text, reasoning and stream settings,
 * then thin functions over them. The input is Untagged, with a text form and an item-list form.
 * Every record uses Reports::Yes, so unknown members are reported rather than passed over
 * silently. ResponseReasoningConfig differs from ReasoningConfig only by Default | NullIfAbsent on
 * summary. Parsing goes through parse_payload, writing goes through schema::write_value or
 * write_text, and the enum readers share read_enum_text.
 */
#include "open_responses/request.hpp"

#include "core/payload.hpp"
#include "schema/record.hpp"
#include "schema/untagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using R = OpenResponsesRequest;

using InputDesc =
    Untagged<OpenResponsesInput, "OpenResponsesInput", Form<std::string>, Form<std::vector<InputItem>>>;
using TextConfigDesc =
    Record<TextConfig, "TextConfig", Reports::Yes, Field<"format", &TextConfig::format>,
           Field<"verbosity", &TextConfig::verbosity>>;
using ReasoningConfigDesc =
    Record<ReasoningConfig, "ReasoningConfig", Reports::Yes, Field<"effort", &ReasoningConfig::effort>,
           Field<"summary", &ReasoningConfig::summary>>;
using ResponseReasoningConfigDesc = Record<ResponseReasoningConfig, "ResponseReasoningConfig", Reports::Yes,
                                           Field<"effort", &ResponseReasoningConfig::effort>,
                                           Field<"summary", &ResponseReasoningConfig::summary, Default | NullIfAbsent>>;
using StreamOptionsDesc = Record<StreamOptions, "StreamOptions", Reports::Yes,
                                 Field<"include_obfuscation", &StreamOptions::include_obfuscation>>;
using RequestDesc = Record<
    R, "OpenResponsesRequest", Reports::Yes, Field<"model", &R::model>, Field<"input", &R::input>,
    Field<"instructions", &R::instructions>,
    Field<"previous_response_id", &R::previous_response_id>,
    Field<"include", &R::include>, Field<"tools", &R::tools>,
    Field<"tool_choice", &R::tool_choice>, Field<"metadata", &R::metadata>,
    Field<"text", &R::text>, Field<"temperature", &R::temperature>,
    Field<"top_p", &R::top_p>, Field<"presence_penalty", &R::presence_penalty>,
    Field<"frequency_penalty", &R::frequency_penalty>,
    Field<"parallel_tool_calls", &R::parallel_tool_calls>, Field<"stream", &R::stream>,
    Field<"stream_options", &R::stream_options>, Field<"background", &R::background>,
    Field<"max_output_tokens", &R::max_output_tokens>,
    Field<"max_tool_calls", &R::max_tool_calls>, Field<"reasoning", &R::reasoning>,
    Field<"safety_identifier", &R::safety_identifier>,
    Field<"prompt_cache_key", &R::prompt_cache_key>,
    Field<"prompt_cache_retention", &R::prompt_cache_retention>,
    Field<"truncation", &R::truncation>, Field<"store", &R::store>,
    Field<"service_tier", &R::service_tier>, Field<"top_logprobs", &R::top_logprobs>>;

}  // namespace

// Each descriptor becomes the codec declared in the header. RequestDesc's input, text, reasoning
// and stream_options fields reach the other records through these.
QX_DEFINE_CODEC(::qx::OpenResponsesInput, InputDesc)
QX_DEFINE_CODEC(::qx::TextConfig, TextConfigDesc)
QX_DEFINE_CODEC(::qx::ReasoningConfig, ReasoningConfigDesc)
QX_DEFINE_CODEC(::qx::ResponseReasoningConfig, ResponseReasoningConfigDesc)
QX_DEFINE_CODEC(::qx::StreamOptions, StreamOptionsDesc)
QX_DEFINE_CODEC(::qx::OpenResponsesRequest, RequestDesc)

}  // namespace qx::schema

namespace qx {

// Uses the same parse_payload as parse_open_responses_response; only PayloadKind::Request here
// separates the two.
Outcome<ConversionOutput<OpenResponsesRequest>> parse_open_responses_request(std::string_view text) {
  return parse_payload<OpenResponsesRequest>(text, WireFormat::OpenResponses, PayloadKind::Request);
}
// Builds a json::Value, whereas append_open_responses_request writes the same fields straight to
// text.
json::Value write_open_responses_request(const OpenResponsesRequest& r) { return schema::write_value(r); }
void append_open_responses_request(std::string& out, const OpenResponsesRequest& r) { schema::write_text(out, r); }

// The request form: a summary that is not set is left off.
json::Value write_reasoning_config(const ReasoningConfig& r) { return schema::write_value(r); }
// Summary carries NullIfAbsent, so an unset summary is written as null instead of being left off
// as in write_reasoning_config.
json::Value write_response_reasoning_config(const ResponseReasoningConfig& r) { return schema::write_value(r); }

// Goes through the same Verbosity codec that TextConfig's verbosity field uses.
json::Value write_verbosity(Verbosity v) { return schema::write_value(v); }

namespace {
// Turns a codec's status-returning read into a json::Result, so each enum gets a one-line reader.
template <class E>
json::Result<E> read_enum_text(const schema::TextIn& in) {
  // Value-initialized, so e is defined before read; it is returned only when the read succeeds.
  E e{};
  // On failure, the codec's error is moved out unchanged into std::unexpected.
  if (auto st = schema::Codec<E>::read(in, e); !st) return std::unexpected(std::move(st.error()));
  return e;
}
}  // namespace

// These readers use the same enum codecs as the request's truncation and service_tier fields.
json::Result<Truncation> read_truncation(const schema::TextIn& in) { return read_enum_text<Truncation>(in); }
json::Result<ServiceTier> read_service_tier(const schema::TextIn& in) { return read_enum_text<ServiceTier>(in); }

}  // namespace qx
