/*
 * Walks the content blocks of an Anthropic Messages response in order and turns each into Open
 * Responses output through an accumulator. Text blocks become message parts that the accumulator
 * keeps pending. Tool uses, thinking and server tool results are pushed as whole items after those
 * parts are flushed. A server_tool_use for web search or tool search is held in the walk until its
 * result block arrives, then emitted as one call carrying the held id and input; calls still held
 * at the end are emitted in progress. The two public entry points differ only in whether item IDs
 * are derived from the response id.
 */
#include "convert/anthropic/response_from_anthropic.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "convert/anthropic/options.hpp"
#include "convert/anthropic/shared.hpp"
#include "json/write.hpp"

namespace qx {

namespace {

// A server tool call waiting for its result block.
struct HeldWebSearch {
  // Id of the server_tool_use block; a later web search result takes the held query only when its
  // tool_use_id equals this.
  std::string id;
  std::optional<std::string> query;
};
struct HeldToolSearch {
  std::string id;
  json::RawValue input;
};

// Matches any server tool name that begins with "tool_search_tool", whatever follows the prefix.
bool is_tool_search_tool_name(std::string_view name) {
  constexpr std::string_view kPrefix = "tool_search_tool";
  return name.size() >= kPrefix.size() && name.starts_with(kPrefix);
}

// Builds a web_search_call whose action is a search with the given query, which may be absent, and
// the given sources.
OutputItem web_search_call(std::string id, WebSearchStatus status, std::optional<std::string> query,
                           std::vector<WebSearchSource> sources) {
  WebSearchSearch search;
  search.query = std::move(query);
  search.sources = std::move(sources);
  return OutputItemWebSearchCall{.id = std::move(id), .status = status, .action = WebSearchAction{std::move(search)}};
}

// The call is always marked as executed by the server; its arguments are the raw input JSON.
OutputItem tool_search_call(std::string id, json::RawValue arguments, ItemStatus status) {
  OutputItemToolSearchCall call;
  call.id = std::move(id);
  call.arguments = std::move(arguments);
  call.execution = ToolSearchExecution::Server;
  call.status = status;
  return call;
}

// Holds at most one pending web search and one pending tool search; a second server_tool_use of
// the same kind before its result replaces the first, which is then never emitted.
class BlockWalk {
 public:
  BlockWalk(OpenResponsesOutputAccumulator& acc, WarningContext& warnings) : acc_(acc), warnings_(warnings) {}

  void block(AnthropicOutputTextBlock& b) {
    OutputTextContent part;
    part.annotations = open_responses_annotation_from_citation_in_response(b.citations, b.text, warnings_);
    part.text = std::move(b.text);
    acc_.push_message_part(std::move(part));
  }

  void block(AnthropicOutputToolUseBlock& b) {
    OutputItemFunctionCall call;
    // The ID is generated after pending message parts are flushed, so a preceding text message is
    // closed before this call is added.
    call.id = acc_.generated_item_id_after_flush(ItemIdKind::FunctionCall, b.id);
    call.call_id = std::move(b.id);
    call.name = std::move(b.name);
    // The tool input's JSON text is taken unparsed as the arguments string.
    call.arguments = b.input.take_text();
    call.status = ItemStatus::Completed;
    (void)acc_.push_flushed_item(std::move(call));  // the ID was derived just before: cannot fail
  }

  void block(AnthropicOutputThinkingBlock& b) {
    OutputItemReasoning item;
    item.id = acc_.generated_item_id_after_flush(ItemIdKind::Reasoning);
    // The thinking text becomes a single summary part, and the signature becomes the encrypted
    // content.
    item.summary.push_back(SummaryTextContent{std::move(b.thinking)});
    item.encrypted_content = std::move(b.signature);
    (void)acc_.push_flushed_item(std::move(item));
  }

  void block(AnthropicOutputRedactedThinkingBlock& b) {
    OutputItemReasoning item;
    item.id = acc_.generated_item_id_after_flush(ItemIdKind::Reasoning);
    // Redacted thinking carries only opaque data, so this item has no summary.
    item.encrypted_content = std::move(b.data);
    (void)acc_.push_flushed_item(std::move(item));
  }

  void block(AnthropicOutputServerToolUseBlock& b) {
    if (b.name == "web_search") {
      // Nothing is emitted yet: the call waits for its web_search_tool_result so the one item can
      // carry the sources.
      web_search_ = HeldWebSearch{std::move(b.id), web_search_query(b.input)};
    } else if (is_tool_search_tool_name(b.name)) {
      tool_search_ = HeldToolSearch{std::move(b.id), std::move(b.input)};
    } else {
      warnings_.push_formatted_warning("server_tool_use", WarningAction::Dropped,
                                       "unsupported server tool '" + b.name + "'");
    }
  }

  void block(AnthropicOutputWebSearchToolResultBlock& b) {
    std::optional<std::string> query;
    // The held query is used only when the ids match; a held call with another id is discarded
    // here without being emitted.
    if (web_search_ && web_search_->id == b.tool_use_id) query = std::move(web_search_->query);
    web_search_.reset();
    auto [status, sources] = open_responses_sources_from_web_search_result(b.content, warnings_);
    acc_.push_item_after_flush(
        web_search_call(std::move(b.tool_use_id), status, std::move(query), std::move(sources)));
  }

  void block(AnthropicOutputToolSearchToolResultBlock& b) {
    std::string id = b.tool_use_id;
    // With nothing held, the call goes out under the result's own tool_use_id, with empty-object
    // arguments.
    json::RawValue arguments = json::RawValue::from_canonical("{}");
    if (tool_search_) {
      id = std::move(tool_search_->id);
      arguments = std::move(tool_search_->input);
      tool_search_.reset();
    }
    // An error result yields only an incomplete call and a warning, with no tool_search_output
    // item.
    if (auto* error = std::get_if<AnthropicToolSearchToolResultError>(&b.content)) {
      warnings_.push_formatted_warning("tool_search_tool_result", WarningAction::Changed,
                                       "tool_search_tool_result error: " + error->error_code);
      acc_.push_item_after_flush(tool_search_call(std::move(id), std::move(arguments), ItemStatus::Incomplete));
      return;
    }
    const auto& result = std::get<AnthropicToolSearchToolSearchResult>(b.content);
    acc_.push_item_after_flush(tool_search_call(std::move(id), std::move(arguments), ItemStatus::Completed));
    OutputItemToolSearchOutput output;
    // The output's id and call_id come from the result block, not from the held call, even when
    // the held call's id differs.
    output.id = b.tool_use_id + "_output";
    output.call_id = b.tool_use_id;
    output.tools = function_tools_from_tool_references(result.tool_references);
    output.execution = ToolSearchExecution::Server;
    output.status = ItemStatus::Completed;
    acc_.push_item_after_flush(std::move(output));
  }

  // Server calls that never got their result close the output, in progress.
  void finish() {
    if (web_search_) {
      acc_.push_item_after_flush(
          web_search_call(std::move(web_search_->id), WebSearchStatus::InProgress, std::move(web_search_->query), {}));
      web_search_.reset();
    }
    if (tool_search_) {
      acc_.push_item_after_flush(
          tool_search_call(std::move(tool_search_->id), std::move(tool_search_->input), ItemStatus::InProgress));
      tool_search_.reset();
    }
    // Closes any trailing text parts into a final message after the held calls have been pushed.
    acc_.flush_pending_message();
  }

 private:
  OpenResponsesOutputAccumulator& acc_;
  WarningContext& warnings_;
  std::optional<HeldWebSearch> web_search_;
  std::optional<HeldToolSearch> tool_search_;
};

}  // namespace

void open_responses_output_from_anthropic_content(OpenResponsesOutputAccumulator& accumulator,
                                                  AnthropicOutputContentBlockList&& content,
                                                  AnthropicConversionContext& ctx) {
  WarningContext& warnings = ctx.warnings;
  BlockWalk walk(accumulator, warnings);
  // Counts every block, unknown ones included, so warnings are reported under content[i] with the
  // block's true position.
  std::size_t i = 0;
  std::move(content).for_each([&](AnthropicOutputContentBlock&& block) {
    warnings.push_warning_path("content", i++);
    // Known blocks are dispatched by type to the matching BlockWalk::block overload; unknown ones
    // are dropped with a warning.
    if (auto* known = std::get_if<AnthropicKnownOutputContentBlock>(&block))
      std::visit([&](auto& b) { walk.block(b); }, static_cast<AnthropicKnownOutputContentBlock::variant&>(*known));
    else
      warnings.push_warning("content_block", WarningAction::Dropped, "unknown content block type");
    warnings.pop_warning_path();
  });
  // Must run after the last block so that calls still waiting for a result, and the last message,
  // reach the accumulator.
  walk.finish();
}

namespace {

ConversionOutput<OpenResponsesResponse> response_to_open_responses(AnthropicResponse&& response, bool ids_dropped) {
  AnthropicConversionContext ctx;
  WarningContext& warnings = ctx.warnings;
  // When IDs are dropped, the accumulator gets an empty response id and leaves item IDs empty
  // instead of deriving them.
  OpenResponsesOutputAccumulator acc(ids_dropped ? std::string() : response.id, ids_dropped);
  open_responses_output_from_anthropic_content(acc, std::move(response.content), ctx);
  auto [status, reason] = open_responses_status_from_anthropic_stop_reason(response.stop_reason);

  ConversionOutput<OpenResponsesResponse> out;
  auto& r = out.value;
  r.output = std::move(acc).finish();
  r.usage = open_responses_usage_from_anthropic(response.usage);
  // The top-level tier wins; the tier inside usage is used only when the top-level one is absent.
  const auto& tier = response.service_tier ? response.service_tier : response.usage.service_tier;
  if (tier) r.service_tier = open_responses_service_tier_from_anthropic(*tier, warnings, "service_tier");

  // Content and tier warnings are moved out first; warnings for the container and stop_sequence
  // fields, which have no Open Responses slot, are then added.
  out.warnings = warnings.take_warnings();
  out.warn_unsupported_fields("Open Responses", {{"container", response.container.has_value()},
                                                 {"stop_sequence", response.stop_sequence.has_value()}});

  // The id is moved out only here, after the accumulator above has been given it.
  r.id = std::move(response.id);
  r.object = "response";
  // The Anthropic response carries no creation time, so it is set to 0.
  r.created_at = 0;
  r.status = status;
  r.model = std::move(response.model);
  if (reason) r.incomplete_details = IncompleteDetails{std::move(*reason)};
  return out;
}

}  // namespace

ConversionOutput<OpenResponsesResponse> convert_anthropic_response_to_open_responses(AnthropicResponse&& response) {
  return response_to_open_responses(std::move(response), false);
}

ConversionOutput<OpenResponsesResponse> convert_anthropic_response_through_open_responses(AnthropicResponse&& response) {
  return response_to_open_responses(std::move(response), true);
}

}  // namespace qx
