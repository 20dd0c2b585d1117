#include "anthropic/request_blocks.hpp"

#include "schema/record.hpp"
#include "schema/union.hpp"
#include "schema/declare.hpp"

namespace qx {

bool DocumentSourceContent::operator==(const DocumentSourceContent& o) const { return content == o.content; }

}  // namespace qx

namespace qx::schema {

namespace {


// ---------------------------------------------------------------- document sources

struct DocBase64Codec
    : VariantRecord<DocumentSourceBase64, "DocumentSource::Base64", Field<"data", &DocumentSourceBase64::data>,
                    Field<"media_type", &DocumentSourceBase64::media_type>> {};
struct DocPlainTextCodec
    : VariantRecord<DocumentSourcePlainText, "DocumentSource::PlainText", Field<"data", &DocumentSourcePlainText::data>,
                    Field<"media_type", &DocumentSourcePlainText::media_type>> {};
struct DocUrlCodec : VariantRecord<DocumentSourceUrl, "DocumentSource::Url", Field<"url", &DocumentSourceUrl::url>> {};
struct DocContentCodec : VariantRecord<DocumentSourceContent, "DocumentSource::Content",
                                       Field<"content", &DocumentSourceContent::content>> {};

using DocumentSourceCodec =
    Tagged<DocumentSource, "DocumentSource", "type", Catch::None, Alt<"base64", DocumentSourceBase64, DocBase64Codec>,
           Alt<"text", DocumentSourcePlainText, DocPlainTextCodec>, Alt<"url", DocumentSourceUrl, DocUrlCodec>,
           Alt<"content", DocumentSourceContent, DocContentCodec>>;

using DocumentContentCodec = Untagged<AnthropicDocumentContent, "AnthropicDocumentContent", Form<std::string>,
                                      Form<std::vector<AnthropicInputContentBlock>>>;

using SearchResultTextCodec = Record<AnthropicSearchResultText, "AnthropicSearchResultText", Reports::No,
                                     Field<"text", &AnthropicSearchResultText::text>,
                                     Field<"cache_control", &AnthropicSearchResultText::cache_control, ArrayRequired>>;

// ---------------------------------------------------------------- tool-result blocks

using TrText = AnthropicToolResultText;
using TrImage = AnthropicToolResultImage;
using TrDocument = AnthropicToolResultDocument;
using TrSearchResult = AnthropicToolResultSearchResult;
using TrToolReference = AnthropicToolResultToolReference;

struct TrTextCodec : VariantRecord<TrText, "AnthropicToolResultBlock::Text", Field<"text", &TrText::text>> {};
struct TrImageCodec : VariantRecord<TrImage, "AnthropicToolResultBlock::Image", Field<"source", &TrImage::source>> {};
struct TrDocumentCodec
    : VariantRecord<TrDocument, "AnthropicToolResultBlock::Document", Field<"source", &TrDocument::source>,
                    Field<"citations", &TrDocument::citations, ArrayRequired>,
                    Field<"context", &TrDocument::context, ArrayRequired>,
                    Field<"title", &TrDocument::title, ArrayRequired>> {};
struct TrSearchResultCodec
    : VariantRecord<TrSearchResult, "AnthropicToolResultBlock::SearchResult",
                    Field<"content", &TrSearchResult::content>, Field<"source", &TrSearchResult::source>,
                    Field<"title", &TrSearchResult::title>,
                    Field<"citations", &TrSearchResult::citations, ArrayRequired>> {};
struct TrToolReferenceCodec : VariantRecord<TrToolReference, "AnthropicToolResultBlock::ToolReference",
                                            Field<"tool_name", &TrToolReference::tool_name>> {};

using ToolResultBlockCodec =
    Tagged<AnthropicToolResultBlock, "AnthropicToolResultBlock", "type", Catch::None, Alt<"text", TrText, TrTextCodec>,
           Alt<"image", TrImage, TrImageCodec>, Alt<"document", TrDocument, TrDocumentCodec>,
           Alt<"search_result", TrSearchResult, TrSearchResultCodec>,
           Alt<"tool_reference", TrToolReference, TrToolReferenceCodec>>;

using ToolResultContentCodec = Untagged<AnthropicToolResultContent, "AnthropicToolResultContent", Form<std::string>,
                                        Form<std::vector<AnthropicToolResultBlock>>>;

// ---------------------------------------------------------------- input content blocks

using Text = AnthropicTextBlock;
using Image = AnthropicImageBlock;
using ToolUse = AnthropicToolUseBlock;
using ToolResult = AnthropicToolResultInputBlock;
using Document = AnthropicDocumentBlock;
using SearchResult = AnthropicSearchResultBlock;
using Thinking = AnthropicThinkingBlock;
using RedactedThinking = AnthropicRedactedThinkingBlock;
using ServerToolUse = AnthropicServerToolUseBlock;
using WebSearchToolResult = AnthropicWebSearchToolResultBlock;
using ToolSearchToolResult = AnthropicToolSearchToolResultBlock;

struct TextCodec : VariantRecord<Text, "AnthropicInputContentBlock::Text", Field<"text", &Text::text>,
                                 Field<"cache_control", &Text::cache_control, ArrayRequired>,
                                 Field<"citations", &Text::citations, ArrayRequired>> {};
struct ImageCodec : VariantRecord<Image, "AnthropicInputContentBlock::Image", Field<"source", &Image::source>,
                                  Field<"cache_control", &Image::cache_control, ArrayRequired>> {};
struct ToolUseCodec : VariantRecord<ToolUse, "AnthropicInputContentBlock::ToolUse", Field<"id", &ToolUse::id>,
                                    Field<"name", &ToolUse::name>, Field<"input", &ToolUse::input>,
                                    Field<"cache_control", &ToolUse::cache_control, ArrayRequired>> {};
struct ToolResultCodec : VariantRecord<ToolResult, "AnthropicInputContentBlock::ToolResult",
                                       Field<"tool_use_id", &ToolResult::tool_use_id>,
                                       Field<"content", &ToolResult::content, ArrayRequired>,
                                       Field<"is_error", &ToolResult::is_error, ArrayRequired>,
                                       Field<"cache_control", &ToolResult::cache_control, ArrayRequired>> {};
struct DocumentCodec
    : VariantRecord<Document, "AnthropicInputContentBlock::Document", Field<"source", &Document::source>,
                    Field<"cache_control", &Document::cache_control, ArrayRequired>,
                    Field<"citations", &Document::citations, ArrayRequired>,
                    Field<"context", &Document::context, ArrayRequired>,
                    Field<"title", &Document::title, ArrayRequired>> {};
struct SearchResultCodec
    : VariantRecord<SearchResult, "AnthropicInputContentBlock::SearchResult", Field<"content", &SearchResult::content>,
                    Field<"source", &SearchResult::source>, Field<"title", &SearchResult::title>,
                    Field<"cache_control", &SearchResult::cache_control, ArrayRequired>,
                    Field<"citations", &SearchResult::citations, ArrayRequired>> {};
struct ThinkingCodec
    : VariantRecord<Thinking, "AnthropicInputContentBlock::Thinking", Field<"thinking", &Thinking::thinking>,
                    Field<"signature", &Thinking::signature>> {};
struct RedactedThinkingCodec : VariantRecord<RedactedThinking, "AnthropicInputContentBlock::RedactedThinking",
                                             Field<"data", &RedactedThinking::data>> {};
struct ServerToolUseCodec
    : VariantRecord<ServerToolUse, "AnthropicInputContentBlock::ServerToolUse", Field<"id", &ServerToolUse::id>,
                    Field<"name", &ServerToolUse::name>, Field<"input", &ServerToolUse::input>,
                    Field<"cache_control", &ServerToolUse::cache_control, ArrayRequired>> {};
struct WebSearchToolResultCodec
    : VariantRecord<WebSearchToolResult, "AnthropicInputContentBlock::WebSearchToolResult",
                    Field<"tool_use_id", &WebSearchToolResult::tool_use_id>,
                    Field<"content", &WebSearchToolResult::content>> {};
struct ToolSearchToolResultCodec
    : VariantRecord<ToolSearchToolResult, "AnthropicInputContentBlock::ToolSearchToolResult",
                    Field<"tool_use_id", &ToolSearchToolResult::tool_use_id>,
                    Field<"content", &ToolSearchToolResult::content>,
                    Field<"cache_control", &ToolSearchToolResult::cache_control, ArrayRequired>> {};

using InputContentBlockCodec =
    Tagged<AnthropicInputContentBlock, "AnthropicInputContentBlock", "type", Catch::None, Alt<"text", Text, TextCodec>,
           Alt<"image", Image, ImageCodec>, Alt<"tool_use", ToolUse, ToolUseCodec>,
           Alt<"tool_result", ToolResult, ToolResultCodec>, Alt<"document", Document, DocumentCodec>,
           Alt<"search_result", SearchResult, SearchResultCodec>, Alt<"thinking", Thinking, ThinkingCodec>,
           Alt<"redacted_thinking", RedactedThinking, RedactedThinkingCodec>,
           Alt<"server_tool_use", ServerToolUse, ServerToolUseCodec>,
           Alt<"web_search_tool_result", WebSearchToolResult, WebSearchToolResultCodec>,
           Alt<"tool_search_tool_result", ToolSearchToolResult, ToolSearchToolResultCodec>>;

}  // namespace


QX_DEFINE_CODEC(AnthropicInputContentBlock, InputContentBlockCodec)
QX_DEFINE_CODEC(AnthropicDocumentContent, DocumentContentCodec)
QX_DEFINE_CODEC(DocumentSource, DocumentSourceCodec)
QX_DEFINE_CODEC(AnthropicSearchResultText, SearchResultTextCodec)
QX_DEFINE_CODEC(AnthropicToolResultBlock, ToolResultBlockCodec)
QX_DEFINE_CODEC(AnthropicToolResultContent, ToolResultContentCodec)


}  // namespace qx::schema
