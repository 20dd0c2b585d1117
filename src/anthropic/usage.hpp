// The token usage of an Anthropic Messages response: the usage record and
// its three sub-records. All four report unknown members on the payload road.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "anthropic/service_tier.hpp"
#include "json/value.hpp"
#include "schema/codec.hpp"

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

json::Value write_anthropic_usage(const AnthropicUsage& usage);

}  // namespace qx

namespace qx::schema {

// Codecs declared here for the response and the stream events and described
// in the family's .cpp files (the descriptions stay out of the headers).
namespace anresp {
template <class T>
struct Declared {
  static Status read(TextIn in, T& out);
  static Status read(const Content& c, T& out, Road road);
  static json::Value write(const T& v);
};
}  // namespace anresp

// Defines the three functions of Declared<T> in a .cpp file from the
// description D.
#define QX_ANRESP_BIND(T, D)                                                        \
  template <>                                                                       \
  Status anresp::Declared<T>::read(TextIn in, T& out) {                             \
    return D::read(in, out);                                                        \
  }                                                                                 \
  template <>                                                                       \
  Status anresp::Declared<T>::read(const Content& c, T& out, Road road) {           \
    return D::read(c, out, road);                                                   \
  }                                                                                 \
  template <>                                                                       \
  json::Value anresp::Declared<T>::write(const T& v) {                              \
    return D::write(v);                                                             \
  }

template <>
struct Codec<AnthropicOutputTokensDetails> : anresp::Declared<AnthropicOutputTokensDetails> {};
template <>
struct Codec<AnthropicCacheCreation> : anresp::Declared<AnthropicCacheCreation> {};
template <>
struct Codec<AnthropicServerToolUsage> : anresp::Declared<AnthropicServerToolUsage> {};
template <>
struct Codec<AnthropicUsage> : anresp::Declared<AnthropicUsage> {};

}  // namespace qx::schema
