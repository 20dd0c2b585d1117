// The Chat Completions stream chunk and its deltas. A chunk is read from its
// event text, with the outcome of reading the JSON value the text holds, or
// from that value; members that a record does not know are dropped silently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/response.hpp"
#include "core/format.hpp"
#include "json/raw_value.hpp"
#include "json/value.hpp"

namespace qx {

struct ChatCompletionsStreamFunctionDelta {
  std::optional<std::string> name;
  std::optional<std::string> arguments;
  bool operator==(const ChatCompletionsStreamFunctionDelta&) const = default;
};

struct ChatCompletionsStreamCustomDelta {
  std::optional<std::string> name;
  std::optional<std::string> input;
  bool operator==(const ChatCompletionsStreamCustomDelta&) const = default;
};

// function and custom are independent of each other and of type.
struct ChatCompletionsStreamToolCall {
  std::uint32_t index = 0;
  std::optional<std::string> id;
  std::optional<std::string> type;
  std::optional<ChatCompletionsStreamFunctionDelta> function;
  std::optional<ChatCompletionsStreamCustomDelta> custom;
  bool operator==(const ChatCompletionsStreamToolCall&) const = default;
};

struct ChatCompletionsStreamDelta {
  std::optional<std::string> role;
  std::optional<std::string> content;
  std::optional<std::vector<ChatCompletionsStreamToolCall>> tool_calls;
  std::optional<std::string> refusal;
  std::optional<std::string> reasoning_content;
  bool operator==(const ChatCompletionsStreamDelta&) const = default;
};

struct ChatCompletionsStreamChoice {
  std::uint32_t index = 0;
  ChatCompletionsStreamDelta delta;
  std::optional<ChatCompletionsFinishReason> finish_reason;  // written as null when absent
  std::optional<json::RawValue> logprobs;
  bool operator==(const ChatCompletionsStreamChoice&) const = default;
};

struct ChatCompletionsStreamChunk {
  std::string id;
  std::string object;
  std::uint64_t created = 0;
  std::string model;
  std::vector<ChatCompletionsStreamChoice> choices;
  std::optional<ChatCompletionsUsage> usage;
  std::optional<std::string> system_fingerprint;
  std::optional<std::string> service_tier;
  std::optional<std::string> obfuscation;
  bool operator==(const ChatCompletionsStreamChunk&) const = default;
};

// Reads one chunk from its JSON value; errors carry no position.
Outcome<ChatCompletionsStreamChunk> read_chat_completions_stream_chunk(const json::Value& value);
// Reads one chunk from its JSON text, straight into the record where it can:
// the outcome is that of read_chat_completions_stream_chunk on
// json::parse_value(text) (malformed text fails with its position, a chunk
// that does not read without one).
Outcome<ChatCompletionsStreamChunk> read_chat_completions_stream_chunk_text(std::string_view text);
// The same, read into the buffers of a chunk read before (`used`, which is
// left empty): the same outcome, with fewer allocations.
Outcome<ChatCompletionsStreamChunk> read_chat_completions_stream_chunk_text(std::string_view text,
                                                                            ChatCompletionsStreamChunk&& used);
json::Value write_chat_completions_stream_chunk(const ChatCompletionsStreamChunk& chunk);
// Appends the chunk's JSON text: that of write_chat_completions_stream_chunk.
void append_chat_completions_stream_chunk(std::string& out, const ChatCompletionsStreamChunk& chunk);

}  // namespace qx
