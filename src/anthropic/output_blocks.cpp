/*
 * Declares how response content blocks read from and write to JSON. Each of the seven known block
 * structs maps to its fields. The known union picks its alternative by "type" with no catch-all,
 * so a block of an unrecognised type fails that reading. The outer block then falls back to
 * keeping the same value raw, which is how unknown or malformed blocks pass through unchanged. The
 * block list is read and written by RawRunListCodec.
 */
#include "anthropic/output_blocks.hpp"

#include "schema/raw_runs.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

// citations is the only field in these records declared with flags (Default and SkipEmpty); every
// other field is declared plain.
template <>
struct Codec<AnthropicOutputTextBlock>
    : VariantRecord<AnthropicOutputTextBlock, "AnthropicKnownOutputContentBlock::Text",
                    Field<"text", &AnthropicOutputTextBlock::text>,
                    Field<"citations", &AnthropicOutputTextBlock::citations, Default | SkipEmpty>> {};
// input is held as a json::RawValue rather than a typed record, so tool arguments of any JSON
// shape are kept.
template <>
struct Codec<AnthropicOutputToolUseBlock>
    : VariantRecord<AnthropicOutputToolUseBlock, "AnthropicKnownOutputContentBlock::ToolUse",
                    Field<"id", &AnthropicOutputToolUseBlock::id>, Field<"name", &AnthropicOutputToolUseBlock::name>,
                    Field<"input", &AnthropicOutputToolUseBlock::input>> {};
template <>
struct Codec<AnthropicOutputThinkingBlock>
    : VariantRecord<AnthropicOutputThinkingBlock, "AnthropicKnownOutputContentBlock::Thinking",
                    Field<"thinking", &AnthropicOutputThinkingBlock::thinking>,
                    Field<"signature", &AnthropicOutputThinkingBlock::signature>> {};
template <>
struct Codec<AnthropicOutputRedactedThinkingBlock>
    : VariantRecord<AnthropicOutputRedactedThinkingBlock, "AnthropicKnownOutputContentBlock::RedactedThinking",
                    Field<"data", &AnthropicOutputRedactedThinkingBlock::data>> {};
template <>
struct Codec<AnthropicOutputWebSearchToolResultBlock>
    : VariantRecord<AnthropicOutputWebSearchToolResultBlock, "AnthropicKnownOutputContentBlock::WebSearchToolResult",
                    Field<"tool_use_id", &AnthropicOutputWebSearchToolResultBlock::tool_use_id>,
                    Field<"content", &AnthropicOutputWebSearchToolResultBlock::content>> {};
// caller is the only optional field of a server tool use block, and like input it is held as a
// json::RawValue.
template <>
struct Codec<AnthropicOutputServerToolUseBlock>
    : VariantRecord<AnthropicOutputServerToolUseBlock, "AnthropicKnownOutputContentBlock::ServerToolUse",
                    Field<"id", &AnthropicOutputServerToolUseBlock::id>,
                    Field<"name", &AnthropicOutputServerToolUseBlock::name>,
                    Field<"input", &AnthropicOutputServerToolUseBlock::input>,
                    Field<"caller", &AnthropicOutputServerToolUseBlock::caller>> {};
// cache_control is optional here, unlike tool_use_id and content, and reads as the CacheControl
// type from the block settings.
template <>
struct Codec<AnthropicOutputToolSearchToolResultBlock>
    : VariantRecord<AnthropicOutputToolSearchToolResultBlock, "AnthropicKnownOutputContentBlock::ToolSearchToolResult",
                    Field<"tool_use_id", &AnthropicOutputToolSearchToolResultBlock::tool_use_id>,
                    Field<"content", &AnthropicOutputToolSearchToolResultBlock::content>,
                    Field<"cache_control", &AnthropicOutputToolSearchToolResultBlock::cache_control>> {};

namespace {

using KnownDesc =
    Tagged<AnthropicKnownOutputContentBlock, "AnthropicKnownOutputContentBlock", "type", Catch::None,
           Alt<"text", AnthropicOutputTextBlock>, Alt<"tool_use", AnthropicOutputToolUseBlock>,
           Alt<"thinking", AnthropicOutputThinkingBlock>,
           Alt<"redacted_thinking", AnthropicOutputRedactedThinkingBlock>,
           Alt<"web_search_tool_result", AnthropicOutputWebSearchToolResultBlock>,
           Alt<"server_tool_use", AnthropicOutputServerToolUseBlock>,
           Alt<"tool_search_tool_result", AnthropicOutputToolSearchToolResultBlock>>;

// Known first; on any failure the same buffered value is kept whole as Raw.
using BlockForms = Untagged<AnthropicOutputContentBlock, "AnthropicOutputContentBlock",
                            Form<AnthropicKnownOutputContentBlock>, Form<json::RawValue>>;

}  // namespace

// Because KnownDesc uses Catch::None, a block of an unknown type fails as a known block, and
// BlockForms then keeps it raw; the list codec handles runs of such raw blocks.
QX_DEFINE_CODEC(AnthropicKnownOutputContentBlock, KnownDesc)
QX_DEFINE_CODEC(AnthropicOutputContentBlock, BlockForms)
QX_DEFINE_CODEC(AnthropicOutputContentBlockList, RawRunListCodec<AnthropicOutputContentBlock>)

}  // namespace qx::schema

