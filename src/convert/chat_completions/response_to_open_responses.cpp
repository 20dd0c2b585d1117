/*
 * Converts a complete Chat Completions response into an Open Responses response, built from the
 * first choice only. response_to_open_responses checks the choices, maps the finish reason to a
 * status and hands the message to assistant_message_to_open_responses_output, which builds the
 * output items with IDs derived from a seed and each item's output index. The two public entry
 * points differ only in the seed: the response id, or the dropped seed. Usage and service tier go
 * through the shared response_common helpers, and fields with no place in the result become
 * warnings.
 */
#include "convert/chat_completions/response_to_open_responses.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "convert/chat_completions/response_common.hpp"

namespace qx {

namespace {

Annotation convert_annotation(ChatCompletionsAnnotation&& annotation) {
  // The annotation is read as its url_citation alternative; offsets are copied unchanged because
  // the content stays one text part holding the same text.
  auto& c = std::get<ChatCompletionsAnnotation::UrlCitation>(annotation).url_citation;
  return UrlCitation{
      .url = std::move(c.url), .title = std::move(c.title), .start_index = c.start_index, .end_index = c.end_index};
}

// Both kinds get status Completed and keep the upstream id as call_id, besides using it in the
// item ID.
OutputItem convert_tool_call(ItemIdSeed seed, std::uint64_t output_index, ChatCompletionsToolCall&& call) {
  return std::visit(
      [&](auto& c) -> OutputItem {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, ChatCompletionsToolCall::Function>) {
          std::string id = tool_call_output_item_id(seed, ItemIdKind::FunctionCall, output_index, c.id);
          return OutputItem::FunctionCall{std::move(id), std::move(c.id), std::move(c.function.name),
                                          std::move(c.function.arguments), ItemStatus::Completed};
        } else {
          std::string id = tool_call_output_item_id(seed, ItemIdKind::CustomToolCall, output_index, c.id);
          return OutputItem::CustomToolCall{std::move(id), std::move(c.id), std::move(c.custom.name),
                                            std::move(c.custom.input), ItemStatus::Completed};
        }
      },
      static_cast<ChatCompletionsToolCall::variant&>(call));
}

}  // namespace

std::vector<OutputItem> assistant_message_to_open_responses_output(ItemIdSeed seed,
                                                                   ChatCompletionsAssistantMessage message,
                                                                   WarningContext& warnings) {
  // Only a warning: the message item below is always built with the Assistant role.
  if (message.role != "assistant")
    warnings.push_warning(
        "choices[0].message.role", WarningAction::Changed,
        "non-assistant response role is not valid for Open Responses output and was coerced to assistant");

  // At most two parts: the text, then the refusal.
  std::vector<ContentPart> parts;
  parts.reserve((message.content ? 1 : 0) + (message.refusal ? 1 : 0));
  if (message.content) {
    OutputTextContent text;
    text.text = std::move(*message.content);
    text.annotations.reserve(message.annotations.size());
    for (auto& a : message.annotations) text.annotations.push_back(convert_annotation(std::move(a)));
    parts.emplace_back(std::move(text));
  } else if (!message.annotations.empty()) {
    warnings.push_warning("choices[0].message.annotations", WarningAction::Dropped,
                          "annotations without message content are not representable in Open Responses response");
  }
  if (message.refusal) parts.emplace_back(RefusalContent{std::move(*message.refusal)});

  std::vector<OutputItem> output;
  output.reserve((parts.empty() ? 0 : 1) + (message.tool_calls ? message.tool_calls->size() : 0) +
                 (message.reasoning_content ? 1 : 0));
  // output.size() before each push is that item's output index; content, two tool calls and
  // reasoning give message 0, calls 1 and 2, reasoning 3.
  if (!parts.empty())
    output.emplace_back(OutputItem::Message{message_output_item_id(seed, ItemIdKind::Message, output.size()),
                                            ItemStatus::Completed, MessageRole::Assistant, std::move(parts)});
  if (message.tool_calls)
    for (auto& call : *message.tool_calls) output.push_back(convert_tool_call(seed, output.size(), std::move(call)));
  // A present but empty reasoning text adds no item.
  if (message.reasoning_content && !message.reasoning_content->empty()) {
    OutputItem::Reasoning reasoning;
    reasoning.id = message_output_item_id(seed, ItemIdKind::Reasoning, output.size());
    reasoning.summary.emplace_back(SummaryTextContent{std::move(*message.reasoning_content)});
    output.emplace_back(std::move(reasoning));
  }
  if (message.audio)
    warnings.push_warning("choices[0].message.audio", WarningAction::Dropped,
                          "audio output is not supported in Open Responses response");
  return output;
}

namespace {

Outcome<ConversionOutput<OpenResponsesResponse>> response_to_open_responses(ChatCompletionsOpenAiResponse&& response,
                                                                            bool ids_dropped) {
  // An empty choices list fails before any warning is recorded.
  if (response.choices.empty())
    return failure(ConversionFailure::invalid_input("chat completions response has no choices"));

  WarningContext warnings;
  if (response.choices.size() > 1)
    warnings.push_warning("choices", WarningAction::Dropped,
                          "multiple choices are not representable in Open Responses response; only the first choice "
                          "was used");
  ChatCompletionsChoice& choice = response.choices.front();
  if (choice.logprobs)
    warnings.push_warning("choices[0].logprobs", WarningAction::Dropped,
                          "choice-level logprobs are not supported in Open Responses response");

  OpenResponsesResponse out;
  // Each finish reason maps through the shared table; only length adds incomplete details.
  if (choice.finish_reason) {
    auto st = response_status_for_finish_reason(*choice.finish_reason);
    out.status = st.status;
    if (st.incomplete_reason) out.incomplete_details = IncompleteDetails{std::string(*st.incomplete_reason)};
  } else {
    // A missing finish reason gives incomplete with the reason "missing_finish_reason".
    out.status = ResponseStatus::Incomplete;
    out.incomplete_details = IncompleteDetails{"missing_finish_reason"};
    warnings.push_warning("choices[0].finish_reason", WarningAction::Dropped,
                          "missing in non-streaming Chat Completions response; emitted response as incomplete");
  }

  // The seed is made from response.id before the id is moved into the result below.
  out.output = assistant_message_to_open_responses_output(ids_dropped ? ItemIdSeed::dropped() : ItemIdSeed(response.id),
                                                          std::move(choice.message), warnings);
  // The prefix makes detail warnings read as "usage.prompt_tokens_details.audio_tokens".
  if (response.usage) out.usage = chat_completions_usage_to_open_responses(*response.usage, warnings, "usage");
  if (response.service_tier)
    out.service_tier = map_chat_completions_service_tier(std::move(*response.service_tier), warnings);

  out.id = std::move(response.id);
  out.object = "response";
  out.created_at = response.created;
  out.model = std::move(response.model);

  ConversionOutput<OpenResponsesResponse> result{std::move(out), warnings.take_warnings()};
  // Appended after the collected warnings, so it comes last.
  if (response.system_fingerprint)
    result.append_warning("system_fingerprint", WarningAction::Dropped, "not supported in Open Responses");
  return result;
}

}  // namespace

Outcome<ConversionOutput<OpenResponsesResponse>> chat_completions_response_to_open_responses(
    ChatCompletionsOpenAiResponse&& response) {
  return response_to_open_responses(std::move(response), false);
}

Outcome<ConversionOutput<OpenResponsesResponse>> chat_completions_response_through_open_responses(
    ChatCompletionsOpenAiResponse&& response) {
  return response_to_open_responses(std::move(response), true);
}

}  // namespace qx
