/*
 * Stream events are read and written back here, by value or by text, written payloads are checked
 * to read back stably, and event texts are pushed through a collector and stream converters.
 * drive_streams feeds one format's event texts to that format's collector, then to a converter
 * toward each other format in kFormats. Each array a converter appends is split into element
 * texts, and each element must read as an event of the target. check_event_text_reads_as_value
 * renders both reading roads as one string: the event written back, or "error: " and the message.
 * A broken invariant aborts through check, check_same or broken.
 */
#include "common.hpp"

#include <memory>
#include <optional>

#include "anthropic/events.hpp"
#include "chat_completions_openai/stream_chunk.hpp"
#include "json/scanner.hpp"
#include "open_responses/events.hpp"

namespace qx::fuzz {

bool read_write_event(WireFormat format, const json::Value& value, json::Value& written) {
  switch (format) {
    case WireFormat::OpenResponses: {
      auto e = read_open_responses_stream_event(value);
      if (!e) return false;
      written = write_open_responses_stream_event(*e);
      return true;
    }
    case WireFormat::OpenAiChatCompletions: {
      auto e = read_chat_completions_stream_chunk(value);
      if (!e) return false;
      written = write_chat_completions_stream_chunk(*e);
      return true;
    }
    case WireFormat::AnthropicMessages: {
      auto e = read_anthropic_stream_event(value);
      if (!e) return false;
      written = write_anthropic_stream_event(*e);
      return true;
    }
  }
  return false;
}

namespace {

// The event read from its text, written back, or the failure's message.
template <class R>
std::string outcome_text(R&& r, std::string (*write)(const typename std::remove_cvref_t<R>::value_type&)) {
  // The error branch picks the message by error type: a json::Error gives text(), any other error
  // its message member. This lets a failure of either road be compared as a plain string.
  if (!r) {
    if constexpr (std::is_same_v<typename std::remove_cvref_t<R>::error_type, json::Error>)
      return "error: " + r.error().text();
    else
      return "error: " + r.error().message;
  }
  return write(*r);
}

std::string or_text(const OpenResponsesStreamEvent& e) {
  std::string s;
  append_open_responses_stream_event(s, e);
  return s;
}
std::string cc_text(const ChatCompletionsStreamChunk& e) {
  std::string s;
  append_chat_completions_stream_chunk(s, e);
  return s;
}
std::string an_text(const AnthropicStreamEvent& e) {
  std::string s;
  append_anthropic_stream_event(s, e);
  return s;
}

}  // namespace

std::optional<std::string> read_write_event_text(WireFormat format, std::string_view text) {
  switch (format) {
    case WireFormat::OpenResponses:
      if (auto e = read_open_responses_stream_event_text(text)) return or_text(*e);
      return std::nullopt;
    case WireFormat::OpenAiChatCompletions:
      if (auto e = read_chat_completions_stream_chunk_text(text)) return cc_text(*e);
      return std::nullopt;
    case WireFormat::AnthropicMessages:
      if (auto e = read_anthropic_stream_event_text(text)) return an_text(*e);
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> check_event_text_reads_as_value(WireFormat format, std::string_view text) {
  // The text is parsed once, up front; when it is not JSON, `through` becomes the parse error's
  // text below, so the direct read must then fail with that same text.
  auto value = json::parse_value(text);
  std::string direct, through;
  switch (format) {
    case WireFormat::OpenResponses:
      direct = outcome_text(read_open_responses_stream_event_text(text), or_text);
      through = value ? outcome_text(read_open_responses_stream_event(*value), or_text) : "";
      break;
    case WireFormat::OpenAiChatCompletions:
      direct = outcome_text(read_chat_completions_stream_chunk_text(text), cc_text);
      through = value ? outcome_text(read_chat_completions_stream_chunk(*value), cc_text) : "";
      break;
    case WireFormat::AnthropicMessages:
      direct = outcome_text(read_anthropic_stream_event_text(text), an_text);
      through = value ? outcome_text(read_anthropic_stream_event(*value), an_text) : "";
      break;
  }
  // This overwrites the empty string the switch left for an unparsed value, so the comparison
  // still has a value to check.
  if (!value) through = "error: " + value.error().text();
  check_same(through, direct, "event read from its text differs from the event read from its value");
  // Failures are compared like events, but only an event that read is returned, for the caller's
  // read-back check.
  if (direct.starts_with("error: ")) return std::nullopt;
  return direct;
}

namespace {

// Converting from a format to itself (default config for requests) reads the payload through that
// format's own parse and writes it again.
Outcome<ConversionOutput<json::Value>> round_trip(Kind kind, WireFormat format, std::string_view text) {
  if (kind == Kind::Request) return api::convert_request(text, format, format, ConversionConfig{});
  return api::convert_response(text, format, format);
}

}  // namespace

void check_reads_back(Kind kind, WireFormat format, const std::string& written, std::string_view what) {
  auto once = round_trip(kind, format, written);
  if (!once) broken(what, "does not read back: " + once.error().message + "\n" + written);
  // A warning on the first read means the written payload holds members its own format does not
  // know.
  check(once->warnings.empty(), what, "has members its own format does not know: " + written);
  // The first read may normalise the payload once, so stability is checked between the first and
  // second writes, not against `written`.
  auto first = json::to_string(once->value);
  auto twice = round_trip(kind, format, first);
  if (!twice) broken(what, "does not read back a second time: " + twice.error().message + "\n" + first);
  check_same(first, json::to_string(twice->value), what);
}

namespace {

// The element texts of an array the library wrote (compact): split at the
// commas of its top level; empty when the text is no array.
std::optional<std::vector<std::string_view>> array_elements(std::string_view text) {
  // Only text bracketed at both ends is split; "[]" gives an empty list, and shorter or
  // unbracketed text gives nothing.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  std::vector<std::string_view> out;
  if (text.size() == 2) return out;
  int depth = 0;
  bool in_string = false;
  std::size_t start = 1;
  // Only the inner bytes are scanned. A top-level comma outside strings ends an element, so
  // [{"a":1},"x,y",2] splits into {"a":1}, "x,y" and 2.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skipping the byte after a backslash keeps an escaped quote from ending the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last element runs from the last top-level comma to the byte before the closing bracket.
  out.push_back(text.substr(start, text.size() - 1 - start));
  return out;
}

// The array text a converter appended: each element, read from its text,
// is an event of the target.
void check_events_of(WireFormat target, const std::string& text, std::string_view what) {
  auto events = array_elements(text);
  check(events.has_value(), what, "output is not a JSON array: " + text);
  for (auto e : *events) check(read_write_event_text(target, e).has_value(), what, e);
}

void drive_collector(WireFormat format, const std::vector<std::string>& events) {
  auto collector = api::make_collector(format);
  check_not_internal(collector, "make_collector");
  // A failure to make the collector aborts only when it is Internal; otherwise there is nothing
  // left to drive.
  if (!collector) return;
  for (const auto& e : events) {
    // A failed feed is an answer to a bad event, so the remaining events are still fed.
    auto fed = (*collector)->feed(e);
    check_not_internal(fed, "collector feed");
  }
  std::string response;
  auto warnings = (*collector)->finalize(response);
  check_not_internal(warnings, "collector finalize");
  // Without a finalized response there is nothing to read back.
  if (!warnings) return;
  check_warnings(warnings_to_json(std::move(*warnings)), "collector warnings");
  // The collected response is a payload of its format.
  check_reads_back(Kind::Response, format, response, "collected response");
  // After finalize, one more feed must fail; with no events, the text null is fed.
  auto again = (*collector)->feed(events.empty() ? std::string("null") : events.front());
  check(!again, "collector fed after finalize");
}

void drive_converter(WireFormat source, WireFormat target, const std::vector<std::string>& events) {
  auto converter = api::make_stream_converter(source, target);
  check_not_internal(converter, "make_stream_converter");
  if (!converter) return;
  for (const auto& e : events) {
    std::string out;
    auto st = (*converter)->transform(e, out);
    check_not_internal(st, "stream transform");
    // Output is checked only when the transform succeeded.
    if (st) check_events_of(target, out, "stream converter produced an event its target cannot read");
  }
  std::string tail;
  auto st = (*converter)->flush(tail);
  check_not_internal(st, "stream flush");
  if (st) check_events_of(target, tail, "stream flush produced an event its target cannot read");
  check_warnings(warnings_to_json((*converter)->take_warnings()), "stream warnings");
  // The second take must be empty: taking the warnings hands them all out at once.
  check((*converter)->take_warnings().empty(), "take_warnings left warnings behind");
}

}  // namespace

void drive_streams(WireFormat format, const std::vector<std::string>& events) {
  drive_collector(format, events);
  // kFormats holds three formats, so each source drives two converters.
  for (auto target : kFormats)
    if (target != format) drive_converter(format, target, events);
}

}  // namespace qx::fuzz
