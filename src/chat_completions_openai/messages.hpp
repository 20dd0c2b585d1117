// The messages of a Chat Completions request: role-tagged messages, their
// content (text or a list of typed parts), the parts' payload records and the
// cache control that a text part and the request carry.
//
// A message is taken out of the request text whole: its role is read from
// the text and the rest is buffered, then read from the buffer. Nothing
// inside a message is ever reported as an unknown member.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "schema/declare.hpp"
#include "chat_completions_openai/response.hpp"

namespace qx {

// ---------------------------------------------------------------- cache control

struct ChatCompletionsCacheControl {
  std::string type;  // any text
  std::optional<std::string> ttl;
  bool operator==(const ChatCompletionsCacheControl&) const = default;
};

// ---------------------------------------------------------------- content parts

enum class ChatCompletionsKnownImageDetail { Auto, Low, High };

// A known detail name, or any other string kept as it was read.
struct ChatCompletionsImageDetail : std::variant<ChatCompletionsKnownImageDetail, std::string> {
  using variant::variant;
};

struct ChatCompletionsImageUrl {
  std::string url;
  std::optional<ChatCompletionsImageDetail> detail;
  bool operator==(const ChatCompletionsImageUrl&) const = default;
};

struct ChatCompletionsInputAudio {
  std::string data;
  std::string format;  // free text
  bool operator==(const ChatCompletionsInputAudio&) const = default;
};

struct ChatCompletionsFileData {
  std::optional<std::string> file_data;
  std::optional<std::string> file_id;
  std::optional<std::string> filename;
  bool operator==(const ChatCompletionsFileData&) const = default;
};

struct ChatCompletionsContentPartText {
  std::string text;
  std::optional<ChatCompletionsCacheControl> cache_control;
  bool operator==(const ChatCompletionsContentPartText&) const = default;
};
struct ChatCompletionsContentPartImageUrl {
  ChatCompletionsImageUrl image_url;
  bool operator==(const ChatCompletionsContentPartImageUrl&) const = default;
};
struct ChatCompletionsContentPartInputAudio {
  ChatCompletionsInputAudio input_audio;
  bool operator==(const ChatCompletionsContentPartInputAudio&) const = default;
};
struct ChatCompletionsContentPartFile {
  ChatCompletionsFileData file;
  bool operator==(const ChatCompletionsContentPartFile&) const = default;
};

// Tagged by "type": "text", "image_url", "input_audio", "file" (also by
// their positions 0 to 3, since parts are always read from buffered content).
struct ChatCompletionsContentPart
    : std::variant<ChatCompletionsContentPartText, ChatCompletionsContentPartImageUrl,
                   ChatCompletionsContentPartInputAudio, ChatCompletionsContentPartFile> {
  using variant::variant;
  using Text = ChatCompletionsContentPartText;
  using ImageUrl = ChatCompletionsContentPartImageUrl;
  using InputAudio = ChatCompletionsContentPartInputAudio;
  using File = ChatCompletionsContentPartFile;
};

// A text or a list of parts; written back in the form it was read.
struct ChatCompletionsContent : std::variant<std::string, std::vector<ChatCompletionsContentPart>> {
  using variant::variant;
};

// ---------------------------------------------------------------- messages

struct ChatCompletionsSystemMessage {
  ChatCompletionsContent content;
  std::optional<std::string> name;
  bool operator==(const ChatCompletionsSystemMessage&) const = default;
};
struct ChatCompletionsDeveloperMessage {
  ChatCompletionsContent content;
  std::optional<std::string> name;
  bool operator==(const ChatCompletionsDeveloperMessage&) const = default;
};
struct ChatCompletionsUserMessage {
  ChatCompletionsContent content;
  std::optional<std::string> name;
  bool operator==(const ChatCompletionsUserMessage&) const = default;
};
// Every member optional: {"role":"assistant"} is a whole message.
struct ChatCompletionsRequestAssistantMessage {
  std::optional<ChatCompletionsContent> content;
  std::optional<std::string> name;
  std::optional<std::vector<ChatCompletionsToolCall>> tool_calls;
  std::optional<std::string> refusal;
  std::optional<std::string> reasoning_content;
  bool operator==(const ChatCompletionsRequestAssistantMessage&) const = default;
};
struct ChatCompletionsToolMessage {
  ChatCompletionsContent content;
  std::string tool_call_id;
  bool operator==(const ChatCompletionsToolMessage&) const = default;
};

// Tagged by "role": system, developer, user, assistant, tool.
struct ChatCompletionsMessage
    : std::variant<ChatCompletionsSystemMessage, ChatCompletionsDeveloperMessage, ChatCompletionsUserMessage,
                   ChatCompletionsRequestAssistantMessage, ChatCompletionsToolMessage> {
  using variant::variant;
  using System = ChatCompletionsSystemMessage;
  using Developer = ChatCompletionsDeveloperMessage;
  using User = ChatCompletionsUserMessage;
  using Assistant = ChatCompletionsRequestAssistantMessage;
  using Tool = ChatCompletionsToolMessage;
};

}  // namespace qx

namespace qx::schema {
QX_DECLARE_CODEC(ChatCompletionsCacheControl);
QX_DECLARE_CODEC(ChatCompletionsContent);
QX_DECLARE_CODEC(ChatCompletionsMessage);
}  // namespace qx::schema
