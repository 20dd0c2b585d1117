// Stand-in for the config reader until the JSON text reader lands: reads
// only flat objects whose members are true/false/strings/numbers. Delete when
// the real read_conversion_config is linked.
#include <cctype>
#include <string>

#include "format.hpp"

namespace qx {
namespace {
json::Error at(std::string msg, std::string_view text, std::size_t pos) {
  std::size_t line = 1, col = 0;
  for (std::size_t i = 0; i < pos && i < text.size(); ++i) {
    if (text[i] == '\n') line++, col = 0;
    else col++;
  }
  return json::Error{std::move(msg), true, line, col};
}
}  // namespace

// Scans the text by hand. Each value runs up to the next comma or closing brace, with trailing
// whitespace trimmed before it is compared.
json::Result<ConversionConfig> read_conversion_config(std::string_view text) {
  std::size_t i = 0;
  auto ws = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  };
  ws();
  if (i == text.size()) return json::fail(at("EOF while parsing a value", text, i));
  // The error points just past the four letters of null.
  if (text.substr(i, 4) == "null")
    return json::fail(at("invalid type: null, expected struct ConversionConfig", text, i + 4));
  if (text[i] != '{') return json::fail(at("expected value", text, i + 1));
  ConversionConfig config;
  bool seen = false;
  ++i;
  for (;;) {
    ws();
    if (i < text.size() && text[i] == '}') break;
    if (i >= text.size() || text[i] != '"') return json::fail(at("key must be a string", text, i + 1));
    std::size_t end = text.find('"', i + 1);
    if (end == std::string_view::npos) return json::fail(at("EOF while parsing a string", text, text.size()));
    std::string_view key = text.substr(i + 1, end - i - 1);
    i = end + 1;
    ws();
    if (i >= text.size() || text[i] != ':') return json::fail(at("expected `:`", text, i + 1));
    ++i;
    ws();
    std::size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != '}') ++i;
    std::string_view value = text.substr(start, i - start);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    // Only strip_encrypted_reasoning is interpreted; every other key's value is skipped. A second
    // copy of this key fails at the byte after its closing quote.
    if (key == "strip_encrypted_reasoning") {
      if (seen) return json::fail(at("duplicate field `strip_encrypted_reasoning`", text, end + 1));
      seen = true;
      // "true" sets the flag and "false" keeps the default. Any other text, including a quoted
      // "true", fails as a wrong type.
      if (value == "true") config.strip_encrypted_reasoning = true;
      else if (value != "false") return json::fail(at("invalid type, expected a boolean", text, i));
    }
    if (i < text.size() && text[i] == ',') ++i;
  }
  ++i;
  ws();
  // After the closing brace only whitespace may follow; anything else fails as trailing
  // characters.
  if (i != text.size()) return json::fail(at("trailing characters", text, i + 1));
  return config;
}

}  // namespace qx
