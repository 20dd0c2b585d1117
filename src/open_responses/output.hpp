// The output items of an Open Responses response: what a model produced, one
// item per message, tool call, tool output, reasoning step or web/tool search.
// The union is tagged by "type"; a tag that names no known kind reads as
// Unknown, which keeps nothing and is written back as {"type":"Unknown"}.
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

struct OutputItemMessage {
  std::string id;
  ItemStatus status = ItemStatus::Completed;
  MessageRole role = MessageRole::Assistant;
  std::vector<ContentPart> content;
};

struct OutputItemFunctionCall {
  std::string id;
  std::string call_id;
  std::string name;
  std::string arguments;  // kept as text, never parsed
  ItemStatus status = ItemStatus::Completed;
};

struct OutputItemFunctionCallOutput {
  std::string id;
  std::string call_id;
  FunctionCallOutputValue output;
  ItemStatus status = ItemStatus::Completed;
};

struct OutputItemCustomToolCall {
  std::string id;
  std::string call_id;
  std::string name;
  std::string input;
  ItemStatus status = ItemStatus::Completed;
};

struct OutputItemCustomToolCallOutput {
  std::string id;
  std::string call_id;
  FunctionCallOutputValue output;
  ItemStatus status = ItemStatus::Completed;
};

struct OutputItemReasoning {
  std::string id;
  std::vector<ContentPart> summary;
  std::optional<std::vector<ContentPart>> content;
  std::optional<std::string> encrypted_content;
};

struct OutputItemWebSearchCall {
  std::string id;
  WebSearchStatus status = WebSearchStatus::Completed;
  std::optional<WebSearchAction> action;
};

struct OutputItemToolSearchCall {
  std::string id;
  std::optional<std::string> call_id;
  json::RawValue arguments;  // any JSON value, null included
  std::optional<ToolSearchExecution> execution;
  ItemStatus status = ItemStatus::Completed;
};

struct OutputItemToolSearchOutput {
  std::string id;
  std::optional<std::string> call_id;
  std::vector<Tool> tools;
  std::optional<ToolSearchExecution> execution;
  ItemStatus status = ItemStatus::Completed;
};

// An item of a kind this library does not know: nothing of it is kept.
struct OutputItemUnknown {};

// The alternatives are in tag order: message, function_call,
// function_call_output, custom_tool_call, custom_tool_call_output, reasoning,
// web_search_call, tool_search_call, tool_search_output, then Unknown. An
// integer tag (buffered content only) selects by this position.
struct OutputItem
    : std::variant<OutputItemMessage, OutputItemFunctionCall, OutputItemFunctionCallOutput, OutputItemCustomToolCall,
                   OutputItemCustomToolCallOutput, OutputItemReasoning, OutputItemWebSearchCall,
                   OutputItemToolSearchCall, OutputItemToolSearchOutput, OutputItemUnknown> {
  using variant::variant;

  using Message = OutputItemMessage;
  using FunctionCall = OutputItemFunctionCall;
  using FunctionCallOutput = OutputItemFunctionCallOutput;
  using CustomToolCall = OutputItemCustomToolCall;
  using CustomToolCallOutput = OutputItemCustomToolCallOutput;
  using Reasoning = OutputItemReasoning;
  using WebSearchCall = OutputItemWebSearchCall;
  using ToolSearchCall = OutputItemToolSearchCall;
  using ToolSearchOutput = OutputItemToolSearchOutput;
  using Unknown = OutputItemUnknown;
};

// The item as a JSON object; an Unknown item as {"type":"Unknown"}.
json::Value write_output_item(const OutputItem& item);

}  // namespace qx

namespace qx::schema {

// Read on the text road (an element of a response's "output"), on the
// buffered road (inside a streamed response) and from a JSON value (the item
// of the output-item events); nothing inside an item is ever reported.
QX_DECLARE_CODEC(::qx::OutputItem);

}  // namespace qx::schema
