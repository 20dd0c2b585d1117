// A finished Open Responses response as a complete Anthropic Messages
// response: assistant message parts become text blocks, function calls
// tool_use blocks, reasoning thinking or redacted_thinking blocks, web search
// calls a server_tool_use with its web_search_tool_result. What Anthropic
// cannot hold is dropped with a warning.
#pragma once

#include "anthropic/response.hpp"
#include "core/format.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

// Fails with InvalidInput for a failed, in-progress or queued response and for
// one that carries an error.
Outcome<ConversionOutput<AnthropicResponse>> convert_open_responses_response_to_anthropic(
    OpenResponsesResponse&& response);

}  // namespace qx
