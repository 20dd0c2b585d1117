// An Open Responses request to a Chat Completions request. Never fails:
// whatever Chat Completions cannot express is dropped, changed or filled in,
// with a warning. The top-level settings are converted here; the input and
// the tools have their own files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chat_completions_openai/request.hpp"
#include "open_responses/request.hpp"
#include "core/warning.hpp"

namespace qx {

ConversionOutput<ChatCompletionsOpenAiRequest> open_responses_request_to_chat_completions(
    OpenResponsesRequest&& request);

struct ChatCompletionsUserAndMetadata {
  std::optional<std::string> user;
  std::optional<json::Value> metadata;
};
// The entry "user" becomes user; the others become the metadata object
// (absent when none remains).
ChatCompletionsUserAndMetadata open_responses_metadata_to_chat_completions(
    std::optional<std::map<std::string, std::string>>&& metadata);

struct ChatCompletionsLogprobs {
  std::optional<bool> logprobs;
  std::optional<std::uint8_t> top_logprobs;
};
ChatCompletionsLogprobs open_responses_include_to_chat_completions_logprobs(
    std::optional<std::vector<Include>>&& include, std::optional<std::uint64_t> top_logprobs,
    WarningContext& warnings);

}  // namespace qx
