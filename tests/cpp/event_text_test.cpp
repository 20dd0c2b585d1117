// Stream events read from their text give what reading the JSON value the
// text holds gives: the same event, or the same error text (a position on
// malformed text, none on a value of the wrong shape). The direct road from
// the text must step aside wherever the value would read otherwise: repeated
// members (the last one stands in a value), integer tags (a value's tag must
// be a string), skipped members that are not valid JSON, nesting too deep.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "event_text_util.hpp"
#include "fixtures.hpp"
#include "member_variants.hpp"

namespace qx {
namespace {

constexpr WireFormat kFormats[] = {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions,
                                   WireFormat::AnthropicMessages};

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const std::vector<std::string>& corner_cases() {
  static const std::vector<std::string> cases = {
      "",
      "  \t\r\n",
      "5",
      "null",
      R"("ping")",
      "[]",
      R"(["ping"])",
      R"(["ping",1])",
      R"({"type":"ping"})",
      R"({"type":"ping"} )",
      "{\"type\":\"ping\"}\r\n",
      R"({"type":"ping"} x)",
      R"({"type":"ping"}{})",
      R"({"type":"ping")",
      R"({"type":"ping","type":"ping"})",
      R"({"type":"message_stop","type":"ping"})",
      R"({"type":"ping","type":"mystery"})",
      R"({"type":0})",
      R"({"type":"mystery","x":1})",
      R"({"x":1,"type":"ping"})",
      R"({"type":"ping","x":"\ud800"})",
      R"({"type":"ping","x":"\q"})",
      R"({"type":"ping","x":01})",
      "{\"type\":\"ping\",\"x\":\"\xff\"}",
      R"({"type":"ping","x":)" + nested(127) + "}",
      R"({"type":"ping","x":)" + nested(200) + "}",
      R"({"type":"content_block_stop","index":0,"index":1})",
      R"({"index":2,"type":"content_block_stop"})",
      R"({"type":"content_block_stop","index":-1})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"a","text":"b"}})",
      // An output block that repeats a member: a value keeps the last and reads
      // as its known kind, not as raw JSON (which would keep "extra").
      R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"a","text":"b","extra":1}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":0,"text":"a"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"a","type":"text"}})",
      // Blocks that no known kind reads, kept raw straight from the text, and
      // their neighbours that a known kind may read (a tag by index, a last
      // tag member naming a kind, an array form of a usual length).
      R"({"type":"content_block_start","index":0,"content_block":{"type":[1],"text":"a"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":-0,"text":"a"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":0,"text":"a"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":1.0,"text":"a"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":[1],"type":"text","text":"b"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":"b","type":null}})",
      R"({"type":"content_block_start","index":0,"content_block":{"text":"b","z":{"type":"text"}}})",
      R"({"type":"content_block_start","index":0,"content_block":[]})",
      R"({"type":"content_block_start","index":0,"content_block":[null,"a"]})",
      R"({"type":"content_block_start","index":0,"content_block":[0,"a"]})",
      R"({"type":"content_block_start","index":0,"content_block":["text","a"]})",
      R"({"type":"content_block_start","index":0,"content_block":["server_tool_use","i","n",{},null]})",
      R"({"type":"content_block_start","index":0,"content_block":["text",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})",
      R"({"type":"content_block_start","index":0,"content_block":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})",
      R"({"type":"content_block_start","index":0,"content_block":{"type":"x","b":1,"a":[2,{"d":1,"c":2}]}})",
      R"({"type":"content_block_start","index":0,"content_block":{"a":"\ud800"}})",
      R"({"type":"content_block_start","index":0,"content_block":{"a":1,"a":2}})",
      R"({"type":"content_block_start","index":0,"content_block":{"a":1)",
      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a","text":"b"}})",
      R"({"type":"content_block_delta","index":0,"delta":{"type":0,"text":"a"}})",
      R"({"type":"message_delta","delta":{"stop_reason":{"end_turn":null}},"usage":{"output_tokens":1}})",
      R"({"type":"message_delta","delta":{"stop_reason":{"end_turn":{}}}})",
      R"({"type":"error","error":{"type":"overloaded_error","message":"a","message":"b"}})",
      R"({"id":"a","object":"chat.completion.chunk","created":1,"model":"m","choices":[]})",
      R"({"id":"a","object":"o","created":1,"model":"m","choices":[],"id":"b"})",
      R"({"id":"a","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":{"stop":null}}]})",
      R"({"id":"a","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":{"stop":{}}}]})",
      R"({"id":"a","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"x","content":"y"}}]})",
      R"({"id":"a","object":"o","created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"x":[1,{"a":1,"a":2}]}})",
      R"(["a","o",1,"m",[],null,null,null,null])",
      R"(["a","o",1,"m",[],null,null,null,null,1])",
      R"(["a","o",1,"m",[]])",
      R"({"type":"keepalive","sequence_number":3})",
      R"({"type":"keepalive","sequence_number":3,"sequence_number":4})",
      R"({"sequence_number":3,"type":"keepalive"})",
      R"({"type":"response.output_text.delta","sequence_number":1,"item_id":"i","output_index":0,"content_index":0,"delta":"d","logprobs":[]})",
      R"({"type":"response.reasoning_text.delta","sequence_number":1,"item_id":"i","output_index":0,"content_index":0,"delta":"d"})",
  };
  return cases;
}

TEST(EventText, CornerCasesReadAsTheirValue) {
  for (const auto& text : corner_cases())
    for (auto format : kFormats)
      EXPECT_EQ(testdata::event_from_text(format, text), testdata::event_through_value(format, text))
          << "format " << static_cast<int>(format) << ": " << text;
}

TEST(EventText, RecordedEventsReadAsTheirValue) {
  int lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    auto name = entry.path().filename().string();
    if (!name.ends_with(".jsonl")) continue;
    for (const auto& line : testdata::fixture_lines(name)) {
      ++lines;
      for (auto format : kFormats)
        ASSERT_EQ(testdata::event_from_text(format, line), testdata::event_through_value(format, line)) << name;
    }
  }
  EXPECT_GT(lines, 0);
}

// Every recorded event with each of its members replaced by a value of each
// kind, or repeated at its end: most of these miss the direct road, so the
// road through the canonical text (and its tree for errors) is checked
// against the value road, whole events or whole errors. The events are dealt
// round to twelve tests, which the test runner runs side by side.
constexpr int kHostileShards = 12;

class EventTextHostile : public ::testing::TestWithParam<int> {};

TEST_P(EventTextHostile, RecordedEventsWithHostileMembersReadAsTheirValue) {
  std::size_t events = 0, variants = 0;
  for (const auto& name : testdata::fixture_names(".jsonl")) {
    std::set<std::string> shapes;
    for (const auto& line : testdata::fixture_lines(name)) {
      auto value = json::parse_value(line);
      ASSERT_TRUE(value) << name;
      if (!shapes.insert(testdata::shape_of(*value)).second) continue;
      if (events++ % kHostileShards != static_cast<std::size_t>(GetParam())) continue;
      for (const auto& text : testdata::member_variants(line)) {
        ++variants;
        for (auto format : kFormats)
          ASSERT_EQ(testdata::event_from_text(format, text), testdata::event_through_value(format, text))
              << name << " format " << static_cast<int>(format) << ": " << text;
      }
    }
  }
  EXPECT_GT(variants, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shards, EventTextHostile, ::testing::Range(0, kHostileShards));

// Every recorded event cut short at many points (malformed text: the error
// and its position), and with a stray byte after it.
TEST(EventText, RecordedEventsCutReadAsTheirValue) {
  for (const auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    auto name = entry.path().filename().string();
    if (!name.ends_with(".jsonl")) continue;
    for (const auto& line : testdata::fixture_lines(name)) {
      std::size_t step = line.size() / 23 + 1;
      std::vector<std::string> texts;
      for (std::size_t cut = 0; cut < line.size(); cut += step) texts.push_back(line.substr(0, cut));
      texts.push_back(line + "x");
      texts.push_back(line + " {}");
      for (const auto& text : texts)
        for (auto format : kFormats)
          ASSERT_EQ(testdata::event_from_text(format, text), testdata::event_through_value(format, text))
              << name << " format " << static_cast<int>(format) << ": " << text;
    }
  }
}

// What the texts say, for a few cases that take the value road.
TEST(EventText, OutcomesOfTheValueRoad) {
  struct Case {
    WireFormat format;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {WireFormat::AnthropicMessages, "", "error: EOF while parsing a value at line 1 column 0"},
      {WireFormat::AnthropicMessages, R"({"type":"ping"} x)", "error: trailing characters at line 1 column 17"},
      {WireFormat::AnthropicMessages, R"({"type":"message_stop","type":"ping"})", R"({"type":"ping"})"},
      {WireFormat::AnthropicMessages, R"({"type":0})",
       "error: invalid type: integer `0`, expected variant identifier"},
      {WireFormat::AnthropicMessages, R"({"type":"content_block_stop","index":0,"index":1})",
       R"({"index":1,"type":"content_block_stop"})"},
      {WireFormat::AnthropicMessages, R"({"type":"ping","x":)" + nested(200) + "}",
       "error: recursion limit exceeded at line 1 column 146"},
      {WireFormat::OpenAiChatCompletions, R"({"id":"a","object":"o","created":1,"model":"m","choices":[],"id":"b"})",
       R"({"choices":[],"created":1,"id":"b","model":"m","object":"o"})"},
      {WireFormat::OpenAiChatCompletions, "[]",
       "error: invalid length 0, expected struct ChatCompletionsStreamChunk with 9 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(testdata::event_from_text(c.format, c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace qx
