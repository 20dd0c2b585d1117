/*
 * Converts Open Responses stream events into Anthropic Messages stream events, one input event at
 * a time. transform_into routes each event by its type: content parts, function calls, web search
 * calls and reasoning items open Anthropic content blocks at indices from new_block_index, and
 * deltas and stops go to current_block_index. The reasoning flags and the thinking block index are
 * shared by output_item_added, emit_thinking_delta and output_item_done, so a thinking block can
 * open when its item is announced or at its first delta. A web search call keeps its block index
 * from added to done. begin_call saves the state and a warnings mark, and roll_back_call restores
 * both.
 */
#include "convert/anthropic/stream_to_anthropic.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "convert/anthropic/shared.hpp"
#include "json/write.hpp"

namespace qx {

namespace {

using Events = OpenResponsesToAnthropicStreamConverter::Events;

// Wraps a known block in the block type that start events carry.
AnthropicOutputContentBlock known_block(AnthropicKnownOutputContentBlock block) {
  return AnthropicOutputContentBlock{std::move(block)};
}

// The caller picks the index; nothing here tracks which blocks are open.
void start(Events& out, std::uint64_t index, AnthropicKnownOutputContentBlock block) {
  out.emplace_back(AnthropicContentBlockStartEvent{.index = index, .content_block = known_block(std::move(block))});
}
// The event is made in place: deltas come often.
template <class D>
void delta(Events& out, std::uint64_t index, D d) {
  // get_if cannot be null here, because the element was just emplaced with this alternative.
  auto& event = *std::get_if<AnthropicContentBlockDeltaEvent>(
      &out.emplace_back(std::in_place_type<AnthropicContentBlockDeltaEvent>));
  event.index = index;
  event.delta.template emplace<D>(std::move(d));
}
void stop(Events& out, std::uint64_t index) { out.emplace_back(AnthropicContentBlockStopEvent{index}); }

// The stop reason that a finished response's status implies.
std::optional<AnthropicStopReason> stop_reason_of(const OpenResponsesResponse& response) {
  // A completed response stops for tool use only if its last output item is a function call, so
  // output [message, function_call] gives ToolUse and [function_call, message] gives EndTurn. An
  // incomplete response with any reason other than the two named ones, or with no details, gives
  // MaxTokens.
  switch (response.status) {
    case ResponseStatus::Completed:
      if (!response.output.empty() && std::holds_alternative<OutputItemFunctionCall>(response.output.back()))
        return AnthropicStopReason::ToolUse;
      return AnthropicStopReason::EndTurn;
    case ResponseStatus::Failed: return AnthropicStopReason::EndTurn;
    case ResponseStatus::Incomplete:
      if (response.incomplete_details) {
        const std::string& reason = response.incomplete_details->reason;
        if (reason == "pause_turn") return AnthropicStopReason::PauseTurn;
        if (reason == "stop_sequence") return AnthropicStopReason::StopSequence;
      }
      return AnthropicStopReason::MaxTokens;
    // Responses that are still running have no stop reason.
    case ResponseStatus::InProgress:
    case ResponseStatus::Queued: break;
  }
  return std::nullopt;
}

// The web search call's query and sources, from a search action only.
std::pair<std::string, std::vector<WebSearchSource>> search_of(OutputItemWebSearchCall& call) {
  // Without an action, or with an action that is not a search, the query is empty and there are no
  // sources.
  if (!call.action) return {};
  auto* search = std::get_if<WebSearchSearch>(&*call.action);
  if (!search) return {};
  // The sources are moved out of the call rather than copied.
  return {search->query.value_or(std::string()), std::move(search->sources)};
}

}  // namespace

// Always succeeds; an error input becomes an Anthropic error event rather than a failure.
Outcome<void> OpenResponsesToAnthropicStreamConverter::transform_into(InputEvent&& event, Events& out) {
  std::visit(
      [&](auto&& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ore::ResponseCreated>) {
          response_created(std::move(e.response), out);
        } else if constexpr (std::is_same_v<E, ore::ResponseCompleted> || std::is_same_v<E, ore::ResponseFailed> ||
                             std::is_same_v<E, ore::ResponseIncomplete>) {
          end_of_message(std::move(e.response), out);
        } else if constexpr (std::is_same_v<E, ore::OutputItemAdded>) {
          output_item_added(std::move(e.item), out);
        } else if constexpr (std::is_same_v<E, ore::OutputItemDone>) {
          output_item_done(std::move(e.item), out);
        } else if constexpr (std::is_same_v<E, ore::ContentPartAdded>) {
          // Only text and refusal parts open a block, and both stream as Anthropic text; other
          // part types give nothing.
          if (std::holds_alternative<OutputTextContent>(e.part) || std::holds_alternative<RefusalContent>(e.part))
            start(out, new_block_index(), AnthropicOutputTextBlock{});
        } else if constexpr (std::is_same_v<E, ore::OutputTextDelta> || std::is_same_v<E, ore::RefusalDelta>) {
          // The delta goes to the block opened last, whatever item it came from.
          delta(out, current_block_index(), AnthropicTextDelta{std::move(e.delta)});
        } else if constexpr (std::is_same_v<E, ore::OutputTextDone> || std::is_same_v<E, ore::RefusalDone> ||
                             std::is_same_v<E, ore::FunctionCallArgumentsDone>) {
          // Ending a text, refusal or function call argument stream closes the block opened last.
          stop(out, current_block_index());
        } else if constexpr (std::is_same_v<E, ore::OutputTextAnnotationAdded>) {
          if (e.annotation) {
            // The annotation is read as a URL citation and becomes a web search result location
            // with empty cited text and an empty encrypted index.
            auto& url = std::get<UrlCitation>(*e.annotation);
            delta(out, current_block_index(),
                  AnthropicCitationsDelta{AnthropicCitationWebSearchResultLocation{.cited_text = std::string(),
                                                                                   .encrypted_index = std::string(),
                                                                                   .title = std::move(url.title),
                                                                                   .url = std::move(url.url)}});
          }
        } else if constexpr (std::is_same_v<E, ore::ReasoningDelta> ||
                             std::is_same_v<E, ore::ReasoningSummaryTextDelta>) {
          // Raw reasoning and summary text both become thinking text.
          emit_thinking_delta(std::move(e.delta), out);
        } else if constexpr (std::is_same_v<E, ore::FunctionCallArgumentsDelta>) {
          delta(out, current_block_index(), AnthropicInputJsonDelta{std::move(e.delta)});
        } else if constexpr (std::is_same_v<E, ore::Keepalive>) {
          // A keepalive is sent on as a ping.
          out.emplace_back(AnthropicPingEvent{});
        } else if constexpr (std::is_same_v<E, ore::Error>) {
          error_event(std::move(e), out);
        } else if constexpr (std::is_same_v<E, ore::Unknown>) {
          context_.warnings.push_warning("type", WarningAction::Dropped, "unknown Open Responses stream event dropped");
        }
        // Every other event (queued, in_progress, part done, reasoning done
        // and summary parts, custom tool input, web search progress) gives
        // nothing.
      },
      static_cast<OpenResponsesStreamEvent::variant&&>(event));
  return {};
}

void OpenResponsesToAnthropicStreamConverter::response_created(OpenResponsesResponse&& response, Events& out) {
  // Without usage the default-constructed usage is sent, and a warning records that.
  AnthropicUsage usage;
  if (response.usage) {
    usage = anthropic_usage_from_open_responses_usage(*response.usage);
  } else {
    context_.warnings.push_warning("usage", WarningAction::Added,
                                   "Anthropic response requires usage; synthesized default usage");
  }
  std::optional<AnthropicServiceTier> tier;
  // Mapping the tier may add warnings of its own.
  if (response.service_tier)
    tier = anthropic_service_tier_from_open_responses(*response.service_tier, context_.warnings);
  AnthropicResponse message;
  message.id = std::move(response.id);
  message.type = "message";
  message.role = AnthropicRole::Assistant;
  message.model = std::move(response.model);
  message.usage = std::move(usage);
  message.service_tier = std::move(tier);
  // message_start carries no content; the blocks follow as separate events.
  out.emplace_back(AnthropicMessageStartEvent{std::move(message)});
}

void OpenResponsesToAnthropicStreamConverter::end_of_message(OpenResponsesResponse&& response, Events& out) {
  // A response that carries an error ends with an error event only: no message_delta and no
  // message_stop.
  if (response.error) {
    out.emplace_back(AnthropicErrorEvent{{std::move(response.error->code), std::move(response.error->message)}});
    return;
  }
  AnthropicMessageDeltaEvent d;
  d.delta.stop_reason = stop_reason_of(response);
  // Usage is set only when the response has it.
  if (response.usage) d.usage = anthropic_usage_from_open_responses_usage(*response.usage);
  out.emplace_back(std::move(d));
  out.emplace_back(AnthropicMessageStopEvent{});
}

void OpenResponsesToAnthropicStreamConverter::output_item_added(OutputItem&& item, Events& out) {
  std::visit(
      [&](auto&& it) {
        using I = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<I, OutputItemFunctionCall>) {
          // The tool use block starts with an empty object as input; the arguments follow as
          // input_json deltas.
          start(out, new_block_index(),
                AnthropicOutputToolUseBlock{
                    .id = std::move(it.call_id), .name = std::move(it.name), .input = json::RawValue::from_canonical("{}")});
        } else if constexpr (std::is_same_v<I, OutputItemCustomToolCall>) {
          context_.warnings.push_warning("custom_tool_call", WarningAction::Dropped,
                                         "custom tool calls are not supported in Anthropic");
        } else if constexpr (std::is_same_v<I, OutputItemReasoning>) {
          // Each reasoning item starts with cleared thinking state. With a non-empty summary the
          // thinking block opens now; otherwise it waits for the first reasoning delta.
          reasoning_item_open_ = true;
          thinking_block_open_ = false;
          thinking_block_started_ = false;
          thinking_block_index_.reset();
          if (!it.summary.empty()) {
            std::uint64_t t = new_block_index();
            thinking_block_index_ = t;
            thinking_block_open_ = true;
            thinking_block_started_ = true;
            start(out, t, AnthropicOutputThinkingBlock{});
          }
        } else if constexpr (std::is_same_v<I, OutputItemWebSearchCall>) {
          // The index is kept until this call's done event, which fills in the input and adds the
          // result block.
          std::uint64_t w = new_block_index();
          web_search_block_index_ = w;
          start(out, w,
                AnthropicOutputServerToolUseBlock{.id = std::move(it.id),
                                                  .name = std::string(context_.options.web_search_tool_name),
                                                  .input = json::RawValue::from_canonical("{}"),
                                                  .caller = std::nullopt});
        } else if constexpr (std::is_same_v<I, OutputItemToolSearchCall>) {
          context_.warnings.push_warning("tool_search_call", WarningAction::Dropped,
                                         "tool_search_call is not supported in Anthropic streaming");
        } else if constexpr (std::is_same_v<I, OutputItemToolSearchOutput>) {
          context_.warnings.push_warning("tool_search_output", WarningAction::Dropped,
                                         "tool_search_output is not supported in Anthropic streaming");
        } else if constexpr (std::is_same_v<I, OutputItemUnknown>) {
          context_.warnings.push_warning("output_item.type", WarningAction::Dropped,
                                         "unknown Open Responses output item dropped");
        }
        // Messages and tool outputs announce no block.
      },
      static_cast<OutputItem::variant&&>(item));
}

void OpenResponsesToAnthropicStreamConverter::output_item_done(OutputItem&& item, Events& out) {
  if (auto* call = std::get_if<OutputItemWebSearchCall>(&item)) {
    // A done event with no stored index, such as one without an added event or a second one, emits
    // nothing.
    if (!web_search_block_index_) return;
    // exchange clears the stored index, so only the first done event is handled.
    std::uint64_t w = *std::exchange(web_search_block_index_, std::nullopt);
    std::uint64_t r = new_block_index();
    auto [query, sources] = search_of(*call);
    json::Object input;
    // The input is sent as one JSON delta holding only the query, and then the block closes. The
    // result block opens and closes at once at a fresh index: with the search block at 2 and no
    // block opened in between, the result block takes 3.
    input.insert("query", json::Value(std::move(query)));
    delta(out, w, AnthropicInputJsonDelta{json::to_string(json::Value(std::move(input)))});
    stop(out, w);
    start(out, r,
          AnthropicOutputWebSearchToolResultBlock{
              .tool_use_id = std::move(call->id),
              .content = anthropic_web_search_results_from_sources(std::move(sources))});
    stop(out, r);
    return;
  }
  auto* reasoning = std::get_if<OutputItemReasoning>(&item);
  // Only a reasoning item whose added event opened the reasoning state is handled; every other
  // finished item emits nothing.
  if (!reasoning || !reasoning_item_open_) return;
  bool started = thinking_block_started_;
  std::optional<std::uint64_t> t = thinking_block_index_;
  // The state is cleared first, so later reasoning deltas find no open block and are dropped.
  reasoning_item_open_ = false;
  thinking_block_open_ = false;
  thinking_block_started_ = false;
  thinking_block_index_.reset();
  auto& encrypted = reasoning->encrypted_content;
  // If thinking text was streamed, the encrypted content, when non-empty, is sent as its signature
  // before the stop. Otherwise a missing or empty encrypted content gives only a warning, and a
  // non-empty one becomes a redacted thinking block that opens and closes at once.
  if (started && t) {
    if (encrypted && !encrypted->empty()) delta(out, *t, AnthropicSignatureDelta{std::move(*encrypted)});
    stop(out, *t);
  } else if (!encrypted) {
    context_.warnings.push_warning("reasoning", WarningAction::Dropped, "empty reasoning item");
  } else if (encrypted->empty()) {
    context_.warnings.push_warning("reasoning.encrypted_content", WarningAction::Dropped,
                                   "redacted reasoning is missing encrypted_content");
  } else {
    std::uint64_t r = new_block_index();
    start(out, r, AnthropicOutputRedactedThinkingBlock{std::move(*encrypted)});
    stop(out, r);
  }
}

void OpenResponsesToAnthropicStreamConverter::error_event(ore::Error&& error, Events& out) {
  // Anthropic error events have no place for param, so it is dropped with a warning.
  if (error.param)
    context_.warnings.push_warning("error.param", WarningAction::Dropped,
                                   "Anthropic error events have no `param` field");
  // A missing code becomes "api_error".
  out.emplace_back(
      AnthropicErrorEvent{{error.code ? std::move(*error.code) : std::string("api_error"), std::move(error.message)}});
}

void OpenResponsesToAnthropicStreamConverter::emit_thinking_delta(std::string text, Events& out) {
  // The first delta of an open reasoning item opens the thinking block and goes into it. Later
  // deltas go to that block. A delta outside any reasoning item is dropped without a warning.
  if (reasoning_item_open_ && !thinking_block_started_) {
    std::uint64_t t = new_block_index();
    thinking_block_index_ = t;
    thinking_block_open_ = true;
    thinking_block_started_ = true;
    start(out, t, AnthropicOutputThinkingBlock{});
    delta(out, t, AnthropicThinkingDelta{std::move(text)});
  } else if (thinking_block_open_ && thinking_block_index_) {
    delta(out, *thinking_block_index_, AnthropicThinkingDelta{std::move(text)});
  }
}

void OpenResponsesToAnthropicStreamConverter::begin_call() noexcept {
  // Saves the state and the warnings mark, so that a failed call can be undone.
  undo_.state.save(*this);
  undo_.warnings = context_.warnings.mark();
}

void OpenResponsesToAnthropicStreamConverter::roll_back_call() noexcept {
  // Restores both, so a rolled-back call leaves neither state changes nor warnings behind.
  undo_.state.restore(*this);
  context_.warnings.roll_back(undo_.warnings);
}

}  // namespace qx
