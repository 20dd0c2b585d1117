// The Anthropic Messages stream collector: assembles the events of one stream
// into the complete response. The message of the last message_start gives the
// header; content blocks are rebuilt from their start, delta and stop events;
// the last message_delta gives the stop reason, stop sequence and usage.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/collector.hpp"
#include "core/undo.hpp"
#include "anthropic/events.hpp"
#include "anthropic/response.hpp"
#include "core/warning.hpp"

namespace qx {

class AnthropicCollector {
 public:
  using Event = AnthropicStreamEvent;
  using Response = AnthropicResponse;

  static json::Result<Event> read_event(std::string_view text) { return read_anthropic_stream_event_text(text); }
  static void write_response(std::string& out, const Response& response) { append_anthropic_response(out, response); }

  // Fails after finalize, and for an error event (which leaves the collector
  // usable).
  Outcome<void> feed(Event&& event);
  // The first call finishes the collector, whether it succeeds or fails.
  Outcome<ConversionOutput<Response>> finalize();

  // The block being streamed, as far as its deltas have come.
  struct TextBlock {
    std::string text;
    std::vector<AnthropicCitation> citations;
  };
  struct ToolUseBlock {
    std::string id, name, input_json;
  };
  struct ThinkingBlock {
    std::string thinking, signature;
  };
  struct ServerToolUseBlock {
    std::string id, name, input_json;
    std::optional<json::RawValue> caller;
  };
  using ActiveBlock = std::variant<TextBlock, ToolUseBlock, ThinkingBlock, ServerToolUseBlock>;

  // A feed takes effect whole or not at all (core/undo.hpp).
  static constexpr CallUndo call_undo = CallUndo::Hooks;
  void begin_call() noexcept;
  void commit_call() noexcept;
  void roll_back_call() noexcept;

 private:
  void start_block(AnthropicOutputContentBlock&& block);
  void apply_delta(AnthropicStreamDelta&& delta);
  // Moves the active block, if any, to the finished blocks.
  void finish_active_block();
  json::RawValue parse_input(std::string&& input_json, std::string_view block_name);
  void warn(std::string field, WarningAction action, std::string message) {
    warnings_.push_back(ConversionWarning{std::move(field), action, std::move(message)});
  }

  CollectorLifecycle lifecycle_;
  std::optional<AnthropicResponse> message_;
  std::optional<AnthropicUsage> delta_usage_;
  std::optional<AnthropicStopReason> delta_stop_reason_;
  std::optional<std::string> delta_stop_sequence_;
  AnthropicOutputContentBlockList finished_;
  std::optional<ActiveBlock> active_;
  std::vector<ConversionWarning> warnings_;
  bool message_stop_received_ = false;

  // What a feed changed, for its undoing: the small members whole, the
  // others copied before a change, where the finished blocks ended (their
  // last run included, which an unknown block may join), and the lengths of
  // the active block's two growing parts (text and citations, input,
  // thinking and signature).
  using Self = AnthropicCollector;
  struct Undo {
    SmallState<&Self::lifecycle_, &Self::delta_stop_reason_, &Self::message_stop_received_> small;
    Saved<std::optional<AnthropicResponse>> message;
    Saved<std::optional<AnthropicUsage>> delta_usage;
    Saved<std::optional<std::string>> delta_stop_sequence;
    AnthropicOutputContentBlockList::Mark finished;
    Saved<std::optional<ActiveBlock>> active;
    std::size_t active_sizes[2] = {0, 0};
    Grown<std::vector<ConversionWarning>> warnings;
  } undo_;
};

// The collector behind the text interface, empty.
std::unique_ptr<ResponseCollector> make_anthropic_collector();

}  // namespace qx
