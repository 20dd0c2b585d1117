// Anthropic Messages stream events and their deltas, read from JSON values
// (errors without position) and written back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anthropic/events.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "fixtures.hpp"
#include "round_trip.hpp"

namespace qx {
namespace {

using testdata::without_nulls;

// The written event, or the error text; an event read from a value carries no position.
std::string round_trip(std::string_view text) {
  // The reader lambda receives an already parsed json::Value, so any failure here comes from the
  // event reader and never from the text scanner. The second lambda turns a successful read back
  // into a value for rendering.
  return testdata::value_round_trip(
      text,
      [&](const json::Value& v) {
        auto e = read_anthropic_stream_event(v);
        if (!e) {
          // Checked on every failing read, so an error carrying a line or column fails the test
          // even when its message text matches.
          EXPECT_FALSE(e.error().positioned()) << text;
        }
        // Returned unchanged, success or failure, so the round-trip helper chooses between the
        // written event and the error text.
        return e;
      },
      [](const AnthropicStreamEvent& e) { return write_anthropic_stream_event(e); });
}

// Each fixture holds one stream event per line. Every line must either write back to its own
// source text with nulls removed and the listed members erased, or fail with exactly the listed
// error.
TEST(AnthropicEvents, RecordedStreamsRoundTrip) {
  struct Dropped {
    std::size_t line;
    // Keys from the event's top level down. All keys but the last are walked, and the last is
    // erased from the object reached.
    std::vector<std::string> path;  // a member that the event does not keep (besides the nulls)
  };
  struct Failing {
    std::size_t line;
    // Compared verbatim with the round-trip output, so it carries no position.
    const char* error;
  };
  struct Case {
    const char* file;
    std::vector<Dropped> dropped;
    std::vector<Failing> failing;
  };
  // A message_delta whose usage lacks "input_tokens" is a reading error: the
  // usage record requires it wherever it occurs.
  const Case cases[] = {
      {"anthropic-stream-max-tokens-partial-tool-input.jsonl", {}, {{14, "missing field `input_tokens`"}}},
      {"anthropic-stream-redacted-thinking.jsonl", {}, {}},
      {"anthropic-stream-text-basic.jsonl", {}, {}},
      {"anthropic-stream-thinking-signature.jsonl", {{20, {"context_management"}}}, {}},
      {"anthropic-stream-tool-use-input-json-delta.jsonl",
       {{6, {"content_block", "caller"}}},
       {{13, "missing field `input_tokens`"}}},
  };
  // Each fixture is checked on its own, and its name goes into every failure message.
  for (auto& c : cases) {
    auto lines = testdata::fixture_lines(c.file);
    // Guards against a missing or unread fixture. An empty line list would make the inner loop run
    // zero times and pass silently.
    ASSERT_FALSE(lines.empty()) << c.file;
    // i counts lines from zero, and the line numbers in Dropped and Failing use that same count.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string expected;
      // Linear search over the few failing entries. If two entries named the same line, the later
      // one would win.
      for (auto& f : c.failing)
        if (f.line == i) expected = f.error;
      // An empty string means the line must read successfully. The listed error texts are never
      // empty, so they cannot be confused with that case.
      if (expected.empty()) {
        auto source = json::parse_value(lines[i]);
        // Fixture lines must themselves be valid JSON; only the event reading is under test here.
        ASSERT_TRUE(source.has_value());
        // The expected form starts from the source with its nulls taken out, since the recorded
        // streams' null members are not expected back from the writer.
        json::Value v = without_nulls(*source);
        for (auto& d : c.dropped) {
          if (d.line != i) continue;
          json::Value* cur = &v;
          // Descends through the objects named by the leading keys of the path. For
          // {"content_block","caller"} it stops at the content_block object.
          for (std::size_t k = 0; k + 1 < d.path.size(); ++k) cur = cur->as_object().find(d.path[k]);
          // erase reports whether the key was present, so a Dropped entry that no longer matches
          // the fixture fails the test rather than passing unnoticed.
          ASSERT_TRUE(cur->as_object().erase(d.path.back()));
        }
        // The comparison is on rendered text, so the written event must reproduce every kept
        // member and render its keys in the same order as to_string renders the parsed source.
        expected = json::to_string(v);
      }
      // File and zero-based line identify the failing event.
      EXPECT_EQ(round_trip(lines[i]), expected) << c.file << " line " << i;
    }
  }
}

// A minimal message: the required members plus a usage record with both token counts. It is reused
// as the body of message_start.
constexpr std::string_view kMessage =
    R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"usage":{"input_tokens":1,)"
    R"("output_tokens":2}})";

// Each input must write exactly its paired output. Together the cases show that reading is
// lenient: unknown members are dropped, tags may be given by name or by position, events and
// deltas may use an array form, and unrecognised tags become Unknown.
TEST(AnthropicEvents, EveryKindReadAndWritten) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Held as std::string so it can be concatenated into the first case's input.
  const std::string msg(kMessage);
  // A few cases need tracing. An index of 18446744073709551615, the largest u64, survives
  // unchanged. An unrecognised "image" block is held raw, keeping its null member but rewriting
  // its keys in byte order. A thinking_delta drops its stray signature. Citation type 3 reads as
  // web_search_result_location, the fourth name in the citation error list. Delta type 5 lies past
  // the five delta kinds and so becomes Unknown. A null stop reason, stop sequence or usage is
  // left out of the output.
  const Case cases[] = {
      {R"({"type":"message_start","message":)" + msg + "}",
       R"({"message":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message",)"
       R"("usage":{"input_tokens":1,)"
           R"("output_tokens":2}},"type":"message_start"})"},
      // The message's unknown members are dropped without a report; its role
      // and stop reason take the unit form with an empty object here.
      {R"({"type":"message_start","message":{"id":"i","type":"message","role":{"user":{}},"model":"m","x":1,)"
       R"("content":[{"type":"text","text":"","x":1}],"stop_reason":{"end_turn":null},"usage":{"input_tokens":1,)"
       R"("output_tokens":2,"x":1,"service_tier":"standard"},"container":{"id":"c","expires_at":"e","x":1}}})",
       R"({"message":{"container":{"expires_at":"e","id":"c"},"content":[{"text":"","type":"text"}],"id":"i",)"
       R"("model":"m","role":"user","stop_reason":"end_turn","type":"message","usage":{"input_tokens":1,)"
       R"("output_tokens":2,"service_tier":"standard"}},"type":"message_start"})"},
      {R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t","name":"f","input":{}}})",
       R"({"content_block":{"id":"t","input":{},"name":"f","type":"tool_use"},"index":0,)"
       R"("type":"content_block_start"})"},
      {R"({"type":"content_block_start","index":18446744073709551615,"content_block":{"type":"image","z":1,"a":null}})",
       R"({"content_block":{"a":null,"type":"image","z":1},"index":18446744073709551615,)"
       R"("type":"content_block_start"})"},
      // Inside an event a block's tag may still be a position; a value that is
      // no block at all is held raw.
      {R"({"type":"content_block_start","index":0,"content_block":{"type":1,"id":"t","name":"f","input":null}})",
       R"({"content_block":{"id":"t","input":null,"name":"f","type":"tool_use"},"index":0,)"
       R"("type":"content_block_start"})"},
      {R"({"type":"content_block_start","index":0,"content_block":null})",
       R"({"content_block":null,"index":0,"type":"content_block_start"})"},
      {R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":""}})",
       R"({"delta":{"text":"","type":"text_delta"},"index":1,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{\"a\": [1"}})",
       R"({"delta":{"partial_json":"{\"a\": [1","type":"input_json_delta"},"index":1,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":{"type":3,)"
       R"("cited_text":"c","encrypted_index":"e","title":"t","url":"u"}}})",
       R"({"delta":{"citation":{"cited_text":"c","encrypted_index":"e","title":"t",)"
       R"("type":"web_search_result_location",)"
       R"("url":"u"},"type":"citations_delta"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"t","signature":"s"}})",
       R"({"delta":{"thinking":"t","type":"thinking_delta"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s"}})",
       R"({"delta":{"signature":"s","type":"signature_delta"},"index":0,"type":"content_block_delta"})"},
      // Delta tags by position and in the array form; Unknown deltas.
      {R"({"type":"content_block_delta","index":0,"delta":{"type":0,"text":"a"}})",
       R"({"delta":{"text":"a","type":"text_delta"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":["signature_delta","s"]})",
       R"({"delta":{"signature":"s","type":"signature_delta"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":5,"text":"a"}})",
       R"({"delta":{"type":"Unknown"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"TEXT_DELTA","text":"a"}})",
       R"({"delta":{"type":"Unknown"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"text"}})",
       R"({"delta":{"type":"Unknown"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"Unknown"}})",
       R"({"delta":{"type":"Unknown"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_delta","index":0,"delta":["mystery"]})",
       R"({"delta":{"type":"Unknown"},"index":0,"type":"content_block_delta"})"},
      {R"({"type":"content_block_stop","index":2,"x":1})", R"({"index":2,"type":"content_block_stop"})"},
      {R"({"type":"message_delta","delta":{}})", R"({"delta":{},"type":"message_delta"})"},
      {R"({"type":"message_delta","delta":{"stop_reason":null,"stop_sequence":null},"usage":null})",
       R"({"delta":{},"type":"message_delta"})"},
      {R"({"type":"message_delta","delta":{"stop_reason":"stop_sequence","stop_sequence":"END","x":1},)"
       R"("usage":{"input_tokens":3,"output_tokens":4,"output_tokens_details":{"thinking_tokens":1}}})",
       R"({"delta":{"stop_reason":"stop_sequence","stop_sequence":"END"},"type":"message_delta",)"
       R"("usage":{"input_tokens":3,"output_tokens":4,"output_tokens_details":{"thinking_tokens":1}}})"},
      {R"({"type":"message_delta","delta":{"stop_reason":{"pause_turn":{}}}})",
       R"({"delta":{"stop_reason":"pause_turn"},"type":"message_delta"})"},
      {R"({"type":"message_stop","x":[1]})", R"({"type":"message_stop"})"},
      {R"({"type":"ping","x":1})", R"({"type":"ping"})"},
      {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded","x":1}})",
       R"({"error":{"message":"Overloaded","type":"overloaded_error"},"type":"error"})"},
      // Array forms of events.
      {R"(["message_stop"])", R"({"type":"message_stop"})"},
      {R"(["ping"])", R"({"type":"ping"})"},
      {R"(["content_block_stop",3])", R"({"index":3,"type":"content_block_stop"})"},
      {R"(["content_block_delta",0,["text_delta","a"]])",
       R"({"delta":{"text":"a","type":"text_delta"},"index":0,"type":"content_block_delta"})"},
      {R"(["message_delta",["end_turn",null],null])", R"({"delta":{"stop_reason":"end_turn"},"type":"message_delta"})"},
      {R"(["error",["api_error","boom"]])", R"({"error":{"message":"boom","type":"api_error"},"type":"error"})"},
      {R"(["message_start",["i","message","assistant","m",[],null,null,[1,2,null,null,null,null,null,null,null],null,)"
       R"(null]])",
       R"({"message":{"content":[],"id":"i","model":"m","role":"assistant","type":"message","usage":{"input_tokens":1,)"
       R"("output_tokens":2}},"type":"message_start"})"},
      // The catch-all: whatever else the event holds, nothing survives.
      {R"({"type":"Ping"})", R"({"type":"Unknown"})"},
      {R"({"type":"Unknown"})", R"({"type":"Unknown"})"},
      {R"({"type":"content_block_start_v2","index":"x","content_block":5})", R"({"type":"Unknown"})"},
      {R"(["invented"])", R"({"type":"Unknown"})"},
  };
  // The input is printed on failure because the cases have no names.
  for (auto& c : cases) EXPECT_EQ(round_trip(c.in), c.out) << c.in;
}

// Each error must match exactly and carry no position. Where an input is wrong in several ways,
// the expected message shows which check comes first.
TEST(AnthropicEvents, ReadingErrorsCarryNoPosition) {
  struct Case {
    std::string in;
    const char* error;
  };
  // msg_head omits role and usage, so that each message_start case below adds exactly the members
  // it tests. The closing braces in each case end both the message and the event.
  const std::string msg_head = R"({"type":"message_start","message":{"id":"i","type":"message","model":"m",)"
                               R"("content":[],)";
  // In array form the tag is the first element and the count excludes it, so ["ping",1] reports
  // length 1 against 0. Too few elements report the struct variant with its required count; too
  // many report "N elements in sequence". An index must be a non-negative integer, so 1.0, "1" and
  // -1 are all rejected. Usage requires input_tokens wherever it appears and has 9 positional
  // elements; the response has 10.
  const Case cases[] = {
      // The event itself.
      {R"("ping")", "invalid type: string \"ping\", expected internally tagged enum AnthropicStreamEvent"},
      {"5", "invalid type: integer `5`, expected internally tagged enum AnthropicStreamEvent"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum AnthropicStreamEvent"},
      {"null", "invalid type: null, expected internally tagged enum AnthropicStreamEvent"},
      {"{}", "missing field `type`"},
      {R"({"index":0})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type":0})", "invalid type: integer `0`, expected variant identifier"},
      {R"({"type":null})", "invalid type: null, expected variant identifier"},
      {R"([6])", "invalid type: integer `6`, expected variant identifier"},
      {R"(["ping",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["message_stop",1,2])", "invalid length 2, expected 0 elements in sequence"},
      {R"(["invented",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["content_block_stop"])",
       "invalid length 0, expected struct variant AnthropicStreamEvent::ContentBlockStop with 1 element"},
      {R"(["content_block_stop",1,2])", "invalid length 2, expected 1 element in sequence"},
      {R"(["content_block_start",0])",
       "invalid length 1, expected struct variant AnthropicStreamEvent::ContentBlockStart with 2 elements"},
      {R"(["message_delta"])",
       "invalid length 0, expected struct variant AnthropicStreamEvent::MessageDelta with 2 elements"},
      {R"(["message_delta",{}])",
       "invalid length 1, expected struct variant AnthropicStreamEvent::MessageDelta with 2 elements"},
      {R"(["message_delta",{},null,1])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["message_start"])",
       "invalid length 0, expected struct variant AnthropicStreamEvent::MessageStart with 1 element"},
      {R"(["error"])", "invalid length 0, expected struct variant AnthropicStreamEvent::Error with 1 element"},
      // "index".
      {R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"a"}})", "missing field `index`"},
      {R"({"type":"content_block_stop","index":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"type":"content_block_stop","index":1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"type":"content_block_stop","index":"1"})", "invalid type: string \"1\", expected u64"},
      {R"({"type":"content_block_stop","index":null})", "invalid type: null, expected u64"},
      // Members are read in key order: "delta" before "index".
      {R"({"type":"content_block_delta","index":-1,"delta":5})",
       "invalid type: integer `5`, expected internally tagged enum AnthropicStreamDelta"},
      {R"({"type":"content_block_start","index":0})", "missing field `content_block`"},
      // Deltas.
      {R"({"type":"content_block_delta","index":0})", "missing field `delta`"},
      {R"({"type":"content_block_delta","index":0,"delta":null})",
       "invalid type: null, expected internally tagged enum AnthropicStreamDelta"},
      {R"({"type":"content_block_delta","index":0,"delta":"text_delta"})",
       "invalid type: string \"text_delta\", expected internally tagged enum AnthropicStreamDelta"},
      {R"({"type":"content_block_delta","index":0,"delta":{"text":"a"}})", "missing field `type`"},
      {R"({"type":"content_block_delta","index":0,"delta":[]})", "missing field `type`"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta"}})", "missing field `text`"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta"}})",
       "missing field `partial_json`"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta"}})", "missing field `citation`"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","signature":"s"}})",
       "missing field `thinking`"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta"}})", "missing field `signature`"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":null}})",
       "invalid type: null, expected a string"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":5}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":-1}})",
       "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":true}})",
       "invalid type: boolean `true`, expected variant identifier"},
      {R"({"type":"content_block_delta","index":0,"delta":["text_delta"]})",
       "invalid length 0, expected struct variant AnthropicStreamDelta::TextDelta with 1 element"},
      {R"({"type":"content_block_delta","index":0,"delta":["text_delta","a","b"]})",
       "invalid length 2, expected 1 element in sequence"},
      {R"({"type":"content_block_delta","index":0,"delta":["text_delta",1,"b"]})",
       "invalid type: integer `1`, expected a string"},
      {R"({"type":"content_block_delta","index":0,"delta":["mystery",1]})",
       "invalid length 1, expected 0 elements in sequence"},
      {R"({"type":"content_block_delta","index":0,"delta":[9,1,2]})",
       "invalid length 2, expected 0 elements in sequence"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":{"type":"nope"}}})",
       "unknown variant `nope`, expected one of `char_location`, `page_location`, `content_block_location`, "
       "`web_search_result_location`, `search_result_location`"},
      {R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":{"type":5}}})",
       "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      // message_delta.
      {R"({"type":"message_delta"})", "missing field `delta`"},
      {R"({"type":"message_delta","delta":"x"})", "invalid type: string \"x\", expected struct AnthropicMessageDelta"},
      {R"({"type":"message_delta","delta":{"stop_reason":"bogus"}})",
       "unknown variant `bogus`, expected one of `end_turn`, `max_tokens`, `stop_sequence`, `tool_use`, "
       "`pause_turn`, `refusal`"},
      {R"({"type":"message_delta","delta":{"stop_reason":1}})", "invalid type: integer `1`, expected string or map"},
      {R"({"type":"message_delta","delta":{"stop_reason":{}}})", "invalid value: map, expected map with a single key"},
      {R"({"type":"message_delta","delta":{"stop_sequence":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"type":"message_delta","delta":[null]})",
       "invalid length 1, expected struct AnthropicMessageDelta with 2 elements"},
      {R"({"type":"message_delta","delta":[null,null,null]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"message_delta","delta":{},"usage":{"output_tokens":15}})", "missing field `input_tokens`"},
      {R"({"type":"message_delta","delta":{},"usage":{"input_tokens":1,"output_tokens":2,"cache_creation":[1]}})",
       "invalid length 1, expected struct AnthropicCacheCreation with 2 elements"},
      {R"({"type":"message_delta","delta":{},"usage":[1,2]})",
       "invalid length 2, expected struct AnthropicUsage with 9 elements"},
      {R"({"type":"message_delta","delta":{},"usage":[1,2,null,null,null,null,null,null,null,null]})",
       "invalid length 10, expected 9 elements in sequence"},
      {R"({"type":"message_delta","delta":{},"usage":{"input_tokens":1,"output_tokens":2,"service_tier":[]}})",
       "data did not match any variant of untagged enum AnthropicServiceTier"},
      // error.
      {R"({"type":"error"})", "missing field `error`"},
      {R"({"type":"error","error":{}})", "missing field `type`"},
      {R"({"type":"error","error":{"type":"api_error"}})", "missing field `message`"},
      {R"({"type":"error","error":["api_error"]})",
       "invalid length 1, expected struct AnthropicStreamError with 2 elements"},
      {R"({"type":"error","error":["a","b","c"]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"error","error":5})", "invalid type: integer `5`, expected struct AnthropicStreamError"},
      // message_start: the response on the buffered road.
      {R"({"type":"message_start"})", "missing field `message`"},
      {R"({"type":"message_start","message":"x"})", "invalid type: string \"x\", expected struct AnthropicResponse"},
      {msg_head + R"("role":"assistant"}})", "missing field `usage`"},
      {msg_head + R"("role":"developer","usage":{"input_tokens":1,"output_tokens":2}}})",
       "unknown variant `developer`, expected one of `user`, `assistant`, `system`"},
      {msg_head + R"("role":5,"usage":{"input_tokens":1,"output_tokens":2}}})",
       "invalid type: integer `5`, expected string or map"},
      {msg_head + R"("role":"assistant","stop_reason":"END_TURN","usage":{"input_tokens":1,"output_tokens":2}}})",
       "unknown variant `END_TURN`, expected one of `end_turn`, `max_tokens`, `stop_sequence`, `tool_use`, "
       "`pause_turn`, `refusal`"},
      {msg_head + R"("role":"assistant","container":{"id":"c"},"usage":{"input_tokens":1,"output_tokens":2}}})",
       "missing field `expires_at`"},
      {R"({"type":"message_start","message":["i","message","assistant","m",[],null,null,{"input_tokens":1,)"
       R"("output_tokens":2},null,null,null]})",
       "invalid length 11, expected 10 elements in sequence"},
      {R"({"type":"message_start","message":["i","message","assistant","m",[]]})",
       "invalid length 5, expected struct AnthropicResponse with 10 elements"},
  };
  // The whole message is compared, so rewording any reader error breaks these cases.
  for (auto& c : cases) EXPECT_EQ(round_trip(c.in), c.error) << c.in;
}

// Identification maps a tag string to the enum, and the enum values follow the order of the tags
// listed here.
TEST(AnthropicEvents, IdentifyTags) {
  // Each tag names the variant at its position; anything else is Unknown.
  const char* events[] = {"message_start", "content_block_start", "content_block_delta", "content_block_stop",
                          "message_delta", "message_stop", "ping", "error"};
  // The cast from i asserts that each variant's value equals its tag's position. Reordering the
  // enum would break this test along with positional tags such as {"type":0} for text_delta.
  for (std::size_t i = 0; i < std::size(events); ++i)
    EXPECT_EQ(identify_anthropic_stream_event_type(events[i]), static_cast<AnthropicStreamEventType>(i)) << events[i];
  // Matching is exact and case-sensitive. A leading space, a capital letter and the empty string
  // all give Unknown, and so does the literal "Unknown", even though the writer emits that same
  // name for unknown events.
  for (const char* other : {"Unknown", " ping", "Ping", ""})
    EXPECT_EQ(identify_anthropic_stream_event_type(other), AnthropicStreamEventType::Unknown) << other;
  // Five delta kinds, which is why {"type":5} in EveryKindReadAndWritten falls outside them and
  // reads as Unknown.
  const char* deltas[] = {"text_delta", "input_json_delta", "citations_delta", "thinking_delta", "signature_delta"};
  // Same check as for events: each delta's enum value must equal its position in this list.
  for (std::size_t i = 0; i < std::size(deltas); ++i)
    EXPECT_EQ(identify_anthropic_stream_delta_type(deltas[i]), static_cast<AnthropicStreamDeltaType>(i)) << deltas[i];
  // A bare prefix ("text") and a case variant ("Text_delta") are both rejected.
  for (const char* other : {"Unknown", "Text_delta", "text"})
    EXPECT_EQ(identify_anthropic_stream_delta_type(other), AnthropicStreamDeltaType::Unknown) << other;
}

// Events built in code, not read from JSON, must write the same forms the reader produces.
TEST(AnthropicEvents, BuiltEventsWrite) {
  // The other usage members keep their defaults. The expected output shows only input_tokens and
  // output_tokens, so those defaults are not written.
  AnthropicUsage usage;
  usage.input_tokens = 5;
  usage.output_tokens = 6;
  // An empty stop sequence leaves stop_sequence out of the written delta, which holds only
  // stop_reason.
  AnthropicStreamEvent delta =
      AnthropicMessageDeltaEvent{AnthropicMessageDelta{AnthropicStopReason::ToolUse, {}}, usage};
  EXPECT_EQ(json::to_string(write_anthropic_stream_event(delta)),
            R"({"delta":{"stop_reason":"tool_use"},"type":"message_delta",)"
            R"("usage":{"input_tokens":5,"output_tokens":6}})");
  // An unknown event keeps no content, so it writes only its tag "Unknown".
  AnthropicStreamEvent unknown = AnthropicUnknownEvent{};
  EXPECT_EQ(json::to_string(write_anthropic_stream_event(unknown)), R"({"type":"Unknown"})");
  // A delta can be written on its own through schema::write_value, with the same "Unknown" tag as
  // an unknown event.
  EXPECT_EQ(json::to_string(schema::write_value(AnthropicStreamDelta(AnthropicUnknownDelta{}))), R"({"type":"Unknown"})");
  // Empty strings are still written for the two required error members, unlike the optional
  // members above, which are left out when unset.
  EXPECT_EQ(json::to_string(schema::write_value(AnthropicStreamError{"", ""})), R"({"message":"","type":""})");
}

}  // namespace
}  // namespace qx
