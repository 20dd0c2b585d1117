#include "common.hpp"

#include <memory>

#include "anthropic/events.hpp"
#include "chat_completions_openai/stream_chunk.hpp"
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

Outcome<ConversionOutput<json::Value>> round_trip(Kind kind, WireFormat format, std::string_view text) {
  if (kind == Kind::Request) return api::convert_request(text, format, format, ConversionConfig{});
  return api::convert_response(text, format, format);
}

}  // namespace

void check_reads_back(Kind kind, WireFormat format, const std::string& written, std::string_view what) {
  auto once = round_trip(kind, format, written);
  if (!once) broken(what, "does not read back: " + once.error().message + "\n" + written);
  check(once->warnings.empty(), what, "has members its own format does not know: " + written);
  auto first = json::to_string(once->value);
  auto twice = round_trip(kind, format, first);
  if (!twice) broken(what, "does not read back a second time: " + twice.error().message + "\n" + first);
  check_same(first, json::to_string(twice->value), what);
}

namespace {

void check_events_of(WireFormat target, const json::Array& events, std::string_view what) {
  for (const auto& e : events) {
    json::Value again;
    check(read_write_event(target, e, again), what, json::to_string(e));
  }
}

void drive_collector(WireFormat format, const std::vector<json::Value>& events) {
  auto collector = api::make_collector(format);
  check_not_internal(collector, "make_collector");
  if (!collector) return;
  for (const auto& e : events) {
    auto fed = (*collector)->feed(e);
    check_not_internal(fed, "collector feed");
  }
  auto collected = (*collector)->finalize();
  check_not_internal(collected, "collector finalize");
  if (!collected) return;
  check_warnings(collected->warnings, "collector warnings");
  // The collected response is a payload of its format.
  check_reads_back(Kind::Response, format, json::to_string(collected->response), "collected response");
  auto again = (*collector)->feed(events.empty() ? json::Value() : events.front());
  check(!again, "collector fed after finalize");
}

void drive_converter(WireFormat source, WireFormat target, const std::vector<json::Value>& events) {
  auto converter = api::make_stream_converter(source, target);
  check_not_internal(converter, "make_stream_converter");
  if (!converter) return;
  for (const auto& e : events) {
    auto out = (*converter)->transform(e);
    check_not_internal(out, "stream transform");
    if (out) check_events_of(target, *out, "stream converter produced an event its target cannot read");
  }
  auto tail = (*converter)->flush();
  check_not_internal(tail, "stream flush");
  if (tail) check_events_of(target, *tail, "stream flush produced an event its target cannot read");
  check_warnings((*converter)->take_warnings(), "stream warnings");
  check((*converter)->take_warnings().empty(), "take_warnings left warnings behind");
}

}  // namespace

void drive_streams(WireFormat format, const std::vector<json::Value>& events) {
  drive_collector(format, events);
  for (auto target : kFormats)
    if (target != format) drive_converter(format, target, events);
}

}  // namespace qx::fuzz
