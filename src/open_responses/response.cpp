/*
 * Specializes Codec for the usage, error and incomplete-details records and assembles the response
 * record from them and the request's text and reasoning records. Each record uses Reports::Yes, so
 * unknown members surface as warnings. Some response fields carry NullIfAbsent, so they are
 * written as null rather than left off. Parsing goes through parse_payload with
 * PayloadKind::Response. Writing goes through Codec::write for a JSON value or write_text for
 * appended text.
 */
#include "open_responses/response.hpp"

#include "core/payload.hpp"
#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

// Cached_tokens is always present and defaults to zero; cache_write_tokens is optional.
template <>
struct Codec<InputTokensDetails>
    : Record<InputTokensDetails, "InputTokensDetails", Reports::Yes,
             Field<"cached_tokens", &InputTokensDetails::cached_tokens>,
             Field<"cache_write_tokens", &InputTokensDetails::cache_write_tokens>> {};

template <>
struct Codec<OutputTokensDetails> : Record<OutputTokensDetails, "OutputTokensDetails", Reports::Yes,
                                           Field<"reasoning_tokens", &OutputTokensDetails::reasoning_tokens>> {};

// Only output_tokens_details carries NullIfAbsent. A missing input_tokens_details is left off,
// while a missing output_tokens_details is written as null.
template <>
struct Codec<Usage>
    : Record<Usage, "Usage", Reports::Yes, Field<"input_tokens", &Usage::input_tokens>,
             Field<"output_tokens", &Usage::output_tokens>, Field<"total_tokens", &Usage::total_tokens>,
             Field<"input_tokens_details", &Usage::input_tokens_details>,
             Field<"output_tokens_details", &Usage::output_tokens_details, NullIfAbsent>> {};

// Code and message are both free text, with no enum check.
template <>
struct Codec<OpenResponsesError>
    : Record<OpenResponsesError, "OpenResponsesError", Reports::Yes, Field<"code", &OpenResponsesError::code>,
             Field<"message", &OpenResponsesError::message>> {};

template <>
struct Codec<IncompleteDetails>
    : Record<IncompleteDetails, "IncompleteDetails", Reports::Yes, Field<"reason", &IncompleteDetails::reason>> {};

namespace {

using R = OpenResponsesResponse;

using ResponseRecord =
    Record<R, "OpenResponsesResponse", Reports::Yes, Field<"id", &R::id>, Field<"object", &R::object>,
           Field<"created_at", &R::created_at>, Field<"status", &R::status>, Field<"model", &R::model>,
           Field<"output", &R::output>, Field<"completed_at", &R::completed_at>,
           Field<"incomplete_details", &R::incomplete_details, NullIfAbsent>,
           Field<"previous_response_id", &R::previous_response_id, NullIfAbsent>,
           Field<"instructions", &R::instructions, NullIfAbsent>,
           Field<"error", &R::error, NullIfAbsent>, Field<"tools", &R::tools>,
           Field<"tool_choice", &R::tool_choice>, Field<"truncation", &R::truncation>,
           Field<"parallel_tool_calls", &R::parallel_tool_calls>, Field<"text", &R::text>,
           Field<"top_p", &R::top_p, NullIfAbsent>,
           Field<"presence_penalty", &R::presence_penalty>,
           Field<"frequency_penalty", &R::frequency_penalty>,
           Field<"top_logprobs", &R::top_logprobs>,
           Field<"temperature", &R::temperature, NullIfAbsent>,
           Field<"reasoning", &R::reasoning>, Field<"usage", &R::usage>,
           Field<"max_output_tokens", &R::max_output_tokens>,
           Field<"max_tool_calls", &R::max_tool_calls>, Field<"store", &R::store>,
           Field<"background", &R::background>, Field<"service_tier", &R::service_tier>,
           Field<"metadata", &R::metadata, NullIfAbsent>,
           Field<"safety_identifier", &R::safety_identifier>,
           Field<"prompt_cache_key", &R::prompt_cache_key>>;

}  // namespace

// The Field list follows the struct's declaration order. Reasoning uses ResponseReasoningConfig,
// so its summary is written even when unset.
QX_DEFINE_CODEC(OpenResponsesResponse, ResponseRecord)

}  // namespace qx::schema

namespace qx {

// Mirrors parse_open_responses_request, differing only in PayloadKind::Response.
Outcome<ConversionOutput<OpenResponsesResponse>> parse_open_responses_response(std::string_view text) {
  return parse_payload<OpenResponsesResponse>(text, WireFormat::OpenResponses, PayloadKind::Response);
}

// Uses the codec's write directly to build the JSON object.
json::Value write_open_responses_response(const OpenResponsesResponse& response) {
  return schema::Codec<OpenResponsesResponse>::write(response);
}
// Writes text without building a json::Value first.
void append_open_responses_response(std::string& out, const OpenResponsesResponse& response) { schema::write_text(out, response); }

}  // namespace qx
