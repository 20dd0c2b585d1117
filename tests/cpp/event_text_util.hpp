// An event read from its text against the event read from the JSON value the
// text holds: both outcomes as one text (the event written back, or the
// error), which the event text readers must give alike.
#pragma once

#include <string>
#include <string_view>

#include "anthropic/events.hpp"
#include "chat_completions_openai/stream_chunk.hpp"
#include "core/format.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/events.hpp"

namespace qx::testdata {

template <class R, class W>
std::string event_outcome(const R& r, W&& write) {
  if (!r) {
    if constexpr (requires { r.error().text(); }) return "error: " + r.error().text();
    else return "error: " + r.error().message;
  }
  std::string s;
  write(s, *r);
  return s;
}

// The outcome of reading `text` as an event of `format` from the text.
inline std::string event_from_text(WireFormat format, std::string_view text) {
  switch (format) {
    case WireFormat::OpenResponses:
      return event_outcome(read_open_responses_stream_event_text(text), append_open_responses_stream_event);
    case WireFormat::OpenAiChatCompletions:
      return event_outcome(read_chat_completions_stream_chunk_text(text), append_chat_completions_stream_chunk);
    case WireFormat::AnthropicMessages:
      return event_outcome(read_anthropic_stream_event_text(text), append_anthropic_stream_event);
  }
  return "?";
}

// The outcome of reading json::parse_value(text) as an event of `format`.
inline std::string event_through_value(WireFormat format, std::string_view text) {
  auto v = json::parse_value(text);
  if (!v) return "error: " + v.error().text();
  auto to_text = [](auto write) {
    return [write](std::string& out, const auto& e) { json::write_value(out, write(e)); };
  };
  switch (format) {
    case WireFormat::OpenResponses:
      return event_outcome(read_open_responses_stream_event(*v), to_text(write_open_responses_stream_event));
    case WireFormat::OpenAiChatCompletions:
      return event_outcome(read_chat_completions_stream_chunk(*v), to_text(write_chat_completions_stream_chunk));
    case WireFormat::AnthropicMessages:
      return event_outcome(read_anthropic_stream_event(*v), to_text(write_anthropic_stream_event));
  }
  return "?";
}

}  // namespace qx::testdata
