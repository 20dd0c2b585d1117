/*
 * Turns one complete Chat Completions response into the ordered chunks a streaming server could
 * have sent for it, and can also write those chunks as a JSON array.
 * decompose_chat_completions_response_to_stream builds a header from the response. Every chunk is
 * made by build_decomposed_chunk, through push_delta and push_tool_call_delta, and carries at most
 * one choice, whose index is the response choice's own index. The two payload functions parse the
 * text and then decompose it, placing the parse warnings before the decomposition warnings. One
 * builds a JSON value; the other appends array text directly.
 */
#include "chat_completions_openai/decompose.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "json/write.hpp"

namespace qx {

namespace {

using Chunks = std::vector<ChatCompletionsStreamChunk>;

// The finish reason defaults to none, so only the finish chunk carries one.
ChatCompletionsStreamChoice stream_choice(std::uint32_t index, ChatCompletionsStreamDelta delta,
                                          std::optional<ChatCompletionsFinishReason> finish_reason = std::nullopt) {
  ChatCompletionsStreamChoice choice;
  choice.index = index;
  choice.delta = std::move(delta);
  choice.finish_reason = finish_reason;
  return choice;
}

// Each delta becomes its own chunk, with one choice and no usage.
void push_delta(Chunks& chunks, const ChatCompletionsChunkHeader& header, std::uint32_t index,
                ChatCompletionsStreamDelta delta) {
  std::vector<ChatCompletionsStreamChoice> choices;
  choices.push_back(stream_choice(index, std::move(delta)));
  chunks.push_back(build_decomposed_chunk(header, std::move(choices), std::nullopt));
}

void push_tool_call_delta(Chunks& chunks, const ChatCompletionsChunkHeader& header, std::uint32_t index,
                          ChatCompletionsStreamToolCall call) {
  ChatCompletionsStreamDelta delta;
  delta.tool_calls.emplace().push_back(std::move(call));
  push_delta(chunks, header, index, std::move(delta));
}

}  // namespace

// The header is copied rather than moved because every chunk of a response shares it. object is
// always "chat.completion.chunk".
ChatCompletionsStreamChunk build_decomposed_chunk(const ChatCompletionsChunkHeader& header,
                                                  std::vector<ChatCompletionsStreamChoice> choices,
                                                  std::optional<ChatCompletionsUsage> usage) {
  ChatCompletionsStreamChunk chunk;
  chunk.id = header.id;
  chunk.object = "chat.completion.chunk";
  chunk.created = header.created;
  chunk.model = header.model;
  chunk.choices = std::move(choices);
  chunk.usage = std::move(usage);
  chunk.system_fingerprint = header.system_fingerprint;
  chunk.service_tier = header.service_tier;
  return chunk;
}

// The first chunk carries the id, type, name and empty arguments (or input); a second chunk
// carries only the text, and only when it is not empty. Both chunks use position as their stream
// index, which is what the collector matches on. Example: function f at position 1 with arguments
// {"a":1} gives two chunks with index 1; with empty arguments it gives one.
void decompose_chat_completions_tool_call(Chunks& chunks, const ChatCompletionsChunkHeader& header,
                                          std::uint32_t choice_index, std::uint32_t position,
                                          ChatCompletionsToolCall tool_call) {
  std::visit(
      [&](auto& c) {
        using C = std::decay_t<decltype(c)>;
        ChatCompletionsStreamToolCall first;
        first.index = position;
        first.id = std::move(c.id);
        ChatCompletionsStreamToolCall rest;
        rest.index = position;
        bool has_rest = false;
        // The alternative is chosen at compile time; any alternative that is not Function is read
        // through c.custom.
        if constexpr (std::is_same_v<C, ChatCompletionsToolCall::Function>) {
          first.type = "function";
          first.function =
              ChatCompletionsStreamFunctionDelta{.name = std::move(c.function.name), .arguments = std::string()};
          if (!c.function.arguments.empty()) {
            has_rest = true;
            rest.function =
                ChatCompletionsStreamFunctionDelta{.name = std::nullopt, .arguments = std::move(c.function.arguments)};
          }
        } else {
          first.type = "custom";
          first.custom = ChatCompletionsStreamCustomDelta{.name = std::move(c.custom.name), .input = std::string()};
          if (!c.custom.input.empty()) {
            has_rest = true;
            rest.custom = ChatCompletionsStreamCustomDelta{.name = std::nullopt, .input = std::move(c.custom.input)};
          }
        }
        push_tool_call_delta(chunks, header, choice_index, std::move(first));
        if (has_rest) push_tool_call_delta(chunks, header, choice_index, std::move(rest));
      },
      static_cast<ChatCompletionsToolCall::variant&>(tool_call));
}

// Fails only when there are no choices. Choices after the first produce one warning and are left
// out.
Outcome<ConversionOutput<std::vector<ChatCompletionsStreamChunk>>> decompose_chat_completions_response_to_stream(
    ChatCompletionsOpenAiResponse response) {
  if (response.choices.empty())
    return failure(ConversionFailure::invalid_input("cannot decompose response with no choices"));

  ConversionOutput<Chunks> out;
  if (response.choices.size() > 1)
    out.append_warning("choices", WarningAction::Changed,
                       "response has " + std::to_string(response.choices.size()) +
                           " choices; only the first is decomposed, rest dropped");

  // The response is owned by value, so the header's strings are moved out of it instead of copied.
  ChatCompletionsChunkHeader header{std::move(response.id), response.created, std::move(response.model),
                                    std::move(response.system_fingerprint), std::move(response.service_tier)};
  ChatCompletionsChoice& choice = response.choices.front();
  ChatCompletionsAssistantMessage& message = choice.message;
  const std::uint32_t index = choice.index;
  Chunks& chunks = out.value;
  // Reserves room for the role, text, finish and usage chunks plus two per tool call; for 2 tool
  // calls that is 3 + 4 + 4 = 11.
  chunks.reserve(3 + (message.tool_calls ? 2 * message.tool_calls->size() : 0) + 4);

  {
    // The role chunk is always sent, with an empty content string, even when the message has no
    // content.
    ChatCompletionsStreamDelta delta;
    delta.role = std::move(message.role);
    delta.content = std::string();
    push_delta(chunks, header, index, std::move(delta));
  }
  // Each text goes whole into one chunk, in the order reasoning, content, refusal; an absent or
  // empty text sends no chunk.
  if (message.reasoning_content && !message.reasoning_content->empty()) {
    ChatCompletionsStreamDelta delta;
    delta.reasoning_content = std::move(message.reasoning_content);
    push_delta(chunks, header, index, std::move(delta));
  }
  if (message.content && !message.content->empty()) {
    ChatCompletionsStreamDelta delta;
    delta.content = std::move(message.content);
    push_delta(chunks, header, index, std::move(delta));
  }
  if (message.refusal && !message.refusal->empty()) {
    ChatCompletionsStreamDelta delta;
    delta.refusal = std::move(message.refusal);
    push_delta(chunks, header, index, std::move(delta));
  }
  // Positions count from 0 in list order, whatever the calls' ids are.
  if (message.tool_calls) {
    std::uint32_t position = 0;
    for (auto& call : *message.tool_calls)
      decompose_chat_completions_tool_call(chunks, header, index, position++, std::move(call));
  }
  {
    std::vector<ChatCompletionsStreamChoice> choices;
    choices.push_back(stream_choice(index, ChatCompletionsStreamDelta{}, choice.finish_reason));
    chunks.push_back(build_decomposed_chunk(header, std::move(choices), std::nullopt));
  }
  // The usage goes in its own chunk with an empty choices list, which is where the collector looks
  // for it.
  if (response.usage) chunks.push_back(build_decomposed_chunk(header, {}, std::move(response.usage)));

  // These are only reported; none of them appears in any chunk.
  if (!message.annotations.empty())
    out.append_warning("annotations", WarningAction::Dropped,
                       std::to_string(message.annotations.size()) +
                           " annotation(s) dropped; annotations have no stream delta representation");
  if (message.audio)
    out.append_warning("audio", WarningAction::Dropped,
                       "audio output dropped; audio has no stream delta representation");
  if (choice.logprobs)
    out.append_warning("logprobs", WarningAction::Dropped,
                       "logprobs dropped; per-token logprobs have no stream delta representation");
  return out;
}

// A parse failure or a response with no choices returns a failure without any chunks.
Outcome<ConversionOutput<json::Value>> decompose_chat_completions_payload(std::string_view payload) {
  auto parsed = parse_chat_completions_response(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  auto out = decompose_chat_completions_response_to_stream(std::move(parsed->value));
  if (!out) return failure(std::move(out.error()));
  json::Array chunks;
  chunks.reserve(out->value.size());
  for (auto& c : out->value) chunks.push_back(write_chat_completions_stream_chunk(c));
  auto warnings = std::move(parsed->warnings);
  warnings.insert(warnings.end(), std::make_move_iterator(out->warnings.begin()),
                  std::make_move_iterator(out->warnings.end()));
  return ConversionOutput<json::Value>{json::Value(std::move(chunks)), std::move(warnings)};
}

// Nothing is appended to out until both the parse and the decomposition have succeeded, so a
// failure leaves out unchanged. The events are only written as text; the result holds just the
// warnings.
Outcome<std::vector<ConversionWarning>> append_chat_completions_decomposition(std::string_view payload, std::string& out) {
  auto parsed = parse_chat_completions_response(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  auto decomposed = decompose_chat_completions_response_to_stream(std::move(parsed->value));
  if (!decomposed) return failure(std::move(decomposed.error()));
  auto& events = decomposed->value;
  out += '[';
  for (std::size_t i = 0; i < events.size(); ++i) {
    // A comma goes before every event except the first.
    if (i) out += ',';
    append_chat_completions_stream_chunk(out, events[i]);
  }
  out += ']';
  auto warnings = std::move(parsed->warnings);
  for (auto& w : decomposed->warnings) warnings.push_back(std::move(w));
  return warnings;
}

}  // namespace qx
