// The token usage of an Anthropic Messages response: the usage record and
// its three sub-records. All four report unknown members on the payload road.
#pragma once

#include "schema/declare.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "anthropic/service_tier.hpp"
#include "json/value.hpp"
#include "schema/codec_decl.hpp"

namespace qx {

struct AnthropicOutputTokensDetails {
  std::uint64_t thinking_tokens = 0;
};

struct AnthropicCacheCreation {
  std::uint64_t ephemeral_5m_input_tokens = 0;
  std::uint64_t ephemeral_1h_input_tokens = 0;
};

struct AnthropicServerToolUsage {
  std::uint64_t web_search_requests = 0;
  std::optional<std::uint64_t> web_fetch_requests;
};

struct AnthropicUsage {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::optional<AnthropicOutputTokensDetails> output_tokens_details;
  std::optional<std::uint64_t> cache_creation_input_tokens;
  std::optional<std::uint64_t> cache_read_input_tokens;
  std::optional<AnthropicCacheCreation> cache_creation;
  std::optional<AnthropicServerToolUsage> server_tool_use;
  std::optional<AnthropicServiceTier> service_tier;
  std::optional<std::string> inference_geo;
};

}  // namespace qx

namespace qx::schema {

// Declared here for the response and the stream events, described in the
// family's .cpp files.
QX_DECLARE_CODEC(AnthropicOutputTokensDetails);
QX_DECLARE_CODEC(AnthropicCacheCreation);
QX_DECLARE_CODEC(AnthropicServerToolUsage);
QX_DECLARE_CODEC(AnthropicUsage);

}  // namespace qx::schema
