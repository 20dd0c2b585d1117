/*
 * Maps each Chat Completions response type onto its JSON form through schema codecs, from tool
 * calls and token usage up to choices and the top-level response. A response is read by
 * parse_chat_completions_response through parse_payload and written either as a JSON value or as
 * appended text. Tool calls and annotations are unions tagged by "type" whose alternatives are
 * records holding the remaining members. Usage, its two detail records, audio output, the
 * assistant message, the choice and the response are declared Reports::Yes; call data and URL
 * citations use Reports::No.
 */
#include "chat_completions_openai/response.hpp"

#include "core/payload.hpp"
#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

// ---------------------------------------------------------------- tool call

// Nothing inside a tool call is ever reported, on either road.
template <>
struct Codec<ChatCompletionsFunctionCallData>
    : Record<ChatCompletionsFunctionCallData, "ChatCompletionsFunctionCallData", Reports::No,
             Field<"name", &ChatCompletionsFunctionCallData::name>,
             Field<"arguments", &ChatCompletionsFunctionCallData::arguments>> {};
// The custom counterpart of the function call data: a name and its input.
template <>
struct Codec<ChatCompletionsCustomCallData>
    : Record<ChatCompletionsCustomCallData, "ChatCompletionsCustomCallData", Reports::No,
             Field<"name", &ChatCompletionsCustomCallData::name>,
             Field<"input", &ChatCompletionsCustomCallData::input>> {};
// Holds the call's id and function data; the "function" value of "type" that picks this
// alternative is read by ToolCallDesc.
template <>
struct Codec<ChatCompletionsToolCallFunction>
    : VariantRecord<ChatCompletionsToolCallFunction, "ChatCompletionsToolCall::Function",
                    Field<"id", &ChatCompletionsToolCallFunction::id>,
                    Field<"function", &ChatCompletionsToolCallFunction::function>> {};
template <>
struct Codec<ChatCompletionsToolCallCustom>
    : VariantRecord<ChatCompletionsToolCallCustom, "ChatCompletionsToolCall::Custom",
                    Field<"id", &ChatCompletionsToolCallCustom::id>,
                    Field<"custom", &ChatCompletionsToolCallCustom::custom>> {};

using ToolCallDesc =
    Tagged<ChatCompletionsToolCall, "ChatCompletionsToolCall", "type", Catch::None,
           Alt<"function", ChatCompletionsToolCallFunction>, Alt<"custom", ChatCompletionsToolCallCustom>>;
// Binds ChatCompletionsToolCall to the tagged descriptor declared just above.
QX_DEFINE_CODEC(ChatCompletionsToolCall, ToolCallDesc)

// ---------------------------------------------------------------- usage

template <>
struct Codec<ChatCompletionsPromptTokensDetails>
    : Record<ChatCompletionsPromptTokensDetails, "ChatCompletionsPromptTokensDetails", Reports::Yes,
             Field<"cached_tokens", &ChatCompletionsPromptTokensDetails::cached_tokens>,
             Field<"cache_write_tokens", &ChatCompletionsPromptTokensDetails::cache_write_tokens>,
             Field<"audio_tokens", &ChatCompletionsPromptTokensDetails::audio_tokens>> {};
// Declared Reports::Yes like the prompt details, so unknown counters inside it are reported too.
template <>
struct Codec<ChatCompletionsCompletionTokensDetails>
    : Record<ChatCompletionsCompletionTokensDetails, "ChatCompletionsCompletionTokensDetails", Reports::Yes,
             Field<"reasoning_tokens", &ChatCompletionsCompletionTokensDetails::reasoning_tokens>,
             Field<"audio_tokens", &ChatCompletionsCompletionTokensDetails::audio_tokens>,
             Field<"accepted_prediction_tokens", &ChatCompletionsCompletionTokensDetails::accepted_prediction_tokens>,
             Field<"rejected_prediction_tokens", &ChatCompletionsCompletionTokensDetails::rejected_prediction_tokens>> {};

using UsageDesc =
    Record<ChatCompletionsUsage, "ChatCompletionsUsage", Reports::Yes,
           Field<"prompt_tokens", &ChatCompletionsUsage::prompt_tokens>,
           Field<"completion_tokens", &ChatCompletionsUsage::completion_tokens>,
           Field<"total_tokens", &ChatCompletionsUsage::total_tokens>,
           Field<"prompt_tokens_details", &ChatCompletionsUsage::prompt_tokens_details>,
           Field<"completion_tokens_details", &ChatCompletionsUsage::completion_tokens_details>>;
// Binds ChatCompletionsUsage to UsageDesc, which nests both detail records.
QX_DEFINE_CODEC(ChatCompletionsUsage, UsageDesc)

// ---------------------------------------------------------------- response

using FinishReasonDesc =
    Enum<ChatCompletionsFinishReason, "stop", "length", "tool_calls", "content_filter", "error">;
// Binds the five finish-reason words, in the enumeration's order, as that type's codec.
QX_DEFINE_CODEC(ChatCompletionsFinishReason, FinishReasonDesc)

template <>
struct Codec<ChatCompletionsUrlCitation>
    : Record<ChatCompletionsUrlCitation, "ChatCompletionsUrlCitation", Reports::No,
             Field<"url", &ChatCompletionsUrlCitation::url>, Field<"title", &ChatCompletionsUrlCitation::title>,
             Field<"start_index", &ChatCompletionsUrlCitation::start_index>,
             Field<"end_index", &ChatCompletionsUrlCitation::end_index>> {};
// The citation record sits under "url_citation", next to the "type" tag.
template <>
struct Codec<ChatCompletionsAnnotationUrlCitation>
    : VariantRecord<ChatCompletionsAnnotationUrlCitation, "ChatCompletionsAnnotation::UrlCitation",
                    Field<"url_citation", &ChatCompletionsAnnotationUrlCitation::url_citation>> {};
// A tagged union with a single alternative: "url_citation" is the only tag given.
template <>
struct Codec<ChatCompletionsAnnotation>
    : Tagged<ChatCompletionsAnnotation, "ChatCompletionsAnnotation", "type", Catch::None,
             Alt<"url_citation", ChatCompletionsAnnotationUrlCitation>> {};

// The audio record in a message, declared Reports::Yes.
template <>
struct Codec<ChatCompletionsAudioOutput>
    : Record<ChatCompletionsAudioOutput, "ChatCompletionsAudioOutput", Reports::Yes,
             Field<"id", &ChatCompletionsAudioOutput::id>, Field<"data", &ChatCompletionsAudioOutput::data>,
             Field<"expires_at", &ChatCompletionsAudioOutput::expires_at>,
             Field<"transcript", &ChatCompletionsAudioOutput::transcript>> {};

// refusal carries NullIfAbsent and annotations Default | SkipEmpty, while the other members take
// the plain field handling.
template <>
struct Codec<ChatCompletionsAssistantMessage>
    : Record<ChatCompletionsAssistantMessage, "ChatCompletionsAssistantMessage", Reports::Yes,
             Field<"role", &ChatCompletionsAssistantMessage::role>,
             Field<"content", &ChatCompletionsAssistantMessage::content>,
             Field<"tool_calls", &ChatCompletionsAssistantMessage::tool_calls>,
             Field<"refusal", &ChatCompletionsAssistantMessage::refusal, NullIfAbsent>,
             Field<"reasoning_content", &ChatCompletionsAssistantMessage::reasoning_content>,
             Field<"annotations", &ChatCompletionsAssistantMessage::annotations, Default | SkipEmpty>,
             Field<"audio", &ChatCompletionsAssistantMessage::audio>> {};

// finish_reason and logprobs carry the same NullIfAbsent flag as the message's refusal.
template <>
struct Codec<ChatCompletionsChoice>
    : Record<ChatCompletionsChoice, "ChatCompletionsChoice", Reports::Yes,
             Field<"index", &ChatCompletionsChoice::index>, Field<"message", &ChatCompletionsChoice::message>,
             Field<"finish_reason", &ChatCompletionsChoice::finish_reason, NullIfAbsent>,
             Field<"logprobs", &ChatCompletionsChoice::logprobs, NullIfAbsent>> {};

// The top-level record, declared Reports::Yes; system_fingerprint is its only NullIfAbsent member.
template <>
struct Codec<ChatCompletionsOpenAiResponse>
    : Record<
          ChatCompletionsOpenAiResponse, "ChatCompletionsOpenAiResponse", Reports::Yes,
          Field<"id", &ChatCompletionsOpenAiResponse::id>, Field<"object", &ChatCompletionsOpenAiResponse::object>,
          Field<"created", &ChatCompletionsOpenAiResponse::created>,
          Field<"model", &ChatCompletionsOpenAiResponse::model>,
          Field<"choices", &ChatCompletionsOpenAiResponse::choices>,
          Field<"usage", &ChatCompletionsOpenAiResponse::usage>,
          Field<"system_fingerprint", &ChatCompletionsOpenAiResponse::system_fingerprint, NullIfAbsent>,
          Field<"service_tier", &ChatCompletionsOpenAiResponse::service_tier>> {};

}  // namespace qx::schema

namespace qx {

// Fixes the wire format and the response payload kind for the generic payload reader.
Outcome<ConversionOutput<ChatCompletionsOpenAiResponse>> parse_chat_completions_response(std::string_view text) {
  return parse_payload<ChatCompletionsOpenAiResponse>(text, WireFormat::OpenAiChatCompletions, PayloadKind::Response);
}

// Builds the response as a JSON value through its record codec.
json::Value write_chat_completions_response(const ChatCompletionsOpenAiResponse& response) {
  return schema::write_value(response);
}
// Writes the same response straight to text, appended after out's current contents.
void append_chat_completions_response(std::string& out, const ChatCompletionsOpenAiResponse& response) { schema::write_text(out, response); }

}  // namespace qx
