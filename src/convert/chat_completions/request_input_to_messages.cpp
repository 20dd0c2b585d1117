/*
 * Turns Open Responses input items into Chat Completions messages through a builder that holds the
 * messages so far and a run of pending tool calls. Function and custom tool calls only accumulate
 * in pending_tool_calls. Pushing a message through push_chat_completions_message, meeting an item
 * reference, or finishing first flushes them as one assistant message, so consecutive calls share
 * a single message. Each item is converted under a warning path holding its index, and each
 * content part under its own index. Items that have no Chat Completions form are dropped with a
 * warning.
 */
#include "convert/chat_completions/request_input_to_messages.hpp"

#include <string>
#include <utility>
#include <variant>

namespace qx {

namespace {

constexpr std::string_view kNotSupported = "not supported in Chat Completions request";

// Moves the whole run into one assistant message that carries only tool_calls. It does nothing
// when the run is empty, so back-to-back flushes add at most one message. The clear after the move
// leaves the vector empty for the next run.
void flush_pending(ChatCompletionsMessageBuilder& b) {
  if (b.pending_tool_calls.empty()) return;
  ChatCompletionsRequestAssistantMessage m;
  m.tool_calls = std::move(b.pending_tool_calls);
  b.pending_tool_calls.clear();
  b.messages.emplace_back(std::move(m));
}

// id and status have no Chat Completions field; each one that is present gets its own Dropped
// warning.
template <class Item>
void warn_id_status(const Item& item, WarningContext& warnings) {
  if (item.id) warnings.push_warning("id", WarningAction::Dropped, kNotSupported);
  if (item.status) warnings.push_warning("status", WarningAction::Dropped, kNotSupported);
}

// A string as it is; a list as the parts that remain; nothing for a list that
// keeps no part. `Source` is InputContent or FunctionCallOutputValue.
template <class Source>
std::optional<ChatCompletionsContent> convert_content(Source&& content, std::string_view name,
                                                      WarningContext& warnings) {
  // `name` ("content" or "output") becomes the warning path segment for the list's parts.
  if (auto* text = std::get_if<std::string>(&content)) return ChatCompletionsContent(std::move(*text));
  auto parts = input_content_list_to_chat_completions_parts(
      std::move(std::get<std::vector<InputContentPart>>(content)), name, warnings);
  if (parts.empty()) return std::nullopt;
  return ChatCompletionsContent(std::move(parts));
}

// Assistant leaves the switch and builds an assistant message holding only content. The other
// roles fill their own message kind, with no name.
ChatCompletionsMessage message_of_role(MessageRole role, ChatCompletionsContent&& content) {
  switch (role) {
    case MessageRole::User: return ChatCompletionsUserMessage{.content = std::move(content), .name = std::nullopt};
    case MessageRole::System: return ChatCompletionsSystemMessage{.content = std::move(content), .name = std::nullopt};
    case MessageRole::Developer:
      return ChatCompletionsDeveloperMessage{.content = std::move(content), .name = std::nullopt};
    case MessageRole::Assistant: break;
  }
  ChatCompletionsRequestAssistantMessage m;
  m.content = std::move(content);
  return m;
}

// A tool output becomes a tool message under the same call_id. An output list that keeps no part
// yields no message, and then the pending calls are not flushed either.
template <class OutputItem>
void convert_output_item(OutputItem&& item, ChatCompletionsMessageBuilder& b, WarningContext& warnings) {
  warn_id_status(item, warnings);
  auto content = convert_content(std::move(item.output), "output", warnings);
  if (!content) return;
  push_chat_completions_message(
      b, ChatCompletionsToolMessage{.content = std::move(*content), .tool_call_id = std::move(item.call_id)});
}

void convert_reasoning_item(ReasoningItem&& item, ChatCompletionsMessageBuilder& b, WarningContext& warnings) {
  if (item.id) warnings.push_warning("id", WarningAction::Dropped, kNotSupported);
  if (item.encrypted_content) warnings.push_warning("encrypted_content", WarningAction::Dropped, kNotSupported);
  // Summary texts are joined with newlines, so "a" and "b" give "a\nb". The item is dropped only
  // when the join is empty: no summary parts, or a single empty one.
  std::string joined;
  for (std::size_t k = 0; k < item.summary.size(); ++k) {
    if (k > 0) joined += '\n';
    joined += item.summary[k].text;
  }
  if (joined.empty()) {
    warnings.push_warning("reasoning", WarningAction::Dropped, "empty reasoning item");
    return;
  }
  ChatCompletionsRequestAssistantMessage m;
  // The message carries an empty string as content, with the joined summary in reasoning_content.
  m.content = ChatCompletionsContent(std::string());
  m.reasoning_content = std::move(joined);
  push_chat_completions_message(b, std::move(m));
}

void convert_item(InputItem&& item, ChatCompletionsMessageBuilder& b, WarningContext& warnings) {
  if (auto* m = std::get_if<MessageItem>(&item)) {
    warn_id_status(*m, warnings);
    if (auto content = convert_content(std::move(m->content), "content", warnings))
      push_chat_completions_message(b, message_of_role(m->role, std::move(*content)));
  } else if (auto* f = std::get_if<FunctionCallItem>(&item)) {
    warn_id_status(*f, warnings);
    // The call is buffered rather than pushed, so a call that follows joins the same assistant
    // message. The next pushed message, item reference or finish flushes the buffer.
    b.pending_tool_calls.emplace_back(ChatCompletionsToolCallFunction{
        .id = std::move(f->call_id),
        .function = ChatCompletionsFunctionCallData{.name = std::move(f->name), .arguments = std::move(f->arguments)}});
  } else if (auto* c = std::get_if<CustomToolCallItem>(&item)) {
    warn_id_status(*c, warnings);
    b.pending_tool_calls.emplace_back(ChatCompletionsToolCallCustom{
        .id = std::move(c->call_id),
        .custom = ChatCompletionsCustomCallData{.name = std::move(c->name), .input = std::move(c->input)}});
  } else if (auto* fo = std::get_if<FunctionCallOutputItem>(&item)) {
    convert_output_item(std::move(*fo), b, warnings);
  } else if (auto* co = std::get_if<CustomToolCallOutputItem>(&item)) {
    convert_output_item(std::move(*co), b, warnings);
  } else if (auto* r = std::get_if<ReasoningItem>(&item)) {
    convert_reasoning_item(std::move(*r), b, warnings);
  } else if (std::holds_alternative<WebSearchCallItem>(item)) {
    warnings.push_warning("web_search_call", WarningAction::Dropped,
                          "web_search_call is not supported in Chat Completions request");
  } else if (std::holds_alternative<ToolSearchCallItem>(item)) {
    warnings.push_warning("tool_search_call", WarningAction::Dropped,
                          "tool_search_call is not supported in Chat Completions request");
  } else if (std::holds_alternative<ToolSearchOutputItem>(item)) {
    warnings.push_warning("tool_search_output", WarningAction::Dropped,
                          "tool_search_output is not supported in Chat Completions request");
  } else {
    // An item reference ends a run of tool calls.
    flush_pending(b);
    warnings.push_warning("item_reference", WarningAction::Dropped,
                          "item_reference is not supported in Chat Completions request");
  }
}

// Auto, and any value outside the enumerators, maps to Auto.
ChatCompletionsImageDetail detail_of(ImageDetail d) {
  switch (d) {
    case ImageDetail::Low: return ChatCompletionsKnownImageDetail::Low;
    case ImageDetail::High: return ChatCompletionsKnownImageDetail::High;
    case ImageDetail::Auto: break;
  }
  return ChatCompletionsKnownImageDetail::Auto;
}

}  // namespace

// Flushing first keeps buffered calls ahead of the message that followed them in the input.
void push_chat_completions_message(ChatCompletionsMessageBuilder& builder, ChatCompletionsMessage&& message) {
  flush_pending(builder);
  builder.messages.push_back(std::move(message));
}

// The last run of calls is flushed, then the messages are moved out, leaving the builder's list
// moved-from.
std::vector<ChatCompletionsMessage> finish_chat_completions_messages(ChatCompletionsMessageBuilder& builder) {
  flush_pending(builder);
  return std::move(builder.messages);
}

std::vector<ChatCompletionsMessage> open_responses_input_to_chat_completions_messages(OpenResponsesInput&& input,
                                                                                      WarningContext& warnings) {
  std::vector<ChatCompletionsMessage> out;
  // A plain string input becomes a single user message and produces no warnings.
  if (auto* text = std::get_if<std::string>(&input)) {
    out.emplace_back(
        ChatCompletionsUserMessage{.content = ChatCompletionsContent(std::move(*text)), .name = std::nullopt});
    return out;
  }
  auto& items = std::get<std::vector<InputItem>>(input);
  ChatCompletionsMessageBuilder builder;
  builder.messages.reserve(items.size() + 1);  // room for an instructions message in front
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The index is pushed before converting and popped after, so every warning from the item is
    // reported under input[i].
    warnings.push_warning_path("input", i);
    convert_item(std::move(items[i]), builder, warnings);
    warnings.pop_warning_path();
  }
  return finish_chat_completions_messages(builder);
}

std::vector<ChatCompletionsContentPart> input_content_list_to_chat_completions_parts(
    std::vector<InputContentPart>&& parts, std::string_view name, WarningContext& warnings) {
  std::vector<ChatCompletionsContentPart> out;
  out.reserve(parts.size());
  // Parts that convert to nothing are left out, so the output can be shorter than the input.
  // Warning indices still refer to input positions.
  for (std::size_t j = 0; j < parts.size(); ++j) {
    warnings.push_warning_path(name, j);
    auto part = input_content_part_to_chat_completions(std::move(parts[j]), warnings);
    warnings.pop_warning_path();
    if (part) out.push_back(std::move(*part));
  }
  return out;
}

std::optional<ChatCompletionsContentPart> input_content_part_to_chat_completions(InputContentPart&& part,
                                                                                 WarningContext& warnings) {
  if (auto* text = std::get_if<InputTextContent>(&part))
    return ChatCompletionsContentPart(
        ChatCompletionsContentPartText{.text = std::move(text->text), .cache_control = std::nullopt});
  // Output text is kept as a text part, while annotations and logprobs are dropped, each with its
  // own warning.
  if (auto* text = std::get_if<OutputTextContent>(&part)) {
    if (!text->annotations.empty())
      warnings.push_warning("output_text.annotations", WarningAction::Dropped,
                            "annotations are not representable in Chat Completions");
    if (!text->logprobs.empty())
      warnings.push_warning("output_text.logprobs", WarningAction::Dropped,
                            "logprobs are not representable in Chat Completions");
    return ChatCompletionsContentPart(
        ChatCompletionsContentPartText{.text = std::move(text->text), .cache_control = std::nullopt});
  }
  if (auto* image = std::get_if<InputImageContent>(&part)) {
    // An image with no image_url has nothing to point at, so the whole part is dropped.
    if (!image->image_url) {
      warnings.push_warning("image_url", WarningAction::Dropped, "missing image_url, content part dropped");
      return std::nullopt;
    }
    ChatCompletionsImageUrl url;
    url.url = std::move(*image->image_url);
    if (image->detail) url.detail = detail_of(*image->detail);
    return ChatCompletionsContentPart(ChatCompletionsContentPartImageUrl{std::move(url)});
  }
  // Any part that is not text, output text or an image is a file. A file_url is always warned
  // about. With a file_url, the part survives only if file_data is also present. Without one, the
  // part is built from whatever file_data and filename hold.
  auto& file = std::get<InputFileContent>(part);
  if (file.file_url) {
    warnings.push_warning("file_url", WarningAction::Dropped,
                          "file_url is not representable in Chat Completions file content part");
    if (!file.file_data) return std::nullopt;
  }
  ChatCompletionsFileData data;
  data.file_data = std::move(file.file_data);
  data.filename = std::move(file.filename);
  return ChatCompletionsContentPart(ChatCompletionsContentPartFile{std::move(data)});
}

}  // namespace qx
