// The stream converter from Anthropic Messages events to Open Responses
// events. Anthropic events carry none of what Open Responses events need
// (sequence numbers, output indices, item IDs, content indices, the response
// of the terminal event), so the converter numbers what it emits itself,
// derives item IDs from the message id, accumulates every text, argument and
// signature delta, keeps the finished output items and rebuilds the whole
// response at message_stop. Nothing is emitted at the end of the stream.
//
// Server tool blocks (web search and tool search) are handled in
// server_tools_stream.cpp, on the same state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "anthropic/events.hpp"
#include "convert/anthropic/options.hpp"
#include "convert/anthropic/shared.hpp"
#include "core/format.hpp"
#include "core/stream_converter.hpp"
#include "core/undo.hpp"
#include "json/value.hpp"
#include "open_responses/events.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

// A citation of the text block being streamed: the place the block's text
// had reached when it arrived, in characters and bytes (none for citations of
// the block start).
struct PendingCitation {
  std::optional<TextMark> span_start;
  AnthropicCitation citation;
};

// The content block being streamed.
namespace active_block {
struct None {};
struct Text {};
struct ToolUse {
  std::string call_id;
  std::string name;
  std::string item_id;
  std::uint64_t output_index = 0;
};
struct Thinking {
  std::string item_id;
  std::uint64_t output_index = 0;
};
struct RedactedThinking {};
struct WebSearchToolUse {
  std::string id;
  std::uint64_t output_index = 0;
};
struct WebSearchResult {};
struct ToolSearchToolUse {};
}  // namespace active_block

using AnthropicActiveBlock =
    std::variant<active_block::None, active_block::Text, active_block::ToolUse, active_block::Thinking,
                 active_block::RedactedThinking, active_block::WebSearchToolUse, active_block::WebSearchResult,
                 active_block::ToolSearchToolUse>;

// The name warning texts give the active block.
std::string_view active_block_name(const AnthropicActiveBlock& block);

// A finished output item with the output index it was announced at.
struct FinishedOutputItem {
  std::uint64_t output_index = 0;
  OutputItem item;
};

class AnthropicToOpenResponsesStreamConverter {
 public:
  using InputEvent = AnthropicStreamEvent;
  using OutputEvent = OpenResponsesStreamEvent;
  using Events = std::vector<OpenResponsesStreamEvent>;

  static json::Result<InputEvent> read_event(std::string_view text) { return read_anthropic_stream_event_text(text); }
  static void write_event(std::string& out, const OutputEvent& event) {
    append_open_responses_stream_event(out, event);
  }

  // One Anthropic event to the Open Responses events it causes, in order,
  // appended to `out`. Fails only for an error event before message_start
  // (InvalidInput), with the state unchanged.
  Outcome<void> transform_into(InputEvent&& event, Events& out);
  Outcome<Events> transform(InputEvent&& event) { return transform_to_list(*this, std::move(event)); }
  // Nothing is owed at the end of the stream: a stream without message_stop
  // ends without a terminal event.
  Outcome<Events> flush() { return Events{}; }
  std::vector<ConversionWarning> take_warnings() { return context_.warnings.take_warnings(); }

  // A call takes effect whole or not at all (core/undo.hpp).
  static constexpr CallUndo call_undo = CallUndo::Hooks;
  void begin_call() noexcept;
  void commit_call() noexcept;
  void roll_back_call() noexcept;

 private:
  // Gives the event the next sequence number and appends it.
  template <class E>
  void emit(Events& out, E event) {
    event.sequence_number = next_sequence_number_++;
    out.emplace_back(std::move(event));
  }
  // Appends a new event with the next sequence number, for the caller to
  // fill in place: for the deltas, which come often.
  template <class E>
  E& emit_new(Events& out) {
    auto& event = *std::get_if<E>(&out.emplace_back(std::in_place_type<E>));
    event.sequence_number = next_sequence_number_++;
    return event;
  }
  std::uint64_t new_output_index() { return next_output_index_++; }
  // The content index of the open message item's current part.
  std::uint64_t current_part_index() const { return message_part_count_ == 0 ? 0 : message_part_count_ - 1; }

  void message_start(AnthropicResponse&& message, Events& out);
  void message_stop(Events& out);
  Outcome<void> error_event(AnthropicStreamError&& error, Events& out);

  void block_start(AnthropicOutputContentBlock&& block, Events& out);
  void text_start(AnthropicOutputTextBlock&& block, Events& out);
  void tool_use_start(AnthropicOutputToolUseBlock&& block, Events& out);
  void thinking_start(Events& out);
  void redacted_thinking_start(AnthropicOutputRedactedThinkingBlock&& block, Events& out);

  void block_delta(AnthropicStreamDelta&& delta, Events& out);
  void block_stop(Events& out);
  void text_stop(Events& out);
  void tool_use_stop(active_block::ToolUse&& block, Events& out);
  void thinking_stop(active_block::Thinking&& block, Events& out);

  // Server tool blocks.
  void server_tool_use_start(AnthropicOutputServerToolUseBlock&& block, Events& out);
  void web_search_tool_use_stop(active_block::WebSearchToolUse&& block, Events& out);
  void tool_search_tool_use_stop();
  void web_search_result_start(AnthropicOutputWebSearchToolResultBlock&& block, Events& out);
  void tool_search_result_start(AnthropicOutputToolSearchToolResultBlock&& block, Events& out);

  // Finishes the open message item, if any (0 or 1 event).
  void close_pending_message_item(Events& out);
  // Announces and finishes a complete item at once, at a new output index.
  void emit_finished_output_item(OutputItem item, Events& out);
  // Puts a finished item into the terminal output: it replaces the item
  // announced at the same output index, else it is appended.
  void store_output_item(std::uint64_t output_index, OutputItem item);
  std::vector<OutputItem> take_output_items();

  OpenResponsesResponse response_header(ResponseStatus status, std::vector<OutputItem> output,
                                        std::optional<Usage> usage,
                                        std::optional<IncompleteDetails> incomplete_details) const;

  std::optional<AnthropicUsage> last_usage_;
  AnthropicConversionContext context_;
  std::string response_id_;
  std::string model_;
  std::string message_item_id_;
  std::string text_buffer_;
  // The characters of text_buffer_, kept as it grows: a citation takes its
  // place from here and the block's stop its length, without counting.
  std::uint64_t text_chars_ = 0;
  std::vector<PendingCitation> pending_citations_;
  std::string tool_input_buffer_;
  std::string thinking_buffer_;
  std::string signature_buffer_;
  std::vector<ContentPart> message_parts_;
  std::vector<FinishedOutputItem> output_items_;
  struct HeldWebSearchCall {
    std::string id;
    std::optional<std::string> query;
    std::uint64_t output_index = 0;
  };
  std::optional<HeldWebSearchCall> held_web_search_call_;
  struct HeldToolSearchCall {
    std::string id;
    json::RawValue input;
  };
  std::optional<HeldToolSearchCall> held_tool_search_call_;
  AnthropicActiveBlock active_block_;
  std::uint64_t next_sequence_number_ = 0;
  std::uint64_t next_output_index_ = 0;
  std::uint64_t message_part_count_ = 0;
  std::uint64_t message_output_index_ = 0;
  bool message_open_ = false;
  std::optional<ServiceTier> service_tier_;
  std::optional<AnthropicStopReason> stop_reason_;

  // What a call changed, for its undoing: the small members whole, the
  // other members copied before a change, and the texts and lists by their
  // length while they only grow.
  using Self = AnthropicToOpenResponsesStreamConverter;
  struct Undo {
    SmallState<&Self::next_sequence_number_, &Self::next_output_index_, &Self::message_part_count_,
               &Self::message_output_index_, &Self::message_open_, &Self::service_tier_, &Self::stop_reason_,
               &Self::text_chars_>
        small;
    WarningContext::Mark warnings;
    Saved<std::optional<AnthropicUsage>> last_usage;
    Saved<std::string> response_id, model, message_item_id;
    Grown<std::string> text_buffer, tool_input_buffer, thinking_buffer, signature_buffer;
    Grown<std::vector<PendingCitation>> pending_citations;
    Grown<std::vector<ContentPart>> message_parts;
    Grown<std::vector<FinishedOutputItem>> output_items;
    Saved<std::optional<HeldWebSearchCall>> held_web_search_call;
    Saved<std::optional<HeldToolSearchCall>> held_tool_search_call;
    Saved<AnthropicActiveBlock> active_block;
  } undo_;
};

}  // namespace qx
