/*
 * Defines the JSON codecs for the content blocks of a Messages request, whose types refer to one
 * another in a cycle. An input block of kind tool_result holds tool-result content, a document
 * holds a DocumentSource, and a source of kind "content" holds a list of input blocks again. The
 * header declares every codec before this file defines any of them, so each description can name
 * types whose codecs are defined elsewhere in the cycle. Tagged descriptions select a block by its
 * "type" string; Untagged ones accept a plain string or a list.
 */
#include "anthropic/request_blocks.hpp"

#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"
#include "schema/declare.hpp"

namespace qx {

// Compares the single content member, as a defaulted comparison would. It is defined here, where
// AnthropicInputContentBlock is complete, because the header declares DocumentSourceContent while
// that type is only forward-declared. For nested documents the comparison recurses through the
// block list and can come back here.
bool DocumentSourceContent::operator==(const DocumentSourceContent& o) const { return content == o.content; }

}  // namespace qx

namespace qx::schema {

namespace {

// ---------------------------------------------------------------- document sources

struct DocBase64Desc
    : VariantRecord<DocumentSourceBase64, "DocumentSource::Base64", Field<"data", &DocumentSourceBase64::data>,
                    Field<"media_type", &DocumentSourceBase64::media_type>> {};
// Holds the same two string fields as the base64 source; only the tag, "text" versus "base64",
// decides which struct a source becomes.
struct DocPlainTextDesc
    : VariantRecord<DocumentSourcePlainText, "DocumentSource::PlainText", Field<"data", &DocumentSourcePlainText::data>,
                    Field<"media_type", &DocumentSourcePlainText::media_type>> {};
// A url source has no media_type field, unlike the two data sources above.
struct DocUrlDesc : VariantRecord<DocumentSourceUrl, "DocumentSource::Url", Field<"url", &DocumentSourceUrl::url>> {};
// Reading content re-enters the input block codec through AnthropicDocumentContent, which is a
// plain string or a list of input blocks, so a document can contain further documents.
struct DocContentDesc : VariantRecord<DocumentSourceContent, "DocumentSource::Content",
                                       Field<"content", &DocumentSourceContent::content>> {};

using DocumentSourceDesc =
    Tagged<DocumentSource, "DocumentSource", "type", Catch::None, Alt<"base64", DocumentSourceBase64, DocBase64Desc>,
           Alt<"text", DocumentSourcePlainText, DocPlainTextDesc>, Alt<"url", DocumentSourceUrl, DocUrlDesc>,
           Alt<"content", DocumentSourceContent, DocContentDesc>>;

using DocumentContentDesc = Untagged<AnthropicDocumentContent, "AnthropicDocumentContent", Form<std::string>,
                                      Form<std::vector<AnthropicInputContentBlock>>>;

using SearchResultTextDesc = Record<AnthropicSearchResultText, "AnthropicSearchResultText", Reports::No,
                                     Field<"text", &AnthropicSearchResultText::text>,
                                     Field<"cache_control", &AnthropicSearchResultText::cache_control>>;

// ---------------------------------------------------------------- tool-result blocks

using TrText = AnthropicToolResultText;
using TrImage = AnthropicToolResultImage;
using TrDocument = AnthropicToolResultDocument;
using TrSearchResult = AnthropicToolResultSearchResult;
using TrToolReference = AnthropicToolResultToolReference;

// The tool-result text item has only text; unlike the input-level text block, it takes no
// cache_control or citations.
struct TrTextDesc : VariantRecord<TrText, "AnthropicToolResultBlock::Text", Field<"text", &TrText::text>> {};
struct TrImageDesc : VariantRecord<TrImage, "AnthropicToolResultBlock::Image", Field<"source", &TrImage::source>> {};
// Mirrors the input document block without cache_control; its DocumentSource can itself be of kind
// "content" and carry input blocks.
struct TrDocumentDesc
    : VariantRecord<TrDocument, "AnthropicToolResultBlock::Document", Field<"source", &TrDocument::source>,
                    Field<"citations", &TrDocument::citations>,
                    Field<"context", &TrDocument::context>,
                    Field<"title", &TrDocument::title>> {};
// Each content item is an AnthropicSearchResultText record with no "type" member, so it is read
// through a plain Record rather than a tagged choice; source and title are plain strings, not
// optional.
struct TrSearchResultDesc
    : VariantRecord<TrSearchResult, "AnthropicToolResultBlock::SearchResult",
                    Field<"content", &TrSearchResult::content>, Field<"source", &TrSearchResult::source>,
                    Field<"title", &TrSearchResult::title>,
                    Field<"citations", &TrSearchResult::citations>> {};
// Only tool results have a tool_reference alternative; the input block choice below has no tag of
// that name.
struct TrToolReferenceDesc : VariantRecord<TrToolReference, "AnthropicToolResultBlock::ToolReference",
                                            Field<"tool_name", &TrToolReference::tool_name>> {};

using ToolResultBlockDesc =
    Tagged<AnthropicToolResultBlock, "AnthropicToolResultBlock", "type", Catch::None, Alt<"text", TrText, TrTextDesc>,
           Alt<"image", TrImage, TrImageDesc>, Alt<"document", TrDocument, TrDocumentDesc>,
           Alt<"search_result", TrSearchResult, TrSearchResultDesc>,
           Alt<"tool_reference", TrToolReference, TrToolReferenceDesc>>;

using ToolResultContentDesc = Untagged<AnthropicToolResultContent, "AnthropicToolResultContent", Form<std::string>,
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

// Here citations is an optional list of citations, whereas the document and search result blocks
// use a CitationsConfig under the same name.
struct TextDesc : VariantRecord<Text, "AnthropicInputContentBlock::Text", Field<"text", &Text::text>,
                                 Field<"cache_control", &Text::cache_control>,
                                 Field<"citations", &Text::citations>> {};
struct ImageDesc : VariantRecord<Image, "AnthropicInputContentBlock::Image", Field<"source", &Image::source>,
                                  Field<"cache_control", &Image::cache_control>> {};
// input is a json::RawValue kept as read; nothing in this description checks it against a tool's
// input_schema.
struct ToolUseDesc : VariantRecord<ToolUse, "AnthropicInputContentBlock::ToolUse", Field<"id", &ToolUse::id>,
                                    Field<"name", &ToolUse::name>, Field<"input", &ToolUse::input>,
                                    Field<"cache_control", &ToolUse::cache_control>> {};
// Worked example: "content":"ok" takes the string form of AnthropicToolResultContent, while
// "content":[{"type":"text","text":"ok"}] takes the list form with one AnthropicToolResultText.
// The list is read with the tool-result block choice, whose five tags differ from the eleven input
// tags.
struct ToolResultDesc : VariantRecord<ToolResult, "AnthropicInputContentBlock::ToolResult",
                                       Field<"tool_use_id", &ToolResult::tool_use_id>,
                                       Field<"content", &ToolResult::content>,
                                       Field<"is_error", &ToolResult::is_error>,
                                       Field<"cache_control", &ToolResult::cache_control>> {};
// Same fields as the tool-result document, plus cache_control.
struct DocumentDesc
    : VariantRecord<Document, "AnthropicInputContentBlock::Document", Field<"source", &Document::source>,
                    Field<"cache_control", &Document::cache_control>,
                    Field<"citations", &Document::citations>,
                    Field<"context", &Document::context>,
                    Field<"title", &Document::title>> {};
// Adds cache_control to the fields of the tool-result search result; its content items are read
// the same way.
struct SearchResultDesc
    : VariantRecord<SearchResult, "AnthropicInputContentBlock::SearchResult", Field<"content", &SearchResult::content>,
                    Field<"source", &SearchResult::source>, Field<"title", &SearchResult::title>,
                    Field<"cache_control", &SearchResult::cache_control>,
                    Field<"citations", &SearchResult::citations>> {};
// Shares its name with the thinking config description in request.cpp, but each sits in its own
// file's anonymous namespace, so the two do not clash. Both members are plain strings, not
// optional.
struct ThinkingDesc
    : VariantRecord<Thinking, "AnthropicInputContentBlock::Thinking", Field<"thinking", &Thinking::thinking>,
                    Field<"signature", &Thinking::signature>> {};
struct RedactedThinkingDesc : VariantRecord<RedactedThinking, "AnthropicInputContentBlock::RedactedThinking",
                                             Field<"data", &RedactedThinking::data>> {};
// Declares the same four fields as ToolUseDesc; only the tag, "server_tool_use" versus "tool_use",
// decides between them, and name takes any string.
struct ServerToolUseDesc
    : VariantRecord<ServerToolUse, "AnthropicInputContentBlock::ServerToolUse", Field<"id", &ServerToolUse::id>,
                    Field<"name", &ServerToolUse::name>, Field<"input", &ServerToolUse::input>,
                    Field<"cache_control", &ServerToolUse::cache_control>> {};
// This result block declares no cache_control, unlike the tool-search result block below.
struct WebSearchToolResultDesc
    : VariantRecord<WebSearchToolResult, "AnthropicInputContentBlock::WebSearchToolResult",
                    Field<"tool_use_id", &WebSearchToolResult::tool_use_id>,
                    Field<"content", &WebSearchToolResult::content>> {};
// content is a single AnthropicToolSearchToolResultContent value, not a list as in the web search
// result.
struct ToolSearchToolResultDesc
    : VariantRecord<ToolSearchToolResult, "AnthropicInputContentBlock::ToolSearchToolResult",
                    Field<"tool_use_id", &ToolSearchToolResult::tool_use_id>,
                    Field<"content", &ToolSearchToolResult::content>,
                    Field<"cache_control", &ToolSearchToolResult::cache_control>> {};

using InputContentBlockDesc =
    Tagged<AnthropicInputContentBlock, "AnthropicInputContentBlock", "type", Catch::None, Alt<"text", Text, TextDesc>,
           Alt<"image", Image, ImageDesc>, Alt<"tool_use", ToolUse, ToolUseDesc>,
           Alt<"tool_result", ToolResult, ToolResultDesc>, Alt<"document", Document, DocumentDesc>,
           Alt<"search_result", SearchResult, SearchResultDesc>, Alt<"thinking", Thinking, ThinkingDesc>,
           Alt<"redacted_thinking", RedactedThinking, RedactedThinkingDesc>,
           Alt<"server_tool_use", ServerToolUse, ServerToolUseDesc>,
           Alt<"web_search_tool_result", WebSearchToolResult, WebSearchToolResultDesc>,
           Alt<"tool_search_tool_result", ToolSearchToolResult, ToolSearchToolResultDesc>>;

}  // namespace

// Defines the six codecs the header declared; those declarations let each description above name
// the types of the others in the cycle between blocks, documents and tool results.
QX_DEFINE_CODEC(AnthropicInputContentBlock, InputContentBlockDesc)
QX_DEFINE_CODEC(AnthropicDocumentContent, DocumentContentDesc)
QX_DEFINE_CODEC(DocumentSource, DocumentSourceDesc)
QX_DEFINE_CODEC(AnthropicSearchResultText, SearchResultTextDesc)
QX_DEFINE_CODEC(AnthropicToolResultBlock, ToolResultBlockDesc)
QX_DEFINE_CODEC(AnthropicToolResultContent, ToolResultContentDesc)

}  // namespace qx::schema
