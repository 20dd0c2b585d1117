// The payload of a content_block_delta stream event: one increment to a
// content block. A delta of an unrecognised type reads as Unknown, which
// keeps nothing and is written back as {"type":"Unknown"}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "anthropic/citations.hpp"
#include "anthropic/usage.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"

namespace qx {

struct AnthropicTextDelta {
  std::string text;
};
struct AnthropicInputJsonDelta {
  std::string partial_json;
};
struct AnthropicCitationsDelta {
  AnthropicCitation citation;
};
struct AnthropicThinkingDelta {
  std::string thinking;
};
struct AnthropicSignatureDelta {
  std::string signature;
};
struct AnthropicUnknownDelta {};

struct AnthropicStreamDelta : std::variant<AnthropicTextDelta, AnthropicInputJsonDelta, AnthropicCitationsDelta,
                                           AnthropicThinkingDelta, AnthropicSignatureDelta, AnthropicUnknownDelta> {
  using variant::variant;
};

// The variants in declaration order (the alternatives' positions).
enum class AnthropicStreamDeltaType : std::uint8_t {
  TextDelta,
  InputJsonDelta,
  CitationsDelta,
  ThinkingDelta,
  SignatureDelta,
  Unknown,
};

// The variant whose tag equals the text byte for byte; Unknown otherwise.
AnthropicStreamDeltaType identify_anthropic_stream_delta_type(std::string_view tag);

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(AnthropicStreamDelta);

}  // namespace qx::schema
