// Tool calls of a Chat Completions stream, gathered per tool-call index for
// the conversion into Open Responses events. A tool call arrives in pieces:
// deltas sharing an index carry, at different moments, the call id, the type,
// the name and fragments of the arguments (or of a custom tool's input). Each
// tool call is announced as an output item once its name and call id are
// known, later fragments stream as delta events, and the end of the stream
// completes every tool call in output order or drops it with a warning when
// it never got a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_completions_openai/stream_chunk.hpp"
#include "open_responses/events.hpp"
#include "open_responses/output.hpp"
#include "core/undo.hpp"
#include "core/warning.hpp"

namespace qx {

// Function or Custom once settled; a settled kind never changes.
enum class ChatCompletionsToolCallKind : std::uint8_t { Function, Custom, Unknown };

struct ChatCompletionsToolCallAccumulator {
  std::optional<std::uint64_t> output_index;  // set at first emission, or at finish
  std::string item_id;                        // derived once, when the output index is known
  std::string call_id;                        // the latest non-empty id
  std::string name;
  std::string arguments;  // function arguments or custom tool input
  bool emitted = false;   // "response.output_item.added" was sent
  ChatCompletionsToolCallKind kind = ChatCompletionsToolCallKind::Unknown;
};

// Ordered by tool-call index, so finishing visits the indexes in ascending order.
using ChatCompletionsToolCallAccumulators = std::map<std::uint32_t, ChatCompletionsToolCallAccumulator>;

// What one call changed in the accumulators, for its undoing (see
// core/undo.hpp): each entry it touched as it was before (its arguments by
// their length) or its absence, and the whole map before finishing empties
// it.
struct ChatCompletionsToolCallUndo {
  struct Entry {
    std::uint32_t index = 0;
    std::optional<ChatCompletionsToolCallAccumulator> before;  // without its arguments; none when added
    std::size_t arguments_size = 0;
  };
  std::vector<Entry> entries;
  Saved<ChatCompletionsToolCallAccumulators> whole;

  // Notes the entry at `index` the first time a call touches it.
  void keep_entry(const ChatCompletionsToolCallAccumulators& accumulators, std::uint32_t index);
  void roll_back(ChatCompletionsToolCallAccumulators& accumulators) noexcept;
  void drop() noexcept {
    entries.clear();
    whole.drop();
  }
};

// The parts of the stream converter's state that tool calls use. Every event
// built takes `next_sequence_number` and advances it.
struct ChatCompletionsToolCallContext {
  ChatCompletionsToolCallAccumulators& accumulators;
  std::uint64_t& next_sequence_number;
  std::uint64_t& next_output_index;
  const std::string& response_id;  // the seed of the derived item IDs
  std::vector<OutputItem>& completed_items;
  WarningContext& warnings;
  ChatCompletionsToolCallUndo* undo = nullptr;  // notes the changes of the call, when given
};

// Applies one tool-call delta and appends its events (none or one). The
// caller has pushed the path segment naming the delta in its chunk.
void accumulate_tool_call_delta(ChatCompletionsToolCallContext ctx, const ChatCompletionsStreamToolCall& delta,
                                std::vector<OpenResponsesStreamEvent>& out);

// Completes every named tool call in output order (announcing those not yet
// announced), appends the finished items to `completed_items` with the given
// status, drops the unnamed ones with a warning, and empties the map.
void finish_tool_call_accumulators(ChatCompletionsToolCallContext ctx, ItemStatus item_status,
                                   std::vector<OpenResponsesStreamEvent>& out);

// The output item of an accumulator whose kind is Function or Custom.
OutputItem tool_call_accumulator_to_item(const ChatCompletionsToolCallAccumulator& acc, ItemStatus status);

// Moves the entries out in ascending index order, leaving the map empty.
std::vector<std::pair<std::uint32_t, ChatCompletionsToolCallAccumulator>> collect_tool_call_accumulators(
    ChatCompletionsToolCallAccumulators& accumulators);

}  // namespace qx
