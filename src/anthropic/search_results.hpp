// What the server-side search tools return inside content blocks: the items
// of a web_search_tool_result, the content of a tool_search_tool_result and
// the tool references it lists. Shared by request and response blocks.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "schema/codec_decl.hpp"
#include "schema/declare.hpp"

namespace qx {

struct AnthropicWebSearchResult {
  std::string url;
  std::string title;
  std::string encrypted_content;
  std::optional<std::string> page_age;
  bool operator==(const AnthropicWebSearchResult&) const = default;
};

struct AnthropicWebSearchToolResultError {
  std::string error_code;
  bool operator==(const AnthropicWebSearchToolResultError&) const = default;
};

// Tagged on "type": web_search_result, web_search_tool_result_error.
struct AnthropicWebSearchToolResultItem : std::variant<AnthropicWebSearchResult, AnthropicWebSearchToolResultError> {
  using variant::variant;
  using WebSearchResult = AnthropicWebSearchResult;
  using Error = AnthropicWebSearchToolResultError;
};

// One tool found by a tool search. "type" is an ordinary member here, with a
// default when it is missing.
struct AnthropicToolReference {
  std::string type = default_tool_reference_type();
  std::string tool_name;
  static std::string default_tool_reference_type() { return "tool_reference"; }
  bool operator==(const AnthropicToolReference&) const = default;
};

struct AnthropicToolSearchToolResultError {
  std::string error_code;
  std::optional<std::string> error_message;
  bool operator==(const AnthropicToolSearchToolResultError&) const = default;
};

struct AnthropicToolSearchToolSearchResult {
  std::vector<AnthropicToolReference> tool_references;
  bool operator==(const AnthropicToolSearchToolSearchResult&) const = default;
};

// Tagged on "type": tool_search_tool_result_error, tool_search_tool_search_result.
struct AnthropicToolSearchToolResultContent
    : std::variant<AnthropicToolSearchToolResultError, AnthropicToolSearchToolSearchResult> {
  using variant::variant;
  using Error = AnthropicToolSearchToolResultError;
  using SearchResult = AnthropicToolSearchToolSearchResult;
};

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(AnthropicWebSearchToolResultItem);

QX_DECLARE_CODEC(AnthropicToolReference);

QX_DECLARE_CODEC(AnthropicToolSearchToolResultContent);

}  // namespace qx::schema
