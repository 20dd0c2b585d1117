#include "convert/chat_completions/stream_adapters.hpp"

#include "convert/chat_completions/stream_from_open_responses.hpp"
#include "convert/chat_completions/stream_to_open_responses.hpp"

namespace qx {

// Both are typed stages, so that the chains through the hub can take them.
static_assert(StreamStage<ChatCompletionsToOpenResponsesStreamConverter>);
static_assert(StreamStage<OpenResponsesToChatCompletionsStreamConverter>);

std::unique_ptr<StreamConverter> make_chat_completions_to_open_responses_stream_converter() {
  return std::make_unique<SingleStageStreamConverter<ChatCompletionsToOpenResponsesStreamConverter>>();
}

std::unique_ptr<StreamConverter> make_open_responses_to_chat_completions_stream_converter() {
  return std::make_unique<SingleStageStreamConverter<OpenResponsesToChatCompletionsStreamConverter>>();
}

}  // namespace qx
