/*
 * Turns one complete response into the stream events that would have carried it: as a list, as a
 * JSON array value, or written straight out as JSON text. for_each_decomposed_event drives every
 * path. It emits message_start with a stripped header, then for each content block a start (from
 * empty_anthropic_block_for_start), the deltas from deltas_for_block and a stop, then
 * message_delta and message_stop. The list and JSON entry points gather those events into a
 * vector, while append_anthropic_decomposition writes each event as it comes. Blocks are indexed
 * from 0 in content order.
 */
#include "anthropic/decompose.hpp"

#include <string>
#include <type_traits>
#include <utility>

#include "json/write.hpp"

namespace qx {

AnthropicOutputContentBlock empty_anthropic_block_for_start(const AnthropicOutputContentBlock& block) {
  auto* known = block.known();
  // A block held raw is returned as read, and deltas_for_block emits nothing for it, so its start
  // event alone carries it whole.
  if (!known) return block;
  return std::visit(
      [&](const auto& b) -> AnthropicOutputContentBlock {
        using B = std::decay_t<decltype(b)>;
        AnthropicKnownOutputContentBlock start;
        if constexpr (std::is_same_v<B, AnthropicOutputTextBlock>) {
          // Citations stay in the start block because no citations_delta is ever emitted here;
          // only the text is left for a single text_delta.
          start = AnthropicOutputTextBlock{.text = {}, .citations = b.citations};
        } else if constexpr (std::is_same_v<B, AnthropicOutputToolUseBlock>) {
          // The input starts as the empty object, and its full text follows in one
          // input_json_delta unless it is itself the empty object.
          start = AnthropicOutputToolUseBlock{.id = b.id, .name = b.name, .input = json::RawValue::from_canonical("{}")};
        } else if constexpr (std::is_same_v<B, AnthropicOutputServerToolUseBlock>) {
          start = AnthropicOutputServerToolUseBlock{
              .id = b.id, .name = b.name, .input = json::RawValue::from_canonical("{}"), .caller = b.caller};
        } else if constexpr (std::is_same_v<B, AnthropicOutputThinkingBlock>) {
          start = AnthropicOutputThinkingBlock{};
        } else {
          return block;  // redacted thinking and search results arrive whole
        }
        return start;
      },
      static_cast<const AnthropicKnownOutputContentBlock::variant&>(*known));
}

namespace {

// Calls emit(AnthropicStreamEvent&&) with the content_block_delta events of
// one block at `index`.
template <class Emit>
void deltas_for_block(std::uint64_t index, const AnthropicOutputContentBlock& block, Emit&& emit_event) {
  auto* known = block.known();
  if (!known) return;
  auto emit = [&](AnthropicStreamDelta delta) {
    emit_event(AnthropicContentBlockDeltaEvent{.index = index, .delta = std::move(delta)});
  };
  auto emit_input = [&](const json::RawValue& input) {
    // An input of {} sends no delta, since the start event already announced {}.
    if (!input.is_empty_object()) emit(AnthropicInputJsonDelta{input.text()});
  };
  std::visit(
      [&](const auto& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, AnthropicOutputTextBlock>) {
          if (!b.text.empty()) emit(AnthropicTextDelta{b.text});
        } else if constexpr (std::is_same_v<B, AnthropicOutputToolUseBlock> ||
                             std::is_same_v<B, AnthropicOutputServerToolUseBlock>) {
          emit_input(b.input);
        } else if constexpr (std::is_same_v<B, AnthropicOutputThinkingBlock>) {
          // A thinking block gives at most two deltas, thinking before signature, and each is
          // skipped when empty, so an empty thinking block is just a start and a stop.
          if (!b.thinking.empty()) emit(AnthropicThinkingDelta{b.thinking});
          if (!b.signature.empty()) emit(AnthropicSignatureDelta{b.signature});
        }
      },
      static_cast<const AnthropicKnownOutputContentBlock::variant&>(*known));
}

// Calls emit(AnthropicStreamEvent&&) with each event of the decomposition in
// order, one at a time, so that a caller writing them out holds one event
// (and one block's copy) at a time, not the whole list.
template <class Emit>
void for_each_decomposed_event(AnthropicResponse response, Emit&& emit) {
  // Content, the stop fields and usage are taken out before the response is moved into the header,
  // and the header then has them cleared.
  auto content = std::move(response.content);
  AnthropicMessageDelta delta{response.stop_reason, std::move(response.stop_sequence)};
  AnthropicUsage usage = response.usage;

  AnthropicResponse header = std::move(response);
  header.content.clear();
  header.stop_reason.reset();
  // stop_sequence was moved from, which can leave the optional engaged; resetting it and
  // stop_reason keeps both fields for message_delta alone.
  header.stop_sequence.reset();
  // message_start shows output_tokens as 1 when the response has any and 0 otherwise, and the full
  // count arrives in message_delta: a response with 57 output tokens gives 1 here and 57 in the
  // final usage.
  header.usage.output_tokens = header.usage.output_tokens != 0 ? 1 : 0;
  emit(AnthropicStreamEvent(AnthropicMessageStartEvent{std::move(header)}));

  std::uint64_t i = 0;
  auto block_events = [&](const AnthropicOutputContentBlock& block) {
    emit(AnthropicStreamEvent(
        AnthropicContentBlockStartEvent{.index = i, .content_block = empty_anthropic_block_for_start(block)}));
    deltas_for_block(i, block, [&](AnthropicContentBlockDeltaEvent&& e) { emit(AnthropicStreamEvent(std::move(e))); });
    emit(AnthropicStreamEvent(AnthropicContentBlockStopEvent{i}));
    // The index advances once per block, raw blocks included, so each event's index equals the
    // block's position in content.
    ++i;
  };
  // Each block is freed once its events are out: its text does not wait
  // for the end.
  std::move(content).for_each([&](AnthropicOutputContentBlock&& block) { block_events(block); });
  emit(AnthropicStreamEvent(AnthropicMessageDeltaEvent{.delta = std::move(delta), .usage = std::move(usage)}));
  emit(AnthropicStreamEvent(AnthropicMessageStopEvent{}));
}

}  // namespace

void anthropic_deltas_for_block(std::vector<AnthropicStreamEvent>& events, std::uint64_t index,
                                const AnthropicOutputContentBlock& block) {
  deltas_for_block(index, block, [&](AnthropicContentBlockDeltaEvent&& e) { events.emplace_back(std::move(e)); });
}

ConversionOutput<std::vector<AnthropicStreamEvent>> decompose_anthropic_response_to_stream(AnthropicResponse response) {
  ConversionOutput<std::vector<AnthropicStreamEvent>> out;
  auto& events = out.value;
  // This reserves three events per block plus message_start, message_delta and message_stop, so
  // two blocks reserve 9. A thinking block with both fields gives four events, so this is an
  // estimate and the vector can still grow.
  events.reserve(response.content.size() * 3 + 3);
  for_each_decomposed_event(std::move(response), [&](AnthropicStreamEvent&& e) { events.push_back(std::move(e)); });
  return out;
}

ConversionOutput<json::Value> decompose_anthropic_response_to_json(AnthropicResponse response) {
  auto out = decompose_anthropic_response_to_stream(std::move(response));
  json::Array events;
  events.reserve(out.value.size());
  for (auto& e : out.value) events.push_back(write_anthropic_stream_event(e));
  return ConversionOutput<json::Value>{json::Value(std::move(events)), std::move(out.warnings)};
}

Outcome<ConversionOutput<json::Value>> decompose_anthropic_payload(std::string_view payload) {
  auto parsed = parse_anthropic_response(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  auto out = decompose_anthropic_response_to_json(std::move(parsed->value));
  out.warnings = std::move(parsed->warnings);  // the decomposition itself never warns
  return out;
}

Outcome<std::vector<ConversionWarning>> append_anthropic_decomposition(std::string_view payload, std::string& out) {
  auto parsed = parse_anthropic_response(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  // Each event is written as text once made and dropped: neither a tree of
  // an event nor the list of every event is held.
  bool first = true;
  out += '[';
  for_each_decomposed_event(std::move(parsed->value), [&](AnthropicStreamEvent&& e) {
    // A comma goes before every event but the first: three events write [a,b,c].
    if (!first) out += ',';
    first = false;
    append_anthropic_stream_event(out, e);
  });
  out += ']';
  return std::move(parsed->warnings);  // the decomposition itself never warns
}

}  // namespace qx
