// The Anthropic Messages stream converters behind the text
// `StreamConverter` interface: the two single stages with the hub, and the
// two chains between Chat Completions and Anthropic Messages, which pass
// every hub event of their first stage, as a record, through their second.
// A chain keeps no state of its own; its warnings come out first stage first.
#pragma once

#include <memory>

#include "convert/anthropic/stream_from_anthropic.hpp"
#include "convert/anthropic/stream_to_anthropic.hpp"
#include "convert/chat_completions/stream_from_open_responses.hpp"
#include "convert/chat_completions/stream_to_open_responses.hpp"
#include "core/stream_converter.hpp"

namespace qx {

using ChatCompletionsToAnthropicStreamConverter =
    ChainedStreamConverter<ChatCompletionsToOpenResponsesStreamConverter, OpenResponsesToAnthropicStreamConverter>;
using AnthropicToChatCompletionsStreamConverter =
    ChainedStreamConverter<AnthropicToOpenResponsesStreamConverter, OpenResponsesToChatCompletionsStreamConverter>;

// Fresh converters in their initial state.
std::unique_ptr<StreamConverter> make_open_responses_to_anthropic_stream_converter();
std::unique_ptr<StreamConverter> make_anthropic_to_open_responses_stream_converter();
std::unique_ptr<StreamConverter> make_chat_completions_to_anthropic_stream_converter();
std::unique_ptr<StreamConverter> make_anthropic_to_chat_completions_stream_converter();

}  // namespace qx
