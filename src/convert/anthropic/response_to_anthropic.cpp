/*
 * Turns a finished Open Responses response into a complete Anthropic Messages response. Responses
 * that are failed, in progress, queued or that carry an error are refused before any work.
 * Otherwise the stop reason is derived from the status and the last item, and each output item is
 * visited in order by ItemConversion, which appends content blocks to the result and pushes
 * warnings under output[i]. Service tier, usage and the fixed fields are set afterwards, and
 * request fields echoed in the response that Anthropic has no place for are reported as
 * unsupported.
 */
#include "convert/anthropic/response_to_anthropic.hpp"

#include <string>
#include <type_traits>
#include <utility>

#include "convert/anthropic/options.hpp"
#include "convert/anthropic/shared.hpp"

namespace qx {

namespace {

// Returns an empty outcome for completed and incomplete responses without an error; every other
// case gives an InvalidInput failure naming the reason.
Outcome<void> refuse_unfinished(const OpenResponsesResponse& r) {
  auto refuse = [](std::string_view what) {
    return failure(ConversionFailure::invalid_input(std::string(what) +
                                                    " cannot be converted to a non-streaming Anthropic response"));
  };
  switch (r.status) {
    case ResponseStatus::Failed: return refuse("failed Open Responses response");
    case ResponseStatus::InProgress: return refuse("in-progress Open Responses response");
    case ResponseStatus::Queued: return refuse("queued Open Responses response");
    case ResponseStatus::Completed:
    case ResponseStatus::Incomplete: break;
  }
  if (r.error) return refuse("Open Responses response error");
  return {};
}

// Completed ends with tool_use when the last output item is a function call, and with end_turn
// otherwise. Only incomplete responses reach the rest: a reason of "pause_turn" or "stop_sequence"
// carries over, while any other reason, such as "content_filter", or no details at all, gives
// max_tokens.
AnthropicStopReason stop_reason_of(const OpenResponsesResponse& r) {
  if (r.status == ResponseStatus::Completed)
    return !r.output.empty() && std::holds_alternative<OutputItemFunctionCall>(r.output.back())
               ? AnthropicStopReason::ToolUse
               : AnthropicStopReason::EndTurn;
  const std::string* reason = r.incomplete_details ? &r.incomplete_details->reason : nullptr;
  if (reason && *reason == "pause_turn") return AnthropicStopReason::PauseTurn;
  if (reason && *reason == "stop_sequence") return AnthropicStopReason::StopSequence;
  return AnthropicStopReason::MaxTokens;
}

AnthropicOutputContentBlock text_block(std::string text, std::vector<AnthropicCitation> citations = {}) {
  return AnthropicKnownOutputContentBlock{
      AnthropicOutputTextBlock{.text = std::move(text), .citations = std::move(citations)}};
}

// Appends Anthropic content blocks to a caller-owned list, in the order items are given. One item
// may add several blocks (a message's parts), two (a web search call and its result) or none
// (dropped with a warning).
class ItemConversion {
 public:
  ItemConversion(AnthropicOutputContentBlockList& content, AnthropicConversionContext& ctx)
      : content_(content), warnings_(ctx.warnings), options_(ctx.options) {}

  void item(OutputItemMessage& m) {
    // Only assistant messages fit an Anthropic response; a message with any other role is dropped
    // whole, all of its parts included.
    if (m.role != MessageRole::Assistant) {
      warnings_.push_warning("role", WarningAction::Dropped,
                             "non-assistant output message role is not valid in Anthropic response");
      return;
    }
    for (std::size_t j = 0; j < m.content.size(); ++j) {
      warnings_.push_warning_path("content", j);
      part(m.content[j]);
      warnings_.pop_warning_path();
    }
  }

  void item(OutputItemFunctionCall& c) {
    // The arguments are read under the payload nesting limit: text that is
    // not one JSON value, too deep included, is malformed.
    json::RawValue input;
    if (auto parsed = json::parse_raw_value(c.arguments)) {
      input = std::move(*parsed);
    } else {
      input = json::RawValue::from_canonical("{}");
      warnings_.push_warning("arguments", WarningAction::Changed,
                             "malformed JSON arguments, replaced with empty object");
    }
    // The call_id, not the item id, becomes the tool_use block's id.
    push(AnthropicOutputToolUseBlock{.id = std::move(c.call_id), .name = std::move(c.name), .input = std::move(input)});
  }

  void item(OutputItemFunctionCallOutput&) {
    warnings_.push_warning("function_call_output", WarningAction::Dropped, "not valid in Anthropic response output");
  }
  void item(OutputItemCustomToolCall&) {
    warnings_.push_warning("custom_tool_call", WarningAction::Dropped,
                           "custom tool calls are not supported in Anthropic");
  }
  void item(OutputItemCustomToolCallOutput&) {
    warnings_.push_warning("custom_tool_call_output", WarningAction::Dropped, "not valid in Anthropic response output");
  }

  // Summaries become one thinking block; without summaries, encrypted content alone becomes
  // redacted_thinking; with neither, the item is dropped.
  void item(OutputItemReasoning& r) {
    if (!r.summary.empty()) {
      std::string thinking;
      bool first = true;
      // Only text and summary_text parts contribute, joined by newlines: summaries "a" and "b"
      // give "a\nb". A summary list with no such parts still yields a thinking block, with empty
      // text.
      for (auto& s : r.summary) {
        const std::string* text = nullptr;
        if (auto* t = std::get_if<TextContent>(&s))
          text = &t->text;
        else if (auto* st = std::get_if<SummaryTextContent>(&s))
          text = &st->text;
        if (!text) continue;
        if (!first) thinking += '\n';
        thinking += *text;
        first = false;
      }
      push(AnthropicOutputThinkingBlock{.thinking = std::move(thinking),
                                        .signature = std::move(r.encrypted_content).value_or("")});
    } else if (r.encrypted_content) {
      push(AnthropicOutputRedactedThinkingBlock{std::move(*r.encrypted_content)});
    } else {
      warnings_.push_warning("reasoning", WarningAction::Dropped, "empty reasoning item");
    }
  }

  void item(OutputItemWebSearchCall& w) {
    // Only a search action supplies a query and sources; any other action, or none, gives an empty
    // query and no results.
    WebSearchSearch* search = w.action ? std::get_if<WebSearchSearch>(&*w.action) : nullptr;
    json::Object input;
    input.insert("query", json::Value(search && search->query ? *search->query : std::string()));
    // The id is copied here because it is moved into the result block below; the tool name comes
    // from the conversion options.
    push(AnthropicOutputServerToolUseBlock{.id = w.id,
                                           .name = std::string(options_.web_search_tool_name),
                                           .input = json::Value(std::move(input)),
                                           .caller = std::nullopt});
    std::vector<AnthropicWebSearchToolResultItem> results;
    // A failed call becomes a single error result with code "unavailable", whatever sources it
    // had.
    if (w.status == WebSearchStatus::Failed)
      results.push_back(AnthropicWebSearchToolResultError{"unavailable"});
    else if (search)
      results = anthropic_web_search_results_from_sources(std::move(search->sources));
    push(AnthropicOutputWebSearchToolResultBlock{.tool_use_id = std::move(w.id), .content = std::move(results)});
  }

  void item(OutputItemToolSearchCall&) {
    warnings_.push_warning("tool_search_call", WarningAction::Dropped,
                           "tool_search_call is not supported in Anthropic response");
  }
  void item(OutputItemToolSearchOutput&) {
    warnings_.push_warning("tool_search_output", WarningAction::Dropped,
                           "tool_search_output is not supported in Anthropic response");
  }
  void item(OutputItemUnknown&) {
    warnings_.push_warning("type", WarningAction::Dropped, "unknown Open Responses output item dropped");
  }

 private:
  template <class B>
  void push(B block) {
    content_.push_back(AnthropicKnownOutputContentBlock{std::move(block)});
  }

  // Output text keeps its annotations as citations, refusals become plain text, input image and
  // file parts are dropped with a warning, and the text of any other part type becomes a text
  // block.
  void part(ContentPart& p) {
    std::visit(
        [&](auto& v) {
          using P = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<P, OutputTextContent>) {
            content_.push_back(text_block(std::move(v.text), anthropic_citations_from_annotations(v.annotations)));
          } else if constexpr (std::is_same_v<P, RefusalContent>) {
            content_.push_back(text_block(std::move(v.refusal)));
          } else if constexpr (std::is_same_v<P, InputImageContent> || std::is_same_v<P, InputFileContent>) {
            warnings_.push_warning("content_part", WarningAction::Dropped, "input-type content in output");
          } else {
            content_.push_back(text_block(std::move(v.text)));
          }
        },
        static_cast<ContentPart::variant&>(p));
  }

  AnthropicOutputContentBlockList& content_;
  WarningContext& warnings_;
  const AnthropicConversionOptions& options_;
};

}  // namespace

Outcome<ConversionOutput<AnthropicResponse>> convert_open_responses_response_to_anthropic(
    OpenResponsesResponse&& response) {
  // The refusal check runs first, so a refused response yields only the failure and no warnings.
  if (auto refused = refuse_unfinished(response); !refused) return failure(std::move(refused.error()));

  AnthropicConversionContext ctx;
  WarningContext& warnings = ctx.warnings;
  ConversionOutput<AnthropicResponse> out;
  auto& a = out.value;
  // Derived from the output before the items are visited and their contents moved out.
  a.stop_reason = stop_reason_of(response);

  // One block per item is only a starting capacity: messages can add more blocks and dropped items
  // none.
  a.content.reserve(response.output.size());
  ItemConversion items(a.content, ctx);
  for (std::size_t i = 0; i < response.output.size(); ++i) {
    warnings.push_warning_path("output", i);
    std::visit([&](auto& item) { items.item(item); }, static_cast<OutputItem::variant&>(response.output[i]));
    warnings.pop_warning_path();
  }

  std::optional<AnthropicServiceTier> tier;
  if (response.service_tier) tier = anthropic_service_tier_from_open_responses(*response.service_tier, warnings);

  // Without usage, a.usage keeps its default values and a warning notes that it was synthesized.
  if (response.usage) {
    a.usage = anthropic_usage_from_open_responses_usage(*response.usage);
  } else {
    warnings.push_warning("usage", WarningAction::Added,
                          "Anthropic response requires usage; synthesized default usage");
  }
  // The tier is set after usage is assigned so it is not overwritten, and it goes both inside
  // usage and at the top level.
  a.usage.service_tier = tier;
  a.service_tier = std::move(tier);

  a.id = std::move(response.id);
  a.type = "message";
  a.role = AnthropicRole::Assistant;
  a.model = std::move(response.model);

  // Warnings from the items and the tier are taken first; the unsupported-field warnings are then
  // added to the output.
  out.warnings = warnings.take_warnings();
  const auto& r = response;
  out.warn_unsupported_fields("Anthropic", {{"incomplete_details", r.incomplete_details.has_value()},
                                            {"tools", r.tools.has_value()},
                                            {"tool_choice", r.tool_choice.has_value()},
                                            {"truncation", r.truncation.has_value()},
                                            {"parallel_tool_calls", r.parallel_tool_calls.has_value()},
                                            {"text", r.text.has_value()},
                                            {"top_p", r.top_p.has_value()},
                                            {"presence_penalty", r.presence_penalty.has_value()},
                                            {"frequency_penalty", r.frequency_penalty.has_value()},
                                            {"top_logprobs", r.top_logprobs.has_value()},
                                            {"temperature", r.temperature.has_value()},
                                            {"reasoning", r.reasoning.has_value()},
                                            {"max_output_tokens", r.max_output_tokens.has_value()},
                                            {"max_tool_calls", r.max_tool_calls.has_value()},
                                            {"store", r.store.has_value()},
                                            {"background", r.background.has_value()},
                                            {"metadata", r.metadata.has_value()}});
  return out;
}

}  // namespace qx
