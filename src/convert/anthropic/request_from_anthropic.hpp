// An Anthropic Messages request as an Open Responses request: the system
// prompt as developer messages, the messages as input items, tools, tool
// choice, thinking and output effort as reasoning, the output format, service
// tier and cache retention, with warnings for what the hub cannot carry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "anthropic/request.hpp"
#include "convert/anthropic/options.hpp"
#include "convert/anthropic/request_messages_from_anthropic.hpp"
#include "open_responses/request.hpp"

namespace qx {

// Never fails. The config's strip_encrypted_reasoning drops signatures and
// redacted thinking.
ConversionOutput<OpenResponsesRequest> convert_anthropic_request_to_open_responses(AnthropicRequest&& request,
                                                                                  const ConversionConfig& config = {});

// One developer message item per system text; a block whose type is not
// "text" is converted all the same, with a warning at "system[i].type".
void open_responses_input_from_anthropic_system(OpenResponsesInputBuilder& builder, AnthropicSystem system,
                                                AnthropicConversionContext& ctx);
// A client tool as a function tool; a raw web search or tool search tool as
// the hub's; anything else dropped (none).
std::optional<Tool> open_responses_tool_from_anthropic_tool(AnthropicToolUnion tool, AnthropicConversionContext& ctx);

// The reasoning that a thinking setting gives; none for disabled thinking.
struct ReasoningFromThinking {
  std::optional<ReasoningSummary> summary;
  std::optional<ReasoningEffort> effort;
};
std::optional<ReasoningFromThinking> open_responses_reasoning_from_anthropic_thinking(
    const AnthropicThinkingConfig& thinking, std::uint64_t max_tokens, AnthropicConversionContext& ctx);
// "24h" for a cache_control whose ttl is exactly "1h"; none otherwise.
std::optional<std::string> prompt_cache_retention_from_anthropic_cache_control(
    const std::optional<CacheControl>& cache_control);

}  // namespace qx
