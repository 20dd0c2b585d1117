// The content blocks of an Anthropic Messages response. A block is one of the
// seven known types, or any other JSON value held as it was read: a block of
// an unrecognised type, or one that does not read as its type for any
// reason, passes through reading and writing unchanged. A list of blocks
// packs consecutive blocks held as read that are no objects (json/raw_run.hpp).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "anthropic/block_settings.hpp"
#include "anthropic/citations.hpp"
#include "anthropic/search_results.hpp"
#include "anthropic/usage.hpp"
#include "json/raw_run.hpp"
#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"

namespace qx {

struct AnthropicOutputTextBlock {
  std::string text;
  std::vector<AnthropicCitation> citations;
};
struct AnthropicOutputToolUseBlock {
  std::string id;
  std::string name;
  json::RawValue input;
};
struct AnthropicOutputThinkingBlock {
  std::string thinking;
  std::string signature;
};
struct AnthropicOutputRedactedThinkingBlock {
  std::string data;
};
struct AnthropicOutputWebSearchToolResultBlock {
  std::string tool_use_id;
  std::vector<AnthropicWebSearchToolResultItem> content;
};
struct AnthropicOutputServerToolUseBlock {
  std::string id;
  std::string name;
  json::RawValue input;
  std::optional<json::RawValue> caller;
};
struct AnthropicOutputToolSearchToolResultBlock {
  std::string tool_use_id;
  AnthropicToolSearchToolResultContent content;
  std::optional<CacheControl> cache_control;
};

struct AnthropicKnownOutputContentBlock
    : std::variant<AnthropicOutputTextBlock, AnthropicOutputToolUseBlock, AnthropicOutputThinkingBlock,
                   AnthropicOutputRedactedThinkingBlock, AnthropicOutputWebSearchToolResultBlock,
                   AnthropicOutputServerToolUseBlock, AnthropicOutputToolSearchToolResultBlock> {
  using variant::variant;
};

// Known, or Raw: any JSON value, written back unchanged.
struct AnthropicOutputContentBlock : std::variant<AnthropicKnownOutputContentBlock, json::RawValue> {
  using variant::variant;

  const AnthropicKnownOutputContentBlock* known() const { return std::get_if<0>(this); }
  const json::RawValue* raw() const { return std::get_if<1>(this); }
};

using AnthropicOutputContentBlockList = json::RawRunList<AnthropicOutputContentBlock>;

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(AnthropicKnownOutputContentBlock);
QX_DECLARE_CODEC(AnthropicOutputContentBlock);
QX_DECLARE_CODEC(AnthropicOutputContentBlockList);

}  // namespace qx::schema
