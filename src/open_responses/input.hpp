// The items of an Open Responses request's input list: messages, tool calls
// and their outputs, reasoning items and references to earlier items.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"
#include "open_responses/content.hpp"
#include "open_responses/enums.hpp"
#include "open_responses/tools.hpp"
#include "open_responses/web_search.hpp"

namespace qx {

struct MessageItem {
  MessageRole role = MessageRole::User;
  InputContent content;
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
};
struct FunctionCallItem {
  std::string call_id;
  std::string name;
  std::string arguments;  // the text as given, not parsed
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
};
struct FunctionCallOutputItem {
  std::string call_id;
  FunctionCallOutputValue output;
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
};
struct CustomToolCallItem {
  std::string call_id;
  std::string name;
  std::string input;
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
};
struct CustomToolCallOutputItem {
  std::string call_id;
  FunctionCallOutputValue output;
  std::optional<std::string> id;
  std::optional<ItemStatus> status;
};
struct WebSearchCallItem {
  std::optional<std::string> id;
  std::optional<WebSearchStatus> status;
  std::optional<WebSearchAction> action;
};
struct ToolSearchCallItem {
  std::optional<std::string> id;
  std::optional<std::string> call_id;
  json::RawValue arguments;  // any JSON, null included, kept unchanged
  std::optional<ToolSearchExecution> execution;
  std::optional<ItemStatus> status;
};
struct ToolSearchOutputItem {
  std::optional<std::string> id;
  std::optional<std::string> call_id;
  std::vector<Tool> tools;
  std::optional<ToolSearchExecution> execution;
  std::optional<ItemStatus> status;
};
// Unlike the reasoning output item, the input reasoning item has no content.
struct ReasoningItem {
  std::vector<SummaryContent> summary;
  std::optional<std::string> id;
  std::optional<std::string> encrypted_content;
};
struct ItemReferenceItem {
  std::string id;
};

// One input item, tagged by "type" ("Tagged" in error texts). An object
// without "type" is a message.
struct InputItem
    : std::variant<MessageItem, FunctionCallItem, FunctionCallOutputItem, CustomToolCallItem, CustomToolCallOutputItem,
                   WebSearchCallItem, ToolSearchCallItem, ToolSearchOutputItem, ReasoningItem, ItemReferenceItem> {
  using variant::variant;
};

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(::qx::InputItem);

}  // namespace qx::schema
