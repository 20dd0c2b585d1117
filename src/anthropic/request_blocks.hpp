// The content blocks of an Anthropic Messages request: the eleven input
// blocks, the narrower set a tool result carries, and document sources. They
// nest in one another (a document of kind "content" holds blocks again), so
// their codecs are declared here and defined together; the depth is bounded
// by the nesting budget of the text the content was read from.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "anthropic/block_settings.hpp"
#include "anthropic/citations.hpp"
#include "anthropic/search_results.hpp"
#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "schema/codec_decl.hpp"
#include "schema/declare.hpp"

namespace qx {

struct AnthropicInputContentBlock;

// Untagged: a text, or a list of input blocks.
struct AnthropicDocumentContent : std::variant<std::string, std::vector<AnthropicInputContentBlock>> {
  using variant::variant;
};

struct DocumentSourceBase64 {
  std::string data;
  std::string media_type;
  bool operator==(const DocumentSourceBase64&) const = default;
};

struct DocumentSourcePlainText {
  std::string data;
  std::string media_type;
  bool operator==(const DocumentSourcePlainText&) const = default;
};

struct DocumentSourceUrl {
  std::string url;
  bool operator==(const DocumentSourceUrl&) const = default;
};

struct DocumentSourceContent {
  AnthropicDocumentContent content;
  bool operator==(const DocumentSourceContent&) const;
};

// Tagged on "type": base64, text, url, content.
struct DocumentSource
    : std::variant<DocumentSourceBase64, DocumentSourcePlainText, DocumentSourceUrl, DocumentSourceContent> {
  using variant::variant;
  using Base64 = DocumentSourceBase64;
  using PlainText = DocumentSourcePlainText;
  using Url = DocumentSourceUrl;
  using Content = DocumentSourceContent;
};

// One item of a search_result block's content; it has no "type" of its own.
struct AnthropicSearchResultText {
  std::string text;
  std::optional<CacheControl> cache_control;
  bool operator==(const AnthropicSearchResultText&) const = default;
};

struct AnthropicToolResultText {
  std::string text;
  bool operator==(const AnthropicToolResultText&) const = default;
};

struct AnthropicToolResultImage {
  ImageSource source;
  bool operator==(const AnthropicToolResultImage&) const = default;
};

struct AnthropicToolResultDocument {
  DocumentSource source;
  std::optional<CitationsConfig> citations;
  std::optional<std::string> context;
  std::optional<std::string> title;
  bool operator==(const AnthropicToolResultDocument&) const = default;
};

struct AnthropicToolResultSearchResult {
  std::vector<AnthropicSearchResultText> content;
  std::string source;
  std::string title;
  std::optional<CitationsConfig> citations;
  bool operator==(const AnthropicToolResultSearchResult&) const = default;
};

struct AnthropicToolResultToolReference {
  std::string tool_name;
  bool operator==(const AnthropicToolResultToolReference&) const = default;
};

// Tagged on "type": text, image, document, search_result, tool_reference.
struct AnthropicToolResultBlock
    : std::variant<AnthropicToolResultText, AnthropicToolResultImage, AnthropicToolResultDocument,
                   AnthropicToolResultSearchResult, AnthropicToolResultToolReference> {
  using variant::variant;
  using Text = AnthropicToolResultText;
  using Image = AnthropicToolResultImage;
  using Document = AnthropicToolResultDocument;
  using SearchResult = AnthropicToolResultSearchResult;
  using ToolReference = AnthropicToolResultToolReference;
};

// Untagged: a text, or a list of tool-result blocks.
struct AnthropicToolResultContent : std::variant<std::string, std::vector<AnthropicToolResultBlock>> {
  using variant::variant;
};

struct AnthropicTextBlock {
  std::string text;
  std::optional<CacheControl> cache_control;
  std::optional<std::vector<AnthropicCitation>> citations;
  bool operator==(const AnthropicTextBlock&) const = default;
};

struct AnthropicImageBlock {
  ImageSource source;
  std::optional<CacheControl> cache_control;
  bool operator==(const AnthropicImageBlock&) const = default;
};

struct AnthropicToolUseBlock {
  std::string id;
  std::string name;
  json::RawValue input;  // any JSON value; null is a present value
  std::optional<CacheControl> cache_control;
  bool operator==(const AnthropicToolUseBlock&) const = default;
};

struct AnthropicToolResultInputBlock {
  std::string tool_use_id;
  std::optional<AnthropicToolResultContent> content;
  std::optional<bool> is_error;
  std::optional<CacheControl> cache_control;
  bool operator==(const AnthropicToolResultInputBlock&) const = default;
};

struct AnthropicDocumentBlock {
  DocumentSource source;
  std::optional<CacheControl> cache_control;
  std::optional<CitationsConfig> citations;
  std::optional<std::string> context;
  std::optional<std::string> title;
  bool operator==(const AnthropicDocumentBlock&) const = default;
};

struct AnthropicSearchResultBlock {
  std::vector<AnthropicSearchResultText> content;
  std::string source;
  std::string title;
  std::optional<CacheControl> cache_control;
  std::optional<CitationsConfig> citations;
  bool operator==(const AnthropicSearchResultBlock&) const = default;
};

struct AnthropicThinkingBlock {
  std::string thinking;
  std::string signature;
  bool operator==(const AnthropicThinkingBlock&) const = default;
};

struct AnthropicRedactedThinkingBlock {
  std::string data;
  bool operator==(const AnthropicRedactedThinkingBlock&) const = default;
};

struct AnthropicServerToolUseBlock {
  std::string id;
  std::string name;  // any name; there is no list of server tools here
  json::RawValue input;
  std::optional<CacheControl> cache_control;
  bool operator==(const AnthropicServerToolUseBlock&) const = default;
};

struct AnthropicWebSearchToolResultBlock {
  std::string tool_use_id;
  std::vector<AnthropicWebSearchToolResultItem> content;
  bool operator==(const AnthropicWebSearchToolResultBlock&) const = default;
};

struct AnthropicToolSearchToolResultBlock {
  std::string tool_use_id;
  AnthropicToolSearchToolResultContent content;
  std::optional<CacheControl> cache_control;
  bool operator==(const AnthropicToolSearchToolResultBlock&) const = default;
};

// Tagged on "type"; the variants in this order (integer tags select by it):
// text, image, tool_use, tool_result, document, search_result, thinking,
// redacted_thinking, server_tool_use, web_search_tool_result,
// tool_search_tool_result.
struct AnthropicInputContentBlock
    : std::variant<AnthropicTextBlock, AnthropicImageBlock, AnthropicToolUseBlock, AnthropicToolResultInputBlock,
                   AnthropicDocumentBlock, AnthropicSearchResultBlock, AnthropicThinkingBlock,
                   AnthropicRedactedThinkingBlock, AnthropicServerToolUseBlock, AnthropicWebSearchToolResultBlock,
                   AnthropicToolSearchToolResultBlock> {
  using variant::variant;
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
};

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(AnthropicInputContentBlock);

QX_DECLARE_CODEC(AnthropicDocumentContent);

QX_DECLARE_CODEC(DocumentSource);

QX_DECLARE_CODEC(AnthropicSearchResultText);

QX_DECLARE_CODEC(AnthropicToolResultBlock);

QX_DECLARE_CODEC(AnthropicToolResultContent);

}  // namespace qx::schema
