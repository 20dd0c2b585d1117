/*
 * Checks the streaming converters between Anthropic Messages events and Open Responses events in
 * both directions, and the two-stage chains between Chat Completions chunks and Anthropic
 * Messages. Each test feeds a whole event stream and compares every produced event and every
 * warning with fixed texts. Each case is a StreamCase run through a fresh converter: drive sends
 * the events one by one, writes each result or failure as a line, flushes, and has name_ids turn
 * derived item IDs into readable tokens. The warnings helper is called after drive and empties the
 * converter's list, so it covers everything the stream and the flush raised. Two plain tests cover
 * a rejected value among good ones, and converters built through make_stream_converter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/api.hpp"
#include "convert/anthropic/chains.hpp"
#include "convert/anthropic/stream_from_anthropic.hpp"
#include "convert/anthropic/stream_to_anthropic.hpp"
#include "convert/open_responses_id.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "core/stream_converter.hpp"
#include "stream_util.hpp"

namespace {

using qx::json::Value;

// Derived item IDs in the output, written back as kind(seed,counter[,extra])
// so that the expected texts stay readable while the IDs stay checked.
std::string name_ids(std::string text) {
  // Only IDs derived from these two response IDs become tokens; they are the ids in kStart1 and
  // kStart2, and msg_1 is also the id in usage_sums_saturate. The expected texts for the other
  // directions contain no derived IDs, only ids such as resp_1, call_1 or chatcmpl-1 passed
  // through as they came, so no other seed is needed.
  const char* seeds[] = {"msg_1", "msg_2"};
  // Function call IDs also take the tool call id as a fourth argument. Only toolu_1 and toolu_2,
  // the ids in kToolUse1 and kToolUse2, get a readable form such as fc(msg_1,1,toolu_1).
  const char* extras[] = {"toolu_1", "toolu_2"};
  // Pairs each ID kind with the short prefix written in the token, so msg, rs and fc in the
  // expected texts name Message, Reasoning and FunctionCall IDs.
  struct Kind {
    // The kind passed to derive_item_id; it selects which family of IDs is being rewritten.
    qx::ItemIdKind kind;
    // Prefix for the readable token only; it plays no part in deriving the ID that is searched
    // for.
    const char* name;
  };
  // Only these three kinds are tried. Web search and tool search items appear in the expected
  // texts under the Anthropic server tool ids as they came, such as srvtoolu_1 or
  // srvtoolu_3_output, so they need no token.
  const Kind kinds[] = {
      {qx::ItemIdKind::Message, "msg"}, {qx::ItemIdKind::Reasoning, "rs"}, {qx::ItemIdKind::FunctionCall, "fc"}};
  // Replaces each occurrence of id in text with token, left to right. After a replacement the
  // search resumes at the token's first character, so this relies on no token containing the id it
  // replaces. An id that never occurs leaves text as it was.
  auto replace = [&](const std::string& id, const std::string& token) {
    // Positions are found again after each replacement instead of being collected first, because a
    // token and an ID of different lengths shift everything that follows.
    for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id, at))
      text.replace(at, id.size(), token);
  };
  // Tries every seed, kind and counter: 2 × 3 × 12 = 72 plain IDs plus 2 × 12 × 2 = 48 function
  // call IDs with a tool id, 120 lookups per transcript. A counter of 12 or more would stay raw;
  // the highest used here is 3, in two_messages_with_web_search.
  for (const char* seed : seeds)
    for (const auto& k : kinds)
      for (std::uint64_t n = 0; n < 12; ++n) {
        // The token is left open so the function call branch can append the tool id before the
        // closing parenthesis. For example seed msg_1, Message, n 0 gives msg(msg_1,0), while
        // FunctionCall, n 1, toolu_1 gives fc(msg_1,1,toolu_1).
        std::string base = std::string(k.name) + "(" + seed + "," + std::to_string(n);
        // Throughout the expected texts the counter in a token equals the item's output_index, and
        // it keeps counting across messages: after the second message_start in
        // two_messages_with_web_search the text item is msg(msg_2,3) at output_index 3.
        replace(qx::derive_item_id(seed, k.kind, n), base + ")");
        // Only function calls carry a tool id in their derived ID, so only they are tried again
        // with each extra; the three-argument form is replaced before those.
        if (k.kind == qx::ItemIdKind::FunctionCall)
          for (const char* extra : extras)
            replace(qx::derive_item_id(seed, k.kind, n, extra), base + "," + extra + ")");
      }
  return text;
}

// Every produced event on its own line, then "flush:" and what flush gave;
// a failed call shows as "error <kind>: <message>".
std::string drive(qx::StreamConverter& c, const std::vector<std::string>& events, bool flush = true) {
  // The whole transcript is one string, so every case checks the order of lines across all events
  // and the flush, not only their content.
  std::string out;
  // Appends one call's outcome: a single error line on failure, otherwise each element of the
  // returned event array on its own line in produced order. An empty array appends nothing; in
  // dropped_input the mystery block, delta and event leave no line, only warnings, and the
  // input_json_delta and thinking_delta sent to a text block leave neither, so that text ends
  // empty.
  auto add = [&](const qx::Outcome<std::string>& r) {
    // An Outcome tests false on failure, and error() is read only on that branch.
    if (!r) {
      // The failure kind is written as the integer of its enumerator, so expected lines such as
      // error 0 depend on the order of ConversionFailure::Kind; the message follows word for word.
      out += "error " + std::to_string(static_cast<int>(r.error().kind)) + ": " + r.error().message + "\n";
      // A failed call adds no events, and the next event is still sent. In
      // error_before_and_after_message_start the error before kStart1 fails, yet kStart1 then
      // opens a normal response; the second error closes the open message item with empty content
      // and status completed, then sends response.failed with code overloaded_error and no usage.
      return;
    }
    // Each element is compared as serialised text, so member order and spacing in the expected
    // lines must match the writer's output exactly, not just the same JSON meaning.
    for (const auto& e : qx::testdata::array_elements(*r)) out += e + "\n";
  };
  // Events go one at a time in case order through the same converter, whose state carries from
  // call to call. In two_messages_with_web_search a second message_start starts a response msg_2
  // whose events continue the sequence numbers from 14 and output indexes from 2, while its final
  // output lists only its own two items.
  for (const auto& text : events) add(qx::testdata::transform_text(c, text));
  // flush is called once after the last event. The marker is written even when flush returns
  // nothing, so a transcript ending in a bare flush: line means an empty array; with flush false
  // both are left out.
  if (flush) {
    out += "flush:\n";
    // Only cc_flush_ends_the_message expects events here: content_block_stop, a max_tokens
    // message_delta and message_stop. In flush_without_terminal_event the Anthropic side gives
    // nothing, leaving the item and the response open after the last output_text.delta.
    add(qx::testdata::flush_text(c));
  }
  // IDs are rewritten once over the whole transcript, so tokens also stand in for IDs inside flush
  // output and error lines.
  return name_ids(std::move(out));
}

// Serialises all pending warnings as one JSON array. take_warning_values removes what it returns,
// as BadValueLeavesStateAndWarningsDrain checks by reading twice, so each call sees only warnings
// raised since the previous one.
std::string warnings(qx::StreamConverter& c) {
  // Wrapping the taken warnings in a Value lets the same writer render them as the expected texts
  // show, with [] when there are none.
  return qx::json::to_string(Value(qx::testdata::take_warning_values(c)));
}

// Builds a fresh Anthropic Messages to Open Responses converter behind the generic StreamConverter
// interface; every test makes its own because converters keep stream state between calls.
std::unique_ptr<qx::StreamConverter> from_anthropic() {
  return std::make_unique<qx::SingleStageStreamConverter<qx::AnthropicToOpenResponsesStreamConverter>>();
}
// The reverse direction, Open Responses events in and Anthropic Messages events out, wrapped the
// same way so drive and warnings serve both suites.
std::unique_ptr<qx::StreamConverter> to_anthropic() {
  // SingleStageStreamConverter adapts the concrete converter type to StreamConverter; the Chains
  // suite gets its converters from separate factories instead.
  return std::make_unique<qx::SingleStageStreamConverter<qx::OpenResponsesToAnthropicStreamConverter>>();
}

// One parameterised stream, shared by the FromAnthropic, ToAnthropic and Chains suites.
struct StreamCase {
  // Also the gtest name suffix through the lambda given to each instantiation, so it must be
  // unique within one and use only letters, digits and underscores; Chains also reads the
  // direction from its prefix.
  const char* name;
  // Raw JSON text of each input event, each sent by one transform call.
  std::vector<std::string> events;
  // The transcript drive must produce, IDs already in token form, ending with the flush: section.
  std::string expected;
  // The JSON text of every warning the stream and its flush raised, in order; [] when there were
  // none.
  std::string expected_warnings;
};

}  // namespace

namespace {

// Anthropic events used by several streams.
const std::string kStart1 =
    R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"claude-x","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":10,"output_tokens":1,"cache_read_input_tokens":3,"cache_creation_input_tokens":2},"service_tier":"standard"}})";
// Started by kStart1, a response reports input_tokens 15 = 10 + 3 cache read + 2 cache written,
// cached_tokens 3, cache_write_tokens 2, total_tokens 15 + 1 = 16, and service_tier default for
// standard. kStart2 carries no cache counts and no service_tier, so its response omits
// service_tier and shows cached_tokens 0 with no cache_write_tokens, total 1 + 0 = 1.
const std::string kStart2 =
    R"({"type":"message_start","message":{"id":"msg_2","type":"message","role":"assistant","model":"claude-x","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":0}}})";
// Every block event here uses index 0, even for the second or third block of one message; the
// expected texts still number items 0, 1, 2 by arrival, so output_index does not come from the
// Anthropic index.
const std::string kTextStart = R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})";
// Closes the open block. In the text case the joined "Hello" + " world" = "Hello world" appears in
// the done events after this stop: output_text.done, content_part.done and the completed message
// item.
const std::string kStop = R"({"type":"content_block_stop","index":0})";
const std::string kEndTurn =
    R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"input_tokens":10,"output_tokens":7}})";
// After a message_delta, ends the response with one response.completed whose usage is the delta's
// alone: in the text case input 10, output 7, total 17 and cached_tokens 0, with none of
// message_start's cache counts. Without a message_delta, as in dropped_input, the completed
// response has no usage member at all.
const std::string kMessageStop = R"({"type":"message_stop"})";

// Prints the actual text in paste-ready form when it differs.
void expect_text(const std::string& actual, const std::string& expected, const char* what) {
  // On a mismatch the actual text is printed inside R"js( and )js", the raw string delimiters the
  // cases use, so it can be pasted back as the new expected value; the js tag keeps a )" inside
  // the JSON from ending the literal.
  EXPECT_EQ(actual, expected) << what << " was:\nR\"js(" << actual << ")js\"";
}

// Parameterised over StreamCase and instantiated twice, as Streams and Limits, both running the
// WholeStream body below.
class FromAnthropic : public ::testing::TestWithParam<StreamCase> {};

// Each case gets a new converter. The transcript is checked before the warnings, and warnings are
// read only after drive has flushed, so warnings from both the stream and the flush are included.
TEST_P(FromAnthropic, WholeStream) {
  const auto& p = GetParam();
  auto c = from_anthropic();
  expect_text(drive(*c, p.events), p.expected, "events");
  expect_text(warnings(*c), p.expected_warnings, "warnings");
}

// Wraps a delta object in a content_block_delta for index 0. d is pasted in as raw text, so it
// must already be one valid JSON object; nothing here escapes it.
std::string delta(std::string_view d) {
  return R"({"type":"content_block_delta","index":0,"delta":)" + std::string(d) + "}";
}
// Wraps a block in a content_block_start for index 0. A redacted_thinking block given this way
// becomes a reasoning item whose encrypted_content is the block's data, with an empty summary,
// added and done with no deltas between.
std::string block(std::string_view b) {
  return R"({"type":"content_block_start","index":0,"content_block":)" + std::string(b) + "}";
}
// A message_delta with this stop_reason and kEndTurn's usage. With tool_use the response still
// ends completed; with max_tokens it ends as response.incomplete with incomplete_details reason
// max_output_tokens, the last message item incomplete and the earlier items completed.
std::string stop_reason(std::string_view reason) {
  // The usage is fixed at input 10 and output 7, so every response ended this way reports
  // total_tokens 17.
  return R"({"type":"message_delta","delta":{"stop_reason":")" + std::string(reason) +
         R"(","stop_sequence":null},"usage":{"input_tokens":10,"output_tokens":7}})";
}

// Text deltas pass through one for one as response.output_text.delta with the same text and empty
// logprobs; a ping between them becomes a keepalive that takes its own sequence number, 4 in the
// text case.
const std::string kHello = delta(R"({"type":"text_delta","text":"Hello"})");
// In web_search_with_results_and_citations a web citation with cited_text world, arriving after
// this delta, maps to a url_citation from 1 to 6: world starts at position 1 of " world" and ends
// 5 places later.
const std::string kWorld = delta(R"({"type":"text_delta","text":" world"})");
// A tool_use block becomes a function_call item with call_id toolu_1, empty arguments and a
// derived item ID. In max_tokens_stop its only argument piece is the unfinished {"ci, which is
// kept as the final arguments text, and that item still ends completed.
const std::string kToolUse1 = block(R"({"type":"tool_use","id":"toolu_1","name":"get_weather","input":{}})");
// In parallel_tool_use its only argument delta is the empty string, which still yields a
// function_call_arguments.delta with delta "" and a done event with arguments "".
const std::string kToolUse2 = block(R"({"type":"tool_use","id":"toolu_2","name":"get_time","input":{}})");
// A thinking block becomes a reasoning item with one summary part; thinking deltas become summary
// text deltas, and signature pieces are joined, "sig" + "42" = "sig42", into the item's
// encrypted_content. A citations_delta on this block is dropped with a warning that names the
// thinking block.
const std::string kThinking = block(R"({"type":"thinking","thinking":"","signature":""})");
// Kept as a web_search_call under its own id srvtoolu_1, which emits in_progress, searching and
// completed events; its query comes from input_json_delta pieces and its sources from the
// following web_search_tool_result.
const std::string kWebSearch = block(R"({"type":"server_tool_use","id":"srvtoolu_1","name":"web_search","input":{}})");
// Its query is already in the start block and no delta follows; two_messages_with_web_search
// expects the query tides taken from it.
const std::string kWebSearchWithQuery =
    block(R"({"type":"server_tool_use","id":"srvtoolu_2","name":"web_search","input":{"query":"tides"}})");
// Its result urls become the action's sources, in order. Between them the two results carry a
// non-empty title and a non-empty encrypted_content, and each case using this block expects one
// dropped warning for web_search_result.title and one for web_search_result.encrypted_content.
const std::string kWebResult = block(
    R"({"type":"web_search_tool_result","tool_use_id":"srvtoolu_1","content":[{"type":"web_search_result","url":"https://a.example/","title":"A","encrypted_content":"","page_age":null},{"type":"web_search_result","url":"https://b.example/","title":"","encrypted_content":"enc"}]})");
// A single result with empty title and encrypted_content, so its source list has one url and it
// adds no warning of its own in two_messages_with_web_search.
const std::string kWebResult2 = block(
    R"({"type":"web_search_tool_result","tool_use_id":"srvtoolu_2","content":[{"type":"web_search_result","url":"https://c.example/","title":"","encrypted_content":""}]})");
// The query input split mid-object: neither piece parses alone, and only their concatenation
// {"query":"weather"} does, so server tool input is buffered across deltas and read whole; the
// action's query weather shows the join.
const std::string kQueryDelta = delta(R"({"type":"input_json_delta","partial_json":"{\"query\":"})");
// Reused by tool_search, where the same joined input becomes the tool_search_call arguments as a
// JSON object. There the text item's output_item.done comes only just before response.completed,
// after the tool search items, and the final output list follows that order, placing the message
// last.
const std::string kQueryDelta2 = delta(R"({"type":"input_json_delta","partial_json":"\"weather\"}"})");

// In citations_in_multibyte_text spans count code points, not bytes, over the finished text of 30
// places: señor is 0 to 5 though ñ takes two bytes, and the emoji is the single place 29 to 30.
// Each search starts where its citations_delta arrived: A arrives at 14 and finds 14 to 19 in text
// sent later; B at 22 finds nothing ahead and falls back to 7 to 12; C straddles 22 as 20 to 25; D
// finds nothing and spans 22 to 30. Annotations keep arrival order.
INSTANTIATE_TEST_SUITE_P(
    Streams, FromAnthropic,
    ::
        testing::
            Values(
                StreamCase{
                    "text",
                    {kStart1, kTextStart, R"({"type":"ping"})", kHello, kWorld, kStop, kEndTurn, kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"sequence_number":4,"type":"keepalive"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"type":"response.output_text.delta"}
{"content_index":0,"delta":" world","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":6,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":7,"text":"Hello world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello world","type":"output_text"},"sequence_number":8,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello world","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":9,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello world","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":10,"type":"response.completed"}
flush:
)js",
                    R"js([])js"},
                StreamCase{
                    "parallel_tool_use",
                    {kStart1, kTextStart, kHello, kStop, kToolUse1,
                     delta(R"({"type":"input_json_delta","partial_json":"{\"city\":"})"),
                     delta(R"({"type":"input_json_delta","partial_json":"\"Paris\"}"})"), kStop, kToolUse2,
                     delta(R"({"type":"input_json_delta","partial_json":""})"), kStop, stop_reason("tool_use"),
                     kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"arguments":"","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"in_progress","type":"function_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"delta":"{\"city\":","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":9,"type":"response.function_call_arguments.delta"}
{"delta":"\"Paris\"}","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":10,"type":"response.function_call_arguments.delta"}
{"arguments":"{\"city\":\"Paris\"}","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":11,"type":"response.function_call_arguments.done"}
{"item":{"arguments":"{\"city\":\"Paris\"}","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},"output_index":1,"sequence_number":12,"type":"response.output_item.done"}
{"item":{"arguments":"","call_id":"toolu_2","id":"fc(msg_1,2,toolu_2)","name":"get_time","status":"in_progress","type":"function_call"},"output_index":2,"sequence_number":13,"type":"response.output_item.added"}
{"delta":"","item_id":"fc(msg_1,2,toolu_2)","output_index":2,"sequence_number":14,"type":"response.function_call_arguments.delta"}
{"arguments":"","item_id":"fc(msg_1,2,toolu_2)","output_index":2,"sequence_number":15,"type":"response.function_call_arguments.done"}
{"item":{"arguments":"","call_id":"toolu_2","id":"fc(msg_1,2,toolu_2)","name":"get_time","status":"completed","type":"function_call"},"output_index":2,"sequence_number":16,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"arguments":"{\"city\":\"Paris\"}","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},{"arguments":"","call_id":"toolu_2","id":"fc(msg_1,2,toolu_2)","name":"get_time","status":"completed","type":"function_call"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":17,"type":"response.completed"}
flush:
)js",
                    R"js([])js"},
                StreamCase{
                    "thinking_with_signature",
                    {kStart1, kThinking, delta(R"({"type":"thinking_delta","thinking":"Let me "})"),
                     delta(R"({"type":"thinking_delta","thinking":"think."})"),
                     delta(
                         R"({"type":"citations_delta","citation":{"type":"char_location","cited_text":"x","document_index":0,"document_title":"d","start_char_index":0,"end_char_index":1}})"),
                     delta(R"({"type":"signature_delta","signature":"sig"})"),
                     delta(R"({"type":"signature_delta","signature":"42"})"), kStop, kTextStart, kHello, kStop,
                     kEndTurn, kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"id":"rs(msg_1,0)","summary":[],"type":"reasoning"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"item_id":"rs(msg_1,0)","output_index":0,"part":{"text":"","type":"summary_text"},"sequence_number":3,"summary_index":0,"type":"response.reasoning_summary_part.added"}
{"delta":"Let me ","item_id":"rs(msg_1,0)","output_index":0,"sequence_number":4,"summary_index":0,"type":"response.reasoning_summary_text.delta"}
{"delta":"think.","item_id":"rs(msg_1,0)","output_index":0,"sequence_number":5,"summary_index":0,"type":"response.reasoning_summary_text.delta"}
{"item_id":"rs(msg_1,0)","output_index":0,"sequence_number":6,"summary_index":0,"text":"Let me think.","type":"response.reasoning_summary_text.done"}
{"item_id":"rs(msg_1,0)","output_index":0,"part":{"text":"Let me think.","type":"summary_text"},"sequence_number":7,"summary_index":0,"type":"response.reasoning_summary_part.done"}
{"item":{"encrypted_content":"sig42","id":"rs(msg_1,0)","summary":[{"text":"Let me think.","type":"summary_text"}],"type":"reasoning"},"output_index":0,"sequence_number":8,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_1,1)","role":"assistant","status":"in_progress","type":"message"},"output_index":1,"sequence_number":9,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":10,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,1)","logprobs":[],"output_index":1,"sequence_number":11,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,1)","logprobs":[],"output_index":1,"sequence_number":12,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":13,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,1)","role":"assistant","status":"completed","type":"message"},"output_index":1,"sequence_number":14,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"encrypted_content":"sig42","id":"rs(msg_1,0)","summary":[{"text":"Let me think.","type":"summary_text"}],"type":"reasoning"},{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,1)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":15,"type":"response.completed"}
flush:
)js",
                    R"js([{"action":"dropped","field":"content_block_delta","message":"citations_delta (char_location) received for non-text block (thinking), dropped"}])js"},
                StreamCase{
                    "redacted_thinking",
                    {kStart2, block(R"({"type":"redacted_thinking","data":"opaque"})"), kStop, kTextStart, kHello,
                     kStop, kEndTurn, kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"encrypted_content":"opaque","id":"rs(msg_2,0)","summary":[],"type":"reasoning"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"item":{"encrypted_content":"opaque","id":"rs(msg_2,0)","summary":[],"type":"reasoning"},"output_index":0,"sequence_number":3,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_2,1)","role":"assistant","status":"in_progress","type":"message"},"output_index":1,"sequence_number":4,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_2,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":5,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_2,1)","logprobs":[],"output_index":1,"sequence_number":6,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_2,1)","logprobs":[],"output_index":1,"sequence_number":7,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_2,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":8,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_2,1)","role":"assistant","status":"completed","type":"message"},"output_index":1,"sequence_number":9,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"encrypted_content":"opaque","id":"rs(msg_2,0)","summary":[],"type":"reasoning"},{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_2,1)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":10,"type":"response.completed"}
flush:
)js",
                    R"js([])js"},
                StreamCase{
                    "web_search_with_results_and_citations",
                    {kStart1, kTextStart, kHello, kStop, kWebSearch, kQueryDelta, kQueryDelta2, kStop, kWebResult,
                     kStop, kTextStart, kWorld,
                     delta(
                         R"({"type":"citations_delta","citation":{"type":"web_search_result_location","cited_text":"world","encrypted_index":"e","title":"A","url":"https://a.example/"}})"),
                     delta(
                         R"({"type":"citations_delta","citation":{"type":"char_location","cited_text":"x","document_index":0,"document_title":"d","start_char_index":0,"end_char_index":1}})"),
                     kStop, kEndTurn, kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"id":"srvtoolu_1","status":"in_progress","type":"web_search_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":9,"type":"response.web_search_call.in_progress"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":10,"type":"response.web_search_call.searching"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":11,"type":"response.web_search_call.completed"}
{"item":{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"},"output_index":1,"sequence_number":12,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_1,2)","role":"assistant","status":"in_progress","type":"message"},"output_index":2,"sequence_number":13,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":14,"type":"response.content_part.added"}
{"content_index":0,"delta":" world","item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":15,"type":"response.output_text.delta"}
{"annotation":{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"},"annotation_index":0,"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"sequence_number":16,"type":"response.output_text.annotation.added"}
{"content_index":0,"item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":17,"text":" world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"}],"logprobs":[],"text":" world","type":"output_text"},"sequence_number":18,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"}],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"completed","type":"message"},"output_index":2,"sequence_number":19,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"},{"content":[{"annotations":[{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"}],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":20,"type":"response.completed"}
flush:
)js",
                    R"js([{"action":"dropped","field":"web_search_result.title","message":"not supported in Open Responses"},{"action":"dropped","field":"web_search_result.encrypted_content","message":"not supported in Open Responses"},{"action":"dropped","field":"citation","message":"non-URL citation type or no generated text span available"}])js"},
                // Citations among text deltas of several-byte characters: one
                // of the block start (searched from the text's start), a later
                // occurrence found from where a citation arrived, an earlier one
                // found from the start, one running across that place, one not
                // found (the span from that place to the end), and every
                // citation kind that gives no annotation.
                StreamCase{
                    "citations_in_multibyte_text",
                    {kStart1,
                     block(R"({"type":"text","text":"","citations":[{"type":"web_search_result_location","cited_text":"señor","encrypted_index":"e","title":"T","url":"https://t.example/"}]})"),
                     delta(R"({"type":"text_delta","text":"señor, Grüße, "})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"web_search_result_location","cited_text":"señor","encrypted_index":"e","title":"A","url":"https://a.example/"}})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"char_location","cited_text":"x","document_index":0,"document_title":"d","start_char_index":0,"end_char_index":1}})"),
                     delta(R"({"type":"text_delta","text":"señor — "})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"web_search_result_location","cited_text":"Grüße","encrypted_index":"e","title":"B","url":"https://b.example/"}})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"web_search_result_location","cited_text":"nada","encrypted_index":"e","title":"D","url":"https://d.example/"}})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"page_location","cited_text":"x","document_index":0,"document_title":"d","start_page_number":1,"end_page_number":2}})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"web_search_result_location","cited_text":"— ¡ho","encrypted_index":"e","title":"C","url":"https://c.example/"}})"),
                     delta(R"({"type":"text_delta","text":"¡hola! 😀"})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"web_search_result_location","cited_text":"😀","encrypted_index":"e","title":"E","url":"https://e.example/"}})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"content_block_location","cited_text":"x","document_index":0,"document_title":"d","start_block_index":0,"end_block_index":1}})"),
                     delta(R"({"type":"citations_delta","citation":{"type":"search_result_location","cited_text":"x","search_result_index":0,"start_block_index":0,"end_block_index":1,"source":"s","title":"t"}})"),
                     kStop, kEndTurn, kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"señor, Grüße, ","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"delta":"señor — ","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"type":"response.output_text.delta"}
{"content_index":0,"delta":"¡hola! 😀","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":6,"type":"response.output_text.delta"}
{"annotation":{"end_index":5,"start_index":0,"title":"T","type":"url_citation","url":"https://t.example/"},"annotation_index":0,"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"sequence_number":7,"type":"response.output_text.annotation.added"}
{"annotation":{"end_index":19,"start_index":14,"title":"A","type":"url_citation","url":"https://a.example/"},"annotation_index":1,"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"sequence_number":8,"type":"response.output_text.annotation.added"}
{"annotation":{"end_index":12,"start_index":7,"title":"B","type":"url_citation","url":"https://b.example/"},"annotation_index":2,"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"sequence_number":9,"type":"response.output_text.annotation.added"}
{"annotation":{"end_index":30,"start_index":22,"title":"D","type":"url_citation","url":"https://d.example/"},"annotation_index":3,"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"sequence_number":10,"type":"response.output_text.annotation.added"}
{"annotation":{"end_index":25,"start_index":20,"title":"C","type":"url_citation","url":"https://c.example/"},"annotation_index":4,"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"sequence_number":11,"type":"response.output_text.annotation.added"}
{"annotation":{"end_index":30,"start_index":29,"title":"E","type":"url_citation","url":"https://e.example/"},"annotation_index":5,"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"sequence_number":12,"type":"response.output_text.annotation.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":13,"text":"señor, Grüße, señor — ¡hola! 😀","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[{"end_index":5,"start_index":0,"title":"T","type":"url_citation","url":"https://t.example/"},{"end_index":19,"start_index":14,"title":"A","type":"url_citation","url":"https://a.example/"},{"end_index":12,"start_index":7,"title":"B","type":"url_citation","url":"https://b.example/"},{"end_index":30,"start_index":22,"title":"D","type":"url_citation","url":"https://d.example/"},{"end_index":25,"start_index":20,"title":"C","type":"url_citation","url":"https://c.example/"},{"end_index":30,"start_index":29,"title":"E","type":"url_citation","url":"https://e.example/"}],"logprobs":[],"text":"señor, Grüße, señor — ¡hola! 😀","type":"output_text"},"sequence_number":14,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[{"end_index":5,"start_index":0,"title":"T","type":"url_citation","url":"https://t.example/"},{"end_index":19,"start_index":14,"title":"A","type":"url_citation","url":"https://a.example/"},{"end_index":12,"start_index":7,"title":"B","type":"url_citation","url":"https://b.example/"},{"end_index":30,"start_index":22,"title":"D","type":"url_citation","url":"https://d.example/"},{"end_index":25,"start_index":20,"title":"C","type":"url_citation","url":"https://c.example/"},{"end_index":30,"start_index":29,"title":"E","type":"url_citation","url":"https://e.example/"}],"logprobs":[],"text":"señor, Grüße, señor — ¡hola! 😀","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":15,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[{"end_index":5,"start_index":0,"title":"T","type":"url_citation","url":"https://t.example/"},{"end_index":19,"start_index":14,"title":"A","type":"url_citation","url":"https://a.example/"},{"end_index":12,"start_index":7,"title":"B","type":"url_citation","url":"https://b.example/"},{"end_index":30,"start_index":22,"title":"D","type":"url_citation","url":"https://d.example/"},{"end_index":25,"start_index":20,"title":"C","type":"url_citation","url":"https://c.example/"},{"end_index":30,"start_index":29,"title":"E","type":"url_citation","url":"https://e.example/"}],"logprobs":[],"text":"señor, Grüße, señor — ¡hola! 😀","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":16,"type":"response.completed"}
flush:
)js",
                    R"js([{"action":"dropped","field":"citation","message":"non-URL citation type or no generated text span available"},{"action":"dropped","field":"citation","message":"non-URL citation type or no generated text span available"},{"action":"dropped","field":"citation","message":"non-URL citation type or no generated text span available"},{"action":"dropped","field":"citation","message":"non-URL citation type or no generated text span available"}])js"},
                StreamCase{
                    "tool_search",
                    {kStart1, kTextStart, kHello, kStop,
                     block(R"({"type":"server_tool_use","id":"srvtoolu_3","name":"tool_search_tool_bm25","input":{}})"),
                     kQueryDelta, kQueryDelta2, kStop,
                     block(
                         R"({"type":"tool_search_tool_result","tool_use_id":"srvtoolu_3","content":{"type":"tool_search_tool_search_result","tool_references":[{"type":"tool_reference","tool_name":"get_weather"}]}})"),
                     kStop,
                     block(
                         R"({"type":"tool_search_tool_result","tool_use_id":"srvtoolu_4","content":{"type":"tool_search_tool_result_error","error_code":"too_many_requests"}})"),
                     kStop, kEndTurn, kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"arguments":{"query":"weather"},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":1,"sequence_number":7,"type":"response.output_item.added"}
{"item":{"arguments":{"query":"weather"},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.done"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[{"name":"get_weather","type":"function"}],"type":"tool_search_output"},"output_index":2,"sequence_number":9,"type":"response.output_item.added"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[{"name":"get_weather","type":"function"}],"type":"tool_search_output"},"output_index":2,"sequence_number":10,"type":"response.output_item.done"}
{"item":{"arguments":{},"execution":"server","id":"srvtoolu_4","status":"incomplete","type":"tool_search_call"},"output_index":3,"sequence_number":11,"type":"response.output_item.added"}
{"item":{"arguments":{},"execution":"server","id":"srvtoolu_4","status":"incomplete","type":"tool_search_call"},"output_index":3,"sequence_number":12,"type":"response.output_item.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":13,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"arguments":{"query":"weather"},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[{"name":"get_weather","type":"function"}],"type":"tool_search_output"},{"arguments":{},"execution":"server","id":"srvtoolu_4","status":"incomplete","type":"tool_search_call"},{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":14,"type":"response.completed"}
flush:
)js",
                    R"js([{"action":"changed","field":"tool_search_tool_result","message":"tool_search_tool_result error: too_many_requests"}])js"},
                StreamCase{
                    "max_tokens_stop",
                    {kStart1, kTextStart, kHello, kStop, kToolUse1,
                     delta(R"({"type":"input_json_delta","partial_json":"{\"ci"})"), kStop, kTextStart, kWorld, kStop,
                     stop_reason("max_tokens"), kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"arguments":"","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"in_progress","type":"function_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"delta":"{\"ci","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":9,"type":"response.function_call_arguments.delta"}
{"arguments":"{\"ci","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":10,"type":"response.function_call_arguments.done"}
{"item":{"arguments":"{\"ci","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},"output_index":1,"sequence_number":11,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_1,2)","role":"assistant","status":"in_progress","type":"message"},"output_index":2,"sequence_number":12,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":13,"type":"response.content_part.added"}
{"content_index":0,"delta":" world","item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":14,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":15,"text":" world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[],"logprobs":[],"text":" world","type":"output_text"},"sequence_number":16,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"incomplete","type":"message"},"output_index":2,"sequence_number":17,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":{"reason":"max_output_tokens"},"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"arguments":"{\"ci","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"incomplete","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"incomplete","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":18,"type":"response.incomplete"}
flush:
)js",
                    R"js([])js"},
                StreamCase{"error_before_and_after_message_start",
                           {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", kStart1,
                            kTextStart, kHello,
                            R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"},
                           R"js(error 0: Anthropic error before response started: Overloaded
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":5,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":{"code":"overloaded_error","message":"Overloaded"},"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"failed","temperature":null,"top_p":null},"sequence_number":6,"type":"response.failed"}
flush:
)js",
                           R"js([])js"},
                StreamCase{
                    "flush_without_terminal_event",
                    {kStart1, kTextStart, kHello},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
flush:
)js",
                    R"js([])js"},
                StreamCase{
                    "two_messages_with_web_search",
                    {kStart1,     kTextStart,  kHello, kStop,      kWebSearch,   kQueryDelta, kQueryDelta2,
                     kStop,       kWebResult,  kStop,  kEndTurn,   kMessageStop, kStart2,     kWebSearchWithQuery,
                     kStop,       kWebResult2, kStop,  kTextStart, kWorld,       kStop,       kEndTurn,
                     kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"id":"srvtoolu_1","status":"in_progress","type":"web_search_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":9,"type":"response.web_search_call.in_progress"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":10,"type":"response.web_search_call.searching"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":11,"type":"response.web_search_call.completed"}
{"item":{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"},"output_index":1,"sequence_number":12,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":13,"type":"response.completed"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":14,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":15,"type":"response.in_progress"}
{"item":{"id":"srvtoolu_2","status":"in_progress","type":"web_search_call"},"output_index":2,"sequence_number":16,"type":"response.output_item.added"}
{"item_id":"srvtoolu_2","output_index":2,"sequence_number":17,"type":"response.web_search_call.in_progress"}
{"item_id":"srvtoolu_2","output_index":2,"sequence_number":18,"type":"response.web_search_call.searching"}
{"item_id":"srvtoolu_2","output_index":2,"sequence_number":19,"type":"response.web_search_call.completed"}
{"item":{"action":{"query":"tides","sources":[{"type":"url","url":"https://c.example/"}],"type":"search"},"id":"srvtoolu_2","status":"completed","type":"web_search_call"},"output_index":2,"sequence_number":20,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_2,3)","role":"assistant","status":"in_progress","type":"message"},"output_index":3,"sequence_number":21,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_2,3)","output_index":3,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":22,"type":"response.content_part.added"}
{"content_index":0,"delta":" world","item_id":"msg(msg_2,3)","logprobs":[],"output_index":3,"sequence_number":23,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_2,3)","logprobs":[],"output_index":3,"sequence_number":24,"text":" world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_2,3)","output_index":3,"part":{"annotations":[],"logprobs":[],"text":" world","type":"output_text"},"sequence_number":25,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_2,3)","role":"assistant","status":"completed","type":"message"},"output_index":3,"sequence_number":26,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"action":{"query":"tides","sources":[{"type":"url","url":"https://c.example/"}],"type":"search"},"id":"srvtoolu_2","status":"completed","type":"web_search_call"},{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_2,3)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":27,"type":"response.completed"}
flush:
)js",
                    R"js([{"action":"dropped","field":"web_search_result.title","message":"not supported in Open Responses"},{"action":"dropped","field":"web_search_result.encrypted_content","message":"not supported in Open Responses"}])js"},
                StreamCase{
                    "dropped_input",
                    {kStart1, R"({"type":"content_block_start","index":0,"content_block":{"type":"mystery"}})",
                     block(R"({"type":"server_tool_use","id":"s","name":"code_execution","input":{}})"),
                     delta(R"({"type":"mystery_delta"})"), R"({"type":"mystery_event"})", kTextStart,
                     delta(R"({"type":"input_json_delta","partial_json":"{}"})"),
                     delta(R"({"type":"thinking_delta","thinking":"lost"})"), kStop, kStop, kMessageStop},
                    R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"text":"","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":5,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":6,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null},"sequence_number":7,"type":"response.completed"}
flush:
)js",
                    R"js([{"action":"dropped","field":"content_block","message":"unknown content block type"},{"action":"dropped","field":"server_tool_use","message":"unsupported server tool 'code_execution'"},{"action":"dropped","field":"content_block_delta.delta.type","message":"unknown Anthropic Messages stream delta dropped"},{"action":"dropped","field":"type","message":"unknown Anthropic Messages stream event dropped"}])js"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Parameterised over StreamCase like FromAnthropic, but driving an Open Responses to Anthropic
// Messages converter.
class ToAnthropic : public ::testing::TestWithParam<StreamCase> {};

// Same steps as the FromAnthropic body: new converter, transcript, then warnings read after the
// flush.
TEST_P(ToAnthropic, WholeStream) {
  const auto& p = GetParam();
  auto c = to_anthropic();
  expect_text(drive(*c, p.events), p.expected, "events");
  expect_text(warnings(*c), p.expected_warnings, "warnings");
}

// An Open Responses response with the given status and extra members.
std::string response(std::string_view status, std::string_view extra = "") {
  // A response object with fixed id resp_1, created_at 1 and model gpt-x; extra is pasted before
  // the closing brace, so it must start with a comma when not empty. The expected message_start
  // reuses resp_1 and gpt-x as its id and model.
  return R"({"id":"resp_1","object":"response","created_at":1,"status":")" + std::string(status) +
         R"(","model":"gpt-x")" + std::string(extra) + "}";
}
// Builds any Open Responses event text. Every input carries sequence_number 0, and the expected
// outputs show repeats accepted; members, like extra above, must begin with a comma.
std::string event(std::string_view type, std::string_view members) {
  // For example event("keepalive", "") gives an event with only type and sequence_number, which
  // terminal_events_and_errors expects to come out as a ping.
  return R"({"type":")" + std::string(type) + R"(","sequence_number":0)" + std::string(members) + "}";
}
// An event carrying a whole response. response.completed with usage maps to a message_delta
// end_turn with that usage, in text_with_citation input 100, output 5, cache_read 0 and reasoning
// 3 as thinking_tokens, followed by message_stop.
std::string with_response(std::string_view type, std::string_view status, std::string_view extra = "") {
  return event(type, R"(,"response":)" + response(status, extra));
}
// An output item event at output_index 0. Every item here uses index 0, and the expected block
// indexes 0, 1, 2, 3 count blocks in the order they were opened instead.
std::string item_event(std::string_view type, std::string_view item) {
  // item is pasted raw and must be one complete JSON object.
  return event(type, R"(,"output_index":0,"item":)" + std::string(item));
}
// A delta event for item x at output_index 0. No added item is named x, yet the expected texts
// show each such delta landing in the block currently open, so the cases here do not depend on
// item_id matching.
std::string item_delta(std::string_view type, std::string_view members) {
  // members follow output_index, so they too must begin with a comma; for annotations they carry
  // content_index, annotation_index and the annotation itself.
  return event(type, R"(,"item_id":"x","output_index":0)" + std::string(members));
}

// Usage input 100 with 30 cached and 20 cache written maps to message_start input_tokens 100 − 30
// − 20 = 50, cache_read_input_tokens 30 and cache_creation_input_tokens 20. service_tier flex
// becomes standard with a changed warning.
const std::string kCreated = with_response(
    "response.created", "in_progress",
    R"(,"output":[],"service_tier":"flex","usage":{"input_tokens":100,"output_tokens":0,"total_tokens":100,"input_tokens_details":{"cached_tokens":30,"cache_write_tokens":20},"output_tokens_details":{"reasoning_tokens":0}})");
// No usage at all: message_start gets input and output 0, and every case starting with it expects
// the added usage warning first in its list.
const std::string kCreatedBare = with_response("response.created", "in_progress", R"(,"output":[])");
// A message item; with a content_part.added of output_text or refusal it opens an Anthropic text
// block. In refusal_and_function_calls the refusal text No streams as a text_delta, and the
// function call that follows closes block 0 and opens tool_use at index 1 with id call_1 and
// stop_reason tool_use at the end.
const std::string kMessageAdded =
    item_event("response.output_item.added",
               R"({"type":"message","id":"m1","status":"in_progress","role":"assistant","content":[]})");
// An output_text part opening text block 0 in text_with_citation. An annotation.added with a
// url_citation then becomes a web_search_result_location citations_delta with empty cited_text and
// encrypted_index, while one with no annotation member adds nothing and raises no warning.
const std::string kTextPartAdded = item_delta(
    "response.content_part.added", R"(,"content_index":0,"part":{"type":"output_text","text":"","annotations":[]})");
// A reasoning item named r1, reused before done events naming r3, r4 and r5; the expected blocks
// follow the order of added and done events, not matching ids. A done with encrypted_content
// opaque gives redacted_thinking, one with nothing gives the empty reasoning warning, one with
// empty encrypted_content gives the missing encrypted_content warning.
const std::string kReasoningAdded =
    item_event("response.output_item.added", R"({"type":"reasoning","id":"r1","summary":[]})");
// The first kSummaryDelta in the reasoning case arrives before any reasoning item and produces
// neither an event nor a warning; the second becomes a thinking_delta with Hmm in block 0, and
// r1's done with encrypted_content sig adds a signature_delta sig before that block stops.
const std::string kSummaryDelta =
    item_delta("response.reasoning_summary_text.delta", R"(,"summary_index":0,"delta":"Hmm")");
// A reasoning text delta joins the same thinking block as " ok". Sent again after r1's done and
// before any new item, it produces nothing.
const std::string kReasoningDelta = item_delta("response.reasoning.delta", R"(,"content_index":0,"delta":" ok")");
// Adds a web search call ws_1. The expected output opens a server_tool_use web_search block named
// ws_1 with empty input, then sends the query as one input_json_delta.
const std::string kWebSearchAdded =
    item_event("response.output_item.added", R"({"type":"web_search_call","id":"ws_1","status":"in_progress"})");
// A completed search: query tides becomes {"query":"tides"} and each source a web_search_result
// with empty title and encrypted_content; queries is not carried over. Three done events in
// web_search yield only two search and result pairs, the failed open_page one giving query "" and
// an empty result list, and incomplete with content_filter ends with stop_reason max_tokens.
const std::string kWebSearchDone = item_event(
    "response.output_item.done",
    R"({"type":"web_search_call","id":"ws_1","status":"completed","action":{"type":"search","query":"tides","queries":["a"],"sources":[{"type":"url","url":"https://a.example/"}]}})");

// In terminal_events_and_errors each event is converted on its own, none ending the rest:
// keepalive becomes ping; an error's code becomes the Anthropic error type, api_error when absent,
// with param dropped; response.failed without error ends end_turn; a completed response with
// status failed and an error becomes an error event; incomplete without details ends max_tokens;
// status queued ends with an empty delta.
INSTANTIATE_TEST_SUITE_P(
    Streams, ToAnthropic,
    ::testing::Values(
        StreamCase{
            "text_with_citation",
            {kCreated, with_response("response.in_progress", "in_progress", R"(,"output":[])"), kMessageAdded,
             kTextPartAdded,
             item_delta("response.output_text.delta", R"(,"content_index":0,"delta":"Hi","logprobs":[])"),
             item_delta(
                 "response.output_text.annotation.added",
                 R"(,"content_index":0,"annotation_index":0,"annotation":{"type":"url_citation","url":"https://a.example/","title":"A","start_index":0,"end_index":2})"),
             item_delta("response.output_text.annotation.added", R"(,"content_index":0,"annotation_index":1)"),
             item_delta("response.output_text.done", R"(,"content_index":0,"text":"Hi","logprobs":[])"),
             item_delta("response.content_part.done",
                        R"(,"content_index":0,"part":{"type":"output_text","text":"Hi","annotations":[]})"),
             item_event("response.output_item.done",
                        R"({"type":"message","id":"m1","status":"completed","role":"assistant","content":[]})"),
             with_response(
                 "response.completed", "completed",
                 R"(,"output":[],"usage":{"input_tokens":100,"output_tokens":5,"total_tokens":105,"input_tokens_details":{"cached_tokens":0},"output_tokens_details":{"reasoning_tokens":3}})")},
            R"js({"message":{"content":[],"id":"resp_1","model":"gpt-x","role":"assistant","service_tier":"standard","type":"message","usage":{"cache_creation_input_tokens":20,"cache_read_input_tokens":30,"input_tokens":50,"output_tokens":0}},"type":"message_start"}
{"content_block":{"text":"","type":"text"},"index":0,"type":"content_block_start"}
{"delta":{"text":"Hi","type":"text_delta"},"index":0,"type":"content_block_delta"}
{"delta":{"citation":{"cited_text":"","encrypted_index":"","title":"A","type":"web_search_result_location","url":"https://a.example/"},"type":"citations_delta"},"index":0,"type":"content_block_delta"}
{"index":0,"type":"content_block_stop"}
{"delta":{"stop_reason":"end_turn"},"type":"message_delta","usage":{"cache_read_input_tokens":0,"input_tokens":100,"output_tokens":5,"output_tokens_details":{"thinking_tokens":3}}}
{"type":"message_stop"}
flush:
)js",
            R"js([{"action":"changed","field":"service_tier","message":"service_tier=flex is not available in Anthropic and was mapped to standard"}])js"},
        StreamCase{
            "refusal_and_function_calls",
            {kCreatedBare, kMessageAdded,
             item_delta("response.content_part.added", R"(,"content_index":0,"part":{"type":"refusal","refusal":""})"),
             item_delta("response.refusal.delta", R"(,"content_index":0,"delta":"No")"),
             item_delta("response.refusal.done", R"(,"content_index":0,"refusal":"No")"),
             item_event(
                 "response.output_item.added",
                 R"({"type":"function_call","id":"fc_1","call_id":"call_1","name":"f","arguments":"","status":"in_progress"})"),
             item_delta("response.function_call_arguments.delta", R"(,"delta":"{\"a\":")"),
             item_delta("response.function_call_arguments.delta", R"(,"delta":"1}")"),
             item_delta("response.function_call_arguments.done", R"(,"arguments":"{\"a\":1}")"),
             with_response(
                 "response.completed", "completed",
                 R"(,"output":[{"type":"function_call","id":"fc_1","call_id":"call_1","name":"f","arguments":"{}","status":"completed"}])")},
            R"js({"message":{"content":[],"id":"resp_1","model":"gpt-x","role":"assistant","type":"message","usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"}
{"content_block":{"text":"","type":"text"},"index":0,"type":"content_block_start"}
{"delta":{"text":"No","type":"text_delta"},"index":0,"type":"content_block_delta"}
{"index":0,"type":"content_block_stop"}
{"content_block":{"id":"call_1","input":{},"name":"f","type":"tool_use"},"index":1,"type":"content_block_start"}
{"delta":{"partial_json":"{\"a\":","type":"input_json_delta"},"index":1,"type":"content_block_delta"}
{"delta":{"partial_json":"1}","type":"input_json_delta"},"index":1,"type":"content_block_delta"}
{"index":1,"type":"content_block_stop"}
{"delta":{"stop_reason":"tool_use"},"type":"message_delta"}
{"type":"message_stop"}
flush:
)js",
            R"js([{"action":"added","field":"usage","message":"Anthropic response requires usage; synthesized default usage"}])js"},
        StreamCase{
            "reasoning",
            {kCreatedBare, kSummaryDelta, kReasoningAdded, kSummaryDelta, kReasoningDelta,
             item_event("response.output_item.done",
                        R"({"type":"reasoning","id":"r1","summary":[],"encrypted_content":"sig"})"),
             kReasoningDelta,
             item_event("response.output_item.added",
                        R"({"type":"reasoning","id":"r2","summary":[{"type":"summary_text","text":"s"}]})"),
             item_event("response.output_item.done", R"({"type":"reasoning","id":"r2","summary":[]})"), kReasoningAdded,
             item_event("response.output_item.done",
                        R"({"type":"reasoning","id":"r3","summary":[],"encrypted_content":"opaque"})"),
             kReasoningAdded, item_event("response.output_item.done", R"({"type":"reasoning","id":"r4","summary":[]})"),
             kReasoningAdded,
             item_event("response.output_item.done",
                        R"({"type":"reasoning","id":"r5","summary":[],"encrypted_content":""})"),
             with_response("response.incomplete", "incomplete",
                           R"(,"output":[],"incomplete_details":{"reason":"pause_turn"})")},
            R"js({"message":{"content":[],"id":"resp_1","model":"gpt-x","role":"assistant","type":"message","usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"}
{"content_block":{"signature":"","thinking":"","type":"thinking"},"index":0,"type":"content_block_start"}
{"delta":{"thinking":"Hmm","type":"thinking_delta"},"index":0,"type":"content_block_delta"}
{"delta":{"thinking":" ok","type":"thinking_delta"},"index":0,"type":"content_block_delta"}
{"delta":{"signature":"sig","type":"signature_delta"},"index":0,"type":"content_block_delta"}
{"index":0,"type":"content_block_stop"}
{"content_block":{"signature":"","thinking":"","type":"thinking"},"index":1,"type":"content_block_start"}
{"index":1,"type":"content_block_stop"}
{"content_block":{"data":"opaque","type":"redacted_thinking"},"index":2,"type":"content_block_start"}
{"index":2,"type":"content_block_stop"}
{"delta":{"stop_reason":"pause_turn"},"type":"message_delta"}
{"type":"message_stop"}
flush:
)js",
            R"js([{"action":"added","field":"usage","message":"Anthropic response requires usage; synthesized default usage"},{"action":"dropped","field":"reasoning","message":"empty reasoning item"},{"action":"dropped","field":"reasoning.encrypted_content","message":"redacted reasoning is missing encrypted_content"}])js"},
        StreamCase{
            "web_search",
            {kCreatedBare, kWebSearchDone, kWebSearchAdded,
             event("response.web_search_call.searching", R"(,"output_index":0,"item_id":"ws_1")"), kWebSearchDone,
             kWebSearchAdded,
             item_event(
                 "response.output_item.done",
                 R"({"type":"web_search_call","id":"ws_1","status":"failed","action":{"type":"open_page","url":"https://a.example/"}})"),
             with_response("response.incomplete", "incomplete",
                           R"(,"output":[],"incomplete_details":{"reason":"content_filter"})")},
            R"js({"message":{"content":[],"id":"resp_1","model":"gpt-x","role":"assistant","type":"message","usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"}
{"content_block":{"id":"ws_1","input":{},"name":"web_search","type":"server_tool_use"},"index":0,"type":"content_block_start"}
{"delta":{"partial_json":"{\"query\":\"tides\"}","type":"input_json_delta"},"index":0,"type":"content_block_delta"}
{"index":0,"type":"content_block_stop"}
{"content_block":{"content":[{"encrypted_content":"","title":"","type":"web_search_result","url":"https://a.example/"}],"tool_use_id":"ws_1","type":"web_search_tool_result"},"index":1,"type":"content_block_start"}
{"index":1,"type":"content_block_stop"}
{"content_block":{"id":"ws_1","input":{},"name":"web_search","type":"server_tool_use"},"index":2,"type":"content_block_start"}
{"delta":{"partial_json":"{\"query\":\"\"}","type":"input_json_delta"},"index":2,"type":"content_block_delta"}
{"index":2,"type":"content_block_stop"}
{"content_block":{"content":[],"tool_use_id":"ws_1","type":"web_search_tool_result"},"index":3,"type":"content_block_start"}
{"index":3,"type":"content_block_stop"}
{"delta":{"stop_reason":"max_tokens"},"type":"message_delta"}
{"type":"message_stop"}
flush:
)js",
            R"js([{"action":"added","field":"usage","message":"Anthropic response requires usage; synthesized default usage"}])js"},
        StreamCase{
            "terminal_events_and_errors",
            {kCreatedBare, event("keepalive", ""),
             event("error", R"(,"code":"rate_limited","message":"slow down","param":"p")"),
             event("error", R"(,"message":"boom")"), with_response("response.failed", "failed", R"(,"output":[])"),
             with_response("response.completed", "failed",
                           R"(,"output":[],"error":{"code":"server_error","message":"broke"})"),
             with_response("response.incomplete", "incomplete", R"(,"output":[])"),
             with_response("response.completed", "queued", R"(,"output":[])")},
            R"js({"message":{"content":[],"id":"resp_1","model":"gpt-x","role":"assistant","type":"message","usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"}
{"type":"ping"}
{"error":{"message":"slow down","type":"rate_limited"},"type":"error"}
{"error":{"message":"boom","type":"api_error"},"type":"error"}
{"delta":{"stop_reason":"end_turn"},"type":"message_delta"}
{"type":"message_stop"}
{"error":{"message":"broke","type":"server_error"},"type":"error"}
{"delta":{"stop_reason":"max_tokens"},"type":"message_delta"}
{"type":"message_stop"}
{"delta":{},"type":"message_delta"}
{"type":"message_stop"}
flush:
)js",
            R"js([{"action":"added","field":"usage","message":"Anthropic response requires usage; synthesized default usage"},{"action":"dropped","field":"error.param","message":"Anthropic error events have no `param` field"}])js"},
        StreamCase{
            "dropped_items_and_events",
            {kCreatedBare,
             item_event(
                 "response.output_item.added",
                 R"({"type":"custom_tool_call","id":"c","call_id":"c1","name":"n","input":"","status":"in_progress"})"),
             item_event("response.output_item.added",
                        R"({"type":"tool_search_call","id":"t","arguments":{},"status":"completed"})"),
             item_event("response.output_item.added",
                        R"({"type":"tool_search_output","id":"t","tools":[],"status":"completed"})"),
             item_event("response.output_item.added", R"({"type":"image_generation_call","id":"i"})"),
             event("response.mystery", ""),
             item_delta("response.content_part.added",
                        R"(,"content_index":0,"part":{"type":"reasoning_text","text":""})"),
             item_delta("response.output_text.delta", R"(,"content_index":0,"delta":"early","logprobs":[])")},
            R"js({"message":{"content":[],"id":"resp_1","model":"gpt-x","role":"assistant","type":"message","usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"}
{"delta":{"text":"early","type":"text_delta"},"index":0,"type":"content_block_delta"}
flush:
)js",
            R"js([{"action":"added","field":"usage","message":"Anthropic response requires usage; synthesized default usage"},{"action":"dropped","field":"custom_tool_call","message":"custom tool calls are not supported in Anthropic"},{"action":"dropped","field":"tool_search_call","message":"tool_search_call is not supported in Anthropic streaming"},{"action":"dropped","field":"tool_search_output","message":"tool_search_output is not supported in Anthropic streaming"},{"action":"dropped","field":"output_item.type","message":"unknown Open Responses output item dropped"},{"action":"dropped","field":"type","message":"unknown Open Responses stream event dropped"}])js"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Buffered server tool input is read under the payload nesting limit: text
// nested deeper than that is malformed, taking the road of any text that is
// not JSON (the held tool search input stays as the block gave it, the web
// search has no query); one level less still reads. Token counts that add up
// past the largest 64-bit value stop there.
const std::string kDeepDelta =
    delta(R"({"type":"input_json_delta","partial_json":")" + std::string(200, '[') + std::string(200, ']') + R"("})");
// 127 opening then 127 closing brackets as partial_json; the tool_search_call arguments in the
// expected text are the parsed nested arrays, so this depth is read, unlike kDeepDelta's 200.
const std::string kLimitDelta =
    delta(R"({"type":"input_json_delta","partial_json":")" + std::string(127, '[') + std::string(127, ']') + R"("})");
// A successful tool search result with no references, giving a tool_search_output with an empty
// tools list and id srvtoolu_3_output, the call id plus _output. In tool_search, an error result
// whose tool_use_id had no server_tool_use instead yields a tool_search_call with status
// incomplete, empty arguments and a changed warning naming the error code.
const std::string kToolSearchResult = block(
    R"({"type":"tool_search_tool_result","tool_use_id":"srvtoolu_3","content":{"type":"tool_search_tool_search_result","tool_references":[]}})");

// In server_tool_input_nested_too_deep the tool search call keeps the start block's {"q":1}, and
// the web search gets in_progress and searching but, with no result before the stream ends and
// nothing from flush, never completes. In usage_sums_saturate 18446744073709551615 is 2^64 − 1:
// adding 5 cached and that value again as cache writes stays at it, as does each total, and a null
// stop_reason still ends in response.completed.
INSTANTIATE_TEST_SUITE_P(
    Limits, FromAnthropic,
    ::testing::Values(
        StreamCase{
            "server_tool_input_nested_too_deep",
            {kStart2,
             block(R"({"type":"server_tool_use","id":"srvtoolu_3","name":"tool_search_tool_regex","input":{"q":1}})"),
             kDeepDelta, kStop, kToolSearchResult, kWebSearch, kDeepDelta, kStop},
            R"js({"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"arguments":{"q":1},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"item":{"arguments":{"q":1},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":0,"sequence_number":3,"type":"response.output_item.done"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[],"type":"tool_search_output"},"output_index":1,"sequence_number":4,"type":"response.output_item.added"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[],"type":"tool_search_output"},"output_index":1,"sequence_number":5,"type":"response.output_item.done"}
{"item":{"id":"srvtoolu_1","status":"in_progress","type":"web_search_call"},"output_index":2,"sequence_number":6,"type":"response.output_item.added"}
{"item_id":"srvtoolu_1","output_index":2,"sequence_number":7,"type":"response.web_search_call.in_progress"}
{"item_id":"srvtoolu_1","output_index":2,"sequence_number":8,"type":"response.web_search_call.searching"}
flush:
)js",
            R"js([])js"},
        StreamCase{
            "server_tool_input_just_inside_the_nesting_limit",
            {kStart2,
             block(R"({"type":"server_tool_use","id":"srvtoolu_3","name":"tool_search_tool_regex","input":{}})"),
             kLimitDelta, kStop, kToolSearchResult},
            R"js({"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"arguments":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]],"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"item":{"arguments":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]],"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":0,"sequence_number":3,"type":"response.output_item.done"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[],"type":"tool_search_output"},"output_index":1,"sequence_number":4,"type":"response.output_item.added"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[],"type":"tool_search_output"},"output_index":1,"sequence_number":5,"type":"response.output_item.done"}
flush:
)js",
            R"js([])js"},
        StreamCase{
            "usage_sums_saturate",
            {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"usage":{"input_tokens":18446744073709551615,"output_tokens":7,"cache_read_input_tokens":5,"cache_creation_input_tokens":18446744073709551615}}})",
             R"({"type":"message_delta","delta":{"stop_reason":null},"usage":{"input_tokens":18446744073709551615,"output_tokens":18446744073709551615,"cache_read_input_tokens":1}})",
             kMessageStop},
            R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":18446744073709551615,"input_tokens_details":{"cache_write_tokens":18446744073709551615,"cached_tokens":5},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":18446744073709551615}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":18446744073709551615,"input_tokens_details":{"cache_write_tokens":18446744073709551615,"cached_tokens":5},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":18446744073709551615}},"sequence_number":1,"type":"response.in_progress"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,"status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":18446744073709551615,"input_tokens_details":{"cached_tokens":1},"output_tokens":18446744073709551615,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":18446744073709551615}},"sequence_number":2,"type":"response.completed"}
flush:
)js",
            R"js([])js"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs against both directions: a JSON value that is not an object fails, the converter keeps
// working afterwards, an unknown type converts to nothing with a warning, and reading warnings
// twice shows the first read emptied the list.
TEST(AnthropicStreamConverters, BadValueLeavesStateAndWarningsDrain) {
  // from_anthropic and to_anthropic share one signature, so the loop runs the same checks against
  // each direction in turn.
  for (auto make : {from_anthropic, to_anthropic}) {
    auto c = make();
    auto bad = qx::testdata::transform_values(*c, "5");
    // ASSERT stops this pass at once if the value was accepted, since error() is read on the next
    // line.
    ASSERT_FALSE(bad);
    // Both directions report the bare number with the same SchemaValidation kind.
    EXPECT_EQ(bad.error().kind, qx::ConversionFailure::Kind::SchemaValidation);
    // The same text serves both directions: it has a type that neither knows and a
    // sequence_number.
    auto unknown = qx::testdata::transform_values(*c, R"({"type":"mystery","sequence_number":0})");
    // An unknown type is not a failure: the call succeeds and returns an empty array.
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->empty());
    // The first read holds the drop warning for the unknown type; the second returns [] because
    // the first read took it.
    EXPECT_NE(warnings(*c), "[]");
    EXPECT_EQ(warnings(*c), "[]");
  }
  // The first event after a rejected value is numbered 0.
  auto c = from_anthropic();
  // A message_start with no message member is rejected by the Anthropic side.
  ASSERT_FALSE(qx::testdata::transform_values(*c, R"({"type":"message_start"})"));
  // The ping right after the rejected value must still convert normally.
  auto ping = qx::testdata::transform_values(*c, R"({"type":"ping"})");
  ASSERT_TRUE(ping);
  // The keepalive is numbered 0, so the rejected message_start used no sequence number.
  EXPECT_EQ(qx::json::to_string(Value(*ping)), R"([{"sequence_number":0,"type":"keepalive"}])");
}

// make_stream_converter builds converters for four format pairs, each with Anthropic Messages on
// one side, including the two Chat Completions chains; flushing any of them before any event must
// give an empty array.
TEST(AnthropicStreamConverters, BuiltByTheStreamTable) {
  using qx::WireFormat;
  // Without any event, no converter with Anthropic Messages on either side
  // owes anything at the end.
  for (auto [source, target] : {std::pair{WireFormat::OpenResponses, WireFormat::AnthropicMessages},
                                std::pair{WireFormat::AnthropicMessages, WireFormat::OpenResponses},
                                std::pair{WireFormat::OpenAiChatCompletions, WireFormat::AnthropicMessages},
                                std::pair{WireFormat::AnthropicMessages, WireFormat::OpenAiChatCompletions}}) {
    // Fails this pass with the factory's message if a pair is not supported.
    auto c = qx::api::make_stream_converter(source, target);
    ASSERT_TRUE(c) << c.error().message;
    // Compare cc_flush_ends_the_message, where flushing after a single chunk does emit closing
    // events; with no events at all nothing is owed.
    auto flushed = qx::testdata::flush_values(**c);
    ASSERT_TRUE(flushed);
    // An empty array, not a failure, is the expected result for an untouched converter.
    EXPECT_TRUE(flushed->empty());
  }
}

}  // namespace

namespace {

// Parameterised over StreamCase; both chain directions share one instantiation and pick their
// factory by name.
class Chains : public ::testing::TestWithParam<StreamCase> {};

// The case name says the direction: "cc_" streams go from Chat Completions
// to Anthropic Messages, "an_" streams the other way.
TEST_P(Chains, WholeStream) {
  const auto& p = GetParam();
  // Direction comes from the name prefix: cc_ selects Chat Completions to Anthropic, anything else
  // Anthropic to Chat Completions, so a case name without cc_ runs the an_ direction.
  bool from_cc = std::string_view(p.name).starts_with("cc_");
  // One converter per case; its warning list holds entries that mention Open Responses events as
  // well as Chat Completions and Anthropic fields, as the expected warnings of both an_ and cc_
  // cases show.
  auto c = from_cc ? qx::make_chat_completions_to_anthropic_stream_converter()
                   : qx::make_anthropic_to_chat_completions_stream_converter();
  // Checked like the single-stage suites; warnings raised while flushing, such as the absent
  // finish_reason in cc_flush_ends_the_message, are in the list read next.
  expect_text(drive(*c, p.events), p.expected, "events");
  expect_text(warnings(*c), p.expected_warnings, "warnings");
}

// A Chat Completions chunk with id chatcmpl-1, model gpt-x and the given choices array; extra adds
// members such as usage and must start with a comma. message_start reuses chatcmpl-1 and gpt-x.
std::string chunk(std::string_view choices, std::string_view extra = "") {
  return R"({"id":"chatcmpl-1","object":"chat.completion.chunk","created":1,"model":"gpt-x","choices":)" +
         std::string(choices) + std::string(extra) + "}";
}

// In cc_text_and_tool_call the usage chunk with empty choices supplies message_delta's input 5 and
// output 3, and call_1 becomes the tool_use id at index 1 after text block 0 closes. In
// an_text_and_tool_use the stream ends with a finish_reason tool_calls chunk, then a usage chunk
// with empty choices: prompt 10, completion 7, total 17. Without a terminal event, cc_ flush
// closes with max_tokens while an_ flush emits nothing and only warns.
INSTANTIATE_TEST_SUITE_P(
    Streams, Chains,
    ::testing::Values(
        StreamCase{
            "cc_text_and_tool_call",
            {chunk(R"([])"), chunk(R"([{"index":0,"delta":{"role":"assistant","content":""},"finish_reason":null}])"),
             chunk(R"([{"index":0,"delta":{"content":"Hi"},"finish_reason":null}])"),
             chunk(
                 R"([{"index":0,"delta":{"tool_calls":[{"index":0,"id":"call_1","type":"function","function":{"name":"f","arguments":""}}]},"finish_reason":null}])"),
             chunk(
                 R"([{"index":0,"delta":{"tool_calls":[{"index":0,"function":{"arguments":"{}"}}]},"finish_reason":null}])"),
             chunk(R"([{"index":0,"delta":{},"finish_reason":"tool_calls"}])"),
             chunk(R"([])", R"(,"usage":{"prompt_tokens":5,"completion_tokens":3,"total_tokens":8})")},
            R"js({"message":{"content":[],"id":"chatcmpl-1","model":"gpt-x","role":"assistant","type":"message","usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"}
{"content_block":{"text":"","type":"text"},"index":0,"type":"content_block_start"}
{"delta":{"text":"Hi","type":"text_delta"},"index":0,"type":"content_block_delta"}
{"index":0,"type":"content_block_stop"}
{"content_block":{"id":"call_1","input":{},"name":"f","type":"tool_use"},"index":1,"type":"content_block_start"}
{"delta":{"partial_json":"{}","type":"input_json_delta"},"index":1,"type":"content_block_delta"}
{"index":1,"type":"content_block_stop"}
{"delta":{"stop_reason":"tool_use"},"type":"message_delta","usage":{"cache_read_input_tokens":0,"input_tokens":5,"output_tokens":3}}
{"type":"message_stop"}
flush:
)js",
            R"js([{"action":"added","field":"usage","message":"Anthropic response requires usage; synthesized default usage"}])js"},
        StreamCase{
            "cc_flush_ends_the_message",
            {chunk(R"([{"index":0,"delta":{"role":"assistant","content":"Hi"},"finish_reason":null}])")},
            R"js({"message":{"content":[],"id":"chatcmpl-1","model":"gpt-x","role":"assistant","type":"message","usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"}
{"content_block":{"text":"","type":"text"},"index":0,"type":"content_block_start"}
{"delta":{"text":"Hi","type":"text_delta"},"index":0,"type":"content_block_delta"}
flush:
{"index":0,"type":"content_block_stop"}
{"delta":{"stop_reason":"max_tokens"},"type":"message_delta"}
{"type":"message_stop"}
)js",
            R"js([{"action":"dropped","field":"finish_reason","message":"stream finalized without explicit terminal finish_reason; emitted response as incomplete"},{"action":"added","field":"usage","message":"Anthropic response requires usage; synthesized default usage"}])js"},
        StreamCase{
            "an_text_and_tool_use",
            {R"({"type":"mystery"})", kStart1, kTextStart, kHello, kStop, kToolUse1,
             delta(R"({"type":"input_json_delta","partial_json":"{\"city\":\"Paris\"}"})"), kStop,
             stop_reason("tool_use"), kMessageStop},
            R"js({"choices":[{"delta":{"role":"assistant"},"finish_reason":null,"index":0}],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default"}
{"choices":[{"delta":{"content":"Hello"},"finish_reason":null,"index":0}],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default"}
{"choices":[{"delta":{"tool_calls":[{"function":{"arguments":"","name":"get_weather"},"id":"toolu_1","index":0,"type":"function"}]},"finish_reason":null,"index":0}],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default"}
{"choices":[{"delta":{"tool_calls":[{"function":{"arguments":"{\"city\":\"Paris\"}"},"index":0}]},"finish_reason":null,"index":0}],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default"}
{"choices":[{"delta":{},"finish_reason":"tool_calls","index":0}],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default"}
{"choices":[],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default","usage":{"completion_tokens":7,"completion_tokens_details":{"audio_tokens":0,"reasoning_tokens":0},"prompt_tokens":10,"prompt_tokens_details":{"audio_tokens":0,"cached_tokens":0},"total_tokens":17}}
flush:
)js",
            R"js([{"action":"dropped","field":"type","message":"unknown Anthropic Messages stream event dropped"}])js"},
        StreamCase{
            "an_error_before_start_and_no_terminal_event",
            {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", kStart1, kTextStart,
             kHello},
            R"js(error 0: Anthropic error before response started: Overloaded
{"choices":[{"delta":{"role":"assistant"},"finish_reason":null,"index":0}],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default"}
{"choices":[{"delta":{"content":"Hello"},"finish_reason":null,"index":0}],"created":0,"id":"msg_1","model":"claude-x","object":"chat.completion.chunk","service_tier":"default"}
flush:
)js",
            R"js([{"action":"dropped","field":"response","message":"stream ended without terminal Open Responses event; final Chat Completions finish_reason was not emitted"}])js"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
