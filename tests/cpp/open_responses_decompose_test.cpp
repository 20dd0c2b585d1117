// The Open Responses decomposer: the exact event lists of each item kind,
// sequence numbers, the emptied parts of the "added" events, the tool-call
// announcement with empty arguments, the status warning, and decompose then
// collect over the recorded responses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/collect.hpp"
#include "open_responses/decompose.hpp"
#include "collector_util.hpp"
#include "fixtures.hpp"

namespace qx {
namespace {

// Fails the current test when the text does not parse but still returns a default response. The
// caller then carries on, so later mismatches are reported too.
OpenResponsesResponse parse(std::string_view text) {
  auto r = parse_open_responses_response(text);
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return r ? std::move(r->value) : OpenResponsesResponse{};
}

// Joins the written warnings with no separator, so a test compares the whole list as one string
// and an empty string means no warnings.
std::string warnings_text(const std::vector<ConversionWarning>& ws) {
  std::string s;
  for (auto& w : ws) s += json::to_string(write_conversion_warning(w));
  return s;
}

// The events, one written event per line.
std::string events_text(const std::vector<OpenResponsesStreamEvent>& events) {
  std::string s;
  for (auto& e : events) s += json::to_string(write_open_responses_stream_event(e)) + "\n";
  return s;
}

// A response payload with the given status, output and extra members.
std::string payload(std::string_view status, std::string_view output, std::string_view extra = "") {
  // extra is spliced between "model" and "status", so it must end with a comma. output is the
  // comma-separated items without brackets.
  return std::string(R"({"id":"r","object":"response","created_at":1,"model":"m",)") + std::string(extra) +
         R"("status":")" + std::string(status) + R"(","output":[)" + std::string(output) + "]}";
}

// The response as written, with the given status, output and extra members
// (extra must sort between "created_at" and "error").
std::string written(std::string_view status, std::string_view output, std::string_view extra = "",
                    std::string_view incomplete_details = "null") {
  // Mirrors the writer's sorted key order and its nulls for unset members. extra must end with a
  // comma. completed_at and usage are not among the fixed members, so a response that has them is
  // spelled out in full instead.
  return std::string(R"({"created_at":1,)") + std::string(extra) + R"("error":null,"id":"r","incomplete_details":)" +
         std::string(incomplete_details) +
         R"(,"instructions":null,"metadata":null,"model":"m","object":"response","output":[)" + std::string(output) +
         R"(],"previous_response_id":null,"status":")" + std::string(status) + R"(","temperature":null,"top_p":null})";
}

// The decomposer is expected to open every stream with these two events, numbered 0 and 1. Both
// carry the response with status in_progress and no output, whatever the final status and items,
// so item events start at sequence number 2.
std::string header_events() {
  return R"({"response":)" + written("in_progress", "") + R"(,"sequence_number":0,"type":"response.created"})" "\n" +
         R"({"response":)" + written("in_progress", "") + R"(,"sequence_number":1,"type":"response.in_progress"})" "\n";
}

// Builds the closing event; the caller passes the sequence number, which equals the count of
// events before it.
std::string terminal(std::string_view type, std::uint64_t seq, const std::string& response) {
  return R"({"response":)" + response + R"(,"sequence_number":)" + std::to_string(seq) + R"(,"type":")" +
         std::string(type) + "\"}\n";
}

// Text forms of the decomposer's result, so a failed EXPECT_EQ prints readable strings.
struct Decomposed {
  std::string events;
  std::string warnings;
};

// Parses and decomposes in one step; a parse failure goes on with a default response through
// parse.
Decomposed decompose(std::string_view text) {
  auto out = decompose_open_responses_response_to_stream(parse(text));
  return {events_text(out.value), warnings_text(out.warnings)};
}

// The terminal event type follows the status: completed, incomplete and failed each map to their
// own event, numbered 2 when there is no output.
TEST(OpenResponsesDecompose, HeaderAndTerminal) {
  {
    auto d = decompose(payload("completed", ""));
    EXPECT_EQ(d.events, header_events() + terminal("response.completed", 2, written("completed", "")));
    EXPECT_EQ(d.warnings, "");
  }
  {
    // The header copies drop what only the end of a stream reports.
    auto d = decompose(payload("incomplete", "",
                               R"("completed_at":5,"incomplete_details":{"reason":"max_output_tokens"},)"
                               R"("error":{"code":"c","message":"m"},"usage":{"input_tokens":1,"output_tokens":2,)"
                               R"("total_tokens":3},)"));
    // The terminal event carries the whole response, including completed_at, error,
    // incomplete_details and usage. On write, usage gains an output_tokens_details null. The
    // header pair still shows in_progress with these members left out.
    auto full = std::string(R"({"completed_at":5,"created_at":1,"error":{"code":"c","message":"m"},"id":"r",)") +
                R"("incomplete_details":{"reason":"max_output_tokens"},"instructions":null,"metadata":null,)" +
                R"("model":"m","object":"response","output":[],"previous_response_id":null,"status":"incomplete",)" +
                R"("temperature":null,"top_p":null,"usage":{"input_tokens":1,"output_tokens":2,)" +
                R"("output_tokens_details":null,"total_tokens":3}})";
    EXPECT_EQ(d.events, header_events() + terminal("response.incomplete", 2, full));
    EXPECT_EQ(d.warnings, "");
  }
  {
    auto d = decompose(payload("failed", ""));
    EXPECT_EQ(d.events, header_events() + terminal("response.failed", 2, written("failed", "")));
  }
  struct Case {
    const char* status;
    const char* name;
  };
  // queued and in_progress are not terminal. The stream therefore ends with response.completed,
  // the response's status is rewritten to completed, and one warning names the status by its
  // variant name, such as Queued.
  for (auto c : {Case{"queued", "Queued"}, Case{"in_progress", "InProgress"}}) {
    auto d = decompose(payload(c.status, ""));
    EXPECT_EQ(d.events, header_events() + terminal("response.completed", 2, written("completed", "")));
    EXPECT_EQ(d.warnings, std::string(R"({"action":"changed","field":"status","message":"non-terminal status ')") +
                              c.name + R"(' decomposed as response.completed"})");
  }
}

// Each case parses a response holding one message item and checks every event between the header
// pair and the terminal event.
TEST(OpenResponsesDecompose, MessageParts) {
  struct Case {
    const char* name;
    const char* item;
    const char* events;  // between the header and the terminal event, from sequence number 2
  };
  // For output text, the added item has empty content and status in_progress, and the part is
  // announced emptied. The whole text then comes as one delta with empty logprobs, and each
  // annotation follows in its own event. The done events carry the logprobs and the full part.
  // Empty text skips the delta, a refusal streams like text, and an image part has no delta, with
  // both its events carrying the full part.
  const Case cases[] = {
      {"output text with an annotation",
       R"({"type":"message","id":"msg_1","status":"completed","role":"assistant","content":[{"type":"output_text",)"
       R"("text":"Hi","annotations":[{"type":"url_citation","url":"u","title":"t","start_index":0,"end_index":2}],)"
       R"("logprobs":[{"token":"Hi","logprob":-0.5,"bytes":[72,105],"top_logprobs":[]}]}]})",
       R"({"item":{"content":[],"id":"msg_1","role":"assistant","status":"in_progress","type":"message"},)"
       R"("output_index":0,"sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"content_index":0,"item_id":"msg_1","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"",)"
       R"("type":"output_text"},"sequence_number":3,"type":"response.content_part.added"})"
       "\n"
       R"({"content_index":0,"delta":"Hi","item_id":"msg_1","logprobs":[],"output_index":0,"sequence_number":4,)"
       R"("type":"response.output_text.delta"})"
       "\n"
       R"({"annotation":{"end_index":2,"start_index":0,"title":"t","type":"url_citation","url":"u"},)"
       R"("annotation_index":0,"content_index":0,"item_id":"msg_1","output_index":0,"sequence_number":5,)"
       R"("type":"response.output_text.annotation.added"})"
       "\n"
       R"({"content_index":0,"item_id":"msg_1","logprobs":[{"bytes":[72,105],"logprob":-0.5,"token":"Hi",)"
       R"("top_logprobs":[]}],"output_index":0,"sequence_number":6,"text":"Hi","type":"response.output_text.done"})"
       "\n"
       R"({"content_index":0,"item_id":"msg_1","output_index":0,"part":{"annotations":[{"end_index":2,)"
       R"("start_index":0,"title":"t","type":"url_citation","url":"u"}],"logprobs":[{"bytes":[72,105],)"
       R"("logprob":-0.5,"token":"Hi","top_logprobs":[]}],"text":"Hi","type":"output_text"},"sequence_number":7,)"
       R"("type":"response.content_part.done"})"
       "\n"
       R"({"item":{"content":[{"annotations":[{"end_index":2,"start_index":0,"title":"t","type":"url_citation",)"
       R"("url":"u"}],"logprobs":[{"bytes":[72,105],"logprob":-0.5,"token":"Hi","top_logprobs":[]}],"text":"Hi",)"
       R"("type":"output_text"}],"id":"msg_1","role":"assistant","status":"completed","type":"message"},)"
       R"("output_index":0,"sequence_number":8,"type":"response.output_item.done"})"
       "\n"},
      {"empty output text, a refusal and an image",
       R"({"type":"message","id":"m","status":"incomplete","role":"assistant","content":[)"
       R"({"type":"output_text","text":""},{"type":"refusal","refusal":"No"},{"type":"input_image","image_url":"i"}]})",
       R"({"item":{"content":[],"id":"m","role":"assistant","status":"in_progress","type":"message"},)"
       R"("output_index":0,"sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"content_index":0,"item_id":"m","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"",)"
       R"("type":"output_text"},"sequence_number":3,"type":"response.content_part.added"})"
       "\n"
       R"({"content_index":0,"item_id":"m","logprobs":[],"output_index":0,"sequence_number":4,"text":"",)"
       R"("type":"response.output_text.done"})"
       "\n"
       R"({"content_index":0,"item_id":"m","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"",)"
       R"("type":"output_text"},"sequence_number":5,"type":"response.content_part.done"})"
       "\n"
       R"({"content_index":1,"item_id":"m","output_index":0,"part":{"refusal":"","type":"refusal"},)"
       R"("sequence_number":6,"type":"response.content_part.added"})"
       "\n"
       R"({"content_index":1,"delta":"No","item_id":"m","output_index":0,"sequence_number":7,)"
       R"("type":"response.refusal.delta"})"
       "\n"
       R"({"content_index":1,"item_id":"m","output_index":0,"refusal":"No","sequence_number":8,)"
       R"("type":"response.refusal.done"})"
       "\n"
       R"({"content_index":1,"item_id":"m","output_index":0,"part":{"refusal":"No","type":"refusal"},)"
       R"("sequence_number":9,"type":"response.content_part.done"})"
       "\n"
       R"({"content_index":2,"item_id":"m","output_index":0,"part":{"image_url":"i","type":"input_image"},)"
       R"("sequence_number":10,"type":"response.content_part.added"})"
       "\n"
       R"({"content_index":2,"item_id":"m","output_index":0,"part":{"image_url":"i","type":"input_image"},)"
       R"("sequence_number":11,"type":"response.content_part.done"})"
       "\n"
       R"({"item":{"content":[{"annotations":[],"logprobs":[],"text":"","type":"output_text"},{"refusal":"No",)"
       R"("type":"refusal"},{"image_url":"i","type":"input_image"}],"id":"m","role":"assistant",)"
       R"("status":"incomplete","type":"message"},"output_index":0,"sequence_number":12,)"
       R"("type":"response.output_item.done"})"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The outer status is completed, so the terminal event is response.completed whatever the
    // item's own status.
    auto r = parse(payload("completed", c.item));
    auto out = decompose_open_responses_response_to_stream(r);
    auto items = events_text(out.value);
    // The list is the header pair, the item's events, then the terminal event.
    std::string expected = header_events() + c.events;
    // The newline count equals the number of events so far, which is the next sequence number. In
    // the first case, 2 header events plus 7 item events give 9.
    std::size_t n = std::count(expected.begin(), expected.end(), '\n');
    // The terminal event's response is the parsed response written back, so items appear there in
    // their full, non-emptied form.
    expected += terminal("response.completed", n, json::to_string(write_open_responses_response(r)));
    EXPECT_EQ(items, expected);
  }
}

// Tool calls are announced with empty arguments (input): the text comes as
// one delta and whole in the done event, so a consumer that appends the
// deltas to the announced item gets it once.
TEST(OpenResponsesDecompose, ToolCallsAndOtherItems) {
  struct Case {
    const char* name;
    const char* item;
    const char* events;
  };
  // A call with empty arguments or input gets no delta, only a done event. A web search emits
  // status events up to its final status: failed stops after in_progress, searching after
  // searching, and completed goes through all three. A function call output has no streamed text,
  // so its added event already carries the full item. Reasoning is announced with an empty summary
  // but its other members kept. A summary_text part is emptied in its added event, while a part of
  // another kind is announced unchanged. An empty reasoning_text gets only reasoning.done.
  const Case cases[] = {
      {"function call with arguments",
       R"({"type":"function_call","id":"fc_1","call_id":"call_1","name":"f","arguments":"{\"a\":1}",)"
       R"("status":"completed"})",
       R"({"item":{"arguments":"","call_id":"call_1","id":"fc_1","name":"f","status":"in_progress",)"
       R"("type":"function_call"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"delta":"{\"a\":1}","item_id":"fc_1","output_index":0,"sequence_number":3,)"
       R"("type":"response.function_call_arguments.delta"})"
       "\n"
       R"({"arguments":"{\"a\":1}","item_id":"fc_1","output_index":0,"sequence_number":4,)"
       R"("type":"response.function_call_arguments.done"})"
       "\n"
       R"({"item":{"arguments":"{\"a\":1}","call_id":"call_1","id":"fc_1","name":"f","status":"completed",)"
       R"("type":"function_call"},"output_index":0,"sequence_number":5,"type":"response.output_item.done"})"
       "\n"},
      {"function call without arguments",
       R"({"type":"function_call","id":"fc_1","call_id":"call_1","name":"f","arguments":"","status":"completed"})",
       R"({"item":{"arguments":"","call_id":"call_1","id":"fc_1","name":"f","status":"in_progress",)"
       R"("type":"function_call"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"arguments":"","item_id":"fc_1","output_index":0,"sequence_number":3,)"
       R"("type":"response.function_call_arguments.done"})"
       "\n"
       R"({"item":{"arguments":"","call_id":"call_1","id":"fc_1","name":"f","status":"completed",)"
       R"("type":"function_call"},"output_index":0,"sequence_number":4,"type":"response.output_item.done"})"
       "\n"},
      {"custom tool call",
       R"({"type":"custom_tool_call","id":"ctc_1","call_id":"c","name":"g","input":"x","status":"incomplete"})",
       R"({"item":{"call_id":"c","id":"ctc_1","input":"","name":"g","status":"in_progress",)"
       R"("type":"custom_tool_call"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"delta":"x","item_id":"ctc_1","output_index":0,"sequence_number":3,)"
       R"("type":"response.custom_tool_call_input.delta"})"
       "\n"
       R"({"input":"x","item_id":"ctc_1","output_index":0,"sequence_number":4,)"
       R"("type":"response.custom_tool_call_input.done"})"
       "\n"
       R"({"item":{"call_id":"c","id":"ctc_1","input":"x","name":"g","status":"incomplete",)"
       R"("type":"custom_tool_call"},"output_index":0,"sequence_number":5,"type":"response.output_item.done"})"
       "\n"},
      {"web search that failed",
       R"({"type":"web_search_call","id":"ws_1","status":"failed"})",
       R"({"item":{"id":"ws_1","status":"in_progress","type":"web_search_call"},"output_index":0,)"
       R"("sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"item_id":"ws_1","output_index":0,"sequence_number":3,"type":"response.web_search_call.in_progress"})"
       "\n"
       R"({"item":{"id":"ws_1","status":"failed","type":"web_search_call"},"output_index":0,"sequence_number":4,)"
       R"("type":"response.output_item.done"})"
       "\n"},
      {"web search still searching",
       R"({"type":"web_search_call","id":"ws_1","status":"searching"})",
       R"({"item":{"id":"ws_1","status":"in_progress","type":"web_search_call"},"output_index":0,)"
       R"("sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"item_id":"ws_1","output_index":0,"sequence_number":3,"type":"response.web_search_call.in_progress"})"
       "\n"
       R"({"item_id":"ws_1","output_index":0,"sequence_number":4,"type":"response.web_search_call.searching"})"
       "\n"
       R"({"item":{"id":"ws_1","status":"searching","type":"web_search_call"},"output_index":0,"sequence_number":5,)"
       R"("type":"response.output_item.done"})"
       "\n"},
      {"web search completed",
       R"({"type":"web_search_call","id":"ws_1","status":"completed","action":{"type":"search","query":"q"}})",
       R"({"item":{"action":{"query":"q","type":"search"},"id":"ws_1","status":"in_progress",)"
       R"("type":"web_search_call"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"item_id":"ws_1","output_index":0,"sequence_number":3,"type":"response.web_search_call.in_progress"})"
       "\n"
       R"({"item_id":"ws_1","output_index":0,"sequence_number":4,"type":"response.web_search_call.searching"})"
       "\n"
       R"({"item_id":"ws_1","output_index":0,"sequence_number":5,"type":"response.web_search_call.completed"})"
       "\n"
       R"({"item":{"action":{"query":"q","type":"search"},"id":"ws_1","status":"completed",)"
       R"("type":"web_search_call"},"output_index":0,"sequence_number":6,"type":"response.output_item.done"})"
       "\n"},
      {"function call output: added and done only",
       R"({"type":"function_call_output","id":"fco","call_id":"c","output":"ok","status":"completed"})",
       R"({"item":{"call_id":"c","id":"fco","output":"ok","status":"completed","type":"function_call_output"},)"
       R"("output_index":0,"sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"item":{"call_id":"c","id":"fco","output":"ok","status":"completed","type":"function_call_output"},)"
       R"("output_index":0,"sequence_number":3,"type":"response.output_item.done"})"
       "\n"},
      {"reasoning: emptied summary part, empty reasoning text",
       R"({"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text","text":"S"}],)"
       R"("content":[{"type":"reasoning_text","text":""}],"encrypted_content":"enc"})",
       R"({"item":{"encrypted_content":"enc","id":"rs_1","summary":[],"type":"reasoning"},"output_index":0,)"
       R"("sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"part":{"text":"","type":"summary_text"},"sequence_number":3,)"
       R"("summary_index":0,"type":"response.reasoning_summary_part.added"})"
       "\n"
       R"({"delta":"S","item_id":"rs_1","output_index":0,"sequence_number":4,"summary_index":0,)"
       R"("type":"response.reasoning_summary_text.delta"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"sequence_number":5,"summary_index":0,"text":"S",)"
       R"("type":"response.reasoning_summary_text.done"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"part":{"text":"S","type":"summary_text"},"sequence_number":6,)"
       R"("summary_index":0,"type":"response.reasoning_summary_part.done"})"
       "\n"
       R"({"content_index":0,"item_id":"rs_1","output_index":0,"sequence_number":7,"text":"",)"
       R"("type":"response.reasoning.done"})"
       "\n"
       R"({"item":{"content":[{"text":"","type":"reasoning_text"}],"encrypted_content":"enc","id":"rs_1",)"
       R"("summary":[{"text":"S","type":"summary_text"}],"type":"reasoning"},"output_index":0,"sequence_number":8,)"
       R"("type":"response.output_item.done"})"
       "\n"},
      {"reasoning: a summary part of another kind is announced unchanged, refusal text streamed",
       R"({"type":"reasoning","id":"rs_1","summary":[{"type":"input_text","text":"T"},)"
       R"({"type":"refusal","refusal":"R"}]})",
       R"({"item":{"id":"rs_1","summary":[],"type":"reasoning"},"output_index":0,)"
       R"("sequence_number":2,"type":"response.output_item.added"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"part":{"text":"T","type":"input_text"},"sequence_number":3,)"
       R"("summary_index":0,"type":"response.reasoning_summary_part.added"})"
       "\n"
       R"({"delta":"T","item_id":"rs_1","output_index":0,"sequence_number":4,"summary_index":0,)"
       R"("type":"response.reasoning_summary_text.delta"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"sequence_number":5,"summary_index":0,"text":"T",)"
       R"("type":"response.reasoning_summary_text.done"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"part":{"text":"T","type":"input_text"},"sequence_number":6,)"
       R"("summary_index":0,"type":"response.reasoning_summary_part.done"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"part":{"refusal":"R","type":"refusal"},"sequence_number":7,)"
       R"("summary_index":1,"type":"response.reasoning_summary_part.added"})"
       "\n"
       R"({"delta":"R","item_id":"rs_1","output_index":0,"sequence_number":8,"summary_index":1,)"
       R"("type":"response.reasoning_summary_text.delta"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"sequence_number":9,"summary_index":1,"text":"R",)"
       R"("type":"response.reasoning_summary_text.done"})"
       "\n"
       R"({"item_id":"rs_1","output_index":0,"part":{"refusal":"R","type":"refusal"},"sequence_number":10,)"
       R"("summary_index":1,"type":"response.reasoning_summary_part.done"})"
       "\n"
       R"({"item":{"id":"rs_1","summary":[{"text":"T","type":"input_text"},{"refusal":"R","type":"refusal"}],)"
       R"("type":"reasoning"},"output_index":0,"sequence_number":11,"type":"response.output_item.done"})"
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse(payload("completed", c.item));
    auto out = decompose_open_responses_response_to_stream(r);
    std::string expected = header_events() + c.events;
    // Counting the newlines gives the next sequence number, as in MessageParts.
    std::size_t n = std::count(expected.begin(), expected.end(), '\n');
    expected += terminal("response.completed", n, json::to_string(write_open_responses_response(r)));
    EXPECT_EQ(events_text(out.value), expected);
    // No case here expects a warning; the outer status is the terminal completed.
    EXPECT_TRUE(out.warnings.empty());
  }
}

// An item of unknown kind emits nothing but keeps its position.
TEST(OpenResponsesDecompose, UnknownItemKeepsItsPosition) {
  // The middle item has a kind that emits no events. The third item still gets output_index 2, so
  // indices follow the position in output rather than a count of emitted items, while sequence
  // numbers continue without a gap.
  auto r = parse(payload("completed",
                         R"({"type":"function_call_output","id":"a","call_id":"c","output":"1","status":"completed"},)"
                         R"({"type":"mcp_list_tools","id":"x"},)"
                         R"({"type":"function_call_output","id":"b","call_id":"c","output":"2",)"
                         R"("status":"completed"})"));
  auto out = decompose_open_responses_response_to_stream(r);
  // Each event is reduced to its type, sequence number and output index, which is enough to check
  // positions without the full payloads.
  std::vector<std::string> seen;
  for (auto& e : out.value) {
    auto v = write_open_responses_stream_event(e);
    // find is dereferenced directly because each listed event has type and sequence_number.
    // output_index is looked up conditionally because the response-level events lack it.
    std::string line = json::to_string(*v.find("type"));
    line.append(" ").append(json::to_string(*v.find("sequence_number")));
    if (auto* oi = v.find("output_index")) line.append(" ").append(json::to_string(*oi));
    seen.push_back(std::move(line));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      R"("response.created" 0)", R"("response.in_progress" 1)",
                      R"("response.output_item.added" 2 0)", R"("response.output_item.done" 3 0)",
                      R"("response.output_item.added" 4 2)", R"("response.output_item.done" 5 2)",
                      R"("response.completed" 6)"}));
}

// Every recorded response: decomposed, each event written and read back
// unchanged, a consumer that appends tool-call deltas to the announced item
// sees each argument text once, and collecting the events gives the
// response back without warnings.
TEST(OpenResponsesDecompose, RecordedResponsesRoundTrip) {
  // Counts the matching fixtures so the test fails, rather than passing, when none are found.
  int files = 0;
  // Each file is checked on its own, so the unspecified order of directory_iterator does not
  // matter.
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    auto name = entry.path().filename().string();
    // Only files with this prefix hold recorded responses; other fixtures in the directory are
    // skipped.
    if (!name.starts_with("responses-response-")) continue;
    SCOPED_TRACE(name);
    ++files;
    auto parsed = parse_open_responses_response(testdata::read_text(entry.path()));
    ASSERT_TRUE(parsed) << parsed.error().message;
    // The expected result is the parsed response written back, not the file text, so the file's
    // formatting and member order do not matter.
    const std::string expected = json::to_string(write_open_responses_response(parsed->value));

    // The JSON entry point is used here, so each event is checked in written form and then read
    // back.
    auto out = decompose_open_responses_response_to_json(parsed->value);
    EXPECT_TRUE(out.warnings.empty());
    auto collector = make_open_responses_collector();
    std::map<std::string, std::string> announced;  // item id -> arguments rebuilt from added + deltas
    for (auto& e : out.value.as_array()) {
      auto again = read_open_responses_stream_event(e);
      ASSERT_TRUE(again) << again.error().text();
      // Rewriting the read event must reproduce the emitted JSON exactly, so reading keeps
      // everything the writer emits.
      EXPECT_EQ(json::to_string(write_open_responses_stream_event(*again)), json::to_string(e));
      // A function call's added event seeds the entry with its announced arguments, which are
      // empty, so the deltas rebuild the text once. Non-empty announced text would count twice and
      // fail the done check.
      if (auto* added = std::get_if<ore::OutputItemAdded>(&*again)) {
        if (auto* f = std::get_if<OutputItemFunctionCall>(&added->item)) announced[f->id] = f->arguments;
      } else if (auto* d = std::get_if<ore::FunctionCallArgumentsDelta>(&*again)) {
        // operator[] creates an empty entry if no added event came first for this id.
        announced[d->item_id] += d->delta;
      } else if (auto* done = std::get_if<ore::FunctionCallArgumentsDone>(&*again)) {
        EXPECT_EQ(announced[done->item_id], done->arguments);
      }
      // The collector gets each event's text in order, as a stream consumer would receive it.
      ASSERT_TRUE(collector->feed(json::to_string(e)).has_value());
    }
    // Finalizing after the last event turns the collected state into the response text and its
    // warnings.
    auto collected = testdata::finalize_collector(*collector);
    ASSERT_TRUE(collected);
    EXPECT_EQ(collected->response, expected);
    EXPECT_TRUE(collected->warnings.empty());
  }
  EXPECT_GT(files, 0);
}

// The payload entry parses raw text first, so warnings about unknown members found while parsing
// come before the decomposer's status warning.
TEST(OpenResponsesDecompose, PayloadEntryPutsUnknownMemberWarningsFirst) {
  auto out = decompose_open_responses_payload(payload("queued", "", R"("surprise":1,)"));
  ASSERT_TRUE(out);
  EXPECT_EQ(warnings_text(out->warnings),
            R"({"action":"dropped","field":"surprise","message":"unknown Open Responses response field dropped"})"
            R"({"action":"changed","field":"status","message":"non-terminal status 'Queued' decomposed as )"
            R"(response.completed"})");
  // An empty output gives just three events: created, in_progress and the terminal completed.
  EXPECT_EQ(out->value.as_array().size(), 3u);
  // Text that is not valid JSON fails the whole call with a SchemaValidation failure instead of
  // returning events.
  auto bad = decompose_open_responses_payload("{");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ConversionFailure::Kind::SchemaValidation);
}

}  // namespace
}  // namespace qx
