#include "open_responses/response.hpp"

#include "core/payload.hpp"
#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

template <>
struct Codec<InputTokensDetails>
    : Record<InputTokensDetails, "InputTokensDetails", Reports::Yes,
             Field<"cached_tokens", &InputTokensDetails::cached_tokens>,
             Field<"cache_write_tokens", &InputTokensDetails::cache_write_tokens, ArrayRequired>> {};

template <>
struct Codec<OutputTokensDetails> : Record<OutputTokensDetails, "OutputTokensDetails", Reports::Yes,
                                           Field<"reasoning_tokens", &OutputTokensDetails::reasoning_tokens>> {};

template <>
struct Codec<Usage>
    : Record<Usage, "Usage", Reports::Yes, Field<"input_tokens", &Usage::input_tokens>,
             Field<"output_tokens", &Usage::output_tokens>, Field<"total_tokens", &Usage::total_tokens>,
             Field<"input_tokens_details", &Usage::input_tokens_details, ArrayRequired>,
             Field<"output_tokens_details", &Usage::output_tokens_details, NullIfAbsent | ArrayRequired>> {};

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
           Field<"output", &R::output>, Field<"completed_at", &R::completed_at, ArrayRequired>,
           Field<"incomplete_details", &R::incomplete_details, NullIfAbsent | ArrayRequired>,
           Field<"previous_response_id", &R::previous_response_id, NullIfAbsent | ArrayRequired>,
           Field<"instructions", &R::instructions, NullIfAbsent | ArrayRequired>,
           Field<"error", &R::error, NullIfAbsent | ArrayRequired>, Field<"tools", &R::tools, ArrayRequired>,
           Field<"tool_choice", &R::tool_choice, ArrayRequired>, Field<"truncation", &R::truncation, ArrayRequired>,
           Field<"parallel_tool_calls", &R::parallel_tool_calls, ArrayRequired>, Field<"text", &R::text, ArrayRequired>,
           Field<"top_p", &R::top_p, NullIfAbsent | ArrayRequired>,
           Field<"presence_penalty", &R::presence_penalty, ArrayRequired>,
           Field<"frequency_penalty", &R::frequency_penalty, ArrayRequired>,
           Field<"top_logprobs", &R::top_logprobs, ArrayRequired>,
           Field<"temperature", &R::temperature, NullIfAbsent | ArrayRequired>,
           Field<"reasoning", &R::reasoning, ArrayRequired>, Field<"usage", &R::usage, ArrayRequired>,
           Field<"max_output_tokens", &R::max_output_tokens, ArrayRequired>,
           Field<"max_tool_calls", &R::max_tool_calls, ArrayRequired>, Field<"store", &R::store, ArrayRequired>,
           Field<"background", &R::background, ArrayRequired>, Field<"service_tier", &R::service_tier, ArrayRequired>,
           Field<"metadata", &R::metadata, NullIfAbsent | ArrayRequired>,
           Field<"safety_identifier", &R::safety_identifier, ArrayRequired>,
           Field<"prompt_cache_key", &R::prompt_cache_key, ArrayRequired>>;

}  // namespace

QX_DEFINE_CODEC(OpenResponsesResponse, ResponseRecord)

}  // namespace qx::schema

namespace qx {

Outcome<ConversionOutput<OpenResponsesResponse>> parse_open_responses_response(std::string_view text) {
  return parse_payload<OpenResponsesResponse>(text, WireFormat::OpenResponses, PayloadKind::Response);
}

json::Value write_open_responses_response(const OpenResponsesResponse& response) {
  return schema::Codec<OpenResponsesResponse>::write(response);
}
void append_open_responses_response(std::string& out, const OpenResponsesResponse& response) { schema::write_text(out, response); }

}  // namespace qx
