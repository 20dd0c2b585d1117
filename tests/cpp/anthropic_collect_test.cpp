// The Anthropic stream collector, driven through the JSON-value interface as
// the binding drives it: blocks rebuilt from their events, the warnings, the
// lifecycle failures and tool input nested beyond the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "anthropic/collect.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"

#include "collector_util.hpp"

namespace qx {
namespace {

// "" when fed, else the failure's kind and message.
std::string feed(ResponseCollector& c, std::string_view text) { return testdata::feed_event(c, text, "Error"); }

// {"value":...,"warnings":[...]} as the binding writes it, or the failure.
std::string finalize(ResponseCollector& c) { return testdata::finalize_envelope(c, "Error"); }

// A case holds the events fed in order, and the one envelope finalize must produce for them. The
// name is printed on failure to tell the cases apart.
struct CollectCase {
  const char* name;
  std::vector<std::string> events;
  std::string expected;
};

// The cases show how a stream's events combine. The message_start's content and stop_reason are
// not carried: "ignored" never appears, and a stream without message_delta has no stop_reason.
// Usage comes from message_start until a message_delta brings its own (5/9 in the first case); a
// delta without usage leaves it as it was. Deltas apply to the most recently started block
// whatever index they carry: in the second case, a delta marked index 0 sent after block 1 starts
// sets t2's input to "", which fails to parse and becomes {} with a "changed" warning.
const CollectCase kCollectCases[] = {
    {"text deltas join; the last message_delta gives stop reason and usage",
     {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"x"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"lo"}})",
      R"({"type":"content_block_stop","index":0})",
      R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"input_toke)"
       R"(ns":5,"output_tokens":9}})",
      R"({"type":"message_stop"})"},
     R"({"value":{"content":[{"text":"Hello","type":"text"}],"id":"msg_1","model":"m","role":"assistant","st)"
       R"(op_reason":"end_turn","type":"message","usage":{"input_tokens":5,"output_tokens":9}},"warnings":[]})"},
    {"partial JSON pieces form the input; an empty input is replaced",
     {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t1","name":"f","inp)"
       R"(ut":{"z":1}}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"a\":"})"
       R"(})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"[1, 2]}"})"
       R"(})",
      R"({"type":"content_block_stop","index":0})",
      R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t2","name":"g","inp)"
       R"(ut":{}}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":""}})",
      R"({"type":"content_block_stop","index":1})",
      R"({"type":"message_delta","delta":{"stop_reason":"tool_use","stop_sequence":null}})",
      R"({"type":"message_stop"})"},
     R"({"value":{"content":[{"id":"t1","input":{"a":[1,2]},"name":"f","type":"tool_use"},{"id":"t2","input")"
       R"(:{},"name":"g","type":"tool_use"}],"id":"msg_1","model":"m","role":"assistant","stop_reason":"tool_u)"
       R"(se","type":"message","usage":{"input_tokens":5,"output_tokens":1}},"warnings":[{"action":"changed",")"
       R"(field":"tool_use.input","message":"failed to parse tool_use input JSON (EOF while parsing a value at)"
       R"( line 1 column 0), replaced with empty object; input_json: "}]})"},
    {"server tool use keeps its caller; malformed input is quoted",
     {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"server_tool_use","id":"s1","name":")"
       R"(web_search","input":{},"caller":{"type":"direct"}}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"query\)"
       R"(": \"q\""}})",
      R"({"type":"content_block_stop","index":0})",
      R"({"type":"message_stop"})"},
     R"({"value":{"content":[{"caller":{"type":"direct"},"id":"s1","input":{},"name":"web_search","type":"se)"
       R"(rver_tool_use"}],"id":"msg_1","model":"m","role":"assistant","type":"message","usage":{"input_tokens)"
       R"(":5,"output_tokens":1}},"warnings":[{"action":"changed","field":"server_tool_use.input","message":"f)"
       R"(ailed to parse server_tool_use input JSON (EOF while parsing an object at line 1 column 13), replace)"
       R"(d with empty object; input_json: {\"query\": \"q\""}]})"},
    {"thinking and signature; blocks that arrive whole; raw blocks",
     {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":"skip","signat)"
       R"(ure":"skip"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"th"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"sig"}})",
      R"({"type":"content_block_stop","index":0})",
      R"({"type":"content_block_start","index":1,"content_block":{"type":"redacted_thinking","data":"d"}})",
      R"({"type":"content_block_stop","index":1})",
      R"({"type":"content_block_start","index":2,"content_block":{"type":"web_search_tool_result","tool_use_i)"
       R"(d":"s1","content":[]}})",
      R"({"type":"content_block_start","index":3,"content_block":{"type":"mystery","x":1}})",
      R"({"type":"content_block_stop","index":3})",
      R"({"type":"message_stop"})"},
     R"({"value":{"content":[{"signature":"sig","thinking":"th","type":"thinking"},{"data":"d","type":"redac)"
       R"(ted_thinking"},{"content":[],"tool_use_id":"s1","type":"web_search_tool_result"},{"type":"mystery",")"
       R"(x":1}],"id":"msg_1","model":"m","role":"assistant","type":"message","usage":{"input_tokens":5,"outpu)"
       R"(t_tokens":1}},"warnings":[]})"},
    {"citations deltas add to the start block's citations",
     {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"","citations":[{"type)"
       R"(":"web_search_result_location","cited_text":"a","encrypted_index":"e","title":"T","url":"u"}]}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":{"type":"char_l)"
       R"(ocation","cited_text":"b","document_index":0,"document_title":"d","start_char_index":0,"end_char_ind)"
       R"(ex":1}}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"ab"}})",
      R"({"type":"content_block_stop","index":0})",
      R"({"type":"message_stop"})"},
     R"({"value":{"content":[{"citations":[{"cited_text":"a","encrypted_index":"e","title":"T","type":"web_s)"
       R"(earch_result_location","url":"u"},{"cited_text":"b","document_index":0,"document_title":"d","end_cha)"
       R"(r_index":1,"start_char_index":0,"type":"char_location"}],"text":"ab","type":"text"}],"id":"msg_1","m)"
       R"(odel":"m","role":"assistant","type":"message","usage":{"input_tokens":5,"output_tokens":1}},"warning)"
       R"(s":[]})"},
    {"deltas without an active block or for another kind are dropped",
     {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"lost"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"mystery_delta"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"x"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"t"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{}"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"mystery_delta"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"kept"}})",
      R"({"type":"content_block_start","index":1,"content_block":{"type":"thinking","thinking":"","signature")"
       R"(:""}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"citations_delta","citation":{"type":"char_l)"
       R"(ocation","cited_text":"b","document_index":0,"document_title":"d","start_char_index":0,"end_char_ind)"
       R"(ex":1}}})",
      R"({"type":"content_block_stop","index":1})",
      R"({"type":"surprise"})",
      R"({"type":"ping"})"},
     R"({"value":{"content":[{"text":"kept","type":"text"},{"signature":"","thinking":"","type":"thinking"}])"
       R"(,"id":"msg_1","model":"m","role":"assistant","type":"message","usage":{"input_tokens":5,"output_toke)"
       R"(ns":1}},"warnings":[{"action":"dropped","field":"content_block_delta","message":"text_delta received)"
       R"( without an active content block, dropped"},{"action":"dropped","field":"content_block_delta","messa)"
       R"(ge":"unknown_delta received without an active content block, dropped"},{"action":"dropped","field":")"
       R"(content_block_delta","message":"thinking_delta received for non-thinking block, dropped"},{"action":)"
       R"("dropped","field":"content_block_delta","message":"signature_delta received for non-thinking block, )"
       R"(dropped"},{"action":"dropped","field":"content_block_delta","message":"input_json_delta received for)"
       R"( non-tool block, dropped"},{"action":"dropped","field":"content_block_delta.delta.type","message":"u)"
       R"(nknown Anthropic Messages stream delta dropped"},{"action":"dropped","field":"content_block_delta",")"
       R"(message":"text_delta received for non-text block, dropped"},{"action":"dropped","field":"content_blo)"
       R"(ck_delta","message":"citations_delta received for non-text block, dropped"},{"action":"dropped","fie)"
       R"(ld":"type","message":"unknown Anthropic Messages stream event dropped"},{"action":"changed","field":)"
       R"("message_stop","message":"stream ended without message_stop event"}]})"},
    {"a later message_delta without a stop reason clears it; a later message_start replaces the header",
     {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"message_delta","delta":{"stop_reason":"max_tokens","stop_sequence":null},"usage":{"input_to)"
       R"(kens":1,"output_tokens":2}})",
      R"({"type":"message_start","message":{"id":"msg_2","type":"message","role":"assistant","model":"m","con)"
       R"(tent":[{"type":"text","text":"ignored"}],"stop_reason":"end_turn","usage":{"input_tokens":5,"output_)"
       R"(tokens":1}}})",
      R"({"type":"message_delta","delta":{"stop_reason":null,"stop_sequence":null}})",
      R"({"type":"message_stop"})"},
     R"({"value":{"content":[],"id":"msg_2","model":"m","role":"assistant","type":"message","usage":{"input_)"
       R"(tokens":1,"output_tokens":2}},"warnings":[]})"},
};

// Each case gets a fresh collector, so no state leaks between cases. Every feed must succeed (an
// empty string) before the single finalize is compared.
TEST(AnthropicCollector, RebuildsTheResponse) {
  for (const auto& c : kCollectCases) {
    auto collector = make_anthropic_collector();
    for (const auto& e : c.events) EXPECT_EQ(feed(*collector, e), "") << c.name << ": " << e;
    EXPECT_EQ(finalize(*collector), c.expected) << c.name;
  }
}

// This minimal header has empty content and usage 1/1. The lifecycle and nesting tests reuse it,
// so their expected envelopes show exactly that header.
constexpr std::string_view kMessageStart =
    R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"m",)"
    R"("content":[],"usage":{"input_tokens":1,"output_tokens":1}}})";

// Each block uses its own collector to pin one path through the finalize and feed rules.
TEST(AnthropicCollector, Lifecycle) {
  {
    auto c = make_anthropic_collector();
    // Finalizing with nothing fed fails, and that failed finalize still closes the collector. The
    // second finalize reports it as already finalized, and a later feed is refused even with a
    // valid message_start.
    EXPECT_EQ(finalize(*c), "InvalidInputError: cannot collect stream: no events received");
    EXPECT_EQ(finalize(*c), "InvalidInputError: collector has already been finalized");
    EXPECT_EQ(feed(*c, kMessageStart), "InvalidInputError: cannot feed events after finalize");
  }
  {
    auto c = make_anthropic_collector();
    // A ping counts as a received event, so finalize gives the message_start error instead of "no
    // events received"; the collector is closed just the same.
    EXPECT_EQ(feed(*c, R"({"type":"ping"})"), "");
    EXPECT_EQ(finalize(*c), "InvalidInputError: cannot collect stream: no message_start event received");
    EXPECT_EQ(finalize(*c), "InvalidInputError: collector has already been finalized");
  }
  {
    // An error event fails its feed only; a value that is no event changes nothing.
    auto c = make_anthropic_collector();
    // An error event fails its own feed with the error's type and message joined. The collector
    // stays usable, as the later feeds show.
    EXPECT_EQ(feed(*c, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"),
              "InvalidInputError: Anthropic stream error: overloaded_error: Overloaded");
    // An event missing a required member fails as a schema error. The final envelope equals that
    // of a stream without these two events, so neither failed feed changed the collector.
    EXPECT_EQ(feed(*c, R"({"type":"content_block_stop"})"), "SchemaValidationError: missing field `index`");
    EXPECT_EQ(feed(*c, kMessageStart), "");
    EXPECT_EQ(feed(*c, R"({"type":"message_stop"})"), "");
    EXPECT_EQ(finalize(*c),
              R"({"value":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message",)"
              R"("usage":{"input_tokens":1,"output_tokens":1}},"warnings":[]})");
  }
  {
    // The error event alone counts as received.
    auto c = make_anthropic_collector();
    // Only the fact that the feed failed is checked here, not its text.
    EXPECT_NE(feed(*c, R"({"type":"error","error":{"type":"e","message":"m"}})"), "");
    // A lone error event moves finalize past "no events received" to the message_start check. The
    // error event counts as received even though its feed failed.
    EXPECT_EQ(finalize(*c), "InvalidInputError: cannot collect stream: no message_start event received");
  }
}

// Tool input nested far beyond the limit is malformed, found quickly.
TEST(AnthropicCollector, DeeplyNestedToolInputIsMalformed) {
  // No message_stop is fed, so the envelope also carries that warning after the parse warning.
  auto c = make_anthropic_collector();
  ASSERT_EQ(feed(*c, kMessageStart), "");
  ASSERT_EQ(feed(*c, R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t",)"
                     R"("name":"f","input":{}}})"),
            "");
  // Each piece is a JSON string of 1000 '[' characters, so the 200 deltas build an input_json of
  // 200000 unclosed brackets.
  const std::string piece = json::to_string(json::Value(std::string(1000, '[')));
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(feed(*c, R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta",)"
                       R"("partial_json":)" + piece + "}}"),
              "");
  // The 2-second bound checks that parsing stops early. The message places the failure at column
  // 128 of the 200000-character input.
  auto start = std::chrono::steady_clock::now();
  std::string got = finalize(*c);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The input falls back to {}, and the warning quotes the whole 200000-bracket input_json, then
  // the missing message_stop warning follows.
  EXPECT_EQ(got,
            R"({"value":{"content":[{"id":"t","input":{},"name":"f","type":"tool_use"}],"id":"msg_1","model":"m",)"
            R"("role":"assistant","type":"message","usage":{"input_tokens":1,"output_tokens":1}},"warnings":[)"
            R"({"action":"changed","field":"tool_use.input","message":"failed to parse tool_use input JSON )"
            R"((recursion limit exceeded at line 1 column 128), replaced with empty object; input_json: )" +
                std::string(200000, '[') +
                R"("},{"action":"changed","field":"message_stop","message":"stream ended without message_stop )"
                R"(event"}]})");
}

}  // namespace
}  // namespace qx
