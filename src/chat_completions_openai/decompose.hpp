// The Chat Completions decomposer: turns one complete response into the
// chunks a streaming server could have sent for it. Only the first choice is
// decomposed: a role chunk, then one chunk each for the reasoning, the
// content and the refusal (when not empty), the chunks of each tool call, a
// finish chunk, and a usage chunk with no choices when the response has
// usage. What a delta cannot carry (annotations, audio, logprobs, further
// choices) is reported as a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/response.hpp"
#include "chat_completions_openai/stream_chunk.hpp"
#include "core/format.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {

// The members every decomposed chunk copies from the response.
struct ChatCompletionsChunkHeader {
  std::string id;
  std::uint64_t created = 0;
  std::string model;
  std::optional<std::string> system_fingerprint;
  std::optional<std::string> service_tier;
};

// Fails only for an empty choices list (InvalidInput).
Outcome<ConversionOutput<std::vector<ChatCompletionsStreamChunk>>> decompose_chat_completions_response_to_stream(
    ChatCompletionsOpenAiResponse response);

// One chunk with the header, the given choices (one or none) and usage.
ChatCompletionsStreamChunk build_decomposed_chunk(const ChatCompletionsChunkHeader& header,
                                                  std::vector<ChatCompletionsStreamChoice> choices,
                                                  std::optional<ChatCompletionsUsage> usage);

// Appends the chunks of one tool call: its announcement with empty arguments
// (input), then the arguments (input) alone when not empty. `choice_index`
// is the index member the chunk's choice carries.
void decompose_chat_completions_tool_call(std::vector<ChatCompletionsStreamChunk>& chunks,
                                          const ChatCompletionsChunkHeader& header, std::uint32_t choice_index,
                                          std::uint32_t position, ChatCompletionsToolCall tool_call);

// Reads a response payload and decomposes it into the JSON array of its
// chunks; the payload's unknown-member warnings come first.
Outcome<ConversionOutput<json::Value>> decompose_chat_completions_payload(std::string_view payload);
// The same, appending the JSON array of the events to `out` without a tree
// of every event.
Outcome<std::vector<ConversionWarning>> append_chat_completions_decomposition(std::string_view payload, std::string& out);

}  // namespace qx
