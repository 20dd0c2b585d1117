// The Anthropic Messages response payload: read from text, written back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anthropic/response.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "fixtures.hpp"
#include "round_trip.hpp"

namespace qx {
namespace {

// Holds one read outcome, so each case compares a single string whether reading succeeded or
// failed.
struct Parsed {
  std::string text;  // the written response, or the error text
  // Paths of the unknown members that were dropped, in the order the warnings arrive. It stays
  // empty when the read fails.
  std::vector<std::string> fields;
};

// Reads text with parse_anthropic_response and, on success, writes the value back with
// write_anthropic_response and json::to_string, so each case checks a whole read-then-write round
// trip. The EXPECT checks inside only mark the test failed, so the caller still gets text to
// compare.
Parsed parse(std::string_view text) {
  auto r = parse_anthropic_response(text);
  if (!r) {
    // Every failure these tests provoke must be a schema validation failure, including malformed
    // text and the nesting limit. Only the message differs from case to case.
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation);
    // The error message goes into the same text field as written output, so error cases and
    // success cases are compared the same way.
    return {r.error().message, {}};
  }
  Parsed p{json::to_string(write_anthropic_response(r->value)), {}};
  // Each warning must be of the dropped-unknown-member kind. Only its field path is kept, so tests
  // compare plain paths such as "usage.x".
  for (auto& w : r->warnings) {
    EXPECT_EQ(w.message, "unknown Anthropic Messages response field dropped");
    EXPECT_EQ(w.action, WarningAction::Dropped);
    p.fields.push_back(w.field);
  }
  return p;
}

// Removes the member at a path of keys and decimal array positions.
void remove_at(json::Value& v, const std::vector<std::string>& path) {
  // Walks every key but the last, stepping into arrays by decimal position and into objects by
  // key, then erases the last key from the object it reached. For example,
  // {"content","1","caller"} steps into content, then into its element at index 1, and erases
  // caller there.
  json::Value* cur = &v;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (auto* a = cur->if_array()) cur = &(*a)[std::stoul(path[i])];
    else cur = cur->as_object().find(path[i]);
    // ASSERT_* returns only from this void helper. A key that is not found therefore ends the walk
    // before the null pointer is used, and the calling test is still marked failed.
    ASSERT_NE(cur, nullptr) << path[i];
  }
  // erase returning false means the path named nothing. That fails the case, so a stale path in a
  // case table cannot pass unnoticed.
  ASSERT_TRUE(cur->as_object().erase(path.back())) << path.back();
}

// The same prefix of a valid response, for cases that vary one member.
constexpr std::string_view kHead = R"({"id":"msg_1","type":"message","role":"assistant","model":"m","content":[],)";
// The usage object with only its two required counters, 44 characters long. It has no trailing
// comma, so it can end a member list passed to with().
constexpr std::string_view kUsage = R"("usage":{"input_tokens":1,"output_tokens":2})";
// The written form of with(kUsage). Keys come out sorted and only the required members appear.
// Because it views a single string literal, its data() ends in a null character and can serve as a
// const char* output.
constexpr std::string_view kOut =
    R"({"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message",)"
    R"("usage":{"input_tokens":1,"output_tokens":2}})";

// Appends members to kHead and closes the object, so the members must not end in a comma. kHead is
// 75 characters, so with(kUsage) is 75 + 44 + 1 = 120 characters; that length sets the columns in
// the error cases.
std::string with(std::string_view members) { return std::string(kHead) + std::string(members) + "}"; }

// Reads each recorded fixture and writes it back. The expected text is the fixture itself, with
// nulls removed and with the paths listed in dropped removed, because a null optional member reads
// as absent and is not written.
TEST(AnthropicResponse, RecordedFixturesRoundTrip) {
  struct Case {
    const char* file;
    std::vector<std::vector<std::string>> dropped;  // members that do not survive besides the nulls
    std::vector<std::string> fields;                // the unknown-member warnings
  };
  // Fixtures are loaded by file name. Both the dropped paths and the warning fields must match
  // exactly, and the warnings must also match in order of appearance.
  const Case cases[] = {
      {"anthropic-response-cache-creation-usage.json", {}, {}},
      {"anthropic-response-cache-read-usage.json", {}, {}},
      {"anthropic-response-document-summary.json", {}, {}},
      {"anthropic-response-structured-output-json.json", {}, {}},
      {"anthropic-response-text-image-description.json", {}, {}},
      {"anthropic-response-thinking-text-tool-use.json", {}, {}},
      // "caller" is not a member of a tool_use block: dropped silently.
      {"anthropic-response-thinking-tool-use.json", {{"content", "1", "caller"}}, {"stop_details", "diagnostics"}},
      {"anthropic-response-web-search-citations.json", {}, {}},
  };
  for (auto& c : cases) {
    std::string text = testdata::fixture(c.file);
    // The fixture is also parsed on its own into a json::Value, so the expectation is derived from
    // the source instead of typed out. A fixture that does not parse stops the test.
    auto source = json::parse_value(text);
    ASSERT_TRUE(source.has_value()) << c.file;
    json::Value expected = testdata::without_nulls(*source);
    for (auto& path : c.dropped) remove_at(expected, path);
    auto p = parse(text);
    // Both sides go through json::to_string, so key order and number formatting line up whenever
    // the written value equals the trimmed source.
    EXPECT_EQ(p.text, json::to_string(expected)) << c.file;
    EXPECT_EQ(p.fields, c.fields) << c.file;
  }
}

// Pairs each input with its exact written text, and no case may warn. Output keys are sorted
// whatever the input order, as the every-member case with its reversed input shows. Enumerations
// given as one-member objects such as {"priority":null} are written as plain strings.
TEST(AnthropicResponse, ReadsAndWritesMembers) {
  struct Case {
    std::string in;
    const char* out;
  };
  // output_tokens 18446744073709551615 is 2^64 - 1, the largest u64, and it survives unchanged.
  // The next integer up fails in ReadingErrors.
  const Case cases[] = {
      // Only the required members; the written keys are exactly these.
      {with(kUsage), kOut.data()},
      // Null optional members read as absent and are not written.
      {with(R"("stop_reason":null,"stop_sequence":null,"container":null,"service_tier":null,)" + std::string(kUsage)),
       kOut.data()},
      // Any "type", any of the three roles.
      {R"({"id":"i","type":"other","role":"user","model":"m","content":[],)" + std::string(kUsage) + "}",
       R"({"content":[],"id":"i","model":"m","role":"user","type":"other","usage":{"input_tokens":1,)"
       R"("output_tokens":2}})"},
      {R"({"id":"i","type":"message","role":"system","model":"m","content":[],)" + std::string(kUsage) + "}",
       R"({"content":[],"id":"i","model":"m","role":"system","type":"message","usage":{"input_tokens":1,)"
       R"("output_tokens":2}})"},
      // Every member, the enumerations in their one-member object form.
      {R"({"service_tier":{"priority":null},"container":{"expires_at":"2026-01-01","id":"c1"},"stop_sequence":"END",)"
       R"("stop_reason":{"max_tokens":null},"role":{"assistant":null},"usage":{"inference_geo":"us",)"
       R"("service_tier":"flex",)"
       R"("server_tool_use":{"web_fetch_requests":3,"web_search_requests":2},)"
       R"("cache_creation":{"ephemeral_1h_input_tokens":5,)"
       R"("ephemeral_5m_input_tokens":4},"cache_read_input_tokens":7,"cache_creation_input_tokens":6,)"
       R"("output_tokens_details":{"thinking_tokens":8},"output_tokens":18446744073709551615,"input_tokens":0},)"
       R"("content":[{"type":"text","text":"hi"}],"model":"m","type":"message","id":"i"})",
       R"({"container":{"expires_at":"2026-01-01","id":"c1"},"content":[{"text":"hi","type":"text"}],"id":"i",)"
       R"("model":"m","role":"assistant","service_tier":"priority","stop_reason":"max_tokens","stop_sequence":"END",)"
       R"("type":"message","usage":{"cache_creation":{"ephemeral_1h_input_tokens":5,"ephemeral_5m_input_tokens":4},)"
       R"("cache_creation_input_tokens":6,"cache_read_input_tokens":7,"inference_geo":"us","input_tokens":0,)"
       R"("output_tokens":18446744073709551615,"output_tokens_details":{"thinking_tokens":8},)"
       R"("server_tool_use":{"web_fetch_requests":3,"web_search_requests":2},"service_tier":"flex"}})"},
      // Every stop reason by name; the tiers known and other.
      {with(R"("stop_reason":"end_turn","service_tier":"standard",)" + std::string(kUsage)),
       R"({"content":[],"id":"msg_1","model":"m","role":"assistant","service_tier":"standard",)"
       R"("stop_reason":"end_turn",)"
       R"("type":"message","usage":{"input_tokens":1,"output_tokens":2}})"},
      {with(R"("stop_reason":"refusal","service_tier":"",)" + std::string(kUsage)),
       R"({"content":[],"id":"msg_1","model":"m","role":"assistant","service_tier":"","stop_reason":"refusal",)"
       R"("type":"message","usage":{"input_tokens":1,"output_tokens":2}})"},
      // Array forms: the response, the usage and its sub-records.
      {R"(["i","message","assistant","m",[],null,null,{"input_tokens":1,"output_tokens":2},null,null])",
       R"({"content":[],"id":"i","model":"m","role":"assistant","type":"message","usage":{"input_tokens":1,)"
       R"("output_tokens":2}})"},
      {with(R"("usage":[10,20,[3],null,null,[4,5],[1,null],null,null])"),
       R"({"content":[],"id":"msg_1","model":"m","role":"assistant","type":"message","usage":{"cache_creation":)"
       R"({"ephemeral_1h_input_tokens":5,"ephemeral_5m_input_tokens":4},"input_tokens":10,"output_tokens":20,)"
       R"("output_tokens_details":{"thinking_tokens":3},"server_tool_use":{"web_search_requests":1}}})"},
      {with(R"("container":["c","e"],)" + std::string(kUsage)),
       R"({"container":{"expires_at":"e","id":"c"},"content":[],"id":"msg_1","model":"m","role":"assistant",)"
       R"("type":"message","usage":{"input_tokens":1,"output_tokens":2}})"},
  };
  // In the array cases, values map by position. The response's usage is at index 7 and container
  // at index 8. In the usage array [10,20,[3],null,null,[4,5],[1,null],null,null], index 2 is
  // output_tokens_details, index 5 is cache_creation with 4 as the 5m count and 5 as the 1h count,
  // and index 6 is server_tool_use with web_search_requests 1.
  for (auto& c : cases) {
    auto p = parse(c.in);
    EXPECT_EQ(p.text, c.out) << c.in;
    // Inputs that contain only known members must produce no drop warnings.
    EXPECT_TRUE(p.fields.empty()) << c.in;
  }
}

// Unknown members outside content blocks are dropped, each with a warning naming its path. Inside
// content no warning is raised: the text block loses its x silently, while the block of
// unrecognised type "mystery" is kept whole with its x.
TEST(AnthropicResponse, UnknownMemberPaths) {
  auto p = parse(
      R"({"x":1,"id":"i","type":"message","role":"assistant","model":"m",)"
      R"("content":[{"type":"text","text":"t","x":1},{"type":"mystery","x":{"y":1}}],)"
      R"("usage":{"input_tokens":1,"x":[1],"output_tokens":2,"output_tokens_details":{"thinking_tokens":1,"x":1},)"
      R"("cache_creation":{"ephemeral_5m_input_tokens":1,"ephemeral_1h_input_tokens":2,"x":1},)"
      R"("server_tool_use":{"web_search_requests":1,"x":1}},"container":{"id":"c","expires_at":"e","x":1},"x":2})");
  // Every reported x is gone from the output. The top-level x appears twice and is reported twice,
  // once per occurrence.
  EXPECT_EQ(p.text,
            R"({"container":{"expires_at":"e","id":"c"},"content":[{"text":"t","type":"text"},)"
            R"({"type":"mystery","x":{"y":1}}],"id":"i","model":"m","role":"assistant","type":"message",)"
            R"("usage":{"cache_creation":{"ephemeral_1h_input_tokens":2,"ephemeral_5m_input_tokens":1},)"
            R"("input_tokens":1,)"
            R"("output_tokens":2,"output_tokens_details":{"thinking_tokens":1},)"
            R"("server_tool_use":{"web_search_requests":1}}})");
  // Nothing from inside the content blocks; each occurrence in text order.
  EXPECT_EQ(p.fields, (std::vector<std::string>{"x", "usage.x", "usage.output_tokens_details.?.x",
                                                "usage.cache_creation.?.x", "usage.server_tool_use.?.x",
                                                "container.?.x", "x"}));

  // Array forms: the paths begin with the positions.
  p = parse(R"(["i","message","assistant","m",[],null,null,[1,2,{"thinking_tokens":1,"x":1},null,null,null,null,null,)"
            R"(null],)"
            R"(["c","e"],null])");
  // In the array form, paths start from positions. Position 7 is usage and position 2 within it is
  // output_tokens_details, so the unknown x inside reads "7.2.?.x".
  EXPECT_EQ(p.fields, (std::vector<std::string>{"7.2.?.x"}));
  p = parse(R"(["i","message","assistant","m",[],null,null,{"input_tokens":1,"output_tokens":2,"x":1},null,null])");
  // Here usage is an object inside an array-form response, so its path joins position 7 with the
  // key as "7.x", with no "?" segment.
  EXPECT_EQ(p.fields, (std::vector<std::string>{"7.x"}));
}

// Each block becomes the only content element of a minimal response, and its expected written form
// is spliced into the expected response. No case may warn, because members inside content blocks
// are never reported.
TEST(AnthropicResponse, OutputContentBlocks) {
  struct Case {
    const char* block;
    const char* out;
  };
  // The cases fall into two groups. Known blocks are rewritten typed, dropping extra members and
  // an empty citations list. The rest come back exactly as read, with keys sorted: citations or
  // text set to null, text set to 5, a missing required member, a tag of "Text", 7 or -1, and an
  // array form with one element too many. Integer tags 0 and 3 read as text and redacted_thinking.
  const Case cases[] = {
      // Known blocks, written with their members only.
      {R"({"type":"text","text":"a"})", R"({"text":"a","type":"text"})"},
      {R"({"type":"text","text":"a","citations":[]})", R"({"text":"a","type":"text"})"},
      {R"({"text":"a","type":"text","extra":1})", R"({"text":"a","type":"text"})"},
      {R"({"type":"text","text":"a","citations":[{"type":"char_location","cited_text":"c","document_index":0,)"
       R"("document_title":"t","start_char_index":0,"end_char_index":1,"file_id":"f"}]})",
       R"({"citations":[{"cited_text":"c","document_index":0,"document_title":"t","end_char_index":1,)"
       R"("start_char_index":0,"type":"char_location"}],"text":"a","type":"text"})"},
      {R"({"type":"tool_use","id":"t1","name":"f","input":null})",
       R"({"id":"t1","input":null,"name":"f","type":"tool_use"})"},
      {R"({"type":"tool_use","id":"t1","name":"f","input":{"b":[1,{"a":null}],"a":2.5}})",
       R"({"id":"t1","input":{"a":2.5,"b":[1,{"a":null}]},"name":"f","type":"tool_use"})"},
      {R"({"type":"thinking","thinking":"","signature":"s"})", R"({"signature":"s","thinking":"","type":"thinking"})"},
      {R"({"type":"redacted_thinking","data":"d"})", R"({"data":"d","type":"redacted_thinking"})"},
      {R"({"type":"server_tool_use","id":"s","name":"web_search","input":{"q":"x"},"caller":null})",
       R"({"id":"s","input":{"q":"x"},"name":"web_search","type":"server_tool_use"})"},
      {R"({"type":"server_tool_use","id":"s","name":"web_search","input":{},"caller":{"type":"direct"}})",
       R"({"caller":{"type":"direct"},"id":"s","input":{},"name":"web_search","type":"server_tool_use"})"},
      {R"({"type":"web_search_tool_result","tool_use_id":"s","content":[{"type":"web_search_result","url":"u",)"
       R"("title":"t","encrypted_content":"e","page_age":null},{"type":1,"error_code":"max_uses_exceeded"}]})",
       R"({"content":[{"encrypted_content":"e","title":"t","type":"web_search_result","url":"u"},)"
       R"({"error_code":"max_uses_exceeded","type":"web_search_tool_result_error"}],"tool_use_id":"s",)"
       R"("type":"web_search_tool_result"})"},
      {R"({"type":"tool_search_tool_result","tool_use_id":"s","content":{"type":"tool_search_tool_search_result",)"
       R"("tool_references":[{"tool_name":"a"},{"type":"other","tool_name":"b"}]},"cache_control":null})",
       R"({"content":{"tool_references":[{"tool_name":"a","type":"tool_reference"},{"tool_name":"b","type":"other"}],)"
       R"("type":"tool_search_tool_search_result"},"tool_use_id":"s","type":"tool_search_tool_result"})"},
      {R"({"type":"tool_search_tool_result","tool_use_id":"s","content":{"type":"tool_search_tool_result_error",)"
       R"("error_code":"e"},"cache_control":{"type":"ephemeral","ttl":"5m"}})",
       R"({"cache_control":{"ttl":"5m","type":"ephemeral"},"content":{"error_code":"e",)"
       R"("type":"tool_search_tool_result_error"},"tool_use_id":"s","type":"tool_search_tool_result"})"},
      // Integer tags and the array form.
      {R"({"type":0,"text":"a"})", R"({"text":"a","type":"text"})"},
      {R"({"type":3,"data":"d"})", R"({"data":"d","type":"redacted_thinking"})"},
      {R"(["text","a"])", R"({"text":"a","type":"text"})"},
      {R"(["tool_use","t1","f",{}])", R"({"id":"t1","input":{},"name":"f","type":"tool_use"})"},
      {R"(["server_tool_use","s","n",{},null])", R"({"id":"s","input":{},"name":"n","type":"server_tool_use"})"},
      // Everything else is held whole and written back as read (keys sorted).
      {R"({"type":"image","source":{"url":"u","type":"url"}})",
       R"({"source":{"type":"url","url":"u"},"type":"image"})"},
      {R"({"type":"Text","text":"a"})", R"({"text":"a","type":"Text"})"},
      {R"({"type":7,"text":"a"})", R"({"text":"a","type":7})"},
      {R"({"type":-1,"text":"a"})", R"({"text":"a","type":-1})"},
      {R"({"text":"a"})", R"({"text":"a"})"},
      {R"({"type":"text","text":"a","citations":null})", R"({"citations":null,"text":"a","type":"text"})"},
      {R"({"type":"text","text":"a","citations":[{"type":"char_location","cited_text":"c"}]})",
       R"({"citations":[{"cited_text":"c","type":"char_location"}],"text":"a","type":"text"})"},
      {R"({"type":"text"})", R"({"type":"text"})"},
      {R"({"type":"text","text":null})", R"({"text":null,"type":"text"})"},
      {R"({"type":"text","text":"a","type":"text"})", R"({"text":"a","type":"text"})"},
      {R"({"type":"tool_use","id":"t1","name":"f"})", R"({"id":"t1","name":"f","type":"tool_use"})"},
      {R"({"type":"thinking","thinking":"t"})", R"({"thinking":"t","type":"thinking"})"},
      {R"({"type":"web_search_tool_result","tool_use_id":"s","content":{"type":"web_search_tool_result_error",)"
       R"("error_code":"e"}})",
       R"({"content":{"error_code":"e","type":"web_search_tool_result_error"},"tool_use_id":"s",)"
       R"("type":"web_search_tool_result"})"},
      {R"({"type":"web_search_tool_result","tool_use_id":"s","content":[{"type":"image"}]})",
       R"({"content":[{"type":"image"}],"tool_use_id":"s","type":"web_search_tool_result"})"},
      {R"({"type":"tool_search_tool_result","tool_use_id":"s","content":{"type":"tool_search_tool_search_result",)"
       R"("tool_references":null}})",
       R"({"content":{"tool_references":null,"type":"tool_search_tool_search_result"},"tool_use_id":"s",)"
       R"("type":"tool_search_tool_result"})"},
      {R"({"type":"tool_search_tool_result","tool_use_id":"s","content":{"type":"tool_search_tool_result_error",)"
       R"("error_code":"e"},"cache_control":{"ttl":"5m"}})",
       R"({"cache_control":{"ttl":"5m"},"content":{"error_code":"e","type":"tool_search_tool_result_error"},)"
       R"("tool_use_id":"s","type":"tool_search_tool_result"})"},
      {R"(["text","a",[],1])", R"(["text","a",[],1])"},
      {R"(["server_tool_use","s","n",{}])", R"(["server_tool_use","s","n",{}])"},
      // Read in place or buffered, the outcome is the same.
      {R"({"text":"a","x":[{"y":1}],"type":"text","z":null})", R"({"text":"a","type":"text"})"},
      {R"({"type":"text","text":"a","text":"b"})", R"({"text":"b","type":"text"})"},
      {R"({"citations":[],"text":"a","type":"text","type":"text"})", R"({"citations":[],"text":"a","type":"text"})"},
      {R"({"text":"a","type":"thinking","thinking":"t","signature":"s"})",
       R"({"signature":"s","thinking":"t","type":"thinking"})"},
      {R"({"text":"a","type":"text","text":"b"})", R"({"text":"b","type":"text"})"},
      {R"({"text":"a","type":1})", R"({"text":"a","type":1})"},
      {R"({"type":"text","text":5})", R"({"text":5,"type":"text"})"},
      {R"({"type":"tool_use","input":{"a":1,"a":[2]},"id":"t1","name":"f"})",
       R"({"id":"t1","input":{"a":[2]},"name":"f","type":"tool_use"})"},
      {R"({"type":"thinking","thinking":"t","signature":"s","type":"redacted_thinking"})",
       R"({"signature":"s","thinking":"t","type":"redacted_thinking"})"},
      {R"({"type":"redacted_thinking","data":"d","type":"redacted_thinking"})",
       R"({"data":"d","type":"redacted_thinking"})"},
      {R"([])", R"([])"},
      {R"("text")", R"("text")"},
      {R"(5)", R"(5)"},
      {R"(null)", R"(null)"},
  };
  for (auto& c : cases) {
    // kUsage comes before content here, so the block under test is the last thing read before the
    // closing brackets.
    auto p = parse(R"({"id":"msg_1","type":"message","role":"assistant","model":"m",)" + std::string(kUsage) +
                   R"(,"content":[)" + std::string(c.block) + "]}");
    // content opens the expected text because written keys are sorted.
    std::string expected = R"({"content":[)" + std::string(c.out) +
                           R"(],"id":"msg_1","model":"m","role":"assistant","type":"message",)"
                           R"("usage":{"input_tokens":1,)"
                           R"("output_tokens":2}})";
    EXPECT_EQ(p.text, expected) << c.block;
    EXPECT_TRUE(p.fields.empty()) << c.block;
  }
}

// Each input must fail with exactly this message. The column is the count of characters consumed
// when the fault was found: "null" reports 4, and the empty input reports 0.
TEST(AnthropicResponse, ReadingErrors) {
  struct Case {
    std::string in;
    const char* error;
  };
  // Held as std::string so it can be joined to literals with + and passed to with().
  const std::string usage(kUsage);
  // A missing-field error points at the object's closing brace.
  // {"id":"i","type":"message","role":"assistant","model":"m","content":[]} is 71 characters and
  // reports column 71. A duplicate reports at the end of its second key: with("id":"j",...) puts
  // "id" at columns 76 to 79 and fails at 79. 18446744073709551616 is one past the u64 maximum,
  // reads as floating point, and is rejected as such.
  const Case cases[] = {
      {"null", "invalid type: null, expected struct AnthropicResponse at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"id":"i","role":"assistant","model":"m","content":[],)" + usage + "}",
       "missing field `type` at line 1 column 99"},
      {R"({"type":"message","role":"assistant","content":[],)" + usage + "}",
       "missing field `id` at line 1 column 95"},
      {R"({"id":"i","type":"message","role":"assistant","model":"m","content":[]})",
       "missing field `usage` at line 1 column 71"},
      {with(R"("usage":null)"), "invalid type: null, expected struct AnthropicUsage at line 1 column 87"},
      {with(R"("usage":{"output_tokens":2})"), "missing field `input_tokens` at line 1 column 102"},
      {with(R"("usage":{})"), "missing field `input_tokens` at line 1 column 85"},
      {with(R"("usage":{"input_tokens":1,"input_tokens":2,"output_tokens":3})"),
       "duplicate field `input_tokens` at line 1 column 115"},
      {with(R"("usage":{"inference_geo":null,"inference_geo":"us","input_tokens":1,"output_tokens":3})"),
       "duplicate field `inference_geo` at line 1 column 120"},
      {with(R"("usage":{"input_tokens":-1,"output_tokens":2})"),
       "invalid value: integer `-1`, expected u64 at line 1 column 101"},
      {with(R"("usage":{"input_tokens":1.5,"output_tokens":2})"),
       "invalid type: floating point `1.5`, expected u64 at line 1 column 102"},
      {with(R"("usage":{"input_tokens":18446744073709551616,"output_tokens":2})"),
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 119"},
      {with(R"("usage":[10,20])"),
       "invalid length 2, expected struct AnthropicUsage with 9 elements at line 1 column 90"},
      {with(R"("usage":[1,2,null,null,null,null,null,null,null,null])"), "trailing characters at line 1 column 124"},
      {with(R"("usage":{"input_tokens":1,"output_tokens":2,"cache_creation":[1]})"),
       "invalid length 1, expected struct AnthropicCacheCreation with 2 elements at line 1 column 139"},
      {with(R"("usage":{"input_tokens":1,"output_tokens":2,"cache_creation":{"ephemeral_1h_input_tokens":1}})"),
       "missing field `ephemeral_5m_input_tokens` at line 1 column 167"},
      {with(R"("usage":{"input_tokens":1,"output_tokens":2,"server_tool_use":{"web_fetch_requests":1}})"),
       "missing field `web_search_requests` at line 1 column 161"},
      {with(R"("usage":{"input_tokens":1,"output_tokens":2,"output_tokens_details":{}})"),
       "missing field `thinking_tokens` at line 1 column 145"},
      {with(R"("usage":{"input_tokens":1,"output_tokens":2,"output_tokens_details":"x"})"),
       "invalid type: string \"x\", expected struct AnthropicOutputTokensDetails at line 1 column 146"},
      {with(R"("usage":{"input_tokens":1,"output_tokens":2,"service_tier":1})"),
       "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 136"},
      {with(R"("container":{"id":"c"},)" + usage), "missing field `expires_at` at line 1 column 97"},
      {with(R"("container":["c"],)" + usage),
       "invalid length 1, expected struct AnthropicContainer with 2 elements at line 1 column 92"},
      {with(R"("container":5,)" + usage),
       "invalid type: integer `5`, expected struct AnthropicContainer at line 1 column 88"},
      {R"({"id":"i","type":"message","role":"developer","model":"m","content":[],)" + usage + "}",
       "unknown variant `developer`, expected one of `user`, `assistant`, `system` at line 1 column 45"},
      {with(R"("stop_reason":"END_TURN",)" + usage),
       "unknown variant `END_TURN`, expected one of `end_turn`, `max_tokens`, `stop_sequence`, `tool_use`, "
       "`pause_turn`, `refusal` at line 1 column 99"},
      {with(R"("stop_reason":1,)" + usage), "expected value at line 1 column 90"},
      {with(R"("stop_reason":{"max_tokens":1},)" + usage),
       "invalid type: integer `1`, expected unit at line 1 column 104"},
      {with(R"("stop_sequence":nul,)" + usage), "expected ident at line 1 column 95"},
      {std::string(kHead) + R"("stop_sequence":)", "EOF while parsing a value at line 1 column 91"},
      {with(R"("service_tier":{"flex":null},)" + usage),
       "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 103"},
      {with(R"("service_tier":true,)" + usage),
       "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 94"},
      {with(R"("id":"j",)" + usage), "duplicate field `id` at line 1 column 79"},
      {with(R"("content":{},)" + usage), "duplicate field `content` at line 1 column 84"},
      {R"({"id":"i","type":"message","role":"assistant","model":"m","content":{},)" + usage + "}",
       "invalid type: map, expected a sequence at line 1 column 68"},
      {R"({"id":"i","type":"message","role":"assistant","model":"m","content":[{"type":"text",}],)" + usage + "}",
       "trailing comma at line 1 column 85"},
      {R"({"id":"i","type":"message","role":"assistant","model":"m","content":[{"type":"text"]],)" + usage + "}",
       "expected `,` or `}` at line 1 column 84"},
      {R"(["i","message","assistant","m",[],null,null,{"input_tokens":1,"output_tokens":2},null])",
       "invalid length 9, expected struct AnthropicResponse with 10 elements at line 1 column 86"},
      {R"(["i","message","assistant","m",[],null,null,{"input_tokens":1,"output_tokens":2},null,null,null])",
       "trailing characters at line 1 column 92"},
      {with(usage) + " x", "trailing characters at line 1 column 122"},
      {R"({"id":"i","type":"message","role":"assistant","model":"m","content":[{"type":"text","text":"a","x":"\udc00"}],)" +
           usage + "}",
       "lone leading surrogate in hex escape at line 1 column 106"},
      {R"({"id":"i","type":"message","role":"assistant","model":"m","content":[{"text":"a","x":1e999,"type":"text"}],)" +
           usage + "}",
       "number out of range at line 1 column 90"},
  };
  // A case that unexpectedly succeeds returns written JSON instead of a message and fails the
  // comparison.
  for (auto& c : cases) EXPECT_EQ(parse(c.in).text, c.error) << c.in;
}

// Content may nest arrays until 127 levels are open. The payload object and the content list use
// two of them, so 125 extra brackets are read and 126 are rejected.
TEST(AnthropicResponse, ContentNestingBudget) {
  // Builds n opening brackets followed by n closing ones, so each level is one empty array nested
  // in the next.
  auto deep = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // The payload object and the content list take two of the 127 levels a text may open.
  std::string head =
      R"({"id":"i","type":"message","role":"assistant","model":"m","usage":{"input_tokens":1,"output_tokens":2},)"
      R"("content":[)";
  // The trailing "]}" closes the content list and the payload object.
  auto ok = parse(head + deep(125) + "]}");
  // Only the first 13 characters are compared. {"content":[[ shows the nested arrays were written
  // back, with content as the first key.
  EXPECT_EQ(ok.text.substr(0, 13), R"({"content":[[)");
  // The head is 114 characters long, so the 126th extra bracket sits at column 240, and that is
  // where the limit trips.
  EXPECT_EQ(parse(head + deep(126) + "]}").text, "recursion limit exceeded at line 1 column 240");
}

}  // namespace
}  // namespace qx
