// Open Responses tools and tool choice to Chat Completions. Function and
// custom tools are carried; hosted tools (web search, tool search) have no
// Chat Completions form and are dropped. When tools were given and none could
// be carried, the tool choice is dropped too.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "chat_completions_openai/request.hpp"
#include "json/value.hpp"
#include "open_responses/tool_choice.hpp"
#include "open_responses/tools.hpp"
#include "core/warning.hpp"

namespace qx {

struct ChatCompletionsToolsAndChoice {
  std::optional<std::vector<ChatCompletionsTool>> tools;
  std::optional<ChatCompletionsToolChoice> tool_choice;
};

ChatCompletionsToolsAndChoice open_responses_tools_to_chat_completions(std::optional<std::vector<Tool>>&& tools,
                                                                       std::optional<ToolChoice>&& tool_choice,
                                                                       WarningContext& warnings);

// `index` is the tool's position in the source list.
std::optional<ChatCompletionsTool> open_responses_tool_to_chat_completions(std::size_t index, Tool&& tool,
                                                                           WarningContext& warnings);
std::optional<ChatCompletionsToolChoice> open_responses_tool_choice_to_chat_completions(ToolChoice&& tool_choice,
                                                                                        WarningContext& warnings);
// The {"type":..., "function"|"custom":{"name":...}} objects of the entries
// that can be carried.
std::vector<json::Value> allowed_tool_entries_to_chat_completions(std::vector<SpecificToolChoice>&& entries,
                                                                  WarningContext& warnings);

}  // namespace qx
