/*
 * Maps each stream chunk struct to its JSON members through schema codecs, then reads, writes and
 * appends whole chunks with them. Every record is declared with Reports::No, so members a record
 * does not know are dropped and no warnings are gathered. Reading from text goes through
 * read_event_text, which first tries the chunk codec's direct text reader and otherwise reads the
 * text's canonical form under the value rules. Reading from a value uses read_from_value instead.
 * Writing to a value and appending text both go through these same codecs.
 */
#include "chat_completions_openai/stream_chunk.hpp"

#include "core/event_text.hpp"
#include "schema/record.hpp"

namespace qx::schema {

template <>
struct Codec<ChatCompletionsStreamFunctionDelta>
    : Record<ChatCompletionsStreamFunctionDelta, "ChatCompletionsStreamFunctionDelta", Reports::No,
             Field<"name", &ChatCompletionsStreamFunctionDelta::name>,
             Field<"arguments", &ChatCompletionsStreamFunctionDelta::arguments>> {};
template <>
struct Codec<ChatCompletionsStreamCustomDelta>
    : Record<ChatCompletionsStreamCustomDelta, "ChatCompletionsStreamCustomDelta", Reports::No,
             Field<"name", &ChatCompletionsStreamCustomDelta::name>,
             Field<"input", &ChatCompletionsStreamCustomDelta::input>> {};
template <>
struct Codec<ChatCompletionsStreamToolCall>
    : Record<ChatCompletionsStreamToolCall, "ChatCompletionsStreamToolCall", Reports::No,
             Field<"index", &ChatCompletionsStreamToolCall::index>,
             Field<"id", &ChatCompletionsStreamToolCall::id>,
             Field<"type", &ChatCompletionsStreamToolCall::type>,
             Field<"function", &ChatCompletionsStreamToolCall::function>,
             Field<"custom", &ChatCompletionsStreamToolCall::custom>> {};
template <>
struct Codec<ChatCompletionsStreamDelta>
    : Record<ChatCompletionsStreamDelta, "ChatCompletionsStreamDelta", Reports::No,
             Field<"role", &ChatCompletionsStreamDelta::role>,
             Field<"content", &ChatCompletionsStreamDelta::content>,
             Field<"tool_calls", &ChatCompletionsStreamDelta::tool_calls>,
             Field<"refusal", &ChatCompletionsStreamDelta::refusal>,
             Field<"reasoning_content", &ChatCompletionsStreamDelta::reasoning_content>> {};
// Only finish_reason carries NullIfAbsent, so a choice without one is written with a null
// finish_reason; logprobs has no such flag.
template <>
struct Codec<ChatCompletionsStreamChoice>
    : Record<ChatCompletionsStreamChoice, "ChatCompletionsStreamChoice", Reports::No,
             Field<"index", &ChatCompletionsStreamChoice::index>, Field<"delta", &ChatCompletionsStreamChoice::delta>,
             Field<"finish_reason", &ChatCompletionsStreamChoice::finish_reason, NullIfAbsent>,
             Field<"logprobs", &ChatCompletionsStreamChoice::logprobs>> {};
template <>
struct Codec<ChatCompletionsStreamChunk>
    : Record<ChatCompletionsStreamChunk, "ChatCompletionsStreamChunk", Reports::No,
             Field<"id", &ChatCompletionsStreamChunk::id>, Field<"object", &ChatCompletionsStreamChunk::object>,
             Field<"created", &ChatCompletionsStreamChunk::created>, Field<"model", &ChatCompletionsStreamChunk::model>,
             Field<"choices", &ChatCompletionsStreamChunk::choices>,
             Field<"usage", &ChatCompletionsStreamChunk::usage>,
             Field<"system_fingerprint", &ChatCompletionsStreamChunk::system_fingerprint>,
             Field<"service_tier", &ChatCompletionsStreamChunk::service_tier>,
             Field<"obfuscation", &ChatCompletionsStreamChunk::obfuscation>> {};

}  // namespace qx::schema

namespace qx {

Outcome<ChatCompletionsStreamChunk> read_chat_completions_stream_chunk(const json::Value& value) {
  // A value read has no text to point into, so a schema error is wrapped as a conversion failure
  // without a position.
  auto r = schema::read_from_value<ChatCompletionsStreamChunk>(value);
  if (!r) return failure(ConversionFailure::schema(r.error()));
  return std::move(*r);
}

Outcome<ChatCompletionsStreamChunk> read_chat_completions_stream_chunk_text(std::string_view text) {
  // Passing a fresh chunk keeps one reading path, so both overloads give the same outcome and
  // differ only in the buffers they reuse.
  return read_chat_completions_stream_chunk_text(text, ChatCompletionsStreamChunk{});
}

Outcome<ChatCompletionsStreamChunk> read_chat_completions_stream_chunk_text(std::string_view text,
                                                                            ChatCompletionsStreamChunk&& used) {
  // A chunk holds records, lists, enumerations and free values only, each of
  // which reads from text what it reads from the value; a repeated member or
  // an error takes the value road, through the text's canonical form first.
  auto read = [](const schema::TextIn& in, ChatCompletionsStreamChunk& c) {
    return schema::Codec<ChatCompletionsStreamChunk>::read(in, c);
  };
  using Chunk = ChatCompletionsStreamChunk;
  // recycled takes over the buffers of the chunk read before, so strings and vectors of similar
  // size are filled without new allocations. The second lambda is the value road, taken on a
  // repeated member or an error.
  return read_event_text<Outcome<Chunk>>(
      text, schema::Codec<Chunk>::recycled(std::move(used)), read,
      [](std::string_view canonical) { return schema::read_from_text<Chunk>(canonical, schema::rules::value); });
}

json::Value write_chat_completions_stream_chunk(const ChatCompletionsStreamChunk& chunk) {
  return schema::write_value(chunk);
}

void append_chat_completions_stream_chunk(std::string& out, const ChatCompletionsStreamChunk& chunk) {
  schema::write_text(out, chunk);
}

}  // namespace qx
