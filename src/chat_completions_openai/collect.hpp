// The Chat Completions stream collector: gathers the chunks of one stream
// into one complete response, as if the request had not streamed. Only the
// first choice of a chunk is collected: text, reasoning and refusal deltas
// are concatenated, tool-call deltas gathered by their index, the last
// finish reason kept; the header (id, created, model, system fingerprint,
// service tier) comes from the first chunk, the usage from the last chunk
// that had usage and no choices.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/collector.hpp"
#include "core/undo.hpp"
#include "chat_completions_openai/response.hpp"
#include "chat_completions_openai/stream_chunk.hpp"
#include "core/warning.hpp"

namespace qx {

// One tool call being gathered; text is the concatenated arguments of a
// function call or input of a custom tool call.
struct ChatCompletionsCollectedToolCall {
  enum class Kind : std::uint8_t { Function, Custom };
  Kind kind = Kind::Function;
  std::string id;
  std::string name;
  std::string text;
};

class ChatCompletionsCollector {
public:
  using Event = ChatCompletionsStreamChunk;
  using Response = ChatCompletionsOpenAiResponse;

  static Outcome<Event> read_event(std::string_view text) { return read_chat_completions_stream_chunk_text(text); }
  static void write_response(std::string& out, const Response& response) {
    append_chat_completions_response(out, response);
  }

  // Fails only after finalize, with "cannot feed events after finalize". No
  // chunk content fails: what cannot be collected becomes a warning.
  Outcome<void> feed(Event&& chunk);
  // The first call finishes the collector, whether it succeeds or fails.
  Outcome<ConversionOutput<Response>> finalize();

  // A feed takes effect whole or not at all (core/undo.hpp).
  static constexpr CallUndo call_undo = CallUndo::Hooks;
  void begin_call() noexcept;
  void commit_call() noexcept;
  void roll_back_call() noexcept;

private:
  void add_tool_call_delta(ChatCompletionsStreamToolCall&& delta);

  CollectorLifecycle lifecycle_;
  std::optional<std::uint64_t> created_;
  std::optional<ChatCompletionsUsage> usage_;
  std::string content_;
  std::string reasoning_;
  std::string refusal_;
  std::vector<ConversionWarning> warnings_;
  std::optional<std::string> id_;
  std::optional<std::string> object_;
  std::optional<std::string> model_;
  std::optional<std::string> system_fingerprint_;
  std::optional<std::string> service_tier_;
  std::optional<std::string> role_;
  std::map<std::uint32_t, ChatCompletionsCollectedToolCall> tool_calls_;
  bool finish_seen_ = false;
  bool choices_warned_ = false;
  bool logprobs_warned_ = false;
  std::optional<ChatCompletionsFinishReason> finish_reason_;

  // What a feed changed, for its undoing: the small members whole, the
  // header and role (set once, so set by this call when absent at its
  // start), the lengths of the texts, and each tool call it touched with the
  // length of its text (npos: added by this call).
  using Self = ChatCompletionsCollector;
  struct Undo {
    SmallState<&Self::lifecycle_, &Self::created_, &Self::usage_, &Self::finish_seen_, &Self::choices_warned_,
               &Self::logprobs_warned_, &Self::finish_reason_>
        small;
    bool had_header = false;
    bool had_role = false;
    Grown<std::string> content, reasoning, refusal;
    Grown<std::vector<ConversionWarning>> warnings;
    std::vector<std::pair<std::uint32_t, std::size_t>> tool_calls;
  } undo_;
};

// The collector behind the text interface, empty.
std::unique_ptr<ResponseCollector> make_chat_completions_collector();

}  // namespace qx
