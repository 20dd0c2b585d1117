// A complete Anthropic Messages response as an Open Responses response: text
// blocks become assistant message parts (consecutive ones one message), tool
// uses function calls, thinking reasoning items, server tool uses with their
// results web search and tool search calls. Never fails.
#pragma once

#include <vector>

#include "anthropic/output_blocks.hpp"
#include "anthropic/response.hpp"
#include "convert/anthropic/options.hpp"
#include "convert/open_responses_output_accum.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

ConversionOutput<OpenResponsesResponse> convert_anthropic_response_to_open_responses(AnthropicResponse&& response);
// As above, for a response that goes on to another format, which drops the
// output items' IDs: they are left empty rather than derived.
ConversionOutput<OpenResponsesResponse> convert_anthropic_response_through_open_responses(AnthropicResponse&& response);

// Appends the items of the content blocks to the accumulator (message parts
// left pending are flushed at the end); warnings carry "content[i]". The
// blocks' texts and values are moved into the items.
void open_responses_output_from_anthropic_content(OpenResponsesOutputAccumulator& accumulator,
                                                  AnthropicOutputContentBlockList&& content,
                                                  AnthropicConversionContext& ctx);

}  // namespace qx
