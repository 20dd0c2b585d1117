/*
 * Converts a stream of Chat Completions chunks into Open Responses stream events. The first chunk
 * fixes the response id, model and creation time and yields the created and in-progress events.
 * Content and refusal deltas go into one message item with a text part and a refusal part.
 * Reasoning deltas go into a reasoning item with a single summary part, and tool-call deltas go to
 * accumulators that share the converter's counters through tool_call_context. A finish reason is
 * held as a pending outcome until usage is known, then finish closes every open item and emits one
 * terminal response event. begin_call, commit_call and roll_back_call keep or undo what one chunk
 * changed, so a failed call leaves no trace.
 */
#include "convert/chat_completions/stream_to_open_responses.hpp"

#include <utility>

#include "convert/chat_completions/response_common.hpp"
#include "convert/open_responses_id.hpp"

namespace qx {

namespace {

// The detail text shared by the three once-per-stream warnings in once_per_stream_warnings.
constexpr std::string_view kStreamingUnsupported = "not supported in Open Responses streaming";

// Message and tool-call items end incomplete when the response did not
// complete.
ItemStatus item_status_for(ResponseStatus status) {
  // Failed and Incomplete map to Incomplete; every other status maps to Completed. So when
  // on_reasoning or on_tool_calls closes the message with InProgress, the closed item ends
  // Completed.
  return status == ResponseStatus::Failed || status == ResponseStatus::Incomplete ? ItemStatus::Incomplete
                                                                                  : ItemStatus::Completed;
}

}  // namespace

// Takes the status and optional incomplete reason from response_status_for_finish_reason. Only
// content_filter and error also attach an error object, which finish later copies onto the
// terminal response.
ChatCompletionsStreamOutcome chat_completions_stream_outcome(ChatCompletionsFinishReason reason) {
  FinishReasonStatus s = response_status_for_finish_reason(reason);
  ChatCompletionsStreamOutcome outcome;
  outcome.status = s.status;
  if (s.incomplete_reason) outcome.incomplete_reason = std::string(*s.incomplete_reason);
  if (reason == ChatCompletionsFinishReason::ContentFilter)
    outcome.error = OpenResponsesError{.code = "content_filter", .message = "blocked by content filter"};
  else if (reason == ChatCompletionsFinishReason::Error)
    outcome.error =
        OpenResponsesError{.code = "error", .message = "chat completions stream ended with error finish_reason"};
  return outcome;
}

// Overwrites the event's sequence number with the next value of the one counter. That is why
// callers build events with sequence_number 0, and why each emitted event is numbered one higher
// than the one before, including those emitted by the tool-call helpers.
template <class E>
void ChatCompletionsToOpenResponsesStreamConverter::emit(Events& out, E event) {
  event.sequence_number = next_sequence_number_++;
  out.emplace_back(std::move(event));
}

// Builds the event in place inside the variant and numbers it, then returns it for the caller to
// fill. The reference is valid only until `out` grows again.
template <class E>
E& ChatCompletionsToOpenResponsesStreamConverter::emit_new(Events& out) {
  auto& event = *std::get_if<E>(&out.emplace_back(std::in_place_type<E>));
  event.sequence_number = next_sequence_number_++;
  return event;
}

// An in-progress snapshot with no output or usage. It is used for the created and in-progress
// events and as the base that finish completes into the terminal response.
OpenResponsesResponse ChatCompletionsToOpenResponsesStreamConverter::header() const {
  OpenResponsesResponse r;
  r.id = response_id_;
  r.object = "response";
  r.created_at = response_created_at_;
  r.status = ResponseStatus::InProgress;
  r.model = response_model_;
  return r;
}

// Hands the tool-call helpers references to the converter's accumulators, counters, completed
// items and warnings. Their events therefore share the same sequence and output-index numbering,
// and their changes are recorded in undo_.tool_calls for roll_back_call.
ChatCompletionsToolCallContext ChatCompletionsToOpenResponsesStreamConverter::tool_call_context() {
  return {tool_call_accumulators_, next_sequence_number_, next_output_index_, response_id_, completed_items_, warnings_,
          &undo_.tool_calls};
}

void ChatCompletionsToOpenResponsesStreamConverter::once_per_stream_warnings(const ChatCompletionsStreamChunk& chunk) {
  // Each flag lets its warning be raised at most once per stream, however many chunks carry the
  // member.
  if (chunk.system_fingerprint && !system_fingerprint_warned_) {
    system_fingerprint_warned_ = true;
    warnings_.push_warning("system_fingerprint", WarningAction::Dropped, kStreamingUnsupported);
  }
  if (chunk.service_tier && !service_tier_warned_) {
    service_tier_warned_ = true;
    warnings_.push_warning("service_tier", WarningAction::Dropped, kStreamingUnsupported);
  }
  if (chunk.obfuscation && !obfuscation_warned_) {
    obfuscation_warned_ = true;
    warnings_.push_warning("obfuscation", WarningAction::Dropped, kStreamingUnsupported);
  }
}

Outcome<void> ChatCompletionsToOpenResponsesStreamConverter::transform_into(ChatCompletionsStreamChunk&& chunk,
                                                                            Events& out) {
  // Only the first chunk supplies the header; the id, model and created of later chunks are
  // ignored.
  if (phase_ == ChatCompletionsStreamPhase::New) {
    phase_ = ChatCompletionsStreamPhase::Started;
    response_id_ = std::move(chunk.id);
    response_model_ = std::move(chunk.model);
    response_created_at_ = chunk.created;
    // Through emit, these two events get sequence numbers 0 and 1 on a fresh converter.
    emit(out, ore::ResponseCreated{.sequence_number = 0, .response = header()});
    emit(out, ore::ResponseInProgress{.sequence_number = 0, .response = header()});
  }
  once_per_stream_warnings(chunk);

  const bool had_usage = chunk.usage.has_value();
  // The most recent usage replaces any earlier one; the old value is kept first so a rolled-back
  // call restores it.
  if (had_usage) {
    undo_.latest_usage.keep(latest_usage_);
    latest_usage_ = std::move(chunk.usage);
  }

  if (chunk.choices.empty()) {
    // A usage-only chunk can end the stream. For example, if a finish_reason arrives without
    // usage, the outcome stays pending; a later chunk with usage and no choices then calls finish.
    if (had_usage && pending_outcome_) finish(out);
    return {};
  }
  // Only the first choice is converted; the others are dropped with a warning.
  if (chunk.choices.size() > 1)
    warnings_.push_warning(
        "choices", WarningAction::Dropped,
        "multiple stream choices are not representable in Open Responses stream; only the first choice was used");

  ChatCompletionsStreamChoice& choice = chunk.choices.front();
  if (choice.logprobs)
    warnings_.push_warning("choices[0].logprobs", WarningAction::Dropped,
                           "choice-level logprobs are not supported in Open Responses stream");
  ChatCompletionsStreamDelta& delta = choice.delta;
  // A non-assistant role only raises a warning. The role itself is never emitted, since message
  // items are always opened as assistant.
  if (delta.role && *delta.role != "assistant")
    warnings_.push_warning(
        "choices[0].delta.role", WarningAction::Changed,
        "non-assistant delta role is not valid in Open Responses stream and was coerced to assistant");

  // Empty strings are skipped, so they neither open an item nor emit an empty delta. Within one
  // chunk, content is handled first, then refusal, reasoning and tool calls.
  if (delta.content && !delta.content->empty()) on_content(std::move(*delta.content), out);
  if (delta.refusal && !delta.refusal->empty()) on_refusal(std::move(*delta.refusal), out);
  if (delta.reasoning_content && !delta.reasoning_content->empty())
    on_reasoning(std::move(*delta.reasoning_content), out);
  if (delta.tool_calls) on_tool_calls(*delta.tool_calls, out);

  if (!choice.finish_reason) return {};
  undo_.pending_outcome.keep(pending_outcome_);
  // If usage is already known, from this chunk or an earlier one, the response ends now. Otherwise
  // it waits in FinishSeen for a usage chunk or for flush.
  pending_outcome_ = chat_completions_stream_outcome(*choice.finish_reason);
  phase_ = ChatCompletionsStreamPhase::FinishSeen;
  if (latest_usage_) finish(out);
  return {};
}

void ChatCompletionsToOpenResponsesStreamConverter::on_content(std::string&& text, Events& out) {
  // Content closes an open reasoning item but leaves tool-call accumulators open. The text part is
  // opened on the first delta and takes the next content index, so it is 1 if the refusal part
  // opened first.
  close_reasoning_item(out);
  open_message_item(out);
  if (!text_part_open_) {
    text_part_open_ = true;
    text_content_index_ = next_content_index_++;
    emit(out, ore::ContentPartAdded{.sequence_number = 0,
                                    .item_id = message_item_id_,
                                    .output_index = message_output_index_,
                                    .content_index = text_content_index_,
                                    .part = OutputTextContent{}});
  }
  // The whole text is accumulated so that close_message_item can report it in the done events and
  // the finished item.
  text_buffer_ += text;
  auto& e = emit_new<ore::OutputTextDelta>(out);
  e.item_id = message_item_id_;
  e.output_index = message_output_index_;
  e.content_index = text_content_index_;
  e.delta = std::move(text);
}

void ChatCompletionsToOpenResponsesStreamConverter::on_refusal(std::string&& text, Events& out) {
  // Mirrors on_content for refusals, with its own part, index and buffer within the same message
  // item.
  close_reasoning_item(out);
  open_message_item(out);
  if (!refusal_part_open_) {
    refusal_part_open_ = true;
    refusal_content_index_ = next_content_index_++;
    emit(out, ore::ContentPartAdded{.sequence_number = 0,
                                    .item_id = message_item_id_,
                                    .output_index = message_output_index_,
                                    .content_index = refusal_content_index_,
                                    .part = RefusalContent{}});
  }
  refusal_buffer_ += text;
  auto& e = emit_new<ore::RefusalDelta>(out);
  e.item_id = message_item_id_;
  e.output_index = message_output_index_;
  e.content_index = refusal_content_index_;
  e.delta = std::move(text);
}

void ChatCompletionsToOpenResponsesStreamConverter::on_reasoning(std::string&& text, Events& out) {
  // Reasoning closes the message item first, so a message interrupted by reasoning becomes a
  // finished item and later content opens a new one.
  close_message_item(ResponseStatus::InProgress, out);
  if (!reasoning_open_) {
    // The previous id is kept before a new reasoning item overwrites it, so a rolled-back call can
    // restore it.
    undo_.reasoning_item_id.keep(reasoning_item_id_);
    reasoning_open_ = true;
    reasoning_output_index_ = next_output_index_++;
    // The item id is derived from the response id and this item's output index.
    reasoning_item_id_ = derive_item_id(response_id_, ItemIdKind::Reasoning, reasoning_output_index_);
    emit(out,
         ore::OutputItemAdded{
             .sequence_number = 0,
             .output_index = reasoning_output_index_,
             .item = OutputItemReasoning{
                 .id = reasoning_item_id_, .summary = {}, .content = std::nullopt, .encrypted_content = std::nullopt}});
    // The reasoning item has exactly one summary part, always at summary_index 0.
    emit(out, ore::ReasoningSummaryPartAdded{.sequence_number = 0,
                                             .item_id = reasoning_item_id_,
                                             .output_index = reasoning_output_index_,
                                             .summary_index = 0,
                                             .part = SummaryTextContent{}});
  }
  reasoning_buffer_ += text;
  auto& e = emit_new<ore::ReasoningSummaryTextDelta>(out);
  e.item_id = reasoning_item_id_;
  e.output_index = reasoning_output_index_;
  e.delta = std::move(text);
}

void ChatCompletionsToOpenResponsesStreamConverter::on_tool_calls(
    const std::vector<ChatCompletionsStreamToolCall>& calls, Events& out) {
  // Tool calls close both the message and the reasoning item before any accumulator emits.
  close_message_item(ResponseStatus::InProgress, out);
  close_reasoning_item(out);
  for (std::size_t p = 0; p < calls.size(); ++p) {
    // Sets the position p of each call in the warning path, so warnings raised while accumulating
    // it point at that call; the path is popped once the call is done.
    warnings_.push_warning_path("choices[0].delta.tool_calls", p);
    accumulate_tool_call_delta(tool_call_context(), calls[p], out);
    warnings_.pop_warning_path();
  }
}

void ChatCompletionsToOpenResponsesStreamConverter::open_message_item(Events& out) {
  // Kept before the reset below, because a rolled-back call must get back the previous item's id
  // and any unclosed buffers.
  if (message_open_) return;
  undo_.message_item_id.keep(message_item_id_);
  undo_.text_buffer.keep(text_buffer_);
  undo_.refusal_buffer.keep(refusal_buffer_);
  message_open_ = true;
  message_output_index_ = next_output_index_++;
  message_item_id_ = derive_item_id(response_id_, ItemIdKind::Message, message_output_index_);
  // Content indexes restart at 0 for each new message item.
  next_content_index_ = 0;
  text_part_open_ = refusal_part_open_ = false;
  text_buffer_.clear();
  refusal_buffer_.clear();
  text_content_index_ = refusal_content_index_ = 0;
  emit(out, ore::OutputItemAdded{.sequence_number = 0,
                                 .output_index = message_output_index_,
                                 .item = OutputItemMessage{.id = message_item_id_,
                                                           .status = ItemStatus::InProgress,
                                                           .role = MessageRole::Assistant,
                                                           .content = {}}});
}

void ChatCompletionsToOpenResponsesStreamConverter::close_message_item(ResponseStatus status, Events& out) {
  if (!message_open_) return;
  // Kept before the buffers are moved out and cleared below.
  undo_.text_buffer.keep(text_buffer_);
  undo_.refusal_buffer.keep(refusal_buffer_);
  OutputItemMessage item{message_item_id_, item_status_for(status), MessageRole::Assistant, {}};
  // A done pair of events is emitted only for each part that was opened.
  if (text_part_open_) {
    emit(out, ore::OutputTextDone{.sequence_number = 0,
                                  .item_id = message_item_id_,
                                  .output_index = message_output_index_,
                                  .content_index = text_content_index_,
                                  .text = text_buffer_,
                                  .logprobs = {}});
    emit(out, ore::ContentPartDone{.sequence_number = 0,
                                   .item_id = message_item_id_,
                                   .output_index = message_output_index_,
                                   .content_index = text_content_index_,
                                   .part = OutputTextContent{.text = text_buffer_, .annotations = {}, .logprobs = {}}});
  }
  if (refusal_part_open_) {
    emit(out, ore::RefusalDone{.sequence_number = 0,
                               .item_id = message_item_id_,
                               .output_index = message_output_index_,
                               .content_index = refusal_content_index_,
                               .refusal = refusal_buffer_});
    emit(out, ore::ContentPartDone{.sequence_number = 0,
                                   .item_id = message_item_id_,
                                   .output_index = message_output_index_,
                                   .content_index = refusal_content_index_,
                                   .part = RefusalContent{refusal_buffer_}});
  }
  // The text part comes first even when the refusal part opened first.
  if (text_part_open_)
    item.content.emplace_back(OutputTextContent{.text = std::move(text_buffer_), .annotations = {}, .logprobs = {}});
  if (refusal_part_open_) item.content.emplace_back(RefusalContent{std::move(refusal_buffer_)});
  // A copy goes to completed_items_ for the terminal response; the original is then moved into the
  // done event.
  completed_items_.emplace_back(item);
  emit(out, ore::OutputItemDone{.sequence_number = 0, .output_index = message_output_index_, .item = std::move(item)});

  // Resets everything so the next content or refusal opens a new message item.
  message_open_ = text_part_open_ = refusal_part_open_ = false;
  text_buffer_.clear();
  refusal_buffer_.clear();
  text_content_index_ = refusal_content_index_ = next_content_index_ = 0;
}

void ChatCompletionsToOpenResponsesStreamConverter::close_reasoning_item(Events& out) {
  if (!reasoning_open_) return;
  undo_.reasoning_buffer.keep(reasoning_buffer_);
  // The buffer is taken and left empty. The done events receive copies, and the finished item
  // takes the text last.
  std::string text = std::exchange(reasoning_buffer_, {});
  emit(out, ore::ReasoningSummaryTextDone{.sequence_number = 0,
                                          .item_id = reasoning_item_id_,
                                          .output_index = reasoning_output_index_,
                                          .summary_index = 0,
                                          .text = text});
  emit(out, ore::ReasoningSummaryPartDone{.sequence_number = 0,
                                          .item_id = reasoning_item_id_,
                                          .output_index = reasoning_output_index_,
                                          .summary_index = 0,
                                          .part = SummaryTextContent{text}});
  std::vector<ContentPart> summary;
  summary.emplace_back(SummaryTextContent{std::move(text)});
  OutputItemReasoning item{reasoning_item_id_, std::move(summary), std::nullopt, std::nullopt};
  completed_items_.emplace_back(item);
  emit(out,
       ore::OutputItemDone{.sequence_number = 0, .output_index = reasoning_output_index_, .item = std::move(item)});
  reasoning_open_ = false;
}

void ChatCompletionsToOpenResponsesStreamConverter::finish(Events& out) {
  // Both are kept before they change, so a rolled-back call restores the pending outcome and the
  // items already completed.
  undo_.pending_outcome.keep(pending_outcome_);
  undo_.completed_items.keep(completed_items_);
  ChatCompletionsStreamOutcome outcome;
  if (pending_outcome_) {
    outcome = std::move(*pending_outcome_);
    pending_outcome_.reset();
  } else {
    // With no finish reason, as when flush ends a started stream, the response ends Incomplete
    // with reason "stream_ended" and a warning.
    warnings_.push_warning("finish_reason", WarningAction::Dropped,
                           "stream finalized without explicit terminal finish_reason; emitted response as incomplete");
    outcome.status = ResponseStatus::Incomplete;
    outcome.incomplete_reason = "stream_ended";
  }

  // The message closes with the outcome's status, then reasoning, then the tool calls. This order
  // sets their order in the response output.
  close_message_item(outcome.status, out);
  close_reasoning_item(out);
  finish_tool_call_accumulators(tool_call_context(), item_status_for(outcome.status), out);

  OpenResponsesResponse response = header();
  // Usage is converted once, then cleared so it is not applied again.
  if (latest_usage_) {
    response.usage = chat_completions_usage_to_open_responses(*latest_usage_, warnings_, "usage");
    undo_.latest_usage.keep(latest_usage_);
    latest_usage_.reset();
  }
  response.status = outcome.status;
  // The output is every item completed during the stream, in closing order, and completed_items_
  // is left empty.
  response.output = std::exchange(completed_items_, {});
  if (outcome.incomplete_reason) response.incomplete_details = IncompleteDetails{std::move(*outcome.incomplete_reason)};
  response.error = std::move(outcome.error);

  // Failed and Incomplete each have their own terminal event; every other status emits
  // response.completed.
  switch (outcome.status) {
    case ResponseStatus::Failed:
      emit(out, ore::ResponseFailed{.sequence_number = 0, .response = std::move(response)});
      break;
    case ResponseStatus::Incomplete:
      emit(out, ore::ResponseIncomplete{.sequence_number = 0, .response = std::move(response)});
      break;
    default: emit(out, ore::ResponseCompleted{.sequence_number = 0, .response = std::move(response)}); break;
  }
  phase_ = ChatCompletionsStreamPhase::Finished;
}

auto ChatCompletionsToOpenResponsesStreamConverter::flush_events() -> Events {
  Events out;
  // A stream that started or saw a finish reason without usage is finished here. A new or already
  // finished stream yields no events.
  if (pending_outcome_ || phase_ == ChatCompletionsStreamPhase::Started ||
      phase_ == ChatCompletionsStreamPhase::FinishSeen)
    finish(out);
  return out;
}

void ChatCompletionsToOpenResponsesStreamConverter::begin_call() noexcept {
  // The small members are saved whole, and snapshots begin for the buffers and completed items.
  // The remaining members are kept by the steps that change them.
  undo_.small.save(*this);
  undo_.text_buffer.begin(text_buffer_);
  undo_.refusal_buffer.begin(refusal_buffer_);
  undo_.reasoning_buffer.begin(reasoning_buffer_);
  undo_.completed_items.begin(completed_items_);
  undo_.warnings = warnings_.mark();
}

void ChatCompletionsToOpenResponsesStreamConverter::commit_call() noexcept {
  // A committed call drops every saved copy, so the next call starts from a clean record.
  undo_.latest_usage.drop();
  undo_.pending_outcome.drop();
  undo_.message_item_id.drop();
  undo_.reasoning_item_id.drop();
  undo_.text_buffer.drop();
  undo_.refusal_buffer.drop();
  undo_.reasoning_buffer.drop();
  undo_.completed_items.drop();
  undo_.tool_calls.drop();
}

void ChatCompletionsToOpenResponsesStreamConverter::roll_back_call() noexcept {
  // The small members come back first, so the phase check below sees the phase from before the
  // call.
  undo_.small.restore(*this);
  if (phase_ == ChatCompletionsStreamPhase::New) {
    // The first chunk set the id and model.
    response_id_.clear();
    response_model_.clear();
  }
  // Each restore brings back the value kept during this call, if any.
  undo_.latest_usage.restore(latest_usage_);
  undo_.pending_outcome.restore(pending_outcome_);
  undo_.message_item_id.restore(message_item_id_);
  undo_.reasoning_item_id.restore(reasoning_item_id_);
  undo_.text_buffer.restore(text_buffer_);
  undo_.refusal_buffer.restore(refusal_buffer_);
  undo_.reasoning_buffer.restore(reasoning_buffer_);
  undo_.completed_items.restore(completed_items_);
  // Tool-call accumulators are undone from the record that tool_call_context gave the helpers.
  undo_.tool_calls.roll_back(tool_call_accumulators_);
  // Warnings raised during the call are discarded back to the mark taken in begin_call.
  warnings_.roll_back(undo_.warnings);
}

}  // namespace qx
