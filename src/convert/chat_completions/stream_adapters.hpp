// The two Chat Completions stream converters behind the JSON-value
// `StreamConverter` interface, and the chunk writer that they and the chains
// ending in Chat Completions share.
#pragma once

#include <memory>
#include <vector>

#include "chat_completions_openai/stream_chunk.hpp"
#include "core/format.hpp"
#include "json/value.hpp"
#include "core/stream_converter.hpp"

namespace qx {

// The chunks as JSON values, in order. Writing a chunk cannot fail today; the
// result type keeps the interface's contract should a writer ever refuse one.
Outcome<json::Array> chat_completions_chunks_to_json(std::vector<ChatCompletionsStreamChunk>&& chunks);

// Fresh converters in their initial state.
std::unique_ptr<StreamConverter> make_chat_completions_to_open_responses_stream_converter();
std::unique_ptr<StreamConverter> make_open_responses_to_chat_completions_stream_converter();

}  // namespace qx
