// Tool definitions of an Open Responses request (and of a response, and of a
// tool search output item): function, web search, custom and tool search
// tools, with the web search tool's location and filters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"
#include "open_responses/enums.hpp"

namespace qx {

enum class SearchContextSize : std::uint8_t { Low, Medium, High };

struct UserLocation {
  std::string type;  // any text, kept as given
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> region;
  std::optional<std::string> timezone;
};

// No domains and an empty list are the same value.
struct WebSearchFilters {
  std::vector<std::string> allowed_domains;
};

struct FunctionTool {
  std::string name;
  std::optional<std::string> description;
  std::optional<json::RawValue> parameters;  // any JSON but null, kept unchanged
  std::optional<bool> strict;
  std::optional<bool> defer_loading;
};
// Read from "web_search" and from any type beginning "web_search_"; always
// written as "web_search".
struct WebSearchTool {
  std::optional<SearchContextSize> search_context_size;
  std::optional<UserLocation> user_location;
  std::optional<WebSearchFilters> filters;
};
struct CustomTool {
  std::string name;
  std::optional<std::string> description;
  std::optional<json::RawValue> format;  // any JSON but null, kept unchanged
  std::optional<bool> defer_loading;
};
struct ToolSearchTool {
  std::optional<std::string> description;
  std::optional<ToolSearchExecution> execution;
  std::optional<json::RawValue> parameters;  // any JSON but null, kept unchanged
};

struct Tool : std::variant<FunctionTool, WebSearchTool, CustomTool, ToolSearchTool> {
  using variant::variant;
};

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<SearchContextSize> : Enum<SearchContextSize, "low", "medium", "high"> {};

QX_DECLARE_CODEC(::qx::UserLocation);
QX_DECLARE_CODEC(::qx::WebSearchFilters);
QX_DECLARE_CODEC(::qx::Tool);

}  // namespace qx::schema
