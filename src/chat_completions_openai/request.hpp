// The Chat Completions request: its 35 members with tools, tool choice,
// response format, reasoning settings, service tier, stream options and stop.
// Read from payload text under path tracking: only the request object, its
// stream_options and its cache_control report the members they do not know.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chat_completions_openai/messages.hpp"
#include "core/format.hpp"
#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {

// ---------------------------------------------------------------- tools

struct ChatCompletionsFunctionDef {
  std::string name;
  std::optional<std::string> description;
  std::optional<json::RawValue> parameters;
  std::optional<bool> strict;
  bool operator==(const ChatCompletionsFunctionDef&) const = default;
};

struct ChatCompletionsCustomToolDef {
  std::string name;
  std::optional<std::string> description;
  std::optional<json::RawValue> format;
  bool operator==(const ChatCompletionsCustomToolDef&) const = default;
};

struct ChatCompletionsFunctionTool {
  ChatCompletionsFunctionDef function;
  bool operator==(const ChatCompletionsFunctionTool&) const = default;
};
struct ChatCompletionsCustomTool {
  ChatCompletionsCustomToolDef custom;
  bool operator==(const ChatCompletionsCustomTool&) const = default;
};

// A web search tool: any "type" of "web_search" or beginning "web_search_",
// written back as "web_search". The settings are kept as canonical text;
// every other member of the tool is kept in `extra`, together as the
// canonical text of an object (null when there are none).
struct WebSearchInner {
  std::optional<json::RawValue> search_context_size;
  std::optional<json::RawValue> user_location;
  std::optional<json::RawValue> filters;
  std::optional<json::RawValue> domains;
  std::optional<json::RawValue> search_content_types;
  json::RawValue extra;
  bool operator==(const WebSearchInner&) const = default;
};

struct ChatCompletionsTool : std::variant<ChatCompletionsFunctionTool, ChatCompletionsCustomTool, WebSearchInner> {
  using variant::variant;
  using Function = ChatCompletionsFunctionTool;
  using Custom = ChatCompletionsCustomTool;
  using WebSearch = WebSearchInner;
};

// ---------------------------------------------------------------- tool choice

// The entries are free values, kept together as the text of their array (a
// text per entry would cost more than the entries' own text).
struct ChatCompletionsAllowedTools {
  std::string mode;
  json::RawValue tools = json::RawValue::from_canonical("[]");
  bool operator==(const ChatCompletionsAllowedTools&) const = default;
};
struct ChatCompletionsAllowedToolChoice {
  std::string type;
  ChatCompletionsAllowedTools allowed_tools;
  bool operator==(const ChatCompletionsAllowedToolChoice&) const = default;
};
struct ChatCompletionsNamedToolChoiceFunction {
  std::string name;
  bool operator==(const ChatCompletionsNamedToolChoiceFunction&) const = default;
};
struct ChatCompletionsNamedToolChoice {
  std::string type;
  ChatCompletionsNamedToolChoiceFunction function;
  bool operator==(const ChatCompletionsNamedToolChoice&) const = default;
};
struct ChatCompletionsNamedToolChoiceCustomData {
  std::string name;
  bool operator==(const ChatCompletionsNamedToolChoiceCustomData&) const = default;
};
struct ChatCompletionsNamedToolChoiceCustom {
  std::string type;
  ChatCompletionsNamedToolChoiceCustomData custom;
  bool operator==(const ChatCompletionsNamedToolChoiceCustom&) const = default;
};

// Told apart by shape: a string (the mode, kept as it is), then the object
// forms by which of allowed_tools, function and custom reads.
struct ChatCompletionsToolChoice : std::variant<std::string, ChatCompletionsAllowedToolChoice,
                                                ChatCompletionsNamedToolChoice, ChatCompletionsNamedToolChoiceCustom> {
  using variant::variant;
};

// ---------------------------------------------------------------- response format

struct ChatCompletionsJsonSchemaConfig {
  std::string name;
  std::optional<std::string> description;
  std::optional<json::RawValue> schema;
  std::optional<bool> strict;
  bool operator==(const ChatCompletionsJsonSchemaConfig&) const = default;
};

struct ChatCompletionsResponseFormatText {
  bool operator==(const ChatCompletionsResponseFormatText&) const = default;
};
struct ChatCompletionsResponseFormatJsonObject {
  bool operator==(const ChatCompletionsResponseFormatJsonObject&) const = default;
};
struct ChatCompletionsResponseFormatJsonSchema {
  ChatCompletionsJsonSchemaConfig json_schema;
  bool operator==(const ChatCompletionsResponseFormatJsonSchema&) const = default;
};

// Tagged by "type": "text", "json_object", "json_schema".
struct ChatCompletionsResponseFormat
    : std::variant<ChatCompletionsResponseFormatText, ChatCompletionsResponseFormatJsonObject,
                   ChatCompletionsResponseFormatJsonSchema> {
  using variant::variant;
  using Text = ChatCompletionsResponseFormatText;
  using JsonObject = ChatCompletionsResponseFormatJsonObject;
  using JsonSchema = ChatCompletionsResponseFormatJsonSchema;
};

// ---------------------------------------------------------------- reasoning, verbosity, service tier

enum class ChatCompletionsReasoningEffort { None, Minimal, Low, Medium, High, XHigh, Max };
enum class ChatCompletionsReasoningSummary { Auto, Concise, Detailed };
enum class ChatCompletionsVerbosity { Low, Medium, High };
enum class ChatCompletionsKnownServiceTier { Auto, Default, Flex, Scale, Priority };

struct ChatCompletionsReasoningConfig {
  std::optional<ChatCompletionsReasoningEffort> effort;
  std::optional<ChatCompletionsReasoningSummary> summary;
  bool operator==(const ChatCompletionsReasoningConfig&) const = default;
};

// An object of settings, or a plain true/false.
struct ChatCompletionsReasoning : std::variant<ChatCompletionsReasoningConfig, bool> {
  using variant::variant;
};

// A known tier, or any other text kept as it was read.
struct ChatCompletionsServiceTier : std::variant<ChatCompletionsKnownServiceTier, std::string> {
  using variant::variant;
};

// ---------------------------------------------------------------- stream options, stop

struct ChatCompletionsStreamOptions {
  std::optional<bool> include_usage;
  std::optional<bool> include_obfuscation;
  bool operator==(const ChatCompletionsStreamOptions&) const = default;
};

// One string or a list of strings.
struct ChatCompletionsStop : std::variant<std::string, std::vector<std::string>> {
  using variant::variant;
};

// ---------------------------------------------------------------- request

struct ChatCompletionsOpenAiRequest {
  std::string model;
  std::vector<ChatCompletionsMessage> messages;
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<double> frequency_penalty;
  std::optional<double> presence_penalty;
  std::optional<std::uint64_t> max_completion_tokens;
  std::optional<std::uint64_t> max_tokens;
  std::optional<ChatCompletionsStop> stop;
  std::optional<std::uint32_t> n;
  std::optional<std::int64_t> seed;
  std::optional<std::map<std::string, double>> logit_bias;
  std::optional<bool> logprobs;
  std::optional<std::uint8_t> top_logprobs;
  std::optional<bool> stream;
  std::optional<ChatCompletionsStreamOptions> stream_options;
  std::optional<std::vector<ChatCompletionsTool>> tools;
  std::optional<ChatCompletionsToolChoice> tool_choice;
  std::optional<bool> parallel_tool_calls;
  std::optional<ChatCompletionsResponseFormat> response_format;
  std::optional<ChatCompletionsReasoningEffort> reasoning_effort;
  std::optional<ChatCompletionsReasoning> reasoning;
  std::optional<std::string> user;
  std::optional<ChatCompletionsServiceTier> service_tier;
  std::optional<bool> store;
  std::optional<std::vector<std::string>> modalities;
  std::optional<json::RawValue> audio;
  std::optional<json::RawValue> prediction;
  std::optional<json::RawValue> web_search_options;
  std::optional<json::RawValue> metadata;
  std::optional<ChatCompletionsCacheControl> cache_control;
  std::optional<std::string> safety_identifier;
  std::optional<std::string> prompt_cache_key;
  std::optional<std::string> prompt_cache_retention;
  std::optional<ChatCompletionsVerbosity> verbosity;
  bool operator==(const ChatCompletionsOpenAiRequest&) const = default;
};

// Reads a request payload; its unknown members become the warnings.
Outcome<ConversionOutput<ChatCompletionsOpenAiRequest>> parse_chat_completions_request(std::string_view text);
json::Value write_chat_completions_request(const ChatCompletionsOpenAiRequest& request);
// The same as JSON text appended to `out`, without the JSON value in between.
void append_chat_completions_request(std::string& out, const ChatCompletionsOpenAiRequest& request);

// One element of "tools" read from `text` as the request reads it (straight
// from the text where it can), or with `whole` as the tool's JSON value read
// whole and its members looked up: the tool written back, or the error text
// with its position. The two must agree on any text; tests compare them.
std::string chat_completions_tool_outcome(std::string_view text, bool whole);

}  // namespace qx
