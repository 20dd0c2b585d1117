// Chat Completions request messages to the Open Responses input item list:
// roles become message items, assistant tool calls become call items, tool
// messages become call outputs, and content parts are mapped one by one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/messages.hpp"
#include "open_responses/input.hpp"
#include "core/warning.hpp"

namespace qx {

// Which text part a Chat Completions text part becomes: input_text for the
// parts of system, developer, user and tool messages, output_text for those
// of assistant messages.
enum class TextPartKind : bool { Input, Output };

// Every warning names the message as "messages[i]" (and the part as
// "content[j]"), positions counting the elements that yield nothing.
std::vector<InputItem> chat_completions_messages_to_open_responses_input(
    std::vector<ChatCompletionsMessage>&& messages, WarningContext& warnings);

std::optional<InputContentPart> chat_completions_content_part_to_open_responses(ChatCompletionsContentPart&& part,
                                                                                WarningContext& warnings,
                                                                                TextPartKind kind);

// A known detail by name; any other text gives nothing and a warning on
// `field`.
std::optional<ImageDetail> map_chat_completions_image_detail(ChatCompletionsImageDetail&& detail,
                                                             WarningContext& warnings, std::string_view field);

// Appends a reasoning item whose summary holds the one text.
void reasoning_input_item_from_text(std::vector<InputItem>& items, std::string text);

}  // namespace qx
