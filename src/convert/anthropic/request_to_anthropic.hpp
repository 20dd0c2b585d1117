// An Open Responses request as an Anthropic Messages request: the input (by
// the placement pass), tools, tool choice, reasoning as thinking and output
// effort, the text format, service tier and prompt caching, with warnings for
// what Anthropic cannot carry.
#pragma once

#include <optional>
#include <utility>

#include "anthropic/request.hpp"
#include "convert/anthropic/options.hpp"
#include "open_responses/request.hpp"

namespace qx {

// Fails only for a max_output_tokens of 0 (InvalidInput), with no result and
// no warnings. The config's strip_encrypted_reasoning drops reasoning items.
Outcome<ConversionOutput<AnthropicRequest>> convert_open_responses_request_to_anthropic(
    OpenResponsesRequest&& request, const ConversionConfig& config = {});

// The steps, each pushing its warnings through the context.
std::optional<AnthropicToolUnion> anthropic_tool_from_open_responses_tool(Tool tool, AnthropicConversionContext& ctx);
std::optional<AnthropicToolChoice> anthropic_tool_choice_from_open_responses(ToolChoice choice,
                                                                             AnthropicConversionContext& ctx);
struct AnthropicThinkingAndEffort {
  std::optional<AnthropicThinkingConfig> thinking;
  std::optional<AnthropicEffort> effort;
};
AnthropicThinkingAndEffort anthropic_thinking_from_reasoning_config(std::optional<ReasoningEffort> effort,
                                                                   std::optional<ReasoningSummary> summary,
                                                                   AnthropicConversionContext& ctx);
std::optional<AnthropicOutputConfig> anthropic_output_config_from_text_config(std::optional<AnthropicEffort> effort,
                                                                              std::optional<TextConfig> text,
                                                                              AnthropicConversionContext& ctx);
// Always {"type":"ephemeral"}; a retention of exactly "24h" adds ttl "1h".
CacheControl anthropic_cache_control_from_prompt_cache_retention(const std::optional<std::string>& retention);

}  // namespace qx
