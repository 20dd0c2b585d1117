// What a hosted web search did (a search, opening a page, finding a pattern
// in a page), the sources it found, and the status of a web search call.
// Shared by the web search call items of requests and responses; read from
// buffered content, unknown members skipped silently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "schema/declare.hpp"
#include "schema/enum.hpp"

namespace qx {

enum class WebSearchStatus : std::uint8_t { InProgress, Searching, Completed, Incomplete, Failed };

struct WebSearchSource {
  std::string type;  // free text, kept as given
  std::string url;
};

struct WebSearchSearch {
  std::optional<std::string> query;
  std::vector<std::string> queries;
  std::vector<WebSearchSource> sources;
};
struct WebSearchOpenPage {
  std::optional<std::string> url;
};
struct WebSearchFindInPage {
  std::string pattern;
  std::string url;
};

struct WebSearchAction : std::variant<WebSearchSearch, WebSearchOpenPage, WebSearchFindInPage> {
  using variant::variant;
};

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<WebSearchStatus>
    : Enum<WebSearchStatus, "in_progress", "searching", "completed", "incomplete", "failed"> {};

QX_DECLARE_CODEC(::qx::WebSearchSource);
QX_DECLARE_CODEC(::qx::WebSearchAction);

}  // namespace qx::schema
