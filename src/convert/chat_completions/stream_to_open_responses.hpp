// Chat Completions stream chunks into Open Responses stream events: the
// events that would have produced the same response. The first chunk opens
// the response; text, refusal and reasoning deltas of the first choice stream
// into a message item and a reasoning item, opened and closed as the kind of
// delta changes; tool calls are gathered per tool-call index; the terminal
// event comes once both the finish reason and the usage are known, or at
// flush. Every loss becomes a warning kept in the converter until taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "chat_completions_openai/stream_chunk.hpp"
#include "convert/chat_completions/tool_call_accum.hpp"
#include "core/format.hpp"
#include "core/stream_converter.hpp"
#include "core/undo.hpp"
#include "json/value.hpp"
#include "open_responses/events.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

enum class ChatCompletionsStreamPhase : std::uint8_t { New, Started, FinishSeen, Finished };

// What a finish reason makes of the response.
struct ChatCompletionsStreamOutcome {
  ResponseStatus status = ResponseStatus::Completed;
  std::optional<std::string> incomplete_reason;
  std::optional<OpenResponsesError> error;
};

ChatCompletionsStreamOutcome chat_completions_stream_outcome(ChatCompletionsFinishReason reason);

// A typed stream stage (see core/stream_converter.hpp): usable alone behind the
// text interface or as the first stage of a chain through the hub.
class ChatCompletionsToOpenResponsesStreamConverter {
public:
  using InputEvent = ChatCompletionsStreamChunk;
  using OutputEvent = OpenResponsesStreamEvent;
  using Events = std::vector<OpenResponsesStreamEvent>;

  static Outcome<ChatCompletionsStreamChunk> read_event(std::string_view text) {
    return read_chat_completions_stream_chunk_text(text);
  }
  // Into the buffers of the chunk the last call read (see EventReader).
  static Outcome<ChatCompletionsStreamChunk> read_event(std::string_view text, ChatCompletionsStreamChunk&& used) {
    return read_chat_completions_stream_chunk_text(text, std::move(used));
  }
  static void write_event(std::string& out, const OpenResponsesStreamEvent& event) {
    append_open_responses_stream_event(out, event);
  }

  // The events one chunk produces (possibly none), appended to `out`. Never
  // fails.
  Outcome<void> transform_into(ChatCompletionsStreamChunk&& chunk, Events& out);
  // The events that end the stream (possibly none). Never fails.
  Events flush_events();

  Outcome<Events> transform(ChatCompletionsStreamChunk&& chunk) { return transform_to_list(*this, std::move(chunk)); }
  Outcome<Events> flush() { return flush_events(); }
  std::vector<ConversionWarning> take_warnings() { return warnings_.take_warnings(); }

  ChatCompletionsStreamPhase phase() const { return phase_; }

  // A call takes effect whole or not at all (core/undo.hpp).
  static constexpr CallUndo call_undo = CallUndo::Hooks;
  void begin_call() noexcept;
  void commit_call() noexcept;
  void roll_back_call() noexcept;

private:
  template <class E>
  void emit(Events& out, E event);
  // Appends a new event with the next sequence number, for the caller to
  // fill in place: for the deltas, which come often.
  template <class E>
  E& emit_new(Events& out);
  OpenResponsesResponse header() const;
  void once_per_stream_warnings(const ChatCompletionsStreamChunk& chunk);
  void on_content(std::string&& text, Events& out);
  void on_refusal(std::string&& text, Events& out);
  void on_reasoning(std::string&& text, Events& out);
  void on_tool_calls(const std::vector<ChatCompletionsStreamToolCall>& calls, Events& out);
  void finish(Events& out);
  void open_message_item(Events& out);
  void close_message_item(ResponseStatus status, Events& out);
  void close_reasoning_item(Events& out);
  ChatCompletionsToolCallContext tool_call_context();

  ChatCompletionsStreamPhase phase_ = ChatCompletionsStreamPhase::New;
  std::string response_id_;
  std::string response_model_;
  std::uint64_t response_created_at_ = 0;
  std::uint64_t next_sequence_number_ = 0;
  std::uint64_t next_output_index_ = 0;
  std::optional<ChatCompletionsUsage> latest_usage_;
  std::optional<ChatCompletionsStreamOutcome> pending_outcome_;

  bool message_open_ = false;
  std::string message_item_id_;
  std::uint64_t message_output_index_ = 0;
  std::uint64_t next_content_index_ = 0;
  bool text_part_open_ = false;
  std::uint64_t text_content_index_ = 0;
  std::string text_buffer_;
  bool refusal_part_open_ = false;
  std::uint64_t refusal_content_index_ = 0;
  std::string refusal_buffer_;

  bool reasoning_open_ = false;
  std::string reasoning_item_id_;
  std::uint64_t reasoning_output_index_ = 0;
  std::string reasoning_buffer_;

  ChatCompletionsToolCallAccumulators tool_call_accumulators_;
  std::vector<OutputItem> completed_items_;

  bool system_fingerprint_warned_ = false;
  bool service_tier_warned_ = false;
  bool obfuscation_warned_ = false;
  WarningContext warnings_;

  // What a call changed, for its undoing: the small members whole, the
  // response id and model (set by the first chunk), the other members (the
  // usage among them, which few chunks carry) copied before a change, and
  // the texts and lists by their length while they only grow.
  using Self = ChatCompletionsToOpenResponsesStreamConverter;
  struct Undo {
    SmallState<&Self::phase_, &Self::response_created_at_, &Self::next_sequence_number_,
               &Self::next_output_index_, &Self::message_open_, &Self::message_output_index_,
               &Self::next_content_index_, &Self::text_part_open_, &Self::text_content_index_,
               &Self::refusal_part_open_, &Self::refusal_content_index_, &Self::reasoning_open_,
               &Self::reasoning_output_index_, &Self::system_fingerprint_warned_, &Self::service_tier_warned_,
               &Self::obfuscation_warned_>
        small;
    Saved<std::optional<ChatCompletionsUsage>> latest_usage;
    Saved<std::optional<ChatCompletionsStreamOutcome>> pending_outcome;
    Saved<std::string> message_item_id, reasoning_item_id;
    Grown<std::string> text_buffer, refusal_buffer, reasoning_buffer;
    Grown<std::vector<OutputItem>> completed_items;
    ChatCompletionsToolCallUndo tool_calls;
    WarningContext::Mark warnings;
  } undo_;
};

}  // namespace qx
