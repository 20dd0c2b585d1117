// Server tool blocks in the stream from Anthropic Messages. A web search is a
// server_tool_use block (the call, its input streamed as partial JSON)
// followed by a web_search_tool_result block; it becomes one web_search_call
// item with its progress events. A tool search is a server_tool_use block
// followed by a tool_search_tool_result block; it becomes a finished
// tool_search_call item and, on success, a tool_search_output item.
#include <string_view>
#include <type_traits>

#include "convert/anthropic/shared.hpp"
#include "convert/anthropic/stream_from_anthropic.hpp"
#include "json/write.hpp"

namespace qx {

namespace {

constexpr std::string_view kWebSearchName = "web_search";
constexpr std::string_view kToolSearchPrefix = "tool_search_tool";

}  // namespace

void AnthropicToOpenResponsesStreamConverter::server_tool_use_start(AnthropicOutputServerToolUseBlock&& block,
                                                                    Events& out) {
  // The block's caller is dropped in every case.
  if (block.name == kWebSearchName) {
    close_pending_message_item(out);
    std::uint64_t o = new_output_index();
    undo_.tool_input_buffer.keep(tool_input_buffer_);
    tool_input_buffer_.clear();
    if (auto query = web_search_query(block.input); query && !query->empty()) {
      json::Object input;
      input.insert("query", json::Value(std::move(*query)));
      tool_input_buffer_ = json::to_string(json::Value(std::move(input)));
    }
    OutputItem item =
        OutputItemWebSearchCall{.id = block.id, .status = WebSearchStatus::InProgress, .action = std::nullopt};
    output_items_.push_back({o, item});
    emit(out, ore::OutputItemAdded{.sequence_number = 0, .output_index = o, .item = std::move(item)});
    emit(out, ore::WebSearchCallInProgress{.sequence_number = 0, .output_index = o, .item_id = block.id});
    active_block_ = active_block::WebSearchToolUse{.id = std::move(block.id), .output_index = o};
  } else if (block.name.starts_with(kToolSearchPrefix)) {
    // Held silently until its result; the open message item stays open.
    undo_.tool_input_buffer.keep(tool_input_buffer_);
    undo_.held_tool_search_call.keep(held_tool_search_call_);
    tool_input_buffer_.clear();
    active_block_ = active_block::ToolSearchToolUse{};
    held_tool_search_call_ = HeldToolSearchCall{.id = std::move(block.id), .input = std::move(block.input)};
  } else {
    // The active block stays as it was.
    context_.warnings.push_formatted_warning("server_tool_use", WarningAction::Dropped,
                                             "unsupported server tool '" + block.name + "'");
  }
}

void AnthropicToOpenResponsesStreamConverter::web_search_tool_use_stop(active_block::WebSearchToolUse&& block,
                                                                       Events& out) {
  undo_.held_web_search_call.keep(held_web_search_call_);
  const std::string& text = undo_.tool_input_buffer.take(tool_input_buffer_);
  // Read with the project's reader under the payload nesting limit, in
  // place (no tree or copy of a large input); text that is not one JSON
  // value (too deep included) gives no query.
  std::optional<std::string> query = web_search_query_of_text(text);
  held_web_search_call_ =
      HeldWebSearchCall{.id = block.id, .query = std::move(query), .output_index = block.output_index};
  emit(out, ore::WebSearchCallSearching{
                .sequence_number = 0, .output_index = block.output_index, .item_id = std::move(block.id)});
}

void AnthropicToOpenResponsesStreamConverter::tool_search_tool_use_stop() {
  undo_.held_tool_search_call.keep(held_tool_search_call_);
  const std::string& text = undo_.tool_input_buffer.take(tool_input_buffer_);
  if (!held_tool_search_call_) return;
  if (auto input = json::parse_raw_value(text)) held_tool_search_call_->input = std::move(*input);
}

void AnthropicToOpenResponsesStreamConverter::web_search_result_start(AnthropicOutputWebSearchToolResultBlock&& block,
                                                                      Events& out) {
  // The open message item is not closed. A held call is taken whatever its
  // id; without one the call is announced here.
  std::string id;
  std::optional<std::string> query;
  std::uint64_t o = 0;
  undo_.held_web_search_call.keep(held_web_search_call_);
  if (auto held = std::exchange(held_web_search_call_, std::nullopt)) {
    id = std::move(held->id);
    query = std::move(held->query);
    o = held->output_index;
  } else {
    o = new_output_index();
    id = std::move(block.tool_use_id);
    emit(out, ore::OutputItemAdded{.sequence_number = 0,
                                   .output_index = o,
                                   .item = OutputItemWebSearchCall{
                                       .id = id, .status = WebSearchStatus::InProgress, .action = std::nullopt}});
    emit(out, ore::WebSearchCallInProgress{.sequence_number = 0, .output_index = o, .item_id = id});
    emit(out, ore::WebSearchCallSearching{.sequence_number = 0, .output_index = o, .item_id = id});
  }
  active_block_ = active_block::WebSearchResult{};
  auto [status, sources] = open_responses_sources_from_web_search_result(block.content, context_.warnings);
  emit(out, ore::WebSearchCallCompleted{.sequence_number = 0, .output_index = o, .item_id = id});
  OutputItem item = OutputItemWebSearchCall{
      .id = id,
      .status = status,
      .action =
          WebSearchAction{WebSearchSearch{.query = std::move(query), .queries = {}, .sources = std::move(sources)}}};
  // The finished call takes the place of the one announced at its output
  // index, so the terminal output lists it once.
  store_output_item(o, item);
  emit(out, ore::OutputItemDone{.sequence_number = 0, .output_index = o, .item = std::move(item)});
}

void AnthropicToOpenResponsesStreamConverter::tool_search_result_start(AnthropicOutputToolSearchToolResultBlock&& block,
                                                                       Events& out) {
  // The open message item is not closed. A held call is taken whatever its id.
  std::string id;
  json::RawValue arguments;
  undo_.held_tool_search_call.keep(held_tool_search_call_);
  if (auto held = std::exchange(held_tool_search_call_, std::nullopt)) {
    id = std::move(held->id);
    arguments = std::move(held->input);
  } else {
    id = block.tool_use_id;
    arguments = json::RawValue::from_canonical("{}");
  }
  if (auto* error = std::get_if<AnthropicToolSearchToolResultError>(&block.content)) {
    context_.warnings.push_formatted_warning("tool_search_tool_result", WarningAction::Changed,
                                             "tool_search_tool_result error: " + error->error_code);
    emit_finished_output_item(OutputItemToolSearchCall{.id = std::move(id),
                                                       .call_id = std::nullopt,
                                                       .arguments = std::move(arguments),
                                                       .execution = ToolSearchExecution::Server,
                                                       .status = ItemStatus::Incomplete},
                              out);
  } else {
    auto& result = std::get<AnthropicToolSearchToolSearchResult>(block.content);
    emit_finished_output_item(OutputItemToolSearchCall{.id = std::move(id),
                                                       .call_id = std::nullopt,
                                                       .arguments = std::move(arguments),
                                                       .execution = ToolSearchExecution::Server,
                                                       .status = ItemStatus::Completed},
                              out);
    emit_finished_output_item(
        OutputItemToolSearchOutput{.id = block.tool_use_id + "_output",
                                   .call_id = block.tool_use_id,
                                   .tools = function_tools_from_tool_references(result.tool_references),
                                   .execution = ToolSearchExecution::Server,
                                   .status = ItemStatus::Completed},
        out);
  }
  active_block_ = active_block::None{};
}

}  // namespace qx
