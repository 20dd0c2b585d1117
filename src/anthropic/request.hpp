// The Anthropic Messages request: its messages, system prompt, metadata,
// tools, tool choice, thinking and output settings, read from payload text
// (unknown members of the plain records reported by path) and written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "anthropic/block_settings.hpp"
#include "anthropic/request_blocks.hpp"
#include "anthropic/service_tier.hpp"
#include "core/format.hpp"
#include "json/raw_run.hpp"
#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "schema/codec_decl.hpp"
#include "schema/enum.hpp"
#include "core/warning.hpp"
#include "schema/declare.hpp"

namespace qx {

// Untagged: a text, or a list of input blocks (possibly empty).
struct AnthropicMessageContent : std::variant<std::string, std::vector<AnthropicInputContentBlock>> {
  using variant::variant;
};

struct AnthropicMessage {
  AnthropicRole role = AnthropicRole::User;
  AnthropicMessageContent content;
  bool operator==(const AnthropicMessage&) const = default;
};

struct AnthropicSystemBlock {
  std::string type;  // any text, held unchanged
  std::string text;
  std::optional<CacheControl> cache_control;
  bool operator==(const AnthropicSystemBlock&) const = default;
};

// Untagged: a text, or a list of system blocks.
struct AnthropicSystem : std::variant<std::string, std::vector<AnthropicSystemBlock>> {
  using variant::variant;
};

struct AnthropicMetadata {
  std::optional<std::string> user_id;
  bool operator==(const AnthropicMetadata&) const = default;
};

struct AnthropicToolChoiceAuto {
  std::optional<bool> disable_parallel_tool_use;
  bool operator==(const AnthropicToolChoiceAuto&) const = default;
};
struct AnthropicToolChoiceAny {
  std::optional<bool> disable_parallel_tool_use;
  bool operator==(const AnthropicToolChoiceAny&) const = default;
};
struct AnthropicToolChoiceTool {
  std::string name;
  std::optional<bool> disable_parallel_tool_use;
  bool operator==(const AnthropicToolChoiceTool&) const = default;
};
struct AnthropicToolChoiceNone {
  bool operator==(const AnthropicToolChoiceNone&) const = default;
};

// Tagged on "type": auto, any, tool, none.
struct AnthropicToolChoice
    : std::variant<AnthropicToolChoiceAuto, AnthropicToolChoiceAny, AnthropicToolChoiceTool, AnthropicToolChoiceNone> {
  using variant::variant;
  using Auto = AnthropicToolChoiceAuto;
  using Any = AnthropicToolChoiceAny;
  using Tool = AnthropicToolChoiceTool;
  using None = AnthropicToolChoiceNone;
};

enum class AnthropicThinkingDisplay { Summarized, Omitted };

struct AnthropicThinkingEnabled {
  std::uint64_t budget_tokens = 0;
  std::optional<AnthropicThinkingDisplay> display;
  bool operator==(const AnthropicThinkingEnabled&) const = default;
};
struct AnthropicThinkingDisabled {
  bool operator==(const AnthropicThinkingDisabled&) const = default;
};
struct AnthropicThinkingAdaptive {
  std::optional<AnthropicThinkingDisplay> display;
  bool operator==(const AnthropicThinkingAdaptive&) const = default;
};

// Tagged on "type": enabled, disabled, adaptive.
struct AnthropicThinkingConfig
    : std::variant<AnthropicThinkingEnabled, AnthropicThinkingDisabled, AnthropicThinkingAdaptive> {
  using variant::variant;
  using Enabled = AnthropicThinkingEnabled;
  using Disabled = AnthropicThinkingDisabled;
  using Adaptive = AnthropicThinkingAdaptive;
};

enum class AnthropicEffort { Low, Medium, High, XHigh, Max };

struct AnthropicOutputFormatJsonSchema {
  json::RawValue schema;  // any JSON value; null is a present value
  bool operator==(const AnthropicOutputFormatJsonSchema&) const = default;
};

// Tagged on "type": json_schema.
struct AnthropicOutputFormat : std::variant<AnthropicOutputFormatJsonSchema> {
  using variant::variant;
  using JsonSchema = AnthropicOutputFormatJsonSchema;
};

struct AnthropicOutputConfig {
  std::optional<AnthropicEffort> effort;
  std::optional<AnthropicOutputFormat> format;
  bool operator==(const AnthropicOutputConfig&) const = default;
};

// A client tool definition.
struct AnthropicTool {
  std::string name;
  std::optional<std::string> description;
  json::RawValue input_schema;  // any JSON value; null is a present value
  std::optional<CacheControl> cache_control;
  std::optional<bool> strict;
  std::optional<std::string> type;
  std::optional<bool> defer_loading;
  bool operator==(const AnthropicTool&) const = default;
};

// Untagged: a tool definition, else any JSON value held as read (server tools
// and whatever else a caller puts in the list).
struct AnthropicToolUnion : std::variant<AnthropicTool, json::RawValue> {
  using variant::variant;
};

// Packs consecutive values held as read that are no objects
// (json/raw_run.hpp).
using AnthropicToolUnionList = json::RawRunList<AnthropicToolUnion>;

struct AnthropicRequest {
  std::string model;
  std::uint64_t max_tokens = 0;
  std::vector<AnthropicMessage> messages;
  std::optional<AnthropicSystem> system;
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<std::uint64_t> top_k;
  std::optional<std::vector<std::string>> stop_sequences;
  std::optional<bool> stream;
  std::optional<AnthropicMetadata> metadata;
  std::optional<AnthropicToolUnionList> tools;
  std::optional<AnthropicToolChoice> tool_choice;
  std::optional<AnthropicThinkingConfig> thinking;
  std::optional<AnthropicServiceTier> service_tier;
  std::optional<CacheControl> cache_control;
  std::optional<std::string> container;
  std::optional<std::string> inference_geo;
  std::optional<AnthropicOutputConfig> output_config;
  bool operator==(const AnthropicRequest&) const = default;
};

// Reads a request payload; unknown members of its plain records become
// "dropped" warnings with their paths.
Outcome<ConversionOutput<AnthropicRequest>> parse_anthropic_request(std::string_view text);
json::Value write_anthropic_request(const AnthropicRequest& request);
// The same as JSON text appended to `out`, without the JSON value in between.
void append_anthropic_request(std::string& out, const AnthropicRequest& request);

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<AnthropicThinkingDisplay> : Enum<AnthropicThinkingDisplay, "summarized", "omitted"> {};

template <>
struct Codec<AnthropicEffort> : Enum<AnthropicEffort, "low", "medium", "high", "xhigh", "max"> {};


QX_DECLARE_CODEC(AnthropicMessageContent);
QX_DECLARE_CODEC(AnthropicMessage);
QX_DECLARE_CODEC(AnthropicSystemBlock);
QX_DECLARE_CODEC(AnthropicSystem);
QX_DECLARE_CODEC(AnthropicMetadata);
QX_DECLARE_CODEC(AnthropicToolChoice);
QX_DECLARE_CODEC(AnthropicThinkingConfig);
QX_DECLARE_CODEC(AnthropicOutputFormat);
QX_DECLARE_CODEC(AnthropicOutputConfig);
QX_DECLARE_CODEC(AnthropicTool);
QX_DECLARE_CODEC(AnthropicToolUnion);
QX_DECLARE_CODEC(AnthropicToolUnionList);
QX_DECLARE_CODEC(AnthropicRequest);

}  // namespace qx::schema
