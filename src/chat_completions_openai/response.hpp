// The Chat Completions response: choices, the assistant message, tool calls,
// annotations, audio output, the finish reason and the usage (which the
// stream chunk shares). Read from payload text under path tracking; the
// response, a choice, a message, an audio output, a usage and its details
// report the members they do not know.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "schema/declare.hpp"
#include "core/format.hpp"
#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {

// ---------------------------------------------------------------- tool call

struct ChatCompletionsFunctionCallData {
  std::string name;
  std::string arguments;  // JSON text, carried as it is
  bool operator==(const ChatCompletionsFunctionCallData&) const = default;
};

struct ChatCompletionsCustomCallData {
  std::string name;
  std::string input;
  bool operator==(const ChatCompletionsCustomCallData&) const = default;
};

struct ChatCompletionsToolCallFunction {
  std::string id;
  ChatCompletionsFunctionCallData function;
  bool operator==(const ChatCompletionsToolCallFunction&) const = default;
};

struct ChatCompletionsToolCallCustom {
  std::string id;
  ChatCompletionsCustomCallData custom;
  bool operator==(const ChatCompletionsToolCallCustom&) const = default;
};

// Tagged by "type": "function" or "custom".
struct ChatCompletionsToolCall : std::variant<ChatCompletionsToolCallFunction, ChatCompletionsToolCallCustom> {
  using variant::variant;
  using Function = ChatCompletionsToolCallFunction;
  using Custom = ChatCompletionsToolCallCustom;
};

// ---------------------------------------------------------------- usage

struct ChatCompletionsPromptTokensDetails {
  std::optional<std::uint64_t> cached_tokens;
  std::optional<std::uint64_t> cache_write_tokens;
  std::optional<std::uint64_t> audio_tokens;
  bool operator==(const ChatCompletionsPromptTokensDetails&) const = default;
};

struct ChatCompletionsCompletionTokensDetails {
  std::optional<std::uint64_t> reasoning_tokens;
  std::optional<std::uint64_t> audio_tokens;
  std::optional<std::uint64_t> accepted_prediction_tokens;
  std::optional<std::uint64_t> rejected_prediction_tokens;
  bool operator==(const ChatCompletionsCompletionTokensDetails&) const = default;
};

struct ChatCompletionsUsage {
  std::uint64_t prompt_tokens = 0;
  std::uint64_t completion_tokens = 0;
  std::uint64_t total_tokens = 0;  // as read, never computed
  std::optional<ChatCompletionsPromptTokensDetails> prompt_tokens_details;
  std::optional<ChatCompletionsCompletionTokensDetails> completion_tokens_details;
  bool operator==(const ChatCompletionsUsage&) const = default;
};

// ---------------------------------------------------------------- response

enum class ChatCompletionsFinishReason { Stop, Length, ToolCalls, ContentFilter, Error };

struct ChatCompletionsUrlCitation {
  std::string url;
  std::string title;
  std::uint64_t start_index = 0;
  std::uint64_t end_index = 0;
  bool operator==(const ChatCompletionsUrlCitation&) const = default;
};

struct ChatCompletionsAnnotationUrlCitation {
  ChatCompletionsUrlCitation url_citation;
  bool operator==(const ChatCompletionsAnnotationUrlCitation&) const = default;
};

// Tagged by "type", one kind: "url_citation".
struct ChatCompletionsAnnotation : std::variant<ChatCompletionsAnnotationUrlCitation> {
  using variant::variant;
  using UrlCitation = ChatCompletionsAnnotationUrlCitation;
};

struct ChatCompletionsAudioOutput {
  std::string id;
  std::string data;
  std::uint64_t expires_at = 0;
  std::string transcript;
  bool operator==(const ChatCompletionsAudioOutput&) const = default;
};

struct ChatCompletionsAssistantMessage {
  std::string role;
  std::optional<std::string> content;
  std::optional<std::vector<ChatCompletionsToolCall>> tool_calls;
  std::optional<std::string> refusal;  // written as null when absent
  std::optional<std::string> reasoning_content;
  std::vector<ChatCompletionsAnnotation> annotations;  // missing reads as empty; not written when empty
  std::optional<ChatCompletionsAudioOutput> audio;
  bool operator==(const ChatCompletionsAssistantMessage&) const = default;
};

struct ChatCompletionsChoice {
  std::uint32_t index = 0;
  ChatCompletionsAssistantMessage message;
  std::optional<ChatCompletionsFinishReason> finish_reason;  // written as null when absent
  std::optional<json::RawValue> logprobs;                       // written as null when absent
  bool operator==(const ChatCompletionsChoice&) const = default;
};

struct ChatCompletionsOpenAiResponse {
  std::string id;
  std::string object;
  std::uint64_t created = 0;
  std::string model;
  std::vector<ChatCompletionsChoice> choices;
  std::optional<ChatCompletionsUsage> usage;
  std::optional<std::string> system_fingerprint;  // written as null when absent
  std::optional<std::string> service_tier;
  bool operator==(const ChatCompletionsOpenAiResponse&) const = default;
};

// Reads a response payload; its unknown members become the warnings.
Outcome<ConversionOutput<ChatCompletionsOpenAiResponse>> parse_chat_completions_response(std::string_view text);
json::Value write_chat_completions_response(const ChatCompletionsOpenAiResponse& response);
// The same as JSON text appended to `out`, without the JSON value in between.
void append_chat_completions_response(std::string& out, const ChatCompletionsOpenAiResponse& response);

}  // namespace qx

namespace qx::schema {
QX_DECLARE_CODEC(ChatCompletionsToolCall);
QX_DECLARE_CODEC(ChatCompletionsUsage);
QX_DECLARE_CODEC(ChatCompletionsFinishReason);
}  // namespace qx::schema
