// Chat Completions tool definitions (and the request's web_search_options) to
// Open Responses tools. The web search settings arrive as raw JSON values and
// are read here member by member: whatever has the wrong kind, is unknown or
// has no Open Responses form is dropped with a warning, and the tool is still
// built.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/request.hpp"
#include "json/raw_value.hpp"
#include "json/view.hpp"
#include "open_responses/tools.hpp"
#include "core/warning.hpp"

namespace qx {

// Every source tool gives one tool, in order ("tools[k]" on the warning path
// while it converts); the tool made from web_search_options comes last.
// Nothing when the list would be empty.
std::optional<std::vector<Tool>> chat_completions_tools_to_open_responses(
    std::optional<std::vector<ChatCompletionsTool>>&& tools, std::optional<json::RawValue>&& web_search_options,
    WarningContext& warnings);

Tool chat_completions_web_search_tool_to_open_responses(WebSearchInner&& tool, WarningContext& warnings);
Tool web_search_options_to_open_responses_tool(const json::RawValue& value, WarningContext& warnings);

// The readers of raw web search settings, each over a view of its value's
// canonical text; each warns on its field and yields nothing for a value it
// cannot use. A huge value costs no memory beyond its text.
std::optional<WebSearchFilters> web_search_filters_from_json(const json::View& object, WarningContext& warnings);
std::optional<std::vector<std::string>> string_list_from_json(const json::View& array, std::string_view field,
                                                              WarningContext& warnings);
std::optional<UserLocation> user_location_from_json(const json::View& object, std::string_view field,
                                                    WarningContext& warnings);
std::optional<std::string> string_member_from_json(const json::View& object, std::string_view field,
                                                   std::string_view key, WarningContext& warnings);
// Read as the enumeration is read from any JSON value; a failure warns with
// the reader's own error text.
std::optional<SearchContextSize> search_context_size_from_json(const json::View& value, WarningContext& warnings);

}  // namespace qx
