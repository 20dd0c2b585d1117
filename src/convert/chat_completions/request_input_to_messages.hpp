// The Open Responses input to Chat Completions request messages. Consecutive
// function and custom tool calls are gathered into one assistant message that
// holds only tool_calls, emitted just before the next message or at the end.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "chat_completions_openai/messages.hpp"
#include "open_responses/request.hpp"
#include "core/warning.hpp"

namespace qx {

// The messages made so far and the tool calls not yet emitted.
struct ChatCompletionsMessageBuilder {
  std::vector<ChatCompletionsMessage> messages;
  std::vector<ChatCompletionsToolCall> pending_tool_calls;
};

// Appends the assistant message of the pending calls (when there are any),
// then `message`.
void push_chat_completions_message(ChatCompletionsMessageBuilder& builder, ChatCompletionsMessage&& message);
// Emits the pending calls and hands over the messages.
std::vector<ChatCompletionsMessage> finish_chat_completions_messages(ChatCompletionsMessageBuilder& builder);

// Leaves the warning path as it found it; items are named "input[i]".
std::vector<ChatCompletionsMessage> open_responses_input_to_chat_completions_messages(OpenResponsesInput&& input,
                                                                                      WarningContext& warnings);

// Parts named `name`[j] ("content" for a message, "output" for a tool
// output); the parts that cannot be carried are left out.
std::vector<ChatCompletionsContentPart> input_content_list_to_chat_completions_parts(
    std::vector<InputContentPart>&& parts, std::string_view name, WarningContext& warnings);
std::optional<ChatCompletionsContentPart> input_content_part_to_chat_completions(InputContentPart&& part,
                                                                                 WarningContext& warnings);

}  // namespace qx
