/*
 * Converts a stream of Open Responses events into Chat Completions chunks. transform_into
 * dispatches each event: header events record id, model, created and service tier; text deltas
 * become one-choice chunks through add_choice, which emits a one-time role chunk first; tool-call
 * openings and argument deltas share an index map and a record of argument text already sent, so
 * inline arguments are not sent twice; terminal and error events emit the finish reason. Chunks
 * written by the caller can be handed back to recycle, and add_chunk reuses their buffers. Calls
 * are bracketed by begin_call and then commit_call or roll_back_call, and undo_ lets a failed call
 * restore the state it changed.
 */
#include "convert/chat_completions/stream_from_open_responses.hpp"

#include <limits>
#include <type_traits>
#include <utility>

#include "convert/chat_completions/response_common.hpp"

namespace qx {

namespace {

constexpr std::string_view kStreamingUnsupported = "not supported in Chat Completions streaming";
constexpr std::string_view kNotValidInOutput = "not valid in Chat Completions streaming output";
constexpr std::string_view kChunkObject = "chat.completion.chunk";

// Combines several lambdas into one visitor for std::visit.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

ChatCompletionsStreamChunk& OpenResponsesToChatCompletionsStreamConverter::add_chunk(Chunks& out) {
  // A spare buffer is reused last in, first out, when one exists; otherwise the chunk starts
  // empty, and either way it gets the current header fields.
  ChatCompletionsStreamChunk& c = out.emplace_back();
  if (spare_count_ != 0) {
    SpareChunk& s = spare_[--spare_count_];
    c.id = std::move(s.id);
    c.object = std::move(s.object);
    c.model = std::move(s.model);
    c.choices = std::move(s.choices);
  }
  // A recycled buffer mostly holds its text already.
  if (c.id != response_id_) c.id.assign(response_id_);
  if (c.object != kChunkObject) c.object.assign(kChunkObject);
  c.created = created_;
  if (c.model != model_) c.model.assign(model_);
  // The service tier is copied into every chunk.
  c.service_tier = service_tier_;
  return c;
}

// Stops once spare_ is full; the rest are left to the caller. choices is cleared before it is
// kept, so a reused chunk starts with no choices.
void OpenResponsesToChatCompletionsStreamConverter::recycle(Chunks& written) {
  for (auto& c : written) {
    if (spare_count_ == spare_.size()) break;
    SpareChunk& s = spare_[spare_count_++];
    c.choices.clear();
    s.id = std::move(c.id);
    s.object = std::move(c.object);
    s.model = std::move(c.model);
    s.choices = std::move(c.choices);
  }
}

ChatCompletionsStreamChoice& OpenResponsesToChatCompletionsStreamConverter::add_choice(
    std::optional<std::string>&& obfuscation, Chunks& out) {
  // Warns once per converter, at the first chunk made before any header event.
  if (!missing_header_warned_ && !header_observed_) {
    missing_header_warned_ = true;
    warnings_.push_warning(
        "response", WarningAction::Dropped,
        "emitting Chat Completions stream chunk before response header was observed; id/model/created may be unset");
  }
  // The first choice ever is preceded by a chunk whose only delta is the assistant role, so the
  // first delta yields two chunks.
  if (!role_sent_) {
    role_sent_ = true;
    add_chunk(out).choices.emplace_back().delta.role = "assistant";
  }
  ChatCompletionsStreamChunk& c = add_chunk(out);
  c.obfuscation = std::move(obfuscation);
  return c.choices.emplace_back();
}

void OpenResponsesToChatCompletionsStreamConverter::record_response_header(const OpenResponsesResponse& response) {
  // Id, model and created come only from the first header seen; later headers do not overwrite
  // them.
  if (!header_observed_) {
    response_id_ = response.id;
    model_ = response.model;
    created_ = response.created_at;
    header_observed_ = true;
  }
  // The service tier follows every event that carries one, saving the old value for undo first;
  // events without one keep the current tier.
  if (response.service_tier) undo_.service_tier.keep(service_tier_);
  if (response.service_tier) service_tier_ = std::string(open_responses_service_tier_name(*response.service_tier));
}

// Item ids get indexes in the order they are first seen, 0, 1, 2; the bool tells whether this call
// assigned it.
auto OpenResponsesToChatCompletionsStreamConverter::tool_call_index_for_item(const std::string& item_id)
    -> std::pair<std::uint32_t, bool> {
  auto [it, inserted] = tool_call_indexes_.try_emplace(item_id, next_tool_call_index_);
  if (inserted) {
    // One event adds at most one index.
    if (!undo_.added_index) undo_.added_index = &*it;
    // The count saturates; items past the last index share it.
    if (next_tool_call_index_ != std::numeric_limits<std::uint32_t>::max()) ++next_tool_call_index_;
  }
  return {it->second, inserted};
}

void OpenResponsesToChatCompletionsStreamConverter::record_emitted_tool_arguments(const std::string& item_id,
                                                                                  std::string_view text) {
  // Empty text is ignored; a new entry is noted with npos so that rollback erases it rather than
  // shrinking it.
  if (text.empty()) return;
  auto [it, inserted] = emitted_arguments_.try_emplace(item_id);
  // One event grows at most one argument text.
  if (!undo_.grown_arguments.entry)
    undo_.grown_arguments = {.entry = &*it, .size = inserted ? std::string::npos : it->second.size()};
  it->second += text;
}

// Returns the argument text still to be sent. Emitted "{\"a\":" and inline "{\"a\":1}" give "1}";
// equal texts, or inline text that is a prefix of the emitted text, give nothing; no record or an
// empty side gives the inline text as is; any other mismatch gives nothing plus a warning.
std::optional<std::string> OpenResponsesToChatCompletionsStreamConverter::reconcile_inline_tool_arguments(
    const std::string& item_id, std::string&& inline_text, std::string_view warning_field) {
  auto it = emitted_arguments_.find(item_id);
  if (it == emitted_arguments_.end() || inline_text.empty() || it->second.empty()) return std::move(inline_text);
  const std::string& emitted = it->second;
  if (inline_text.starts_with(emitted)) {
    if (inline_text.size() == emitted.size()) return std::nullopt;
    return inline_text.substr(emitted.size());
  }
  if (emitted.starts_with(inline_text)) return std::nullopt;
  warnings_.push_warning(warning_field, WarningAction::Dropped,
                         "inline tool call arguments conflicted with previously emitted argument deltas");
  return std::nullopt;
}

void OpenResponsesToChatCompletionsStreamConverter::on_terminal(const OpenResponsesResponse& response, Chunks& out) {
  record_response_header(response);
  terminal_seen_ = true;
  // A finish of tool_calls needs either a tool call sent earlier in the stream or one in the final
  // output.
  const bool tool_calls = tool_call_emitted_ || has_tool_call_output_item(response.output);
  const ChatCompletionsFinishReason reason =
      finish_reason_for_response_status(response.status, response.error, tool_calls)
          .value_or(ChatCompletionsFinishReason::Stop);
  add_choice(std::nullopt, out).finish_reason = reason;
  if (response.usage) {
    // Usage goes in its own chunk after the finish chunk, with no choices.
    add_chunk(out).usage = open_responses_usage_to_chat_completions(*response.usage);
  }
}

void OpenResponsesToChatCompletionsStreamConverter::on_error(ore::Error&& event, Chunks& out) {
  std::string message = "Open Responses error event (";
  // An error event without a code is reported as "unknown"; the event ends the stream as a
  // terminal would, with finish reason error.
  message += event.code ? *event.code : std::string("unknown");
  message += ") surfaced as finish_reason=\"error\": ";
  message += event.message;
  warnings_.push_formatted_warning("error", WarningAction::Changed, std::move(message));
  terminal_seen_ = true;
  add_choice(std::nullopt, out).finish_reason = ChatCompletionsFinishReason::Error;
}

void OpenResponsesToChatCompletionsStreamConverter::on_arguments_delta(bool custom, std::string&& item_id,
                                                                       std::string&& delta,
                                                                       std::optional<std::string>&& obfuscation,
                                                                       Chunks& out) {
  ChatCompletionsStreamToolCall call;
  bool added = false;
  std::tie(call.index, added) = tool_call_index_for_item(item_id);
  // A delta for an item not yet opened gets a new index, with a warning that it was added.
  if (added) {
    if (custom)
      warnings_.push_warning(
          "custom_tool_call_input.item_id", WarningAction::Added,
          "custom tool call input delta arrived before tool-call prelude; synthesized tool-call index");
    else
      warnings_.push_warning(
          "function_call_arguments.item_id", WarningAction::Added,
          "function call arguments delta arrived before tool-call prelude; synthesized tool-call index");
  }
  // Recorded so that inline arguments in a later prelude for this item are reconciled against it.
  record_emitted_tool_arguments(item_id, delta);
  if (custom)
    call.custom = ChatCompletionsStreamCustomDelta{.name = std::nullopt, .input = std::move(delta)};
  else
    call.function = ChatCompletionsStreamFunctionDelta{.name = std::nullopt, .arguments = std::move(delta)};
  add_choice(std::move(obfuscation), out).delta.tool_calls.emplace().push_back(std::move(call));
}

void OpenResponsesToChatCompletionsStreamConverter::tool_call_prelude(bool custom, std::string&& item_id,
                                                                      std::string&& call_id, std::string&& name,
                                                                      std::string&& inline_text, Chunks& out) {
  // Set even when the prelude sends no arguments, so the finish reason becomes tool_calls.
  tool_call_emitted_ = true;
  std::optional<std::string> remaining = reconcile_inline_tool_arguments(
      item_id, std::move(inline_text), custom ? "custom_tool_call.input" : "function_call.arguments");
  if (remaining) record_emitted_tool_arguments(item_id, *remaining);

  ChatCompletionsStreamToolCall call;
  call.index = tool_call_index_for_item(item_id).first;
  // An empty call id or name is left absent in the delta rather than sent as "".
  if (!call_id.empty()) call.id = std::move(call_id);
  call.type = custom ? "custom" : "function";
  std::optional<std::string> piece_name;
  if (!name.empty()) piece_name = std::move(name);
  if (custom)
    call.custom = ChatCompletionsStreamCustomDelta{.name = std::move(piece_name), .input = std::move(remaining)};
  else
    call.function =
        ChatCompletionsStreamFunctionDelta{.name = std::move(piece_name), .arguments = std::move(remaining)};
  add_choice(std::nullopt, out).delta.tool_calls.emplace().push_back(std::move(call));
}

void OpenResponsesToChatCompletionsStreamConverter::on_output_item_added(OutputItem&& item, Chunks& out) {
  std::visit(Overloaded{
                 [&](OutputItemMessage& m) {
                   if (m.role != MessageRole::Assistant)
                     warnings_.push_warning("role", WarningAction::Dropped,
                                            "non-assistant output message role is not valid in Chat Completions "
                                            "streaming");
                 },
                 [&](OutputItemFunctionCall& f) {
                   tool_call_prelude(false, std::move(f.id), std::move(f.call_id), std::move(f.name),
                                     std::move(f.arguments), out);
                 },
                 [&](OutputItemCustomToolCall& c) {
                   tool_call_prelude(true, std::move(c.id), std::move(c.call_id), std::move(c.name), std::move(c.input),
                                     out);
                 },
                 [&](OutputItemFunctionCallOutput&) {
                   warnings_.push_warning("function_call_output", WarningAction::Dropped, kNotValidInOutput);
                 },
                 [&](OutputItemCustomToolCallOutput&) {
                   warnings_.push_warning("custom_tool_call_output", WarningAction::Dropped, kNotValidInOutput);
                 },
                 [&](OutputItemReasoning&) {},
                 [&](OutputItemWebSearchCall&) {
                   warnings_.push_warning("web_search_call", WarningAction::Dropped, kStreamingUnsupported);
                 },
                 [&](OutputItemToolSearchCall&) {
                   warnings_.push_warning("tool_search_call", WarningAction::Dropped, kStreamingUnsupported);
                 },
                 [&](OutputItemToolSearchOutput&) {
                   warnings_.push_warning("tool_search_output", WarningAction::Dropped, kStreamingUnsupported);
                 },
                 [&](OutputItemUnknown&) {
                   warnings_.push_warning("output_item.type", WarningAction::Dropped,
                                          "unknown Open Responses output item dropped");
                 },
             },
             static_cast<OutputItem::variant&>(item));
}

void OpenResponsesToChatCompletionsStreamConverter::on_content_part_added(const ContentPart& part) {
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        // Output text and refusal parts produce nothing here, since their text arrives as deltas;
        // only these kinds warn.
        if constexpr (std::is_same_v<P, TextContent> || std::is_same_v<P, SummaryTextContent> ||
                      std::is_same_v<P, ReasoningTextContent>) {
          warnings_.push_warning(
              "content_part", WarningAction::Dropped,
              "non-output content part in output message is not representable in Chat Completions streaming");
        } else if constexpr (std::is_same_v<P, InputTextContent> || std::is_same_v<P, InputImageContent> ||
                             std::is_same_v<P, InputFileContent>) {
          warnings_.push_warning("content_part", WarningAction::Dropped, "input-type content in output");
        }
      },
      static_cast<const ContentPart::variant&>(part));
}

Outcome<void> OpenResponsesToChatCompletionsStreamConverter::transform_into(OpenResponsesStreamEvent&& event,
                                                                            Chunks& out) {
  // Unknown events return before event_received_ is set, so a stream of only unknown events gets
  // no warning at its end.
  if (std::holds_alternative<ore::Unknown>(event)) {
    warnings_.push_warning("type", WarningAction::Dropped, "unknown Open Responses stream event dropped");
    return {};
  }
  event_received_ = true;

  // The setter picks which delta field receives the text.
  auto text_delta = [&](auto setter, std::string&& text, std::optional<std::string>&& obfuscation) {
    setter(add_choice(std::move(obfuscation), out).delta) = std::move(text);
  };
  auto logprobs_warning = [&](const std::vector<LogProb>& logprobs) {
    if (!logprobs.empty())
      warnings_.push_warning("output_text.logprobs", WarningAction::Dropped, kStreamingUnsupported);
  };

  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ore::ResponseCreated> || std::is_same_v<E, ore::ResponseQueued> ||
                      std::is_same_v<E, ore::ResponseInProgress>) {
          record_response_header(e.response);
        } else if constexpr (std::is_same_v<E, ore::ResponseCompleted> || std::is_same_v<E, ore::ResponseFailed> ||
                             std::is_same_v<E, ore::ResponseIncomplete>) {
          on_terminal(e.response, out);
        } else if constexpr (std::is_same_v<E, ore::OutputItemAdded>) {
          on_output_item_added(std::move(e.item), out);
        } else if constexpr (std::is_same_v<E, ore::ContentPartAdded>) {
          on_content_part_added(e.part);
        } else if constexpr (std::is_same_v<E, ore::OutputTextDelta>) {
          logprobs_warning(e.logprobs);
          text_delta([](ChatCompletionsStreamDelta& d) -> auto& { return d.content; }, std::move(e.delta),
                     std::move(e.obfuscation));
        } else if constexpr (std::is_same_v<E, ore::OutputTextDone>) {
          logprobs_warning(e.logprobs);
        } else if constexpr (std::is_same_v<E, ore::OutputTextAnnotationAdded>) {
          // Warned only when the event carries an annotation.
          if (e.annotation) warnings_.push_warning("annotation", WarningAction::Dropped, kStreamingUnsupported);
        } else if constexpr (std::is_same_v<E, ore::RefusalDelta>) {
          text_delta([](ChatCompletionsStreamDelta& d) -> auto& { return d.refusal; }, std::move(e.delta),
                     std::nullopt);
        } else if constexpr (std::is_same_v<E, ore::ReasoningDelta> ||
                             std::is_same_v<E, ore::ReasoningSummaryTextDelta>) {
          text_delta([](ChatCompletionsStreamDelta& d) -> auto& { return d.reasoning_content; }, std::move(e.delta),
                     std::move(e.obfuscation));
        } else if constexpr (std::is_same_v<E, ore::FunctionCallArgumentsDelta>) {
          on_arguments_delta(false, std::move(e.item_id), std::move(e.delta), std::move(e.obfuscation), out);
        } else if constexpr (std::is_same_v<E, ore::CustomToolCallInputDelta>) {
          on_arguments_delta(true, std::move(e.item_id), std::move(e.delta), std::move(e.obfuscation), out);
        } else if constexpr (std::is_same_v<E, ore::Error>) {
          on_error(std::move(e), out);
        }
        // Every other event only opens or closes items and parts: nothing.
      },
      static_cast<OpenResponsesStreamEvent::variant&>(event));
  return {};
}

auto OpenResponsesToChatCompletionsStreamConverter::flush_events() -> Chunks {
  // Nothing is emitted at the end; a stream that saw known events but no terminal or error event
  // only gets a warning.
  if (event_received_ && !terminal_seen_)
    warnings_.push_warning(
        "response", WarningAction::Dropped,
        "stream ended without terminal Open Responses event; final Chat Completions finish_reason was not emitted");
  return {};
}

// Snapshot taken before each call so roll_back_call can restore it.
void OpenResponsesToChatCompletionsStreamConverter::begin_call() noexcept {
  undo_.small.save(*this);
  undo_.had_header = header_observed_;
  undo_.warnings = warnings_.mark();
}

void OpenResponsesToChatCompletionsStreamConverter::commit_call() noexcept {
  // Forgets what this call changed, so a later rollback will not undo it.
  undo_.service_tier.drop();
  undo_.added_index = nullptr;
  undo_.grown_arguments = {};
}

void OpenResponsesToChatCompletionsStreamConverter::roll_back_call() noexcept {
  // The id and model are cleared only when this call was the one that first observed the header.
  if (!undo_.had_header) {
    // The header, had this call observed it first.
    response_id_.clear();
    model_.clear();
  }
  undo_.small.restore(*this);
  warnings_.roll_back(undo_.warnings);
  undo_.service_tier.restore(service_tier_);
  // The entries a call noted are still there: only undoing erases.
  if (undo_.added_index) tool_call_indexes_.erase(tool_call_indexes_.find(undo_.added_index->first));
  // A new argument entry is erased; a grown one is cut back to its saved size.
  if (auto [entry, size] = undo_.grown_arguments; entry) {
    if (size == std::string::npos)
      emitted_arguments_.erase(emitted_arguments_.find(entry->first));
    else if (entry->second.size() > size)
      entry->second.resize(size);
  }
  // Clears the undo notes so that a second rollback cannot apply them again.
  commit_call();
}

}  // namespace qx
