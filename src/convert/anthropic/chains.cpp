#include "convert/anthropic/chains.hpp"

namespace qx {

std::unique_ptr<StreamConverter> make_open_responses_to_anthropic_stream_converter() {
  return std::make_unique<SingleStageStreamConverter<OpenResponsesToAnthropicStreamConverter>>();
}

std::unique_ptr<StreamConverter> make_anthropic_to_open_responses_stream_converter() {
  return std::make_unique<SingleStageStreamConverter<AnthropicToOpenResponsesStreamConverter>>();
}

// The end of a Chat Completions stream can still owe hub events (the
// terminal response); they pass through the Anthropic stage, whose own end
// adds nothing.
std::unique_ptr<StreamConverter> make_chat_completions_to_anthropic_stream_converter() {
  return std::make_unique<ChatCompletionsToAnthropicStreamConverter>();
}

// The Anthropic stage owes nothing at the end; the Chat Completions stage's
// end may warn that no terminal event came.
std::unique_ptr<StreamConverter> make_anthropic_to_chat_completions_stream_converter() {
  return std::make_unique<AnthropicToChatCompletionsStreamConverter>();
}

}  // namespace qx
