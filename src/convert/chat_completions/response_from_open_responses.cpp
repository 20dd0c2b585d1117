/*
 * Converts a complete Open Responses response into a Chat Completions response with one choice.
 * fold_item walks the output items in order and sends each kind into one shared Folded record.
 * Message and reasoning parts go through merge_output_text_part and merge_reasoning_part, which
 * join the pieces and shift annotation offsets to where each piece lands in the joined text. A
 * PathSegment guard keeps the warning path at "output[i]" and deeper while an item is folded. The
 * folded record then becomes the assistant message, and each top-level field is carried, mapped or
 * reported in a warning.
 */
#include "convert/chat_completions/response_from_open_responses.hpp"

#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "convert/chat_completions/response_common.hpp"

namespace qx {

namespace {

// One reason text shared by every field that has no place in a Chat Completions response.
constexpr std::string_view kNotSupportedInResponse = "not supported in Chat Completions response";

// Appends a non-empty piece, a line feed first when the text already has
// something; returns the byte offset at which the piece starts (the current
// length for an empty piece).
std::size_t join_piece(std::string& joined, std::string_view piece) {
  // An empty piece adds no line feed, so empty parts leave no blank lines; joining "cd" onto "ab"
  // gives "ab\ncd" and returns 3, and the first piece returns 0.
  if (piece.empty()) return joined.size();
  if (!joined.empty()) joined += '\n';
  std::size_t offset = joined.size();
  joined += piece;
  return offset;
}

// Pushes "segment[index]" for the life of the guard.
class PathSegment {
public:
  // Each construction pushes exactly one path segment and the destructor pops it; copying is
  // deleted so that a copy cannot pop twice, and a guard made inside a loop body pops before the
  // next index is pushed.
  PathSegment(WarningContext& warnings, std::string_view name, std::uint64_t index) : warnings_(warnings) {
    warnings_.push_warning_path(name, index);
  }
  ~PathSegment() { warnings_.pop_warning_path(); }
  PathSegment(const PathSegment&) = delete;
  PathSegment& operator=(const PathSegment&) = delete;

private:
  WarningContext& warnings_;
};

// Accumulators shared by all output items; text and annotations belong together because annotation
// offsets index into the joined text.
struct Folded {
  std::string text;
  std::string refusal;
  std::string reasoning;
  std::vector<ChatCompletionsAnnotation> annotations;
  std::vector<ChatCompletionsToolCall> tool_calls;
};

// Pushed for every assistant message and tool-call item that is folded, since a Chat Completions
// message keeps no per-item id or status.
void warn_id_and_status(WarningContext& warnings) {
  warnings.push_warning("id", WarningAction::Dropped, kNotSupportedInResponse);
  warnings.push_warning("status", WarningAction::Dropped, kNotSupportedInResponse);
}

void fold_message(OutputItem::Message& m, Folded& f, WarningContext& warnings) {
  // A non-assistant message is skipped whole: only the role warning, with no id or status warnings
  // and none of its content.
  if (m.role != MessageRole::Assistant) {
    warnings.push_warning("role", WarningAction::Dropped,
                          "non-assistant output message role is not valid in Chat Completions response");
    return;
  }
  warn_id_and_status(warnings);
  for (std::size_t i = 0; i < m.content.size(); ++i) {
    PathSegment seg(warnings, "content", i);
    // The static_cast hands std::visit the underlying variant; each part is moved out of the
    // message, which is not read again.
    std::visit(
        [&](auto& p) {
          using P = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<P, OutputTextContent>) {
            merge_output_text_part(std::move(p.text), std::move(p.annotations), std::move(p.logprobs), f.text,
                                   f.annotations, warnings);
          } else if constexpr (std::is_same_v<P, RefusalContent>) {
            // Refusals need no offsets, so the returned start is ignored.
            join_piece(f.refusal, p.refusal);
          } else if constexpr (std::is_same_v<P, InputTextContent> || std::is_same_v<P, InputImageContent> ||
                               std::is_same_v<P, InputFileContent>) {
            warnings.push_warning("content_part", WarningAction::Dropped, "input-type content in output");
          } else {
            // Every remaining part kind lands here, after the output, refusal and input kinds were
            // handled above.
            warnings.push_warning("content_part", WarningAction::Dropped,
                                  "non-output content part in output message is not representable in Chat "
                                  "Completions response");
          }
        },
        static_cast<ContentPart::variant&>(m.content[i]));
  }
}

// Reasoning carries no status warning, only the id one; encrypted content is warned only when
// present.
void fold_reasoning(OutputItem::Reasoning& r, Folded& f, WarningContext& warnings) {
  warnings.push_warning("id", WarningAction::Dropped, kNotSupportedInResponse);
  if (r.encrypted_content) warnings.push_warning("encrypted_content", WarningAction::Dropped, kNotSupportedInResponse);
  // The summary is joined before the content, so summary text comes first in the reasoning, and
  // warnings read "summary[i]" and then "content[i]".
  for (std::size_t i = 0; i < r.summary.size(); ++i) {
    PathSegment seg(warnings, "summary", i);
    merge_reasoning_part(std::move(r.summary[i]), f.reasoning, f.text, f.annotations, f.refusal, warnings);
  }
  if (r.content)
    for (std::size_t i = 0; i < r.content->size(); ++i) {
      PathSegment seg(warnings, "content", i);
      merge_reasoning_part(std::move((*r.content)[i]), f.reasoning, f.text, f.annotations, f.refusal, warnings);
    }
}

// The else branch's static_assert turns any item kind without its own branch into a compile error
// rather than a silent drop.
void fold_item(OutputItem& item, Folded& f, WarningContext& warnings) {
  std::visit(
      [&](auto& it) {
        using I = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<I, OutputItem::Message>) {
          fold_message(it, f, warnings);
        } else if constexpr (std::is_same_v<I, OutputItem::FunctionCall>) {
          warn_id_and_status(warnings);
          // The upstream call_id becomes the tool-call id; tool calls keep the order of the output
          // items.
          f.tool_calls.emplace_back(ChatCompletionsToolCall::Function{
              std::move(it.call_id), {std::move(it.name), std::move(it.arguments)}});
        } else if constexpr (std::is_same_v<I, OutputItem::CustomToolCall>) {
          warn_id_and_status(warnings);
          f.tool_calls.emplace_back(
              ChatCompletionsToolCall::Custom{std::move(it.call_id), {std::move(it.name), std::move(it.input)}});
        } else if constexpr (std::is_same_v<I, OutputItem::FunctionCallOutput>) {
          warnings.push_warning("function_call_output", WarningAction::Dropped,
                                "not valid in Chat Completions response output");
        } else if constexpr (std::is_same_v<I, OutputItem::CustomToolCallOutput>) {
          warnings.push_warning("custom_tool_call_output", WarningAction::Dropped,
                                "not valid in Chat Completions response output");
        } else if constexpr (std::is_same_v<I, OutputItem::Reasoning>) {
          fold_reasoning(it, f, warnings);
        } else if constexpr (std::is_same_v<I, OutputItem::WebSearchCall>) {
          warnings.push_warning("web_search_call", WarningAction::Dropped, kNotSupportedInResponse);
        } else if constexpr (std::is_same_v<I, OutputItem::ToolSearchCall>) {
          warnings.push_warning("tool_search_call", WarningAction::Dropped, kNotSupportedInResponse);
        } else if constexpr (std::is_same_v<I, OutputItem::ToolSearchOutput>) {
          warnings.push_warning("tool_search_output", WarningAction::Dropped, kNotSupportedInResponse);
        } else {
          static_assert(std::is_same_v<I, OutputItem::Unknown>);
          warnings.push_warning("type", WarningAction::Dropped, "unknown Open Responses output item dropped");
        }
      },
      static_cast<OutputItem::variant&>(item));
}

// Turns an empty text into an absent field, so a response that holds only tool calls leaves
// content absent rather than "".
std::optional<std::string> non_empty(std::string&& s) {
  if (s.empty()) return std::nullopt;
  return std::move(s);
}

}  // namespace

void merge_output_text_part(std::string text, std::vector<Annotation> annotations, std::vector<LogProb> logprobs,
                            std::string& joined_text, std::vector<ChatCompletionsAnnotation>& joined_annotations,
                            WarningContext& warnings) {
  // One warning per part, however many logprobs it had.
  if (!logprobs.empty())
    warnings.push_warning("logprobs", WarningAction::Dropped,
                          "output_text.logprobs is not supported in Chat Completions response");
  // Every annotation of this part is shifted by where the part starts; for "hello" already joined,
  // the next part starts at 6, so a citation 0..4 becomes 6..10.
  const std::uint64_t offset = join_piece(joined_text, text);
  for (std::size_t k = 0; k < annotations.size(); ++k) {
    // Each annotation is read as a UrlCitation.
    auto& c = std::get<UrlCitation>(annotations[k]);
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Checked before adding, so start + offset cannot wrap; such an annotation is dropped under
    // "annotations[k]" and the rest are still kept.
    if (c.start_index > kMax - offset || c.end_index > kMax - offset) {
      warnings.push_warning(indexed_segment("annotations", k), WarningAction::Dropped,
                            "annotation offset overflow after flattening");
      continue;
    }
    ChatCompletionsUrlCitation citation{std::move(c.url), std::move(c.title), c.start_index + offset,
                                        c.end_index + offset};
    joined_annotations.emplace_back(ChatCompletionsAnnotation::UrlCitation{std::move(citation)});
  }
}

// Reasoning text and output text go to different buffers, which keeps the offsets of annotations
// from output text consistent with the joined content.
void merge_reasoning_part(ContentPart part, std::string& joined_reasoning, std::string& joined_text,
                          std::vector<ChatCompletionsAnnotation>& joined_annotations, std::string& joined_refusal,
                          WarningContext& warnings) {
  std::visit(
      [&](auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, SummaryTextContent> || std::is_same_v<P, ReasoningTextContent>) {
          join_piece(joined_reasoning, p.text);
        } else if constexpr (std::is_same_v<P, OutputTextContent>) {
          merge_output_text_part(std::move(p.text), std::move(p.annotations), std::move(p.logprobs), joined_text,
                                 joined_annotations, warnings);
        } else if constexpr (std::is_same_v<P, RefusalContent>) {
          join_piece(joined_refusal, p.refusal);
        } else if constexpr (std::is_same_v<P, TextContent>) {
          // Plain text parts in reasoning are dropped; the final branch covers the input-type
          // kinds.
          warnings.push_warning("content_part", WarningAction::Dropped,
                                "reasoning part is not representable in Chat Completions response");
        } else {
          warnings.push_warning("content_part", WarningAction::Dropped, "input-type content in reasoning");
        }
      },
      static_cast<ContentPart::variant&>(part));
}

ChatCompletionsAssistantMessage open_responses_output_to_chat_completions_message(std::vector<OutputItem> output,
                                                                                   WarningContext& warnings) {
  Folded f;
  // Each item is folded under "output[i]" so its warnings name its position.
  for (std::size_t i = 0; i < output.size(); ++i) {
    PathSegment seg(warnings, "output", i);
    fold_item(output[i], f, warnings);
  }
  ChatCompletionsAssistantMessage message;
  // The role is always "assistant", since non-assistant messages were never folded in.
  message.role = "assistant";
  message.content = non_empty(std::move(f.text));
  message.refusal = non_empty(std::move(f.refusal));
  message.reasoning_content = non_empty(std::move(f.reasoning));
  // tool_calls stays absent when there are none rather than an empty list; annotations are always
  // set, possibly empty.
  if (!f.tool_calls.empty()) message.tool_calls = std::move(f.tool_calls);
  message.annotations = std::move(f.annotations);
  return message;
}

ConversionOutput<ChatCompletionsOpenAiResponse> open_responses_response_to_chat_completions(
    OpenResponsesResponse&& response) {
  WarningContext warnings;
  // Computed before the output is moved into the message below, because has_tool_call_output_item
  // reads it.
  auto finish_reason =
      finish_reason_for_response_status(response.status, response.error, has_tool_call_output_item(response.output));
  // in_progress and queued give no finish reason; the choice then carries none and one warning
  // says so.
  if (!finish_reason)
    warnings.push_warning("status", WarningAction::Dropped,
                          "non-terminal Open Responses status in non-streaming response; finish_reason omitted");

  ChatCompletionsChoice choice;
  choice.index = 0;
  choice.finish_reason = finish_reason;
  choice.message = open_responses_output_to_chat_completions_message(std::move(response.output), warnings);

  ConversionOutput<ChatCompletionsOpenAiResponse> result;  // built in place: the record is not moved into it
  ChatCompletionsOpenAiResponse& out = result.value;
  out.id = std::move(response.id);
  out.object = "chat.completion";
  out.created = response.created_at;
  out.model = std::move(response.model);
  out.choices.push_back(std::move(choice));
  // Usage and service tier are carried only when present.
  if (response.usage) out.usage = open_responses_usage_to_chat_completions(*response.usage);
  if (response.service_tier) out.service_tier = std::string(open_responses_service_tier_name(*response.service_tier));

  // Warnings from folding come first; the top-level warnings below are appended after them in this
  // order.
  result.warnings = warnings.take_warnings();
  // Any object other than "response" is noted as changed; the output object is always
  // "chat.completion".
  if (response.object != "response")
    result.append_warning("object", WarningAction::Changed,
                          "unexpected value '" + response.object + "', expected 'response'");
  constexpr std::string_view kTarget = "Chat Completions";
  result.warn_unsupported_fields(kTarget, {{"completed_at", response.completed_at.has_value()},
                                           {"incomplete_details", response.incomplete_details.has_value()},
                                           {"previous_response_id", response.previous_response_id.has_value()},
                                           {"instructions", response.instructions.has_value()}});
  // A failed status with code "content_filter" already shows as that finish reason, so only then
  // is error.code not reported; error.message is always reported.
  if (response.error) {
    if (!(response.status == ResponseStatus::Failed && response.error->code == "content_filter"))
      result.append_warning("error.code", WarningAction::Dropped, std::string(kNotSupportedInResponse));
    result.append_warning("error.message", WarningAction::Dropped, std::string(kNotSupportedInResponse));
  }
  result.warn_unsupported_fields(kTarget, {{"tools", response.tools.has_value()},
                                           {"tool_choice", response.tool_choice.has_value()},
                                           {"truncation", response.truncation.has_value()},
                                           {"parallel_tool_calls", response.parallel_tool_calls.has_value()},
                                           {"text", response.text.has_value()},
                                           {"top_p", response.top_p.has_value()},
                                           {"presence_penalty", response.presence_penalty.has_value()},
                                           {"frequency_penalty", response.frequency_penalty.has_value()},
                                           {"top_logprobs", response.top_logprobs.has_value()},
                                           {"temperature", response.temperature.has_value()},
                                           {"reasoning", response.reasoning.has_value()},
                                           {"max_output_tokens", response.max_output_tokens.has_value()},
                                           {"max_tool_calls", response.max_tool_calls.has_value()},
                                           {"store", response.store.has_value()},
                                           {"background", response.background.has_value()},
                                           {"metadata", response.metadata.has_value()},
                                           {"safety_identifier", response.safety_identifier.has_value()},
                                           {"prompt_cache_key", response.prompt_cache_key.has_value()}});
  return result;
}

}  // namespace qx
