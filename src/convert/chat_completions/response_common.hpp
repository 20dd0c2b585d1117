// The pieces that the Chat Completions response conversions share with the
// Chat Completions stream converters: usage both ways, the response status a
// finish reason stands for and back, the service tier both ways, and the IDs
// of the output items made from a Chat Completions message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/response.hpp"
#include "convert/open_responses_id.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

// ------------------------------------------------ Chat Completions -> hub

// Usage into Open Responses. Detail counts the hub cannot hold (prompt and
// completion audio tokens, accepted and rejected prediction tokens) are
// dropped with a warning each when present and not 0, field = prefix + the
// detail's path (".prompt_tokens_details.audio_tokens", ...). Both detail
// records of the result are always present; cache_write_tokens only when
// given and not 0.
Usage chat_completions_usage_to_open_responses(const ChatCompletionsUsage& usage, WarningContext& warnings,
                                               std::string_view prefix);

// The status a finish reason stands for and, for length, the reason of the
// incomplete details ("max_output_tokens"): stop and tool_calls complete,
// length is incomplete, content_filter and error fail.
struct FinishReasonStatus {
  ResponseStatus status;
  std::optional<std::string_view> incomplete_reason;
};
FinishReasonStatus response_status_for_finish_reason(ChatCompletionsFinishReason reason);

// The service tier into Open Responses, compared byte for byte: auto,
// default, flex and priority map to themselves; scale becomes priority with a
// "changed" warning; any other text gives nothing and a "dropped" warning
// quoting it. Both warnings are on the field "service_tier".
std::optional<ServiceTier> map_chat_completions_service_tier(std::string value, WarningContext& warnings);

// The ID of an output item made from a Chat Completions message: seed = the
// response id, counter = the item's output index.
std::string message_output_item_id(ItemIdSeed seed, ItemIdKind kind, std::uint64_t output_index);
// The ID of a function or custom tool-call item: as above, with the upstream
// call id as extra when it is not empty (no extra when it is).
std::string tool_call_output_item_id(ItemIdSeed seed, ItemIdKind kind, std::uint64_t output_index,
                                     std::string_view call_id);

// ------------------------------------------------ hub -> Chat Completions

// Usage into Chat Completions. Each details record is present exactly when
// the hub's is, and carries audio_tokens 0; the prediction counts stay absent.
ChatCompletionsUsage open_responses_usage_to_chat_completions(const Usage& usage);

// "auto", "default", "flex", "priority".
std::string_view open_responses_service_tier_name(ServiceTier tier);

// Whether any top-level item is a function_call or custom_tool_call.
bool has_tool_call_output_item(const std::vector<OutputItem>& output);

// The finish reason of a response in a terminal or non-terminal status:
// completed gives tool_calls when `has_tool_calls`, else stop; failed gives
// content_filter when the error's code is exactly "content_filter", else
// error; incomplete gives length; in_progress and queued give nothing (the
// caller decides).
std::optional<ChatCompletionsFinishReason> finish_reason_for_response_status(
    ResponseStatus status, const std::optional<OpenResponsesError>& error, bool has_tool_calls);

}  // namespace qx
