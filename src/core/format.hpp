// The three wire formats, the per-call configuration and the library's one
// failure type.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error.hpp"

namespace qx {

enum class WireFormat : std::uint8_t { OpenResponses = 0, OpenAiChatCompletions = 1, AnthropicMessages = 2 };

std::string_view format_name(WireFormat f);
std::string_view display_name(WireFormat f);

struct ConversionFailure {
  // Internal is a broken invariant of ours; it never stems from input alone.
  enum class Kind : std::uint8_t { InvalidInput, UnsupportedConversion, SchemaValidation, Internal };
  Kind kind;
  std::string message;

  static ConversionFailure invalid_input(std::string m) { return {Kind::InvalidInput, std::move(m)}; }
  static ConversionFailure unsupported(std::string m) { return {Kind::UnsupportedConversion, std::move(m)}; }
  static ConversionFailure schema(const json::Error& e) { return {Kind::SchemaValidation, e.text()}; }
  static ConversionFailure schema(std::string m) { return {Kind::SchemaValidation, std::move(m)}; }
  static ConversionFailure internal(std::string m) { return {Kind::Internal, std::move(m)}; }
};

template <class T>
using Outcome = std::expected<T, ConversionFailure>;

inline std::unexpected<ConversionFailure> failure(ConversionFailure f) {
  return std::unexpected<ConversionFailure>(std::move(f));
}

// Fails with InvalidInput "unknown format name: ..." for anything but the
// three exact format names.
Outcome<WireFormat> parse_wire_format(std::string_view name);

struct ConversionConfig {
  bool strip_encrypted_reasoning = false;
};

// Reads config_json text; the error is the reader's, with its position.
json::Result<ConversionConfig> read_conversion_config(std::string_view text);

}  // namespace qx
