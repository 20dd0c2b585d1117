/*
 * Defines codecs for the search-tool result types. The web search item and the tool search content
 * are each a Tagged description that switches on the "type" member, with one VariantRecord per
 * alternative naming its other fields. Because the tag picks the alternative, the alternative
 * structs carry no type member. Tool references are a plain Record.
 */
#include "anthropic/search_results.hpp"

#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

namespace {

using WebResult = AnthropicWebSearchResult;
using WebError = AnthropicWebSearchToolResultError;
using ToolError = AnthropicToolSearchToolResultError;
using ToolResult = AnthropicToolSearchToolSearchResult;

struct WebResultDesc
    : VariantRecord<WebResult, "AnthropicWebSearchToolResultItem::WebSearchResult", Field<"url", &WebResult::url>,
                    Field<"title", &WebResult::title>, Field<"encrypted_content", &WebResult::encrypted_content>,
                    Field<"page_age", &WebResult::page_age>> {};

struct WebErrorDesc
    : VariantRecord<WebError, "AnthropicWebSearchToolResultItem::Error", Field<"error_code", &WebError::error_code>> {};

using WebItemDesc = Tagged<AnthropicWebSearchToolResultItem, "AnthropicWebSearchToolResultItem", "type", Catch::None,
                            Alt<"web_search_result", WebResult, WebResultDesc>,
                            Alt<"web_search_tool_result_error", WebError, WebErrorDesc>>;

using ToolReferenceDesc =
    Record<AnthropicToolReference, "AnthropicToolReference", Reports::No,
           Field<"type", &AnthropicToolReference::type, Default>,
           Field<"tool_name", &AnthropicToolReference::tool_name>>;

// A tool search error has error_code and an optional error_message, while the web search error
// above has only error_code.
struct ToolErrorDesc : VariantRecord<ToolError, "AnthropicToolSearchToolResultContent::Error",
                                      Field<"error_code", &ToolError::error_code>,
                                      Field<"error_message", &ToolError::error_message>> {};

// Its tool_references are read with the AnthropicToolReference codec, whose "type" is an ordinary
// field marked Default rather than a tag.
struct ToolResultDesc : VariantRecord<ToolResult, "AnthropicToolSearchToolResultContent::SearchResult",
                                       Field<"tool_references", &ToolResult::tool_references>> {};

using ToolContentDesc =
    Tagged<AnthropicToolSearchToolResultContent, "AnthropicToolSearchToolResultContent", "type", Catch::None,
           Alt<"tool_search_tool_result_error", ToolError, ToolErrorDesc>,
           Alt<"tool_search_tool_search_result", ToolResult, ToolResultDesc>>;

}  // namespace

// These codecs are declared in search_results.hpp, so request and response content blocks share
// them.
QX_DEFINE_CODEC(AnthropicWebSearchToolResultItem, WebItemDesc)

QX_DEFINE_CODEC(AnthropicToolReference, ToolReferenceDesc)

QX_DEFINE_CODEC(AnthropicToolSearchToolResultContent, ToolContentDesc)

}  // namespace qx::schema
