// The two Chat Completions stream converters behind the text
// `StreamConverter` interface.
#pragma once

#include <memory>
#include <vector>

#include "chat_completions_openai/stream_chunk.hpp"
#include "core/format.hpp"
#include "json/value.hpp"
#include "core/stream_converter.hpp"

namespace qx {

// Fresh converters in their initial state.
std::unique_ptr<StreamConverter> make_chat_completions_to_open_responses_stream_converter();
std::unique_ptr<StreamConverter> make_open_responses_to_chat_completions_stream_converter();

}  // namespace qx
