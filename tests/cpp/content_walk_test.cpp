// A content road's outcome found by walking a value's text
// (schema::detail::content_read_text) is the outcome of reading the value's
// content: the same success, or the same error text, on every road. The walk
// follows records, lists, optionals, unions, enumerations and declared codecs
// by their descriptions and builds content only where it cannot, so it is
// checked here against the content read over payloads that reach all of
// them: the recorded requests and responses with each member replaced by a
// value of each kind, arrays that records, tags and enumerations meet, and
// repeated members (which content keeps, and records refuse).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "anthropic/request.hpp"
#include "anthropic/response.hpp"
#include "fixtures.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "member_variants.hpp"
#include "open_responses/events.hpp"
#include "open_responses/request.hpp"
#include "open_responses/response.hpp"
#include "schema/content_walk.hpp"

namespace qx {
namespace {

using schema::Road;

// Both outcomes of reading `text` (well-formed) as T on `road`: by the walk,
// and from the content built whole; "doubt" when the walk gave up.
template <class T>
std::pair<std::string, std::string> outcomes(const std::string& text, Road road) {
  json::Scanner walked(text);
  schema::detail::ContentWalk w{walked};
  auto st = schema::detail::content_read_text<T, schema::Codec<T>>(w, road);
  std::string by_walk = w.doubt ? "doubt" : st ? "ok" : "error: " + st.error().text();
  if (!w.doubt && st && walked.peek_ws() >= 0) by_walk = "walk stopped short";
  json::Scanner built(text);
  auto c = built.read_content();
  if (!c) return {by_walk, "malformed: " + c.error().text()};
  auto r = schema::read_from_content<T>(*c, road);
  return {by_walk, r ? "ok" : "error: " + r.error().text()};
}

template <class T>
void expect_walk_reads_as_content(const std::string& name) {
  auto text = testdata::fixture(name);
  // Three kinds of value, spread over the list, keep this quick under the
  // sanitizers; the repeats come whole.
  std::vector<std::string> texts = testdata::member_variants(text, 3);
  texts.push_back(text);
  std::size_t errors = 0;
  for (const auto& t : texts) {
    for (Road road : {Road::Value, Road::Buffered}) {
      auto [walked, built] = outcomes<T>(t, road);
      ASSERT_EQ(walked, built) << name << " road " << static_cast<int>(road) << ": " << t;
      errors += built != "ok";
    }
  }
  EXPECT_GT(errors, 0u) << name;
}

TEST(ContentWalk, RecordedPayloadsWithHostileMembersReadAsTheirContent) {
  expect_walk_reads_as_content<AnthropicRequest>("anthropic-request-thinking-tool-result-multiturn.json");
  expect_walk_reads_as_content<AnthropicResponse>("anthropic-response-web-search-citations.json");
  expect_walk_reads_as_content<OpenResponsesRequest>("responses-request-function-call-output-multiturn.json");
  expect_walk_reads_as_content<OpenResponsesResponse>("responses-response-reasoning-encrypted.json");
}

// Open Responses stream events (read as JSON values): the first event of
// each type in every recorded stream, each member replaced by values of
// several kinds and each event given repeats. They reach the output items, the
// tools looked up in their value, the metadata map and the text format read
// on the buffered road whichever road brought it.
TEST(ContentWalk, RecordedOpenResponsesEventsWithHostileMembersReadAsTheirContent) {
  std::size_t errors = 0;
  for (const auto& name : testdata::fixture_names(".jsonl", "responses-stream-")) {
    std::set<std::string> seen;
    for (const auto& line : testdata::fixture_lines(name)) {
      auto v = json::parse_value(line);
      ASSERT_TRUE(v) << name;
      auto* type = v->find("type");
      if (!type || !type->is_string() || !seen.insert(type->as_string()).second) continue;
      // Three kinds of value, spread over the list, on the road events are
      // read on keep this quick under the sanitizers (the shapes below take
      // every road).
      auto texts = testdata::member_variants(line, 3);
      texts.push_back(line);
      for (const auto& t : texts) {
        auto [walked, built] = outcomes<OpenResponsesStreamEvent>(t, Road::Value);
        ASSERT_EQ(walked, built) << name << ": " << t;
        errors += built != "ok";
      }
    }
  }
  EXPECT_GT(errors, 0u);
}

// The codecs of an Open Responses event that the walk follows apart from
// the generic ones, each given what its content read treats apart: output
// items (tags of every kind, the catch-all, several failing members, the
// first in text order counting), tools looked up in their value (a name of
// another kind absent, tag prefixes, repeats whose last counts on the value
// road), the metadata map (arrays, values of another kind, repeated keys)
// and the text format, whose integer tags hold on every road.
TEST(ContentWalk, OpenResponsesEventShapesReadAsTheirContent) {
  const std::vector<std::string> items = {
      R"({"type":"message","id":"m","status":"completed","role":"assistant","content":[{"type":"output_text","text":[0],"annotations":[]}]})",
      R"({"type":"message","status":{},"id":"m","role":"assistant","content":[]})",
      R"({"type":"message","id":"m","status":["completed"],"role":[0],"content":{}})",
      R"({"type":"reasoning","id":"r","summary":[{"type":[0]}]})",
      R"({"type":"reasoning","id":"r","summary":[{"type":"summary_text","text":"a"},0]})",
      R"({"type":"function_call","id":[0],"call_id":[0]})",
      R"({"type":"function_call","status":[0],"id":"x"})",
      R"({"type":"web_search_call","id":"w","status":{"x":null}})",
      R"({"type":"tool_search_output","id":"t","tools":[{"type":"function"}],"status":"completed"})",
      R"({"type":"tool_search_output","id":"t","tools":[{"type":"function","name":"f"}],"status":"completed"})",
      R"({"type":"mystery","x":[0]})",
      R"({"type":[0,0]})",
      R"({"type":7,"id":"x"})",
      R"({"type":"message","type":"reasoning","id":"r","summary":[]})",
      R"({"id":"x"})",
      R"(["mystery",1])",
      R"(["message"])",
      R"([1,"f","c","n","{}","completed"])",
      R"([])",
      R"([[0,0],"x"])",
      "0",
      "[0,0,0,0]",
  };
  const std::vector<std::string> members = {
      R"("tools":[{"type":"function","name":"f"}])",
      R"("tools":[{"type":"function","name":[0,0]}])",
      R"("tools":[{"type":"function","name":"f","name":[1]}])",
      R"("tools":[{"type":"function","name":[1],"name":"f"}])",
      R"("tools":[{"name":"f"}])",
      R"("tools":[{"type":7}])",
      R"("tools":[{"type":"web_search_preview","user_location":[0]}])",
      R"("tools":[{"type":"web_search_2","filters":{"allowed_domains":[1]}}])",
      R"("tools":[{"type":"bogus"}])",
      R"("tools":[[0,0]])",
      R"("tools":[{"type":"custom","name":"c","format":{"type":"grammar"}}])",
      R"("tools":[{"type":"function","name":"f","strict":"yes","parameters":[0]}])",
      R"("tools":[{"type":"function","name":"f"},{"type":[]}])",
      R"("tools":[{"type":"tool_search","execution":[1]}])",
      R"("tools":{"type":"function"})",
      R"("metadata":[0,0])",
      R"("metadata":{"a":"b","c":[0]})",
      R"("metadata":{"a":1})",
      R"("metadata":{"a":"x","a":[1]})",
      R"("metadata":{"a":[1],"a":"x"})",
      R"("metadata":{"a":{}})",
      R"("metadata":{})",
      R"("text":{"format":[0,0,0]})",
      R"("text":{"format":[1]})",
      R"("text":{"format":[2,"n",null,[1]]})",
      R"("text":{"format":["json_schema"]})",
      R"("text":{"format":{"type":0}})",
      R"("text":{"format":{"type":2,"name":"n","schema":[1]}})",
      R"("text":{"format":{"type":"json_schema","name":[0]}})",
      R"("text":{"format":{"type":"text","type":"json_object"}})",
      R"("text":{"format":{"type":9}})",
      R"("text":{"format":{}})",
      R"("text":{"format":[[0]]})",
      R"("output":[{"type":"function_call","id":"f","call_id":"c","name":"n","arguments":"{}","status":"completed"}])",
  };
  std::vector<std::string> texts;
  const std::string response = R"({"id":"r","object":"response","created_at":1,"status":"completed","model":"m",)";
  for (const auto& item : items) {
    texts.push_back(R"({"type":"response.output_item.added","sequence_number":0,"output_index":0,"item":)" + item + "}");
    texts.push_back(R"({"type":"response.completed","sequence_number":0,"response":)" + response + R"("output":[)" +
                    item + "]}}");
  }
  for (const auto& m : members) {
    std::string body = m.starts_with(R"("output")") ? m : R"("output":[],)" + m;
    texts.push_back(R"({"type":"response.created","sequence_number":0,"response":)" + response + body + "}}");
  }
  std::size_t errors = 0;
  for (const auto& t : texts)
    for (Road road : {Road::Value, Road::Buffered, Road::Attempt}) {
      auto [walked, built] = outcomes<OpenResponsesStreamEvent>(t, road);
      EXPECT_EQ(walked, built) << "road " << static_cast<int>(road) << ": " << t;
      errors += built != "ok";
    }
  EXPECT_GT(errors, texts.size());
}

// Shapes the walk takes apart by hand: records and tags in array form (short,
// exact, surplus), tags of every kind, the catch-all, enumerations given
// arrays and objects, untagged forms, repeated members.
TEST(ContentWalk, ShapesReadAsTheirContent) {
  const std::vector<std::string> texts = {
      "[]",
      "{}",
      R"({"id":"m","type":"message","role":"assistant","model":"x","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}})",
      R"(["m"])",
      R"(["m","message","assistant","x",[],null,null,{"input_tokens":1,"output_tokens":2}])",
      R"(["m","message","assistant","x",[],null,null,{"input_tokens":1,"output_tokens":2},null,null,null,null,null,null,null,null])",
      R"({"id":"m","type":"message","role":"assistant","model":"x","content":[[0,0,0],["text"],["text","a",[],0],[9,"a"],[true],[[]],[{}],[]],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}})",
      R"({"id":"m","type":"message","role":"assistant","model":"x","content":[{"type":[0,1]},{"type":{}},{"type":null},{"type":"mystery","x":[0,0]},{"text":[0,0],"type":"text"},{"type":"text","type":"text","text":"a"}],"stop_reason":[0,0],"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}})",
      R"({"id":"m","type":"message","role":"assistant","model":"x","content":[],"stop_reason":{"end_turn":null},"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}})",
      R"({"id":"m","type":"message","role":"assistant","model":"x","content":[],"stop_reason":{"end_turn":{}},"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}})",
      R"({"id":"m","type":"message","role":"assistant","model":"x","content":[],"stop_reason":{"end_turn":null,"x":null},"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2}})",
      R"({"id":"m","type":"message","role":["assistant"],"model":"x","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2,"service_tier":[0,0]}})",
      R"({"id":"m","type":"message","role":"assistant","model":"x","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":2,"service_tier":{"a":[0]}}})",
      R"({"id":"m","id":"n","type":"message"})",
      R"({"id":[0,0,0],"type":"message"})",
      R"({"usage":[1,2,[3],[4,5,6]],"id":"m"})",
  };
  for (const auto& t : texts)
    for (Road road : {Road::Value, Road::Buffered, Road::Attempt}) {
      auto [walked, built] = outcomes<AnthropicResponse>(t, road);
      EXPECT_EQ(walked, built) << "road " << static_cast<int>(road) << ": " << t;
    }
}

// A failing big value is walked, not built: a million-element array where a
// text is expected fails as its content does, holding no element.
TEST(ContentWalk, BigArrayFailsLikeItsContent) {
  std::string zeros = "[0";
  for (int i = 0; i < 100000; ++i) zeros += ",0";
  zeros += "]";
  for (const std::string& text :
       {R"({"id":)" + zeros + R"(,"type":"message"})", R"({"content":[)" + zeros + R"(],"id":"m"})",
        R"({"content":[{"text":)" + zeros + R"(,"type":"text"}],"id":"m"})"}) {
    auto [walked, built] = outcomes<AnthropicResponse>(text, Road::Value);
    EXPECT_EQ(walked, built);
    EXPECT_NE(built, "ok");
  }
}

}  // namespace
}  // namespace qx
