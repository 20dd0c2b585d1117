// A Chat Completions tool choice to the Open Responses one. The converted
// tools are not consulted: a named or allowed tool need not exist among them.
#pragma once

#include <cstddef>
#include <optional>

#include "chat_completions_openai/request.hpp"
#include "json/view.hpp"
#include "open_responses/tool_choice.hpp"
#include "core/warning.hpp"

namespace qx {

// Nothing when the choice is dropped (an unknown mode text).
std::optional<ToolChoice> chat_completions_tool_choice_to_open_responses(ChatCompletionsToolChoice&& choice,
                                                                         WarningContext& warnings);

// One entry of allowed_tools.tools at position `index` (a view of its
// canonical text); nothing when it is dropped.
std::optional<SpecificToolChoice> allowed_tools_entry_to_specific_tool_choice(const json::View& entry,
                                                                              std::size_t index,
                                                                              WarningContext& warnings);

}  // namespace qx
