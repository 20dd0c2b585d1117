/*
 * Applies Chat Completions tool-call deltas to per-index accumulators and turns them into Open
 * Responses events. accumulate_tool_call_delta settles each call's kind, appends its name and
 * argument pieces, announces the item once both a name and a call id are known, and then streams
 * later fragments as delta events. finish_tool_call_accumulators empties the map, orders the calls
 * by output index and emits their done events. Both functions take sequence and output indexes
 * from counters they share with the stream converter through the context. When the context carries
 * an undo, each change is noted before it is made, so roll_back can restore the map.
 */
#include "convert/chat_completions/tool_call_accum.hpp"

#include <algorithm>
#include <string_view>

#include "convert/chat_completions/response_common.hpp"

namespace qx {

namespace {

using Kind = ChatCompletionsToolCallKind;

// Callers build each event with sequence number 0 and it is stamped here, so the numbers in `out`
// rise in the order the events were appended.
template <class E>
void emit(ChatCompletionsToolCallContext& ctx, std::vector<OpenResponsesStreamEvent>& out, E event) {
  event.sequence_number = ctx.next_sequence_number++;
  out.emplace_back(std::move(event));
}

// The kind a delta implies by its type member and its payloads, with the
// warnings of a type that contradicts or does not name a kind. `declared` is
// set when the type names a kind exactly.
Kind infer_kind(const ChatCompletionsStreamToolCall& delta, std::optional<Kind>& declared, WarningContext& warnings) {
  const bool has_function = delta.function.has_value();
  const bool has_custom = delta.custom.has_value();
  // An unrecognised type warns and then falls through to the payload checks below. It leaves
  // `declared` unset, so it can never raise the mid-stream type change warning.
  if (delta.type) {
    const std::string& type = *delta.type;
    if (type == "function") {
      declared = Kind::Function;
      if (has_custom && !has_function) {
        warnings.push_warning("type", WarningAction::Changed,
                              "tool call type=function carried only custom payload; inferred custom tool call");
        return Kind::Custom;
      }
      return Kind::Function;
    }
    if (type == "custom") {
      declared = Kind::Custom;
      return Kind::Custom;
    }
    warnings.push_formatted_warning("type", WarningAction::Changed,
                                    "unsupported tool call type '" + type + "', inferred from payload when possible");
  }
  if (has_function && has_custom) {
    warnings.push_warning("tool_call", WarningAction::Changed,
                          "tool call delta contained both function and custom payloads; defaulted to function payload");
    return Kind::Function;
  }
  if (has_function) return Kind::Function;
  if (has_custom) return Kind::Custom;
  return Kind::Unknown;
}

// A piece counts when it is present and not empty.
std::string_view piece(const std::optional<std::string>& s) { return s ? std::string_view(*s) : std::string_view(); }

// Both views borrow from the delta, so they are valid only while it lives; the caller appends them
// to owned strings at once.
struct Pieces {
  std::string_view name;
  std::string_view text;
};

// The name and text pieces by the settled kind. A custom call falls back on
// the function payload for a piece its custom payload lacks; a function call
// never reads the custom payload.
Pieces take_pieces(const ChatCompletionsStreamToolCall& delta, Kind kind) {
  std::string_view fn_name = delta.function ? piece(delta.function->name) : std::string_view();
  std::string_view fn_args = delta.function ? piece(delta.function->arguments) : std::string_view();
  if (kind == Kind::Function) return {.name = fn_name, .text = fn_args};
  std::string_view c_name = delta.custom ? piece(delta.custom->name) : std::string_view();
  std::string_view c_input = delta.custom ? piece(delta.custom->input) : std::string_view();
  // Each piece falls back on its own. For example, a Custom delta with an empty custom input and
  // function arguments `{"a"` yields the text `{"a"` and keeps the custom name if it has one.
  return {.name = c_name.empty() ? fn_name : c_name, .text = c_input.empty() ? fn_args : c_input};
}

void derive_id(ChatCompletionsToolCallAccumulator& acc, const std::string& seed) {
  // Once derived, an ID stays, so a call announced during the stream keeps the ID its added event
  // carried when finishing calls this again. The output index must already be set; both callers
  // assign it just before.
  if (!acc.item_id.empty()) return;
  const ItemIdKind id_kind = acc.kind == Kind::Custom ? ItemIdKind::CustomToolCall : ItemIdKind::FunctionCall;
  acc.item_id = tool_call_output_item_id(seed, id_kind, *acc.output_index, acc.call_id);
}

void announce(ChatCompletionsToolCallContext& ctx, const ChatCompletionsToolCallAccumulator& acc,
              std::vector<OpenResponsesStreamEvent>& out) {
  emit(ctx, out,
       ore::OutputItemAdded{.sequence_number = 0,
                            .output_index = *acc.output_index,
                            .item = tool_call_accumulator_to_item(acc, ItemStatus::InProgress)});
}

}  // namespace

OutputItem tool_call_accumulator_to_item(const ChatCompletionsToolCallAccumulator& acc, ItemStatus status) {
  if (acc.kind == Kind::Custom)
    return OutputItemCustomToolCall{
        .id = acc.item_id, .call_id = acc.call_id, .name = acc.name, .input = acc.arguments, .status = status};
  return OutputItemFunctionCall{
      .id = acc.item_id, .call_id = acc.call_id, .name = acc.name, .arguments = acc.arguments, .status = status};
}

void ChatCompletionsToolCallUndo::keep_entry(const ChatCompletionsToolCallAccumulators& accumulators,
                                            std::uint32_t index) {
  // Only the first touch within a call is noted, so the saved state predates the call even when
  // one chunk carries several deltas for the same index.
  for (const auto& e : entries)
    if (e.index == index) return;
  Entry entry{.index = index, .before = std::nullopt, .arguments_size = 0};
  if (auto found = accumulators.find(index); found != accumulators.end()) {
    const auto& acc = found->second;
    // The arguments are not copied and only their length is kept. Within a call they only grow, so
    // cutting them back to `arguments_size` restores them.
    entry.before = ChatCompletionsToolCallAccumulator{.output_index = acc.output_index,
                                                      .item_id = acc.item_id,
                                                      .call_id = acc.call_id,
                                                      .name = acc.name,
                                                      .arguments = {},
                                                      .emitted = acc.emitted,
                                                      .kind = acc.kind};
    entry.arguments_size = acc.arguments.size();
  }
  entries.push_back(std::move(entry));
}

void ChatCompletionsToolCallUndo::roll_back(ChatCompletionsToolCallAccumulators& accumulators) noexcept {
  // The map as finishing found it, then each touched entry as it was.
  whole.restore(accumulators);
  for (auto& e : entries) {
    auto found = accumulators.find(e.index);
    if (found == accumulators.end()) continue;
    // No saved state means this call created the entry, so it is erased.
    if (!e.before) {
      accumulators.erase(found);
      continue;
    }
    // The grown arguments are taken out before the saved copy, whose arguments are empty, replaces
    // the entry. They are then cut back and put back in.
    std::string arguments = std::move(found->second.arguments);
    if (arguments.size() > e.arguments_size) arguments.resize(e.arguments_size);
    found->second = std::move(*e.before);
    found->second.arguments = std::move(arguments);
  }
  // Clears the notes so the next call starts with none.
  drop();
}

void accumulate_tool_call_delta(ChatCompletionsToolCallContext ctx, const ChatCompletionsStreamToolCall& delta,
                                std::vector<OpenResponsesStreamEvent>& out) {
  // This is noted before `operator[]` below, which creates a missing entry that would otherwise
  // look as if it had existed before the call.
  if (ctx.undo) ctx.undo->keep_entry(ctx.accumulators, delta.index);
  ChatCompletionsToolCallAccumulator& acc = ctx.accumulators[delta.index];

  std::optional<Kind> declared;
  const Kind implied = infer_kind(delta, declared, ctx.warnings);

  // An empty id never overwrites a known one. A later non-empty id replaces the call id even after
  // the item is announced, but the item ID derived from the first one stays.
  if (delta.id && !delta.id->empty()) acc.call_id = *delta.id;

  // While the kind is unknown, a delta with no usable type and no payload changes nothing beyond
  // the call id kept above.
  if (acc.kind == Kind::Unknown) {
    if (implied == Kind::Unknown) return;
    acc.kind = implied;
  } else if (declared && *declared != acc.kind) {
    ctx.warnings.push_warning("type", WarningAction::Changed, "tool call type changed mid-stream; kept original type");
  }

  const Pieces p = take_pieces(delta, acc.kind);
  acc.name += p.name;
  acc.arguments += p.text;

  // Once the call is announced, only argument text produces events. Name pieces arriving later
  // still extend `acc.name` for the final item but emit nothing.
  if (acc.emitted) {
    if (!p.text.empty()) {
      if (acc.kind == Kind::Custom)
        emit(ctx, out,
             ore::CustomToolCallInputDelta{.sequence_number = 0,
                                           .item_id = acc.item_id,
                                           .output_index = *acc.output_index,
                                           .delta = std::string(p.text),
                                           .obfuscation = {}});
      else
        emit(ctx, out,
             ore::FunctionCallArgumentsDelta{.sequence_number = 0,
                                             .item_id = acc.item_id,
                                             .output_index = *acc.output_index,
                                             .delta = std::string(p.text),
                                             .obfuscation = {}});
    }
    return;
  }

  // Until both a name and a call id are known, pieces accumulate without events. The added event,
  // sent now or at finish, carries everything gathered so far.
  if (acc.name.empty() || acc.call_id.empty()) return;
  // Output indexes come from the counter shared with the message and reasoning items, so tool
  // calls announced during the stream are numbered in the order they were announced.
  if (!acc.output_index) acc.output_index = ctx.next_output_index++;
  derive_id(acc, ctx.response_id);
  acc.emitted = true;
  announce(ctx, acc, out);
}

std::vector<std::pair<std::uint32_t, ChatCompletionsToolCallAccumulator>> collect_tool_call_accumulators(
    ChatCompletionsToolCallAccumulators& accumulators) {
  std::vector<std::pair<std::uint32_t, ChatCompletionsToolCallAccumulator>> list;
  list.reserve(accumulators.size());
  // Map iteration ascends by index, so the list starts in tool-call index order.
  for (auto& [index, acc] : accumulators) list.emplace_back(index, std::move(acc));
  accumulators.clear();
  return list;
}

void finish_tool_call_accumulators(ChatCompletionsToolCallContext ctx, ItemStatus item_status,
                                   std::vector<OpenResponsesStreamEvent>& out) {
  // The whole map is saved before the collection below moves every accumulator out of it.
  if (ctx.undo) ctx.undo->whole.keep(ctx.accumulators);
  auto list = collect_tool_call_accumulators(ctx.accumulators);

  // Named calls that were never announced take their output indexes now, in
  // tool-call index order, after every index handed out during the stream.
  for (auto& [index, acc] : list) {
    // Unnamed calls get no output index and no ID. For example, with index 0 announced at output
    // 2, index 1 unnamed, index 2 named but unannounced, and the counter at 4, index 2 takes 4 and
    // the final order is 0, 2, 1.
    if (acc.name.empty()) continue;
    if (!acc.output_index) acc.output_index = ctx.next_output_index++;
    derive_id(acc, ctx.response_id);
  }

  // Output order; the unnamed ones (no output index) last, in index order.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    const auto& x = a.second.output_index;
    const auto& y = b.second.output_index;
    // A missing output index sorts after any present one, and the stable sort keeps the unnamed
    // calls in index order.
    if (!x) return false;
    if (!y) return true;
    return *x < *y;
  });

  for (auto& [index, acc] : list) {
    if (acc.name.empty()) {
      // The path names the call's index, so the drop warning points at that tool call; it is
      // popped before moving on.
      ctx.warnings.push_warning_path("tool_calls", index);
      if (acc.kind == Kind::Custom)
        ctx.warnings.push_warning("custom.name", WarningAction::Dropped,
                                  "tool call finalized without a custom tool name");
      else
        ctx.warnings.push_warning("function.name", WarningAction::Dropped,
                                  "tool call finalized without a function name");
      ctx.warnings.pop_warning_path();
      continue;
    }
    const std::uint64_t oi = *acc.output_index;
    // A call that was named but never given a call id reaches here unannounced and is announced
    // now with whatever call id it has.
    if (!acc.emitted) announce(ctx, acc, out);
    if (acc.kind == Kind::Custom)
      emit(ctx, out,
           ore::CustomToolCallInputDone{
               .sequence_number = 0, .item_id = acc.item_id, .output_index = oi, .input = acc.arguments});
    else
      emit(ctx, out,
           ore::FunctionCallArgumentsDone{
               .sequence_number = 0, .item_id = acc.item_id, .output_index = oi, .arguments = acc.arguments});
    // The item is copied into `completed_items` and moved into the done event, so both carry the
    // status passed in.
    OutputItem item = tool_call_accumulator_to_item(acc, item_status);
    ctx.completed_items.push_back(item);
    emit(ctx, out, ore::OutputItemDone{.sequence_number = 0, .output_index = oi, .item = std::move(item)});
  }
}

}  // namespace qx
