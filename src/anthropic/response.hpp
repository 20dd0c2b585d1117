// The complete (non-streaming) Anthropic Messages response, read from payload
// text (unknown members of its plain records reported by path) or, as the
// message of a message_start event, from buffered content.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anthropic/output_blocks.hpp"
#include "anthropic/service_tier.hpp"
#include "anthropic/usage.hpp"
#include "core/format.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"
#include "schema/declare.hpp"

namespace qx {

struct AnthropicContainer {
  std::string id;
  std::string expires_at;
};

struct AnthropicResponse {
  std::string id;
  std::string type;
  AnthropicRole role{};
  std::string model;
  AnthropicOutputContentBlockList content;
  std::optional<AnthropicStopReason> stop_reason;
  std::optional<std::string> stop_sequence;
  AnthropicUsage usage;
  std::optional<AnthropicContainer> container;
  std::optional<AnthropicServiceTier> service_tier;
};

// Reads a response payload; the warnings are the unknown members dropped.
Outcome<ConversionOutput<AnthropicResponse>> parse_anthropic_response(std::string_view text);

json::Value write_anthropic_response(const AnthropicResponse& response);
// The same as JSON text appended to `out`, without the JSON value in between.
void append_anthropic_response(std::string& out, const AnthropicResponse& response);

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(AnthropicContainer);
QX_DECLARE_CODEC(AnthropicResponse);

}  // namespace qx::schema
