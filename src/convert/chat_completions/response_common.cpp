/*
 * Helpers shared by the response converters between Chat Completions and Open Responses. They map
 * usage in both directions, finish reasons to and from response status, and service tier names.
 * They also derive output item ids from an ItemIdSeed. Usage counts with no Open Responses slot
 * are reported only when nonzero, and the reverse direction fills the audio counts with zero. The
 * functions keep no state of their own.
 */
#include "convert/chat_completions/response_common.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace qx {

namespace {

constexpr std::string_view kUsageDetailDropped = "not supported in Open Responses usage";

// Zero or absent counts lose nothing and so raise no warning. The field is prefix followed by
// path; for example prefix "usage" gives "usage.prompt_tokens_details.audio_tokens".
void warn_lost_count(WarningContext& warnings, std::string_view prefix, std::string_view path,
                     const std::optional<std::uint64_t>& count) {
  if (!count || *count == 0) return;
  std::string field;
  field.reserve(prefix.size() + path.size());
  field += prefix;
  field += path;
  warnings.push_warning(field, WarningAction::Dropped, kUsageDetailDropped);
}

}  // namespace

Usage chat_completions_usage_to_open_responses(const ChatCompletionsUsage& usage, WarningContext& warnings,
                                               std::string_view prefix) {
  // The lost-count warnings are raised before any value is copied.
  const auto& prompt = usage.prompt_tokens_details;
  const auto& completion = usage.completion_tokens_details;
  if (prompt) warn_lost_count(warnings, prefix, ".prompt_tokens_details.audio_tokens", prompt->audio_tokens);
  if (completion) {
    warn_lost_count(warnings, prefix, ".completion_tokens_details.audio_tokens", completion->audio_tokens);
    warn_lost_count(warnings, prefix, ".completion_tokens_details.accepted_prediction_tokens",
                    completion->accepted_prediction_tokens);
    warn_lost_count(warnings, prefix, ".completion_tokens_details.rejected_prediction_tokens",
                    completion->rejected_prediction_tokens);
  }

  Usage out;
  // The three totals pass through unchanged.
  out.input_tokens = usage.prompt_tokens;
  out.output_tokens = usage.completion_tokens;
  out.total_tokens = usage.total_tokens;
  // input_tokens_details and output_tokens_details are set even without source details. A missing
  // cached count inside present prompt details becomes 0, and a missing completion detail gives 0
  // reasoning tokens.
  InputTokensDetails input;
  if (prompt) {
    input.cached_tokens = prompt->cached_tokens.value_or(0);
    // A zero cache-write count is left unset rather than copied.
    if (prompt->cache_write_tokens && *prompt->cache_write_tokens != 0)
      input.cache_write_tokens = prompt->cache_write_tokens;
  }
  out.input_tokens_details = input;
  out.output_tokens_details = OutputTokensDetails{completion ? completion->reasoning_tokens.value_or(0) : 0};
  return out;
}

// Stop and ToolCalls complete, Length is incomplete with reason max_output_tokens, and
// ContentFilter and Error fail. A value outside the enumeration also fails.
FinishReasonStatus response_status_for_finish_reason(ChatCompletionsFinishReason reason) {
  switch (reason) {
    case ChatCompletionsFinishReason::Stop:
    case ChatCompletionsFinishReason::ToolCalls:
      return {.status = ResponseStatus::Completed, .incomplete_reason = std::nullopt};
    case ChatCompletionsFinishReason::Length:
      return {.status = ResponseStatus::Incomplete, .incomplete_reason = "max_output_tokens"};
    case ChatCompletionsFinishReason::ContentFilter:
    case ChatCompletionsFinishReason::Error:
      return {.status = ResponseStatus::Failed, .incomplete_reason = std::nullopt};
  }
  return {.status = ResponseStatus::Failed, .incomplete_reason = std::nullopt};
}

// The text is taken by value so the unknown-value warning can quote it. scale is the only text
// that maps to a different tier.
std::optional<ServiceTier> map_chat_completions_service_tier(std::string value, WarningContext& warnings) {
  if (value == "auto") return ServiceTier::Auto;
  if (value == "default") return ServiceTier::Default;
  if (value == "flex") return ServiceTier::Flex;
  if (value == "priority") return ServiceTier::Priority;
  if (value == "scale") {
    warnings.push_warning("service_tier", WarningAction::Changed,
                          "service_tier=scale is not available in Open Responses and was mapped to priority");
    return ServiceTier::Priority;
  }
  warnings.push_formatted_warning("service_tier", WarningAction::Dropped, "unknown service_tier '" + value + "'");
  return std::nullopt;
}

// A message id depends only on the seed, the kind and the output index.
std::string message_output_item_id(ItemIdSeed seed, ItemIdKind kind, std::uint64_t output_index) {
  return seed.derive(kind, output_index);
}

std::string tool_call_output_item_id(ItemIdSeed seed, ItemIdKind kind, std::uint64_t output_index,
                                     std::string_view call_id) {
  // An empty call id falls back to the index-only derivation, the same form message ids use.
  if (call_id.empty()) return seed.derive(kind, output_index);
  return seed.derive(kind, output_index, call_id);
}

// Details are copied only when present. Audio counts are set to 0, and prediction counts are left
// unset.
ChatCompletionsUsage open_responses_usage_to_chat_completions(const Usage& usage) {
  ChatCompletionsUsage out;
  out.prompt_tokens = usage.input_tokens;
  out.completion_tokens = usage.output_tokens;
  out.total_tokens = usage.total_tokens;
  if (usage.input_tokens_details) {
    out.prompt_tokens_details =
        ChatCompletionsPromptTokensDetails{.cached_tokens = usage.input_tokens_details->cached_tokens,
                                           .cache_write_tokens = usage.input_tokens_details->cache_write_tokens,
                                           .audio_tokens = 0};
  }
  if (usage.output_tokens_details) {
    ChatCompletionsCompletionTokensDetails details;
    details.reasoning_tokens = usage.output_tokens_details->reasoning_tokens;
    details.audio_tokens = 0;
    out.completion_tokens_details = details;
  }
  return out;
}

std::string_view open_responses_service_tier_name(ServiceTier tier) {
  switch (tier) {
    case ServiceTier::Auto: return "auto";
    case ServiceTier::Default: return "default";
    case ServiceTier::Flex: return "flex";
    case ServiceTier::Priority: return "priority";
  }
  return "auto";
}

// Stops at the first function or custom tool call item; this gives the has_tool_calls input that
// finish_reason_for_response_status takes.
bool has_tool_call_output_item(const std::vector<OutputItem>& output) {
  for (const auto& item : output)
    if (std::holds_alternative<OutputItem::FunctionCall>(item) ||
        std::holds_alternative<OutputItem::CustomToolCall>(item))
      return true;
  return false;
}

// Completed becomes tool_calls or stop depending on has_tool_calls. A failure becomes
// content_filter only when the error code is exactly content_filter, and Error otherwise.
// In-progress and queued responses get no finish reason.
std::optional<ChatCompletionsFinishReason> finish_reason_for_response_status(
    ResponseStatus status, const std::optional<OpenResponsesError>& error, bool has_tool_calls) {
  switch (status) {
    case ResponseStatus::Completed:
      return has_tool_calls ? ChatCompletionsFinishReason::ToolCalls : ChatCompletionsFinishReason::Stop;
    case ResponseStatus::Failed:
      return error && error->code == "content_filter" ? ChatCompletionsFinishReason::ContentFilter
                                                       : ChatCompletionsFinishReason::Error;
    case ResponseStatus::Incomplete: return ChatCompletionsFinishReason::Length;
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qx
