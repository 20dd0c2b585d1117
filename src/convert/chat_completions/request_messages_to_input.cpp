/*
 * Turns each Chat Completions request message into zero or more Open Responses input items,
 * appending them to one vector in message order. The public entry point sets the warning path to
 * messages[i] for each message and dispatches by message kind. A system, developer or user message
 * becomes one message item. An assistant message can yield a message for its content, another for
 * its refusal, a reasoning item and one call item per tool call. A tool message becomes a function
 * call output, and content parts pass through convert_content and convert_parts, which drop any
 * part that gives nothing.
 */
#include "convert/chat_completions/request_messages_to_input.hpp"

#include <utility>
#include <variant>

namespace qx {

namespace {

// Each part is converted under content[j], where j is its position in the input list, so a dropped
// part still takes an index: with [audio, text], the text lands at out[0], but any warning about
// it would name content[1].
std::vector<InputContentPart> convert_parts(std::vector<ChatCompletionsContentPart>&& parts, WarningContext& warnings,
                                            TextPartKind kind) {
  std::vector<InputContentPart> out;
  out.reserve(parts.size());
  for (std::size_t j = 0; j < parts.size(); ++j) {
    warnings.push_warning_path("content", j);
    auto part = chat_completions_content_part_to_open_responses(std::move(parts[j]), warnings, kind);
    // The pop comes straight after the conversion, so the next part and later warnings are not
    // named under this index.
    warnings.pop_warning_path();
    if (part) out.push_back(std::move(*part));
  }
  return out;
}

// The content as text or as the parts that remain; nothing when a list keeps
// no part. `Content` is InputContent or FunctionCallOutputValue (same shape).
template <class Content>
std::optional<Content> convert_content(ChatCompletionsContent&& content, WarningContext& warnings,
                                       TextPartKind kind) {
  // A plain string is carried as text even when empty; only a part list can come out as nothing.
  if (auto* text = std::get_if<std::string>(&content)) return Content(std::move(*text));
  auto parts = convert_parts(std::move(std::get<std::vector<ChatCompletionsContentPart>>(content)), warnings, kind);
  // This covers both an empty input list and a list whose every part was dropped; callers then
  // emit no item.
  if (parts.empty()) return std::nullopt;
  return Content(std::move(parts));
}

void push_message(std::vector<InputItem>& items, MessageRole role, InputContent&& content) {
  MessageItem m;
  m.role = role;
  m.content = std::move(content);
  items.emplace_back(std::move(m));
}

// System, developer and user messages: the name is dropped silently.
template <class Message>
void convert_plain_message(Message&& m, MessageRole role, std::vector<InputItem>& items, WarningContext& warnings) {
  // A message whose parts all drop adds no item and raises no warning of its own beyond those of
  // its parts.
  if (auto content = convert_content<InputContent>(std::move(m.content), warnings, TextPartKind::Input))
    push_message(items, role, std::move(*content));
}

// Items are appended in a fixed order: content message, refusal message, reasoning item, then the
// calls in their listed order.
void convert_assistant_message(ChatCompletionsRequestAssistantMessage&& m, std::vector<InputItem>& items,
                               WarningContext& warnings) {
  if (m.content) {
    if (auto content = convert_content<InputContent>(std::move(*m.content), warnings, TextPartKind::Output))
      push_message(items, MessageRole::Assistant, std::move(*content));
  }
  if (m.refusal) {
    // The refusal becomes a second assistant message after any content message rather than being
    // merged into it.
    push_message(items, MessageRole::Assistant, InputContent(std::move(*m.refusal)));
    warnings.push_warning("messages.assistant.refusal", WarningAction::Changed,
                          "refusal has no dedicated Open Responses input type and was converted to assistant text");
  }
  // The reasoning text lands between the assistant text and the calls, as a one-entry summary.
  if (m.reasoning_content) reasoning_input_item_from_text(items, std::move(*m.reasoning_content));
  if (m.tool_calls) {
    for (auto& call : *m.tool_calls) {
      // Each call keeps its id as call_id, so outputs from later tool messages can still refer to
      // it; any call that is not a function call is read as custom.
      if (auto* f = std::get_if<ChatCompletionsToolCallFunction>(&call)) {
        FunctionCallItem item;
        item.call_id = std::move(f->id);
        item.name = std::move(f->function.name);
        item.arguments = std::move(f->function.arguments);
        items.emplace_back(std::move(item));
      } else {
        auto& c = std::get<ChatCompletionsToolCallCustom>(call);
        CustomToolCallItem item;
        item.call_id = std::move(c.id);
        item.name = std::move(c.custom.name);
        item.input = std::move(c.custom.input);
        items.emplace_back(std::move(item));
      }
    }
  }
}

// A tool message always answers as a function call output, whatever kind of
// call its id names.
void convert_tool_message(ChatCompletionsToolMessage&& m, std::vector<InputItem>& items, WarningContext& warnings) {
  // Tool message parts become input_text, as user parts do.
  auto output = convert_content<FunctionCallOutputValue>(std::move(m.content), warnings, TextPartKind::Input);
  // When a part list keeps nothing, the whole message goes, and its call_id gets no output item.
  if (!output) {
    warnings.push_warning("tool", WarningAction::Dropped, "tool message had no representable output content");
    return;
  }
  FunctionCallOutputItem item;
  item.call_id = std::move(m.tool_call_id);
  item.output = std::move(*output);
  items.emplace_back(std::move(item));
}

std::optional<InputContentPart> convert_file_part(ChatCompletionsFileData&& file, WarningContext& warnings) {
  // With only a file_id there is nothing left to send, so the part goes; with both, the data stays
  // and only the id is dropped, and each case warns under file.file_id.
  if (file.file_id) {
    if (!file.file_data) {
      warnings.push_warning("file.file_id", WarningAction::Dropped,
                            "file_id has no Open Responses request equivalent; part dropped");
      return std::nullopt;
    }
    warnings.push_warning("file.file_id", WarningAction::Dropped, "file_id has no Open Responses request equivalent");
  }
  // Also reached when neither id nor data is set, giving a part with whatever filename and
  // file_data it had and no warning.
  InputFileContent part;
  part.filename = std::move(file.filename);
  part.file_data = std::move(file.file_data);
  return InputContentPart(std::move(part));
}

}  // namespace

std::optional<ImageDetail> map_chat_completions_image_detail(ChatCompletionsImageDetail&& detail,
                                                             WarningContext& warnings, std::string_view field) {
  if (auto* known = std::get_if<ChatCompletionsKnownImageDetail>(&detail)) {
    switch (*known) {
      case ChatCompletionsKnownImageDetail::Auto: return ImageDetail::Auto;
      case ChatCompletionsKnownImageDetail::Low: return ImageDetail::Low;
      case ChatCompletionsKnownImageDetail::High: return ImageDetail::High;
    }
  }
  // The warning shows the text, or empty quotes when the value was not text.
  auto* text = std::get_if<std::string>(&detail);
  warnings.push_formatted_warning(field, WarningAction::Dropped,
                                  "unknown image detail '" + (text ? *text : std::string()) + "'");
  return std::nullopt;
}

std::optional<InputContentPart> chat_completions_content_part_to_open_responses(ChatCompletionsContentPart&& part,
                                                                                WarningContext& warnings,
                                                                                TextPartKind kind) {
  if (auto* text = std::get_if<ChatCompletionsContentPartText>(&part)) {
    // cache_control has no Open Responses counterpart and goes silently.
    if (kind == TextPartKind::Input) return InputContentPart(InputTextContent{std::move(text->text)});
    return InputContentPart(OutputTextContent{.text = std::move(text->text), .annotations = {}, .logprobs = {}});
  }
  if (auto* image = std::get_if<ChatCompletionsContentPartImageUrl>(&part)) {
    InputImageContent out;
    out.image_url = std::move(image->image_url.url);
    // An unknown detail leaves detail empty while the image itself is kept.
    if (image->image_url.detail)
      out.detail = map_chat_completions_image_detail(std::move(*image->image_url.detail), warnings, "image_url.detail");
    return InputContentPart(std::move(out));
  }
  if (std::holds_alternative<ChatCompletionsContentPartInputAudio>(part)) {
    warnings.push_warning("input_audio", WarningAction::Dropped,
                          "audio input content is not supported in Open Responses request");
    return std::nullopt;
  }
  // Any part not matched above is taken to be a file part; std::get throws if it is not.
  return convert_file_part(std::move(std::get<ChatCompletionsContentPartFile>(part).file), warnings);
}

void reasoning_input_item_from_text(std::vector<InputItem>& items, std::string text) {
  ReasoningItem item;
  item.summary.push_back(SummaryContent{.type = SummaryContentType::SummaryText, .text = std::move(text)});
  items.emplace_back(std::move(item));
}

std::vector<InputItem> chat_completions_messages_to_open_responses_input(
    std::vector<ChatCompletionsMessage>&& messages, WarningContext& warnings) {
  std::vector<InputItem> items;
  items.reserve(messages.size());
  // Position i counts every message, including those that give no item, so warning paths match the
  // request.
  for (std::size_t i = 0; i < messages.size(); ++i) {
    warnings.push_warning_path("messages", i);
    auto& message = messages[i];
    if (auto* m = std::get_if<ChatCompletionsSystemMessage>(&message))
      convert_plain_message(std::move(*m), MessageRole::System, items, warnings);
    else if (auto* m = std::get_if<ChatCompletionsDeveloperMessage>(&message))
      convert_plain_message(std::move(*m), MessageRole::Developer, items, warnings);
    else if (auto* m = std::get_if<ChatCompletionsUserMessage>(&message))
      convert_plain_message(std::move(*m), MessageRole::User, items, warnings);
    else if (auto* m = std::get_if<ChatCompletionsRequestAssistantMessage>(&message))
      convert_assistant_message(std::move(*m), items, warnings);
    else
      convert_tool_message(std::move(std::get<ChatCompletionsToolMessage>(message)), items, warnings);
    // Popping after each message leaves the caller's path as it was once the loop ends.
    warnings.pop_warning_path();
  }
  return items;
}

}  // namespace qx
