/*
 * Maps each wire format to its machine name and display name, and parses a machine name back into
 * its format.
 */
#include "core/format.hpp"

namespace qx {

std::string_view format_name(WireFormat f) {
  switch (f) {
    case WireFormat::OpenResponses: return "open_responses";
    case WireFormat::OpenAiChatCompletions: return "openai_chat_completions";
    case WireFormat::AnthropicMessages: return "anthropic_messages";
  }
  // Reached only for a value outside the three enumerators, which gets an empty name.
  return "";
}

std::string_view display_name(WireFormat f) {
  switch (f) {
    case WireFormat::OpenResponses: return "Open Responses";
    case WireFormat::OpenAiChatCompletions: return "OpenAI Chat Completions";
    case WireFormat::AnthropicMessages: return "Anthropic Messages";
  }
  return "";
}

Outcome<WireFormat> parse_wire_format(std::string_view name) {
  // Exact, case-sensitive comparison, so "Open_Responses" or a name with spaces fails.
  for (auto f : {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions, WireFormat::AnthropicMessages})
    if (name == format_name(f)) return f;
  return failure(ConversionFailure::invalid_input(
      "unknown format name: " + std::string(name) +
      ". Supported formats: open_responses, openai_chat_completions, anthropic_messages"));
}

}  // namespace qx
