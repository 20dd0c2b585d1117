// Small value types of Anthropic Messages: the stop reason (strict: a name
// outside its list is an error), the service tier (open: a name outside the
// known list is held as text) and the role of a message.
#pragma once

#include <string>
#include <variant>

#include "schema/codec_decl.hpp"
#include "schema/enum.hpp"
#include "schema/declare.hpp"

namespace qx {

enum class AnthropicStopReason { EndTurn, MaxTokens, StopSequence, ToolUse, PauseTurn, Refusal };

enum class AnthropicKnownServiceTier { Auto, Standard, Priority };

// Untagged: a known tier, else any JSON string held unchanged.
struct AnthropicServiceTier : std::variant<AnthropicKnownServiceTier, std::string> {
  using variant::variant;
};

enum class AnthropicRole { User, Assistant, System };

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<AnthropicStopReason> : Enum<AnthropicStopReason, "end_turn", "max_tokens", "stop_sequence", "tool_use",
                                         "pause_turn", "refusal"> {};

template <>
struct Codec<AnthropicKnownServiceTier> : Enum<AnthropicKnownServiceTier, "auto", "standard", "priority"> {};

QX_DECLARE_CODEC(AnthropicServiceTier);

template <>
struct Codec<AnthropicRole> : Enum<AnthropicRole, "user", "assistant", "system"> {};

}  // namespace qx::schema
