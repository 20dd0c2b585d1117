#include "anthropic/search_results.hpp"

#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema {

namespace {

using WebResult = AnthropicWebSearchResult;
using WebError = AnthropicWebSearchToolResultError;
using ToolError = AnthropicToolSearchToolResultError;
using ToolResult = AnthropicToolSearchToolSearchResult;

struct WebResultCodec
    : VariantRecord<WebResult, "AnthropicWebSearchToolResultItem::WebSearchResult", Field<"url", &WebResult::url>,
                    Field<"title", &WebResult::title>, Field<"encrypted_content", &WebResult::encrypted_content>,
                    Field<"page_age", &WebResult::page_age, ArrayRequired>> {};

struct WebErrorCodec
    : VariantRecord<WebError, "AnthropicWebSearchToolResultItem::Error", Field<"error_code", &WebError::error_code>> {};

using WebItemCodec = Tagged<AnthropicWebSearchToolResultItem, "AnthropicWebSearchToolResultItem", "type", Catch::None,
                            Alt<"web_search_result", WebResult, WebResultCodec>,
                            Alt<"web_search_tool_result_error", WebError, WebErrorCodec>>;

using ToolReferenceCodec =
    Record<AnthropicToolReference, "AnthropicToolReference", Reports::No,
           Field<"type", &AnthropicToolReference::type, Default>,
           Field<"tool_name", &AnthropicToolReference::tool_name>>;

struct ToolErrorCodec : VariantRecord<ToolError, "AnthropicToolSearchToolResultContent::Error",
                                      Field<"error_code", &ToolError::error_code>,
                                      Field<"error_message", &ToolError::error_message, ArrayRequired>> {};

struct ToolResultCodec : VariantRecord<ToolResult, "AnthropicToolSearchToolResultContent::SearchResult",
                                       Field<"tool_references", &ToolResult::tool_references>> {};

using ToolContentCodec =
    Tagged<AnthropicToolSearchToolResultContent, "AnthropicToolSearchToolResultContent", "type", Catch::None,
           Alt<"tool_search_tool_result_error", ToolError, ToolErrorCodec>,
           Alt<"tool_search_tool_search_result", ToolResult, ToolResultCodec>>;

}  // namespace

QX_DEFINE_CODEC(AnthropicWebSearchToolResultItem, WebItemCodec)

QX_DEFINE_CODEC(AnthropicToolReference, ToolReferenceCodec)

QX_DEFINE_CODEC(AnthropicToolSearchToolResultContent, ToolContentCodec)

}  // namespace qx::schema
