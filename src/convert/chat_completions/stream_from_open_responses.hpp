// Open Responses stream events into Chat Completions stream chunks. The
// Chat Completions side is a delta stream: the role rides alone on the first
// chunk, then content, refusal, reasoning and tool-call deltas follow, and a
// terminal response becomes a chunk with the finish reason (and a usage chunk).
// The many events that only open or close items and parts produce nothing.
// Every loss becomes a warning kept in the converter until taken.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chat_completions_openai/stream_chunk.hpp"
#include "core/format.hpp"
#include "core/stream_converter.hpp"
#include "core/undo.hpp"
#include "json/value.hpp"
#include "open_responses/events.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

// A typed stream stage (see core/stream_converter.hpp): usable alone behind the
// text interface or as the last stage of a chain through the hub.
class OpenResponsesToChatCompletionsStreamConverter {
public:
  using InputEvent = OpenResponsesStreamEvent;
  using OutputEvent = ChatCompletionsStreamChunk;
  using Chunks = std::vector<ChatCompletionsStreamChunk>;

  static json::Result<OpenResponsesStreamEvent> read_event(std::string_view text) {
    return read_open_responses_stream_event_text(text);
  }
  static void write_event(std::string& out, const ChatCompletionsStreamChunk& chunk) {
    append_chat_completions_stream_chunk(out, chunk);
  }

  // The chunks one event produces (possibly none), appended to `out`. Never
  // fails.
  Outcome<void> transform_into(OpenResponsesStreamEvent&& event, Chunks& out);
  // Always empty; warns when the stream had events but no terminal one.
  Chunks flush_events();

  Outcome<Chunks> transform(OpenResponsesStreamEvent&& event) { return transform_to_list(*this, std::move(event)); }
  Outcome<Chunks> flush() { return flush_events(); }
  std::vector<ConversionWarning> take_warnings() { return warnings_.take_warnings(); }

  // Takes back the buffers of chunks that were written and are about to be
  // dropped (their header strings and choice lists), so that the next
  // chunks fill them instead of allocating their own.
  void recycle(Chunks& written);

  // A call takes effect whole or not at all (core/undo.hpp).
  static constexpr CallUndo call_undo = CallUndo::Hooks;
  void begin_call() noexcept;
  void commit_call() noexcept;
  void roll_back_call() noexcept;

private:
  // A new chunk at the end of `out` with the response's header members (in
  // a recycled chunk's buffers when there is one); the reference holds until
  // `out` grows again.
  ChatCompletionsStreamChunk& add_chunk(Chunks& out);
  // The choice of a new content chunk at the end of `out`, for the caller
  // to fill, after the chunk with the role when that is still owed; the
  // reference holds until `out` grows again.
  ChatCompletionsStreamChoice& add_choice(std::optional<std::string>&& obfuscation, Chunks& out);
  void record_response_header(const OpenResponsesResponse& response);
  // The tool-call index of the item, and whether this call gave it one.
  std::pair<std::uint32_t, bool> tool_call_index_for_item(const std::string& item_id);
  void record_emitted_tool_arguments(const std::string& item_id, std::string_view text);
  std::optional<std::string> reconcile_inline_tool_arguments(const std::string& item_id, std::string&& inline_text,
                                                             std::string_view warning_field);
  void on_terminal(const OpenResponsesResponse& response, Chunks& out);
  void on_error(ore::Error&& event, Chunks& out);
  void on_arguments_delta(bool custom, std::string&& item_id, std::string&& delta,
                          std::optional<std::string>&& obfuscation, Chunks& out);
  void on_output_item_added(OutputItem&& item, Chunks& out);
  void tool_call_prelude(bool custom, std::string&& item_id, std::string&& call_id, std::string&& name,
                         std::string&& inline_text, Chunks& out);
  void on_content_part_added(const ContentPart& part);

  WarningContext warnings_;
  std::string response_id_;
  std::string model_;
  std::uint64_t created_ = 0;
  std::optional<std::string> service_tier_;
  using ToolCallIndexes = std::unordered_map<std::string, std::uint32_t>;
  using EmittedArguments = std::unordered_map<std::string, std::string>;
  ToolCallIndexes tool_call_indexes_;
  std::uint32_t next_tool_call_index_ = 0;
  EmittedArguments emitted_arguments_;
  bool header_observed_ = false;
  bool role_sent_ = false;
  bool tool_call_emitted_ = false;
  bool event_received_ = false;
  bool terminal_seen_ = false;
  bool missing_header_warned_ = false;
  // Buffers of written chunks, for the next ones (see recycle): no state of
  // the stream, so calls neither note nor undo them.
  struct SpareChunk {
    std::string id, object, model;
    std::vector<ChatCompletionsStreamChoice> choices;
  };
  std::array<SpareChunk, 4> spare_;
  std::size_t spare_count_ = 0;

  // What a call changed, for its undoing: the small members whole, the
  // header (set once, so set by this call when it was not observed at its
  // start), the service tier copied before a change, the one tool-call index
  // an event can add, and the one argument text it can add or grow (its
  // length, npos when added). The map entries are noted by address, which
  // inserting keeps.
  using Self = OpenResponsesToChatCompletionsStreamConverter;
  struct Undo {
    SmallState<&Self::created_, &Self::next_tool_call_index_, &Self::header_observed_, &Self::role_sent_,
               &Self::tool_call_emitted_, &Self::event_received_, &Self::terminal_seen_,
               &Self::missing_header_warned_>
        small;
    bool had_header = false;
    WarningContext::Mark warnings;
    Saved<std::optional<std::string>> service_tier;
    const ToolCallIndexes::value_type* added_index = nullptr;
    struct GrownArguments {
      EmittedArguments::value_type* entry = nullptr;
      std::size_t size = 0;
    } grown_arguments;
  } undo_;
};

}  // namespace qx
