// The Open Responses stream collector, driven through the JSON-value
// interface as the binding drives it: which response wins, the warnings, the
// finished-state failures, and the recorded streams.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/collect.hpp"
#include "fixtures.hpp"

#include "collector_util.hpp"

namespace qx {
namespace {


// "" when fed, else the failure's kind and message.
std::string feed(ResponseCollector& c, std::string_view text) { return testdata::feed_event(c, text); }

// {"value":...,"warnings":[...]} as the binding writes it, or the failure.
std::string finalize(ResponseCollector& c) { return testdata::finalize_envelope(c); }

// A response as the writer writes it, with a status and extra members
// spliced in before "created_at".
std::string resp(std::string_view id, std::string_view status, std::string_view extra = "") {
  // Keys are written in sorted order, as the writer writes them, so results compare as plain text.
  // `extra` must end with a comma, and its keys must sort before "created_at". For example,
  // resp("c","completed","\"completed_at\":2,") gives
  // {"completed_at":2,"created_at":1,...,"status":"completed",...}.
  return std::string("{").append(extra) + R"("created_at":1,"error":null,"id":")" + std::string(id) +
         R"(","incomplete_details":null,"instructions":null,"metadata":null,"model":"m","object":"response",)"
         R"("output":[],"previous_response_id":null,"status":")" +
         std::string(status) + R"(","temperature":null,"top_p":null})";
}

// "response", "sequence_number" and "type" also come in sorted order here. `seq` defaults to 0,
// which these tests accept as a sequence number.
std::string event(std::string_view type, const std::string& response, int seq = 0) {
  return R"({"response":)" + response + R"(,"sequence_number":)" + std::to_string(seq) + R"(,"type":")" +
         std::string(type) + R"("})";
}

// Neither the keepalive event nor the error event carries a response. The tests below show both
// are accepted but never supply the response that finalize returns.
const char* kKeepalive = R"({"type":"keepalive","sequence_number":1})";
const char* kError = R"({"type":"error","sequence_number":2,"message":"overloaded","code":"server_error"})";
// A text delta sits between header events. It has no effect on which response is chosen.
const char* kDelta =
    R"({"type":"response.output_text.delta","sequence_number":3,"item_id":"m","output_index":0,)"
    R"("content_index":0,"delta":"Hi"})";
const char* kNoTerminal =
    "stream ended without a terminal event (response.completed / response.incomplete / response.failed); "
    "response was reconstructed from the last header event and marked incomplete";

// Keys are action, field, message: the sorted order the envelope uses.
std::string warning(std::string_view action, std::string_view field, std::string_view message) {
  return R"({"action":")" + std::string(action) + R"(","field":")" + std::string(field) + R"(","message":")" +
         std::string(message) + R"("})";
}

// Warnings are joined in the given order, which must be the collector's order. An empty list gives
// "warnings":[].
std::string result(const std::string& value, const std::vector<std::string>& warnings = {}) {
  std::string w;
  for (auto& x : warnings) w += (w.empty() ? "" : ",") + x;
  return R"({"value":)" + value + R"(,"warnings":[)" + w + "]}";
}

// Finalize finishes the collector whether it succeeds or fails. After that, both finalize and feed
// report InvalidInput.
TEST(OpenResponsesCollector, FinishedStateAndEmptyStreams) {
  {
    auto c = make_open_responses_collector();
    EXPECT_EQ(finalize(*c), "InvalidInput: cannot collect stream: no events received");
    EXPECT_EQ(finalize(*c), "InvalidInput: collector has already been finalized");
    EXPECT_EQ(feed(*c, kKeepalive), "InvalidInput: cannot feed events after finalize");
    // The event is read before the collector is consulted.
    EXPECT_EQ(feed(*c, "5"),
              "SchemaValidation: invalid type: integer `5`, expected internally tagged enum OpenResponsesStreamEvent");
  }
  {
    // Keepalive and error events are no response; a failed finalize finishes the collector too.
    auto c = make_open_responses_collector();
    // These events are accepted without a warning.
    EXPECT_EQ(feed(*c, kKeepalive), "");
    EXPECT_EQ(feed(*c, kError), "");
    // Here the failure differs from "no events received". The events were counted, but neither
    // gave a header or a terminal response.
    EXPECT_EQ(finalize(*c), "InvalidInput: cannot collect stream: no response header or terminal event found");
    EXPECT_EQ(feed(*c, kKeepalive), "InvalidInput: cannot feed events after finalize");
    EXPECT_EQ(finalize(*c), "InvalidInput: collector has already been finalized");
  }
  {
    // An event that cannot be read changes nothing, and the collector stays usable.
    auto c = make_open_responses_collector();
    // A schema failure on feed leaves the collector as it was. Finalize then reports that no
    // events were received, not that it was already finalized.
    EXPECT_EQ(feed(*c, R"({"type":"keepalive"})"), "SchemaValidation: missing field `sequence_number`");
    EXPECT_EQ(finalize(*c), "InvalidInput: cannot collect stream: no events received");
  }
}

// In these cases, the last terminal event wins, with a warning if there was more than one. Headers
// after a terminal are ignored, and a terminal response keeps its status as sent. With no
// terminal, the last header is used with its status forced to "incomplete".
TEST(OpenResponsesCollector, WhichResponseWins) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    std::string expected;
  };
  // This is filled in only where the header's incomplete_details is null; an existing value is
  // kept.
  const std::string incomplete_details = R"({"reason":"stream_ended_without_terminal_event"})";
  // In the unknown-event cases, one unknown event has no sequence_number and still feeds cleanly.
  // Unknown events are dropped with one warning each, listed before any warning added at finalize.
  const Case cases[] = {
      {"terminal after headers, unchanged",
       {event("response.created", resp("a", "in_progress")), event("response.in_progress", resp("b", "in_progress")),
        kDelta, event("response.completed", resp("c", "completed", R"("completed_at":2,)"))},
       result(resp("c", "completed", R"("completed_at":2,)"))},
      {"the last terminal wins, with a warning",
       {event("response.completed", resp("a", "completed")), event("response.failed", resp("b", "failed"))},
       result(resp("b", "failed"),
              {warning("changed", "response", "multiple terminal events in stream; used the last one")})},
      {"a header after the terminal changes nothing",
       {event("response.completed", resp("a", "completed")), event("response.created", resp("b", "in_progress"))},
       result(resp("a", "completed"))},
      {"a terminal response keeps a status that is not terminal",
       {event("response.completed", resp("a", "in_progress"))}, result(resp("a", "in_progress"))},
      {"no terminal: the last header, marked incomplete",
       {event("response.created", resp("a", "in_progress")), event("response.queued", resp("b", "queued")), kDelta,
        kError},
       result(R"({"created_at":1,"error":null,"id":"b","incomplete_details":)" + incomplete_details +
                  R"(,"instructions":null,"metadata":null,"model":"m","object":"response","output":[],)"
                  R"("previous_response_id":null,"status":"incomplete","temperature":null,"top_p":null})",
              {warning("changed", "response", kNoTerminal)})},
      {"no terminal: incomplete details already there are kept",
       {event("response.in_progress",
               R"({"created_at":1,"error":null,"id":"a","incomplete_details":{"reason":"max_output_tokens"},)"
               R"("instructions":null,"metadata":null,"model":"m","object":"response","output":[],)"
               R"("previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null})")},
       result(R"({"created_at":1,"error":null,"id":"a","incomplete_details":{"reason":"max_output_tokens"},)"
              R"("instructions":null,"metadata":null,"model":"m","object":"response","output":[],)"
              R"("previous_response_id":null,"status":"incomplete","temperature":null,"top_p":null})",
              {warning("changed", "response", kNoTerminal)})},
      {"unknown events warn in feed order",
       {R"({"type":"response.mcp_call.in_progress","sequence_number":1})", R"({"type":"Unknown"})",
        event("response.incomplete", resp("a", "incomplete"))},
       result(resp("a", "incomplete"),
              {warning("dropped", "type", "unknown Open Responses stream event dropped"),
               warning("dropped", "type", "unknown Open Responses stream event dropped")})},
      {"unknown events and several terminals: feed warnings first",
       {event("response.completed", resp("a", "completed")), R"({"type":"x"})",
        event("response.completed", resp("b", "completed"))},
       result(resp("b", "completed"), {warning("dropped", "type", "unknown Open Responses stream event dropped"),
                                       warning("changed", "response",
                                               "multiple terminal events in stream; used the last one")})},
  };
  // Each case uses a fresh collector, and every feed must succeed. Only finalize's envelope is
  // compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto collector = make_open_responses_collector();
    for (auto& e : c.events) ASSERT_EQ(feed(*collector, e), "") << e;
    EXPECT_EQ(finalize(*collector), c.expected);
  }
  EXPECT_EQ(std::string_view(kNoTerminal).size(), 175u);
}

// The response member of an event line, as the response writer writes it.
std::string written_response_of(const std::string& line) {
  // The line is read as a stream event and written back, and its "response" member is taken. The
  // expected value is therefore in the writer's form, not the recorded bytes. If the event does
  // not read, the "error: " text returned cannot match any result.
  auto v = json::parse_value(line);
  auto e = read_open_responses_stream_event(*v);
  if (!e) return "error: " + e.error().text();
  return json::to_string(*write_open_responses_stream_event(*e).find("response"));
}

// The fixtures are read line by line from QX_FIXTURES_DIR.
TEST(OpenResponsesCollector, RecordedStreams) {
  const std::string dir = QX_FIXTURES_DIR;
  // Complete streams: the completed event's response, unchanged.
  for (const char* name : {"responses-stream-text-basic.jsonl", "responses-stream-function-call-args-delta.jsonl"}) {
    SCOPED_TRACE(name);
    auto lines = testdata::read_lines(dir + "/" + name);
    ASSERT_FALSE(lines.empty());
    auto c = make_open_responses_collector();
    for (auto& l : lines) ASSERT_EQ(feed(*c, l), "");
    // The expected value comes from the last line, so these files must end with their completed
    // event and have no other terminal event.
    EXPECT_EQ(finalize(*c), result(written_response_of(lines.back())));
  }
  {
    // Four streams recorded back to back: the last completed response wins.
    auto lines = testdata::read_lines(dir + "/responses-stream-reasoning-encrypted-multistep.jsonl");
    auto c = make_open_responses_collector();
    for (auto& l : lines) ASSERT_EQ(feed(*c, l), "");
    // The multistep file has several completed events, so one "multiple terminal events" warning
    // is expected alongside the last response.
    EXPECT_EQ(finalize(*c), result(written_response_of(lines.back()),
                                   {warning("changed", "response",
                                            "multiple terminal events in stream; used the last one")}));
  }
  {
    // Trimmed upstream: no event carries a sequence number, and the completed
    // response keeps only a few members, so no event can be read.
    auto lines = testdata::read_lines(dir + "/responses-stream-reasoning-summary-trimmed.jsonl");
    // There are five lines: four that fail on sequence_number, and a last one whose response fails
    // first.
    ASSERT_EQ(lines.size(), 5u);
    auto c = make_open_responses_collector();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(feed(*c, lines[i]), "SchemaValidation: missing field `sequence_number`");
    // "response" sorts before "sequence_number": the response's error is met first.
    EXPECT_EQ(feed(*c, lines.back()), "SchemaValidation: missing field `object`");
    // Since no feed succeeded, finalize reports "no events received", as it does after a lone
    // failed feed.
    EXPECT_EQ(finalize(*c), "InvalidInput: cannot collect stream: no events received");
  }
}

}  // namespace
}  // namespace qx
