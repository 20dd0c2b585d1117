// The Anthropic response decomposer: the exact event list of a response, as
// the module returns it.
#include <gtest/gtest.h>

#include <string>

#include "anthropic/decompose.hpp"
#include "json/write.hpp"

namespace qx {
namespace {

// Renders one decomposition as a single string so that each case needs only one EXPECT_EQ. A
// failure becomes "failure: " followed by the reader's message. A success becomes an object
// holding the event array under "value" and the warnings under "warnings". The expected texts list
// every object's keys in byte order ("content_block" before "index" before "type"), so each
// comparison depends on that ordering from the writer.
std::string decompose(std::string_view payload) {
  // The result is either an error or a pair of the event list and the warnings. Because both are
  // read from r below, r must hold a value past the check on the next line.
  auto r = decompose_anthropic_payload(payload);
  if (!r) return "failure: " + r.error().message;
  json::Object o;
  // Moving out of r is safe because r is not read again after the two inserts.
  o.insert("value", std::move(r->value));
  // With no warnings this renders as "[]", which is what every case in kDecomposeCases expects.
  o.insert("warnings", json::Value(warnings_to_json(std::move(r->warnings))));
  return json::to_string(json::Value(std::move(o)));
}

// One whole-response case. name is printed when the case fails, payload is a complete
// non-streaming response, and expected is the full string that decompose must return, warnings
// included.
struct WholeCase {
  // Streamed into the failure message by EventLists so that a mismatch names its case.
  const char* name;
  // A whole Messages response as text, with content as an array of blocks.
  std::string payload;
  // The exact rendered output; any difference in event order, key order or number formatting fails
  // the case.
  std::string expected;
};

// The cases trace the rules of decomposition. message_start carries the message with empty
// content. In the cases shown, a payload with 12 output tokens gets output_tokens 1 in that
// header, while one with 0 keeps 0. Each content block then becomes content_block_start, optional
// deltas and content_block_stop, with index equal to its position. A final message_delta holds
// stop_reason, stop_sequence and the full usage, and message_stop closes the list. Container and
// service_tier stay on the header message.
const WholeCase kDecomposeCases[] = {
    {"one text block: header with output_tokens 1, one text delta, full usage at the end",
     R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[{"type":"text","text":"Hi"})"
       R"(],"stop_reason":"end_turn","usage":{"input_tokens":3,"output_tokens":12}})",
     R"({"value":[{"message":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message","usa)"
       R"(ge":{"input_tokens":3,"output_tokens":1}},"type":"message_start"},{"content_block":{"text":"","type")"
       R"(:"text"},"index":0,"type":"content_block_start"},{"delta":{"text":"Hi","type":"text_delta"},"index":)"
       R"(0,"type":"content_block_delta"},{"index":0,"type":"content_block_stop"},{"delta":{"stop_reason":"end)"
       R"(_turn"},"type":"message_delta","usage":{"input_tokens":3,"output_tokens":12}},{"type":"message_stop")"
       R"(}],"warnings":[]})"},
    {"no content and no output tokens: three events",
     R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],"stop_reason":"end_turn",)"
       R"("usage":{"input_tokens":3,"output_tokens":0,"cache_read_input_tokens":2,"service_tier":"standard"},")"
       R"(stop_sequence":"END","container":{"id":"c","expires_at":"e"},"service_tier":"priority"})",
     R"({"value":[{"message":{"container":{"expires_at":"e","id":"c"},"content":[],"id":"msg_1","model":"m",)"
       R"("role":"assistant","service_tier":"priority","type":"message","usage":{"cache_read_input_tokens":2,")"
       R"(input_tokens":3,"output_tokens":0,"service_tier":"standard"}},"type":"message_start"},{"delta":{"sto)"
       R"(p_reason":"end_turn","stop_sequence":"END"},"type":"message_delta","usage":{"cache_read_input_tokens)"
       R"(":2,"input_tokens":3,"output_tokens":0,"service_tier":"standard"}},{"type":"message_stop"}],"warning)"
       R"(s":[]})"},
    {"empty text gives no delta; citations ride on the start",
     R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[{"type":"text","text":"","c)"
       R"(itations":[{"type":"web_search_result_location","cited_text":"a","encrypted_index":"e","title":"T",")"
       R"(url":"u"}]},{"type":"text","text":"b","citations":[{"type":"web_search_result_location","cited_text")"
       R"(:"b","encrypted_index":"e","title":"T","url":"u"}]}],"stop_reason":"end_turn","usage":{"input_tokens)"
       R"(":3,"output_tokens":12}})",
     R"({"value":[{"message":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message","usa)"
       R"(ge":{"input_tokens":3,"output_tokens":1}},"type":"message_start"},{"content_block":{"citations":[{"c)"
       R"(ited_text":"a","encrypted_index":"e","title":"T","type":"web_search_result_location","url":"u"}],"te)"
       R"(xt":"","type":"text"},"index":0,"type":"content_block_start"},{"index":0,"type":"content_block_stop")"
       R"(},{"content_block":{"citations":[{"cited_text":"b","encrypted_index":"e","title":"T","type":"web_sea)"
       R"(rch_result_location","url":"u"}],"text":"","type":"text"},"index":1,"type":"content_block_start"},{")"
       R"(delta":{"text":"b","type":"text_delta"},"index":1,"type":"content_block_delta"},{"index":1,"type":"c)"
       R"(ontent_block_stop"},{"delta":{"stop_reason":"end_turn"},"type":"message_delta","usage":{"input_token)"
       R"(s":3,"output_tokens":12}},{"type":"message_stop"}],"warnings":[]})"},
    {"tool inputs: {} gives no delta, keys in byte order; server tool use keeps its caller",
     R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[{"type":"tool_use","id":"t1)"
       R"(","name":"f","input":{}},{"type":"tool_use","id":"t2","name":"g","input":{"b":1,"a":{"d":2,"c":3}}},)"
       R"({"type":"server_tool_use","id":"s1","name":"web_search","input":{"query":"q"},"caller":{"type":"dire)"
       R"(ct"}}],"stop_reason":"end_turn","usage":{"input_tokens":3,"output_tokens":12}})",
     R"({"value":[{"message":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message","usa)"
       R"(ge":{"input_tokens":3,"output_tokens":1}},"type":"message_start"},{"content_block":{"id":"t1","input)"
       R"(":{},"name":"f","type":"tool_use"},"index":0,"type":"content_block_start"},{"index":0,"type":"conten)"
       R"(t_block_stop"},{"content_block":{"id":"t2","input":{},"name":"g","type":"tool_use"},"index":1,"type")"
       R"(:"content_block_start"},{"delta":{"partial_json":"{\"a\":{\"c\":3,\"d\":2},\"b\":1}","type":"input_j)"
       R"(son_delta"},"index":1,"type":"content_block_delta"},{"index":1,"type":"content_block_stop"},{"conten)"
       R"(t_block":{"caller":{"type":"direct"},"id":"s1","input":{},"name":"web_search","type":"server_tool_us)"
       R"(e"},"index":2,"type":"content_block_start"},{"delta":{"partial_json":"{\"query\":\"q\"}","type":"inp)"
       R"(ut_json_delta"},"index":2,"type":"content_block_delta"},{"index":2,"type":"content_block_stop"},{"de)"
       R"(lta":{"stop_reason":"end_turn"},"type":"message_delta","usage":{"input_tokens":3,"output_tokens":12})"
       R"(},{"type":"message_stop"}],"warnings":[]})"},
    {"thinking: empty parts give no delta",
     R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[{"type":"thinking","thinkin)"
       R"(g":"th","signature":""},{"type":"thinking","thinking":"","signature":"sig"},{"type":"thinking","thin)"
       R"(king":"a","signature":"b"}],"stop_reason":"end_turn","usage":{"input_tokens":3,"output_tokens":12}})",
     R"({"value":[{"message":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message","usa)"
       R"(ge":{"input_tokens":3,"output_tokens":1}},"type":"message_start"},{"content_block":{"signature":"",")"
       R"(thinking":"","type":"thinking"},"index":0,"type":"content_block_start"},{"delta":{"thinking":"th","t)"
       R"(ype":"thinking_delta"},"index":0,"type":"content_block_delta"},{"index":0,"type":"content_block_stop)"
       R"("},{"content_block":{"signature":"","thinking":"","type":"thinking"},"index":1,"type":"content_block)"
       R"(_start"},{"delta":{"signature":"sig","type":"signature_delta"},"index":1,"type":"content_block_delta)"
       R"("},{"index":1,"type":"content_block_stop"},{"content_block":{"signature":"","thinking":"","type":"th)"
       R"(inking"},"index":2,"type":"content_block_start"},{"delta":{"thinking":"a","type":"thinking_delta"},")"
       R"(index":2,"type":"content_block_delta"},{"delta":{"signature":"b","type":"signature_delta"},"index":2)"
       R"(,"type":"content_block_delta"},{"index":2,"type":"content_block_stop"},{"delta":{"stop_reason":"end_)"
       R"(turn"},"type":"message_delta","usage":{"input_tokens":3,"output_tokens":12}},{"type":"message_stop"})"
       R"(],"warnings":[]})"},
    {"blocks that stream whole, raw blocks included",
     R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[{"type":"redacted_thinking")"
       R"(,"data":"d"},{"type":"web_search_tool_result","tool_use_id":"s1","content":[{"type":"web_search_tool)"
       R"(_result_error","error_code":"unavailable"}]},{"type":"tool_search_tool_result","tool_use_id":"s2","c)"
       R"(ontent":{"type":"tool_search_tool_search_result","tool_references":[{"type":"tool_reference","tool_n)"
       R"(ame":"x"}]}},{"type":"mystery","x":[1]}],"stop_reason":"end_turn","usage":{"input_tokens":3,"output_)"
       R"(tokens":12}})",
     R"({"value":[{"message":{"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message","usa)"
       R"(ge":{"input_tokens":3,"output_tokens":1}},"type":"message_start"},{"content_block":{"data":"d","type)"
       R"(":"redacted_thinking"},"index":0,"type":"content_block_start"},{"index":0,"type":"content_block_stop)"
       R"("},{"content_block":{"content":[{"error_code":"unavailable","type":"web_search_tool_result_error"}],)"
       R"("tool_use_id":"s1","type":"web_search_tool_result"},"index":1,"type":"content_block_start"},{"index")"
       R"(:1,"type":"content_block_stop"},{"content_block":{"content":{"tool_references":[{"tool_name":"x","ty)"
       R"(pe":"tool_reference"}],"type":"tool_search_tool_search_result"},"tool_use_id":"s2","type":"tool_sear)"
       R"(ch_tool_result"},"index":2,"type":"content_block_start"},{"index":2,"type":"content_block_stop"},{"c)"
       R"(ontent_block":{"type":"mystery","x":[1]},"index":3,"type":"content_block_start"},{"index":3,"type":")"
       R"(content_block_stop"},{"delta":{"stop_reason":"end_turn"},"type":"message_delta","usage":{"input_toke)"
       R"(ns":3,"output_tokens":12}},{"type":"message_stop"}],"warnings":[]})"},
};

// Every case runs even after one fails, because EXPECT_EQ does not stop the loop. The case name
// tells the failures apart.
TEST(AnthropicDecompose, EventLists) {
  // The whole string is compared, so a case checks the event list and the warnings together.
  for (const auto& c : kDecomposeCases) EXPECT_EQ(decompose(c.payload), c.expected) << c.name;
}

// The payload's unknown members are the only warnings; an unreadable payload
// fails with the reader's error.
TEST(AnthropicDecompose, PayloadWarningsAndErrors) {
  // An unknown top-level member "x" is dropped and reported as the only warning, with its action,
  // field name and message. With no stop_reason in the payload, the message_delta carries an empty
  // delta object but still carries the usage. With 0 output tokens, the header keeps 0.
  EXPECT_EQ(decompose(R"({"id":"m","type":"message","role":"assistant","model":"m","content":[],"x":1,)"
                      R"("usage":{"input_tokens":0,"output_tokens":0}})"),
            R"({"value":[{"message":{"content":[],"id":"m","model":"m","role":"assistant","type":"message",)"
            R"("usage":{"input_tokens":0,"output_tokens":0}},"type":"message_start"},{"delta":{},)"
            R"("type":"message_delta","usage":{"input_tokens":0,"output_tokens":0}},{"type":"message_stop"}],)"
            R"("warnings":[{"action":"dropped","field":"x","message":"unknown Anthropic Messages response field )"
            R"(dropped"}]})");
  // A payload missing required members fails as a whole with no partial event list. Its error
  // names the first missing field and the text position where reading stopped.
  EXPECT_EQ(decompose(R"({"id":"m"})"), "failure: missing field `type` at line 1 column 10");
}

}  // namespace
}  // namespace qx
