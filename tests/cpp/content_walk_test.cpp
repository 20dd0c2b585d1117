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

#include <string>
#include <vector>

#include "anthropic/request.hpp"
#include "anthropic/response.hpp"
#include "fixtures.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "member_variants.hpp"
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
