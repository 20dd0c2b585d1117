// The messages of an Anthropic Messages request as Open Responses input
// items: text, image, document and search result blocks gather into message
// items, and every other block becomes an item of its own (function calls and
// their outputs, reasoning, web search and tool search calls). Server tool
// calls are held until their result block arrives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "anthropic/request.hpp"
#include "convert/anthropic/options.hpp"
#include "open_responses/input.hpp"

namespace qx {

// The input list under construction: finished items, and the content parts
// of the message item not yet closed.
struct OpenResponsesInputBuilder {
  std::vector<InputItem> items;
  std::vector<InputContentPart> pending;
};

// Appends the items of the messages; warnings carry the message's path,
// "messages[i].". Never fails.
void open_responses_input_from_anthropic_messages(OpenResponsesInputBuilder& builder,
                                                  std::vector<AnthropicMessage> messages,
                                                  AnthropicConversionContext& ctx);

// Closes the pending parts into one message item of `role`: a single text
// part becomes plain text content; nothing pending, nothing happens.
void push_open_responses_message_item(OpenResponsesInputBuilder& builder, MessageRole role);

// A url source's URL, or a base64 source as a data URL.
std::string url_from_anthropic_source(ImageSource source);
// An input_text part: the title, then each text, joined by line feeds.
InputContentPart join_text_blocks(std::string title, std::vector<AnthropicSearchResultText>& texts);
// An input_file part named by the title (base64, text and url sources), or
// the text of a content source as input_text.
InputContentPart open_responses_part_from_anthropic_document(DocumentSource source, std::optional<std::string> title);
// One function tool per name, nothing else set.
std::vector<Tool> function_tools_from_tool_names(std::vector<std::string> names);

}  // namespace qx
