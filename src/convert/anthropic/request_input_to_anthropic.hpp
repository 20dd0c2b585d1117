// The input of an Open Responses request as the messages and top-level system
// of an Anthropic Messages request: where system and developer messages go
// (hoisted into the system prompt, or kept in the middle of the conversation
// where the model allows it and their position is valid), merging of
// consecutive turns of one role, content parts, tool calls and their outputs,
// reasoning and tool search items as content blocks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "anthropic/request.hpp"
#include "convert/anthropic/options.hpp"
#include "open_responses/request.hpp"

namespace qx {

struct AnthropicMessagesAndSystem {
  std::vector<AnthropicMessage> messages;
  std::optional<AnthropicSystem> system;
};

// Never fails: what Anthropic cannot carry is dropped or changed with a
// warning whose field begins with the item's path, "input[i].".
AnthropicMessagesAndSystem anthropic_messages_from_open_responses_input(OpenResponsesInput input,
                                                                        bool mid_conversation_system_allowed,
                                                                        AnthropicConversionContext& ctx);

// One message content part as a block appended to `out`, under the path
// "content[index]"; nothing for an image without a URL or a file without URL
// or data. The part's texts are moved out of it.
void append_anthropic_block_from_message_content_part(std::size_t index, InputContentPart& part,
                                                      std::vector<AnthropicInputContentBlock>& out,
                                                      AnthropicConversionContext& ctx);
// One part of a tool call's output as a tool-result block, under "output[index]".
void append_anthropic_block_from_tool_output_part(std::size_t index, InputContentPart& part,
                                                  std::vector<AnthropicToolResultBlock>& out,
                                                  AnthropicConversionContext& ctx);

// Appends blocks to a message; text content first becomes one text block.
void append_blocks_to_previous_anthropic_message(AnthropicMessage& message,
                                                 std::vector<AnthropicInputContentBlock> blocks);
// A text turn of `role`: merged into the last message as a text block when
// that has the same role, else a new message with text content.
void push_anthropic_message_merging_role(std::vector<AnthropicMessage>& messages, AnthropicRole role,
                                         std::string text);

}  // namespace qx
