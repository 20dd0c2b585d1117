/*
 * Turns a stream of Anthropic Messages events into Open Responses stream events, one input event
 * per transform_into call. message_start emits the created and in-progress responses; each
 * content_block_start picks the active block, deltas are buffered and forwarded according to that
 * block, and content_block_stop turns the buffers into a finished item or content part that is
 * recorded in output_items_. Consecutive text blocks become parts of one assistant message item,
 * which stays open until another kind of block starts or the message stops or fails. message_delta
 * only records the stop reason and usage, which message_stop then uses in the final response that
 * carries every recorded item. Each state change first keeps the old value in undo_, so that after
 * begin_call either commit_call drops those copies or roll_back_call restores them.
 */
#include "convert/anthropic/stream_from_anthropic.hpp"

#include <type_traits>

#include "convert/anthropic/shared.hpp"
#include "convert/open_responses_id.hpp"

namespace qx {

namespace {

using Events = AnthropicToOpenResponsesStreamConverter::Events;

// Names the citation kind by its position in the AnthropicCitation variant, so this order must
// follow the variant's alternatives; every index from 4 up gives search_result_location.
std::string_view citation_type_name(const AnthropicCitation& citation) {
  switch (citation.index()) {
    case 0: return "char_location";
    case 1: return "page_location";
    case 2: return "content_block_location";
    case 3: return "web_search_result_location";
    default: return "search_result_location";
  }
}

}  // namespace

// The names follow the alternatives of AnthropicActiveBlock by position; the static_assert checks
// only that the counts match, not the order.
std::string_view active_block_name(const AnthropicActiveBlock& block) {
  constexpr std::string_view names[] = {"none",
                                        "text",
                                        "tool_use",
                                        "thinking",
                                        "redacted_thinking",
                                        "server_tool_use(web_search)",
                                        "web_search_tool_result",
                                        "server_tool_use(tool_search)"};
  static_assert(std::size(names) == std::variant_size_v<AnthropicActiveBlock>);
  return names[block.index()];
}

Outcome<void> AnthropicToOpenResponsesStreamConverter::transform_into(InputEvent&& event, Events& out) {
  // Stays a success for every event except an error event that arrives before a message has
  // started.
  Outcome<void> status;
  std::visit(
      [&](auto&& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, AnthropicMessageStartEvent>) {
          message_start(std::move(e.message), out);
        } else if constexpr (std::is_same_v<E, AnthropicContentBlockStartEvent>) {
          block_start(std::move(e.content_block), out);
        } else if constexpr (std::is_same_v<E, AnthropicContentBlockDeltaEvent>) {
          block_delta(std::move(e.delta), out);
        } else if constexpr (std::is_same_v<E, AnthropicContentBlockStopEvent>) {
          // The event's index is not consulted: a stop always closes the
          // active block.
          block_stop(out);
        } else if constexpr (std::is_same_v<E, AnthropicMessageDeltaEvent>) {
          // Usage is replaced only when the event carries some (the old value is kept for undo
          // first), while the stop reason is replaced by every message_delta.
          if (e.usage) undo_.last_usage.keep(last_usage_);
          stop_reason_ = e.delta.stop_reason;
          if (e.usage) last_usage_ = std::move(e.usage);
        } else if constexpr (std::is_same_v<E, AnthropicMessageStopEvent>) {
          message_stop(out);
        } else if constexpr (std::is_same_v<E, AnthropicPingEvent>) {
          // A ping becomes a keepalive so the client still sees traffic.
          emit(out, ore::Keepalive{});
        } else if constexpr (std::is_same_v<E, AnthropicErrorEvent>) {
          status = error_event(std::move(e.error), out);
        } else {
          // An unknown event only adds a warning; the call still succeeds.
          context_.warnings.push_warning("type", WarningAction::Dropped,
                                         "unknown Anthropic Messages stream event dropped");
        }
      },
      static_cast<AnthropicStreamEvent::variant&&>(event));
  return status;
}

OpenResponsesResponse AnthropicToOpenResponsesStreamConverter::response_header(
    ResponseStatus status, std::vector<OutputItem> output, std::optional<Usage> usage,
    std::optional<IncompleteDetails> incomplete_details) const {
  // Every response built here carries the current message's id, model and service tier; created_at
  // is always 0.
  OpenResponsesResponse r;
  r.id = response_id_;
  r.object = "response";
  r.created_at = 0;
  r.status = status;
  r.model = model_;
  r.output = std::move(output);
  r.usage = std::move(usage);
  r.incomplete_details = std::move(incomplete_details);
  r.service_tier = service_tier_;
  return r;
}

void AnthropicToOpenResponsesStreamConverter::message_start(AnthropicResponse&& message, Events& out) {
  // Counters and buffers go on: a second message continues them.
  undo_.response_id.keep(response_id_);
  undo_.model.keep(model_);
  response_id_ = std::move(message.id);
  model_ = std::move(message.model);
  // Reset first so that a message without a tier does not inherit the previous message's tier.
  service_tier_.reset();
  if (message.service_tier)
    service_tier_ =
        open_responses_service_tier_from_anthropic(*message.service_tier, context_.warnings, "service_tier");
  // The in-progress header reports the usage given in message_start and has no output yet.
  auto header =
      response_header(ResponseStatus::InProgress, {}, open_responses_usage_from_anthropic(message.usage), std::nullopt);
  // The header is copied into the created event and moved into the in-progress event.
  emit(out, ore::ResponseCreated{.sequence_number = 0, .response = header});
  emit(out, ore::ResponseInProgress{.sequence_number = 0, .response = std::move(header)});
}

void AnthropicToOpenResponsesStreamConverter::message_stop(Events& out) {
  // Closing the text message first puts it among the output items of the final response.
  close_pending_message_item(out);
  // The mapping yields only Completed or Incomplete, and an incomplete reason becomes the
  // response's incomplete details.
  auto [status, reason] = open_responses_status_from_anthropic_stop_reason(stop_reason_);
  std::optional<Usage> usage;
  if (last_usage_) usage = open_responses_usage_from_anthropic(*last_usage_);
  std::optional<IncompleteDetails> details;
  if (reason) details = IncompleteDetails{std::move(*reason)};
  auto response = response_header(status, take_output_items(), std::move(usage), std::move(details));
  if (status == ResponseStatus::Incomplete)
    emit(out, ore::ResponseIncomplete{.sequence_number = 0, .response = std::move(response)});
  else if (status == ResponseStatus::Failed)
    emit(out, ore::ResponseFailed{.sequence_number = 0, .response = std::move(response)});
  else
    emit(out, ore::ResponseCompleted{.sequence_number = 0, .response = std::move(response)});
  // The usage is kept for undo before being cleared; stop reason and usage are reset so that a
  // following message starts without them.
  undo_.last_usage.keep(last_usage_);
  stop_reason_.reset();
  last_usage_.reset();
}

Outcome<void> AnthropicToOpenResponsesStreamConverter::error_event(AnthropicStreamError&& error, Events& out) {
  // An empty message id counts as a stream that has not started.
  if (response_id_.empty())
    return failure(ConversionFailure::invalid_input("Anthropic error before response started: " + error.message));
  // A failed response still carries the open message and every item finished so far.
  close_pending_message_item(out);
  std::optional<Usage> usage;
  if (last_usage_) usage = open_responses_usage_from_anthropic(*last_usage_);
  auto response = response_header(ResponseStatus::Failed, take_output_items(), std::move(usage), std::nullopt);
  // The Anthropic error type becomes the error code and its message is passed through unchanged.
  response.error = OpenResponsesError{.code = std::move(error.type), .message = std::move(error.message)};
  emit(out, ore::ResponseFailed{.sequence_number = 0, .response = std::move(response)});
  undo_.last_usage.keep(last_usage_);
  last_usage_.reset();
  return {};
}

void AnthropicToOpenResponsesStreamConverter::close_pending_message_item(Events& out) {
  // Does nothing when no text message is open, so each caller can use it before starting a
  // non-text item.
  if (!message_open_) return;
  undo_.message_parts.keep(message_parts_);
  message_open_ = false;
  // Only max_tokens and stop_sequence mark the message incomplete; pause_turn and an unset stop
  // reason leave it completed.
  bool cut = stop_reason_ == AnthropicStopReason::MaxTokens || stop_reason_ == AnthropicStopReason::StopSequence;
  OutputItem item = OutputItemMessage{.id = message_item_id_,
                                      .status = cut ? ItemStatus::Incomplete : ItemStatus::Completed,
                                      .role = MessageRole::Assistant,
                                      .content = std::exchange(message_parts_, {})};
  // Recorded under the output index it received when it was opened, not under a new one.
  output_items_.push_back({message_output_index_, item});
  emit(out, ore::OutputItemDone{.sequence_number = 0, .output_index = message_output_index_, .item = std::move(item)});
}

void AnthropicToOpenResponsesStreamConverter::emit_finished_output_item(OutputItem item, Events& out) {
  // For an item that is complete as soon as it exists: it gets a new index, is recorded, and its
  // added and done events follow each other directly.
  std::uint64_t o = new_output_index();
  output_items_.push_back({o, item});
  emit(out, ore::OutputItemAdded{.sequence_number = 0, .output_index = o, .item = item});
  emit(out, ore::OutputItemDone{.sequence_number = 0, .output_index = o, .item = std::move(item)});
}

// Replaces the recorded item with the same output index, or appends the item when none has it.
void AnthropicToOpenResponsesStreamConverter::store_output_item(std::uint64_t output_index, OutputItem item) {
  undo_.output_items.keep(output_items_);
  for (auto& finished : output_items_) {
    if (finished.output_index == output_index) {
      finished.item = std::move(item);
      return;
    }
  }
  output_items_.push_back({output_index, std::move(item)});
}

// Hands over the items in the order they were recorded, without sorting by output index, and
// leaves the record empty.
std::vector<OutputItem> AnthropicToOpenResponsesStreamConverter::take_output_items() {
  undo_.output_items.keep(output_items_);
  std::vector<OutputItem> items;
  items.reserve(output_items_.size());
  for (auto& finished : output_items_) items.push_back(std::move(finished.item));
  output_items_.clear();
  return items;
}

// ---- content_block_start ----

void AnthropicToOpenResponsesStreamConverter::block_start(AnthropicOutputContentBlock&& block, Events& out) {
  // Kept before any branch so that undo covers both the unknown-block path and each start handler.
  undo_.active_block.keep(active_block_);
  auto* known = std::get_if<AnthropicKnownOutputContentBlock>(&block);
  if (!known) {
    // The active block stays as it was.
    context_.warnings.push_warning("content_block", WarningAction::Dropped, "unknown content block type");
    return;
  }
  // The last branch takes whatever alternative the earlier ones did not name.
  std::visit(
      [&](auto&& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, AnthropicOutputTextBlock>)
          text_start(std::move(b), out);
        else if constexpr (std::is_same_v<B, AnthropicOutputToolUseBlock>)
          tool_use_start(std::move(b), out);
        else if constexpr (std::is_same_v<B, AnthropicOutputThinkingBlock>)
          thinking_start(out);
        else if constexpr (std::is_same_v<B, AnthropicOutputRedactedThinkingBlock>)
          redacted_thinking_start(std::move(b), out);
        else if constexpr (std::is_same_v<B, AnthropicOutputServerToolUseBlock>)
          server_tool_use_start(std::move(b), out);
        else if constexpr (std::is_same_v<B, AnthropicOutputWebSearchToolResultBlock>)
          web_search_result_start(std::move(b), out);
        else
          tool_search_result_start(std::move(b), out);
      },
      static_cast<AnthropicKnownOutputContentBlock::variant&&>(*known));
}

void AnthropicToOpenResponsesStreamConverter::text_start(AnthropicOutputTextBlock&& block, Events& out) {
  // The block's initial text is not used; its citations wait for the stop.
  undo_.text_buffer.keep(text_buffer_);
  // Both buffers are kept before being cleared so that a rolled-back call restores the previous
  // text and citations.
  undo_.pending_citations.keep(pending_citations_);
  active_block_ = active_block::Text{};
  text_buffer_.clear();
  text_chars_ = 0;
  pending_citations_.clear();
  pending_citations_.reserve(block.citations.size());
  // Citations given at the start have no position in the text yet, so an unfound cited text falls
  // back to the whole text.
  for (auto& c : block.citations) pending_citations_.push_back({std::nullopt, std::move(c)});
  // A message item is opened only when none is open, so back-to-back text blocks become parts of
  // one message.
  if (!message_open_) {
    undo_.message_item_id.keep(message_item_id_);
    undo_.message_parts.keep(message_parts_);
    std::uint64_t o = new_output_index();
    // The message id is derived from the response id, the item kind and its output index.
    message_item_id_ = derive_item_id(response_id_, ItemIdKind::Message, o);
    message_output_index_ = o;
    message_part_count_ = 0;
    message_parts_.clear();
    message_open_ = true;
    emit(out, ore::OutputItemAdded{.sequence_number = 0,
                                   .output_index = o,
                                   .item = OutputItemMessage{.id = message_item_id_,
                                                             .status = ItemStatus::InProgress,
                                                             .role = MessageRole::Assistant,
                                                             .content = {}}});
  }
  // Every text block adds one content part at the next index; message_part_count_ counts parts
  // added, while message_parts_ only receives the part at text_stop.
  emit(out, ore::ContentPartAdded{.sequence_number = 0,
                                  .item_id = message_item_id_,
                                  .output_index = message_output_index_,
                                  .content_index = message_part_count_,
                                  .part = OutputTextContent{}});
  ++message_part_count_;
}

void AnthropicToOpenResponsesStreamConverter::tool_use_start(AnthropicOutputToolUseBlock&& block, Events& out) {
  // The block's initial input is not used: the arguments arrive as deltas.
  close_pending_message_item(out);
  std::uint64_t o = new_output_index();
  // The call's id is derived from the response id, the output index and the Anthropic block id.
  std::string id = derive_item_id(response_id_, ItemIdKind::FunctionCall, o, block.id);
  undo_.tool_input_buffer.keep(tool_input_buffer_);
  tool_input_buffer_.clear();
  emit(out,
       ore::OutputItemAdded{
           .sequence_number = 0,
           .output_index = o,
           .item = OutputItemFunctionCall{
               .id = id, .call_id = block.id, .name = block.name, .arguments = {}, .status = ItemStatus::InProgress}});
  // The active block holds what tool_use_stop needs to finish the item: the call id, name, item id
  // and output index.
  active_block_ = active_block::ToolUse{
      .call_id = std::move(block.id), .name = std::move(block.name), .item_id = std::move(id), .output_index = o};
}

void AnthropicToOpenResponsesStreamConverter::thinking_start(Events& out) {
  // The block's initial thinking and signature are not used.
  close_pending_message_item(out);
  undo_.thinking_buffer.keep(thinking_buffer_);
  undo_.signature_buffer.keep(signature_buffer_);
  thinking_buffer_.clear();
  signature_buffer_.clear();
  std::uint64_t o = new_output_index();
  std::string id = derive_item_id(response_id_, ItemIdKind::Reasoning, o);
  emit(out,
       ore::OutputItemAdded{.sequence_number = 0,
                            .output_index = o,
                            .item = OutputItemReasoning{
                                .id = id, .summary = {}, .content = std::nullopt, .encrypted_content = std::nullopt}});
  // A single summary part at index 0 carries all of the block's thinking.
  emit(out,
       ore::ReasoningSummaryPartAdded{
           .sequence_number = 0, .item_id = id, .output_index = o, .summary_index = 0, .part = SummaryTextContent{}});
  active_block_ = active_block::Thinking{.item_id = std::move(id), .output_index = o};
}

void AnthropicToOpenResponsesStreamConverter::redacted_thinking_start(AnthropicOutputRedactedThinkingBlock&& block,
                                                                      Events& out) {
  close_pending_message_item(out);
  // Nothing more arrives for this item: its data is complete at the start, so the later stop
  // closes it silently.
  active_block_ = active_block::RedactedThinking{};
  std::uint64_t o = new_output_index();
  OutputItem item = OutputItemReasoning{.id = derive_item_id(response_id_, ItemIdKind::Reasoning, o),
                                        .summary = {},
                                        .content = std::nullopt,
                                        .encrypted_content = std::move(block.data)};
  output_items_.push_back({o, item});
  emit(out, ore::OutputItemAdded{.sequence_number = 0, .output_index = o, .item = item});
  emit(out, ore::OutputItemDone{.sequence_number = 0, .output_index = o, .item = std::move(item)});
}

// ---- content_block_delta ----

void AnthropicToOpenResponsesStreamConverter::block_delta(AnthropicStreamDelta&& delta, Events& out) {
  std::visit(
      [&](auto&& d) {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, AnthropicTextDelta>) {
          // Text goes to the open message's current part whatever block is active.
          text_buffer_ += d.text;
          // The character count is kept beside the byte length so that citation marks and
          // CitedText can work in characters.
          text_chars_ += count_chars(d.text);
          auto& e = emit_new<ore::OutputTextDelta>(out);
          e.item_id = message_item_id_;
          e.output_index = message_output_index_;
          e.content_index = current_part_index();
          e.delta = std::move(d.text);
        } else if constexpr (std::is_same_v<D, AnthropicInputJsonDelta>) {
          // Only a tool use block forwards its JSON as argument deltas; web search and tool search
          // calls just buffer it, and any other block ignores it silently.
          if (auto* tool = std::get_if<active_block::ToolUse>(&active_block_)) {
            tool_input_buffer_ += d.partial_json;
            auto& e = emit_new<ore::FunctionCallArgumentsDelta>(out);
            e.item_id = tool->item_id;
            e.output_index = tool->output_index;
            e.delta = std::move(d.partial_json);
          } else if (std::holds_alternative<active_block::WebSearchToolUse>(active_block_) ||
                     std::holds_alternative<active_block::ToolSearchToolUse>(active_block_)) {
            tool_input_buffer_ += d.partial_json;
          }
        } else if constexpr (std::is_same_v<D, AnthropicCitationsDelta>) {
          if (std::holds_alternative<active_block::Text>(active_block_)) {
            // A citation that arrives mid-text is marked at the text received so far: after
            // "héllo" the mark is 5 characters and 6 bytes.
            pending_citations_.push_back(
                {TextMark{.chars = text_chars_, .bytes = text_buffer_.size()}, std::move(d.citation)});
          } else {
            // The warning names both the citation kind and the block it arrived in.
            std::string message = "citations_delta (";
            message += citation_type_name(d.citation);
            message += ") received for non-text block (";
            message += active_block_name(active_block_);
            message += "), dropped";
            context_.warnings.push_formatted_warning("content_block_delta", WarningAction::Dropped, std::move(message));
          }
        } else if constexpr (std::is_same_v<D, AnthropicThinkingDelta>) {
          // Thinking that arrives outside a thinking block is ignored without a warning.
          if (auto* thinking = std::get_if<active_block::Thinking>(&active_block_)) {
            thinking_buffer_ += d.thinking;
            auto& e = emit_new<ore::ReasoningSummaryTextDelta>(out);
            e.item_id = thinking->item_id;
            e.output_index = thinking->output_index;
            e.delta = std::move(d.thinking);
          }
        } else if constexpr (std::is_same_v<D, AnthropicSignatureDelta>) {
          // The signature is buffered whatever block is active; only thinking_stop reads it.
          signature_buffer_ += d.signature;
        } else {
          context_.warnings.push_warning("content_block_delta.delta.type", WarningAction::Dropped,
                                         "unknown Anthropic Messages stream delta dropped");
        }
      },
      static_cast<AnthropicStreamDelta::variant&&>(delta));
}

// ---- content_block_stop ----

void AnthropicToOpenResponsesStreamConverter::block_stop(Events& out) {
  // The active block is swapped for None before its handler runs, so every handler sees None as
  // the active block.
  undo_.active_block.keep(active_block_);
  auto block = std::exchange(active_block_, active_block::None{});
  std::visit(
      [&](auto&& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, active_block::Text>)
          text_stop(out);
        else if constexpr (std::is_same_v<B, active_block::ToolUse>)
          tool_use_stop(std::move(b), out);
        else if constexpr (std::is_same_v<B, active_block::Thinking>)
          thinking_stop(std::move(b), out);
        else if constexpr (std::is_same_v<B, active_block::WebSearchToolUse>)
          web_search_tool_use_stop(std::move(b), out);
        else if constexpr (std::is_same_v<B, active_block::ToolSearchToolUse>)
          tool_search_tool_use_stop();
        // None, redacted thinking and a web search result close silently.
      },
      std::move(block));
}

void AnthropicToOpenResponsesStreamConverter::text_stop(Events& out) {
  undo_.text_buffer.keep(text_buffer_);
  undo_.pending_citations.keep(pending_citations_);
  // Text, citations and the character count are taken out so the next text block starts empty.
  std::string text = std::exchange(text_buffer_, {});
  auto pending = std::exchange(pending_citations_, {});
  CitedText cited(text, std::exchange(text_chars_, 0));
  std::vector<CitationToPlace> to_place;
  to_place.reserve(pending.size());
  for (const auto& p : pending) {
    std::optional<CitationHint> hint;
    // The hint's end is the whole text's length, so an unfound cited text marked at character 5 of
    // a 12-character text spans [5,12].
    if (p.span_start) hint = CitationHint{.start = *p.span_start, .end = cited.chars()};
    to_place.push_back({&p.citation, hint});
  }
  auto [annotations, dropped] = open_responses_annotations_from_anthropic_citations(to_place, cited);
  for (std::size_t i = 0; i < dropped; ++i)
    context_.warnings.push_warning("citation", WarningAction::Dropped,
                                   "non-URL citation type or no generated text span available");
  // All of this block's annotation, text and part events use the same content index, and
  // annotation indexes count from 0 within the part.
  std::uint64_t ci = current_part_index();
  for (std::uint64_t a = 0; a < annotations.size(); ++a)
    emit(out, ore::OutputTextAnnotationAdded{.sequence_number = 0,
                                             .item_id = message_item_id_,
                                             .output_index = message_output_index_,
                                             .content_index = ci,
                                             .annotation_index = a,
                                             .annotation = annotations[a]});
  // The part is copied into the message's parts and moved into ContentPartDone; the text is copied
  // into the part before being moved into OutputTextDone.
  ContentPart part = OutputTextContent{.text = text, .annotations = std::move(annotations), .logprobs = {}};
  message_parts_.push_back(part);
  emit(out, ore::OutputTextDone{.sequence_number = 0,
                                .item_id = message_item_id_,
                                .output_index = message_output_index_,
                                .content_index = ci,
                                .text = std::move(text),
                                .logprobs = {}});
  emit(out, ore::ContentPartDone{.sequence_number = 0,
                                 .item_id = message_item_id_,
                                 .output_index = message_output_index_,
                                 .content_index = ci,
                                 .part = std::move(part)});
}

void AnthropicToOpenResponsesStreamConverter::tool_use_stop(active_block::ToolUse&& block, Events& out) {
  undo_.tool_input_buffer.keep(tool_input_buffer_);
  // The arguments are the concatenated partial_json deltas, taken as text without being parsed
  // here.
  std::string arguments = std::exchange(tool_input_buffer_, {});
  OutputItem item = OutputItemFunctionCall{.id = block.item_id,
                                           .call_id = std::move(block.call_id),
                                           .name = std::move(block.name),
                                           .arguments = arguments,
                                           .status = ItemStatus::Completed};
  // Recorded under the output index assigned at tool_use_start.
  output_items_.push_back({block.output_index, item});
  emit(out, ore::FunctionCallArgumentsDone{.sequence_number = 0,
                                           .item_id = std::move(block.item_id),
                                           .output_index = block.output_index,
                                           .arguments = std::move(arguments)});
  emit(out, ore::OutputItemDone{.sequence_number = 0, .output_index = block.output_index, .item = std::move(item)});
}

void AnthropicToOpenResponsesStreamConverter::thinking_stop(active_block::Thinking&& block, Events& out) {
  undo_.thinking_buffer.keep(thinking_buffer_);
  undo_.signature_buffer.keep(signature_buffer_);
  std::string thinking = std::exchange(thinking_buffer_, {});
  std::string signature = std::exchange(signature_buffer_, {});
  // The thinking becomes the single summary text and the concatenated signature becomes the
  // encrypted content.
  OutputItem item = OutputItemReasoning{.id = block.item_id,
                                        .summary = {SummaryTextContent{thinking}},
                                        .content = std::nullopt,
                                        .encrypted_content = std::move(signature)};
  output_items_.push_back({block.output_index, item});
  emit(out, ore::ReasoningSummaryTextDone{.sequence_number = 0,
                                          .item_id = block.item_id,
                                          .output_index = block.output_index,
                                          .summary_index = 0,
                                          .text = thinking});
  emit(out, ore::ReasoningSummaryPartDone{.sequence_number = 0,
                                          .item_id = block.item_id,
                                          .output_index = block.output_index,
                                          .summary_index = 0,
                                          .part = SummaryTextContent{std::move(thinking)}});
  emit(out, ore::OutputItemDone{.sequence_number = 0, .output_index = block.output_index, .item = std::move(item)});
}

void AnthropicToOpenResponsesStreamConverter::begin_call() noexcept {
  // Called before each transform_into: the small fields are saved whole, the warnings are marked,
  // and each buffer starts tracking so that a later keep or restore covers it.
  undo_.small.save(*this);
  undo_.warnings = context_.warnings.mark();
  undo_.text_buffer.begin(text_buffer_);
  undo_.tool_input_buffer.begin(tool_input_buffer_);
  undo_.thinking_buffer.begin(thinking_buffer_);
  undo_.signature_buffer.begin(signature_buffer_);
  undo_.pending_citations.begin(pending_citations_);
  undo_.message_parts.begin(message_parts_);
  undo_.output_items.begin(output_items_);
}

void AnthropicToOpenResponsesStreamConverter::commit_call() noexcept {
  // Keeps the call's changes by discarding every saved copy, so the next begin_call starts from
  // clean undo slots.
  undo_.last_usage.drop();
  undo_.response_id.drop();
  undo_.model.drop();
  undo_.message_item_id.drop();
  undo_.text_buffer.drop();
  undo_.tool_input_buffer.drop();
  undo_.thinking_buffer.drop();
  undo_.signature_buffer.drop();
  undo_.pending_citations.drop();
  undo_.message_parts.drop();
  undo_.output_items.drop();
  undo_.held_web_search_call.drop();
  undo_.held_tool_search_call.drop();
  undo_.active_block.drop();
}

void AnthropicToOpenResponsesStreamConverter::roll_back_call() noexcept {
  // Puts back the small fields, drops the call's warnings and restores each buffer and kept value
  // to what it held before the call.
  undo_.small.restore(*this);
  context_.warnings.roll_back(undo_.warnings);
  undo_.last_usage.restore(last_usage_);
  undo_.response_id.restore(response_id_);
  undo_.model.restore(model_);
  undo_.message_item_id.restore(message_item_id_);
  undo_.text_buffer.restore(text_buffer_);
  undo_.tool_input_buffer.restore(tool_input_buffer_);
  undo_.thinking_buffer.restore(thinking_buffer_);
  undo_.signature_buffer.restore(signature_buffer_);
  undo_.pending_citations.restore(pending_citations_);
  undo_.message_parts.restore(message_parts_);
  undo_.output_items.restore(output_items_);
  undo_.held_web_search_call.restore(held_web_search_call_);
  undo_.held_tool_search_call.restore(held_tool_search_call_);
  undo_.active_block.restore(active_block_);
}

}  // namespace qx
