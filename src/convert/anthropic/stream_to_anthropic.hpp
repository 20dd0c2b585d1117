// The stream converter from Open Responses events to Anthropic Messages
// events. It keeps only a few counters and flags: content block indices are
// assigned by counting block starts, and the deltas and stops of text,
// refusal and function-call blocks address the block started last. The
// sequence numbers, output indices, item IDs and content indices of the
// incoming events are not used. Nothing is buffered, so the end of the
// stream produces nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "anthropic/events.hpp"
#include "convert/anthropic/options.hpp"
#include "core/format.hpp"
#include "core/stream_converter.hpp"
#include "json/value.hpp"
#include "open_responses/events.hpp"
#include "core/warning.hpp"

namespace qx {

class OpenResponsesToAnthropicStreamConverter {
 public:
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = AnthropicStreamEvent;
  using Events = std::vector<AnthropicStreamEvent>;

  static json::Result<InputEvent> read_event(std::string_view text) {
    return read_open_responses_stream_event_text(text);
  }
  static void write_event(std::string& out, const OutputEvent& event) { append_anthropic_stream_event(out, event); }

  // One Open Responses event to the Anthropic events it causes, in order,
  // appended to `out`. Never fails: what Anthropic cannot carry is dropped
  // with a warning.
  Outcome<void> transform_into(InputEvent&& event, Events& out);
  Outcome<Events> transform(InputEvent&& event) { return transform_to_list(*this, std::move(event)); }
  // Nothing is owed at the end of the stream.
  Outcome<Events> flush() { return Events{}; }
  std::vector<ConversionWarning> take_warnings() { return context_.warnings.take_warnings(); }

  // A call takes effect whole or not at all (core/undo.hpp): the state is a
  // few counters and flags, copied at the start of every call.
  static constexpr CallUndo call_undo = CallUndo::Hooks;
  void begin_call() noexcept;
  void commit_call() noexcept {}
  void roll_back_call() noexcept;

  // The events for one piece of reasoning text (none, a delta, or the start
  // of the item's thinking block followed by the delta).
  void emit_thinking_delta(std::string text, Events& out);

 private:
  void response_created(OpenResponsesResponse&& response, Events& out);
  void end_of_message(OpenResponsesResponse&& response, Events& out);
  void output_item_added(OutputItem&& item, Events& out);
  void output_item_done(OutputItem&& item, Events& out);
  void error_event(ore::Error&& error, Events& out);

  std::uint64_t new_block_index() { return next_block_index_++; }
  // The block that text, refusal and function-call deltas and stops address.
  std::uint64_t current_block_index() const { return next_block_index_ == 0 ? 0 : next_block_index_ - 1; }

  std::optional<std::uint64_t> thinking_block_index_;
  std::optional<std::uint64_t> web_search_block_index_;
  AnthropicConversionContext context_;
  std::uint64_t next_block_index_ = 0;
  bool reasoning_item_open_ = false;
  bool thinking_block_open_ = false;
  bool thinking_block_started_ = false;

  using Self = OpenResponsesToAnthropicStreamConverter;
  struct Undo {
    SmallState<&Self::thinking_block_index_, &Self::web_search_block_index_, &Self::next_block_index_,
               &Self::reasoning_item_open_, &Self::thinking_block_open_, &Self::thinking_block_started_>
        state;
    WarningContext::Mark warnings;
  } undo_;
};

}  // namespace qx
