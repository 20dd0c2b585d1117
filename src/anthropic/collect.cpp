/*
 * Builds one Anthropic response from the events of a Messages stream. feed routes each event:
 * message_start sets the base message, content_block_start closes any open block and opens a new
 * one, deltas append to the open block, content_block_stop moves it into finished_, and
 * message_delta records the stop reason, stop sequence and usage. finalize closes the last block
 * and merges all of this into the message. begin_call, commit_call and roll_back_call bracket each
 * call: undo_ keeps replaced values, and marks the lengths of the finished list, the warnings and
 * the open block's growing parts, so a failed call can be undone.
 */
#include "anthropic/collect.hpp"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/scanner.hpp"

namespace qx {

namespace {

// The cases assume the variant's alternatives are in this order; they only label warnings.
std::string_view delta_name(const AnthropicStreamDelta& d) {
  switch (d.index()) {
    case 0: return "text_delta";
    case 1: return "input_json_delta";
    case 2: return "citations_delta";
    case 3: return "thinking_delta";
    case 4: return "signature_delta";
    default: return "unknown_delta";
  }
}

}  // namespace

// An error event returns a failure and leaves the state as it is; ping does nothing; an event of
// unknown type is dropped with a warning, and the call still succeeds.
Outcome<void> AnthropicCollector::feed(Event&& event) {
  if (auto st = lifecycle_.check_feed(); !st) return st;
  lifecycle_.mark_received();
  Outcome<void> result;
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, AnthropicMessageStartEvent>) {
          // The old message is kept so roll_back_call can restore it; a second message_start
          // replaces the first.
          undo_.message.keep(message_);
          message_ = std::move(e.message);
        } else if constexpr (std::is_same_v<E, AnthropicContentBlockStartEvent>) {
          // A start that arrives without a preceding stop still closes the open block first, so
          // that block is not lost.
          finish_active_block();
          start_block(std::move(e.content_block));
        } else if constexpr (std::is_same_v<E, AnthropicContentBlockDeltaEvent>) {
          apply_delta(std::move(e.delta));
        } else if constexpr (std::is_same_v<E, AnthropicContentBlockStopEvent>) {
          finish_active_block();
        } else if constexpr (std::is_same_v<E, AnthropicMessageDeltaEvent>) {
          // The stop sequence is kept on every call because it is always overwritten; usage is
          // kept only when present, because an absent usage leaves the earlier value in place.
          undo_.delta_stop_sequence.keep(delta_stop_sequence_);
          if (e.usage) undo_.delta_usage.keep(delta_usage_);
          delta_stop_reason_ = e.delta.stop_reason;
          delta_stop_sequence_ = std::move(e.delta.stop_sequence);
          if (e.usage) delta_usage_ = std::move(e.usage);
        } else if constexpr (std::is_same_v<E, AnthropicMessageStopEvent>) {
          message_stop_received_ = true;
        } else if constexpr (std::is_same_v<E, AnthropicPingEvent>) {
        } else if constexpr (std::is_same_v<E, AnthropicErrorEvent>) {
          result = failure(
              ConversionFailure::invalid_input("Anthropic stream error: " + e.error.type + ": " + e.error.message));
        } else {
          warn("type", WarningAction::Dropped, "unknown Anthropic Messages stream event dropped");
        }
      },
      static_cast<AnthropicStreamEvent::variant&>(event));
  return result;
}

// Unknown blocks and blocks that arrive whole go straight to finished_, so their place in the
// content follows the order of arrival.
void AnthropicCollector::start_block(AnthropicOutputContentBlock&& block) {
  auto* known = std::get_if<AnthropicKnownOutputContentBlock>(&block);
  if (!known) {
    // Kept as read: one that is no object joins the run at the end, as in
    // a list of blocks read from text.
    finished_.push_back(std::move(block));
    return;
  }
  // Kept before assignment so that a rolled-back call restores whatever active_ held before.
  undo_.active.keep(active_);
  std::visit(
      [&](auto& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, AnthropicOutputTextBlock>) {
          // Text starts empty and grows through text_delta; citations given at the start are kept,
          // and citations_delta appends to them.
          active_ = TextBlock{.text = {}, .citations = std::move(b.citations)};
        } else if constexpr (std::is_same_v<B, AnthropicOutputToolUseBlock>) {
          // The input is rebuilt later from the concatenated partial_json pieces.
          active_ = ToolUseBlock{.id = std::move(b.id), .name = std::move(b.name), .input_json = {}};
        } else if constexpr (std::is_same_v<B, AnthropicOutputThinkingBlock>) {
          active_ = ThinkingBlock{};
        } else if constexpr (std::is_same_v<B, AnthropicOutputServerToolUseBlock>) {
          active_ = ServerToolUseBlock{
              .id = std::move(b.id), .name = std::move(b.name), .input_json = {}, .caller = std::move(b.caller)};
        } else {
          // Redacted thinking and the two search results arrive whole.
          finished_.push_back(std::move(block));
        }
      },
      static_cast<AnthropicKnownOutputContentBlock::variant&>(*known));
}

// A delta with no open block, or of a kind the open block cannot take, is dropped with a warning
// and never fails the call.
void AnthropicCollector::apply_delta(AnthropicStreamDelta&& delta) {
  constexpr std::string_view kField = "content_block_delta";
  if (!active_) {
    warn(std::string(kField), WarningAction::Dropped,
         std::string(delta_name(delta)) + " received without an active content block, dropped");
    return;
  }
  std::visit(
      [&](auto& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, AnthropicTextDelta>) {
          if (auto* t = std::get_if<TextBlock>(&*active_))
            t->text += d.text;
          else
            warn(std::string(kField), WarningAction::Dropped, "text_delta received for non-text block, dropped");
        } else if constexpr (std::is_same_v<D, AnthropicInputJsonDelta>) {
          // Both client and server tool use accept input_json_delta.
          if (auto* t = std::get_if<ToolUseBlock>(&*active_))
            t->input_json += d.partial_json;
          else if (auto* s = std::get_if<ServerToolUseBlock>(&*active_))
            s->input_json += d.partial_json;
          else
            warn(std::string(kField), WarningAction::Dropped, "input_json_delta received for non-tool block, dropped");
        } else if constexpr (std::is_same_v<D, AnthropicCitationsDelta>) {
          if (auto* t = std::get_if<TextBlock>(&*active_))
            t->citations.push_back(std::move(d.citation));
          else
            warn(std::string(kField), WarningAction::Dropped, "citations_delta received for non-text block, dropped");
        } else if constexpr (std::is_same_v<D, AnthropicThinkingDelta>) {
          if (auto* t = std::get_if<ThinkingBlock>(&*active_))
            t->thinking += d.thinking;
          else
            warn(std::string(kField), WarningAction::Dropped,
                 "thinking_delta received for non-thinking block, dropped");
        } else if constexpr (std::is_same_v<D, AnthropicSignatureDelta>) {
          if (auto* t = std::get_if<ThinkingBlock>(&*active_))
            t->signature += d.signature;
          else
            warn(std::string(kField), WarningAction::Dropped,
                 "signature_delta received for non-thinking block, dropped");
        } else {
          warn("content_block_delta.delta.type", WarningAction::Dropped,
               "unknown Anthropic Messages stream delta dropped");
        }
      },
      static_cast<AnthropicStreamDelta::variant&>(delta));
}

// The accumulated input text as one JSON value, read under the payload
// nesting limit; text that does not read (empty or too deep included) gives
// the empty object and a warning quoting the text.
json::RawValue AnthropicCollector::parse_input(std::string&& input_json, std::string_view block_name) {
  // For example, pieces that join to an unfinished text such as {"a": fail to parse here, so the
  // input becomes {} and the warning quotes the unfinished text.
  auto parsed = json::parse_raw_value(input_json);
  if (parsed) return std::move(*parsed);
  warn(std::string(block_name) + ".input", WarningAction::Changed,
       "failed to parse " + std::string(block_name) + " input JSON (" + parsed.error().text() +
           "), replaced with empty object; input_json: " + input_json);
  return json::RawValue::from_canonical("{}");
}

// Keeps the open block before moving it out, so that roll_back_call can bring back a block that
// the call finished.
void AnthropicCollector::finish_active_block() {
  if (!active_) return;
  undo_.active.keep(active_);
  ActiveBlock block = std::move(*active_);
  active_.reset();
  AnthropicKnownOutputContentBlock done = std::visit(
      [&](auto& b) -> AnthropicKnownOutputContentBlock {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, TextBlock>) {
          return AnthropicOutputTextBlock{.text = std::move(b.text), .citations = std::move(b.citations)};
        } else if constexpr (std::is_same_v<B, ToolUseBlock>) {
          json::RawValue input = parse_input(std::move(b.input_json), "tool_use");
          return AnthropicOutputToolUseBlock{
              .id = std::move(b.id), .name = std::move(b.name), .input = std::move(input)};
        } else if constexpr (std::is_same_v<B, ThinkingBlock>) {
          return AnthropicOutputThinkingBlock{.thinking = std::move(b.thinking), .signature = std::move(b.signature)};
        } else {
          json::RawValue input = parse_input(std::move(b.input_json), "server_tool_use");
          return AnthropicOutputServerToolUseBlock{.id = std::move(b.id),
                                                   .name = std::move(b.name),
                                                   .input = std::move(input),
                                                   .caller = std::move(b.caller)};
        }
      },
      block);
  finished_.push_back(std::move(done));
}

namespace {

// The lengths of the two parts of an active block that deltas append to.
std::pair<std::size_t, std::size_t> growing_sizes(const AnthropicCollector::ActiveBlock& block) {
  // For tool-use blocks only one string grows, so the second length is 0 and is never used.
  return std::visit(
      [](const auto& b) -> std::pair<std::size_t, std::size_t> {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, AnthropicCollector::TextBlock>)
          return {b.text.size(), b.citations.size()};
        else if constexpr (std::is_same_v<B, AnthropicCollector::ThinkingBlock>)
          return {b.thinking.size(), b.signature.size()};
        else
          return {b.input_json.size(), 0};
      },
      block);
}

// Only ever shrinks the string, so it cannot undo growth by padding; resizing downward does not
// allocate.
void cut_back(std::string& s, std::size_t size) noexcept {
  if (s.size() > size) s.resize(size);
}

}  // namespace

// Example: with an open text block "Hel", the saved sizes are {3, 0}; if the call then appends
// "lo" and fails, roll_back_call cuts the text back to "Hel".
void AnthropicCollector::begin_call() noexcept {
  undo_.small.save(*this);
  undo_.finished = finished_.mark();
  undo_.warnings.begin(warnings_);
  if (active_) std::tie(undo_.active_sizes[0], undo_.active_sizes[1]) = growing_sizes(*active_);
}

// Discards the kept copies; the finished mark, the warnings mark and the sizes are overwritten by
// the next begin_call.
void AnthropicCollector::commit_call() noexcept {
  undo_.message.drop();
  undo_.delta_usage.drop();
  undo_.delta_stop_sequence.drop();
  undo_.active.drop();
}

void AnthropicCollector::roll_back_call() noexcept {
  undo_.small.restore(*this);
  undo_.message.restore(message_);
  undo_.delta_usage.restore(delta_usage_);
  undo_.delta_stop_sequence.restore(delta_stop_sequence_);
  finished_.cut_back(undo_.finished);
  undo_.warnings.restore(warnings_);
  // An active block that the call replaced or finished comes back whole;
  // else only deltas grew it.
  if (!undo_.active.restore(active_) && active_) {
    std::visit(
        [&](auto& b) {
          using B = std::decay_t<decltype(b)>;
          if constexpr (std::is_same_v<B, TextBlock>) {
            cut_back(b.text, undo_.active_sizes[0]);
            // Citations appended after begin_call are erased from the saved count onward.
            if (b.citations.size() > undo_.active_sizes[1])
              b.citations.erase(b.citations.begin() + static_cast<std::ptrdiff_t>(undo_.active_sizes[1]),
                                b.citations.end());
          } else if constexpr (std::is_same_v<B, ThinkingBlock>) {
            cut_back(b.thinking, undo_.active_sizes[0]);
            cut_back(b.signature, undo_.active_sizes[1]);
          } else {
            cut_back(b.input_json, undo_.active_sizes[0]);
          }
        },
        *active_);
  }
}

// Fails without a message_start even after closing the open block; the last block is closed first
// so it is not lost.
Outcome<ConversionOutput<AnthropicResponse>> AnthropicCollector::finalize() {
  if (auto st = lifecycle_.begin_finalize(); !st) return failure(std::move(st.error()));
  finish_active_block();
  if (!message_)
    return failure(ConversionFailure::invalid_input("cannot collect stream: no message_start event received"));
  ConversionOutput<AnthropicResponse> out;
  out.value = std::move(*message_);
  message_.reset();
  auto& r = out.value;
  // The exchange leaves finished_ and warnings_ empty, just as message_ is reset above.
  r.content = std::exchange(finished_, {});
  // Usage from message_delta replaces the start message's usage only if some delta carried one,
  // while stop_reason and stop_sequence always come from the delta fields, even when no
  // message_delta arrived.
  if (delta_usage_) r.usage = std::move(*delta_usage_);
  r.stop_reason = delta_stop_reason_;
  r.stop_sequence = std::move(delta_stop_sequence_);
  out.warnings = std::exchange(warnings_, {});
  // A missing message_stop adds a warning but does not fail the result.
  if (!message_stop_received_)
    out.append_warning("message_stop", WarningAction::Changed, "stream ended without message_stop event");
  return out;
}

// Wraps the collector in the generic response-collector interface.
std::unique_ptr<ResponseCollector> make_anthropic_collector() {
  return std::make_unique<TypedResponseCollector<AnthropicCollector>>();
}

}  // namespace qx
