// The block of a content_block_start event read from the event's text gives
// what reading the event's JSON value gives, whole event or whole error, for
// blocks of every kind: a block no known kind reads is kept as read without
// being buffered first, one that may read goes the general road. Each member
// of each block, at any depth, is replaced by a value of each kind, dropped,
// or repeated inside the block with a value of each kind before or after it
// (the last one stands in the value).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "event_text_util.hpp"
#include "member_variants.hpp"

namespace qx {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Every kind of block in its wire order, "type" first, and one of no known type.
const std::vector<Members>& block_kinds() {
  static const std::vector<Members> kinds = {
      {{"type", R"("text")"}, {"text", R"("a")"}, {"citations", "[]"}},
      {{"type", R"("tool_use")"}, {"id", R"("t")"}, {"name", R"("f")"}, {"input", R"({"q":1})"}},
      {{"type", R"("thinking")"}, {"thinking", R"("")"}, {"signature", R"("s")"}},
      {{"type", R"("redacted_thinking")"}, {"data", R"("d")"}},
      {{"type", R"("web_search_tool_result")"},
       {"tool_use_id", R"("s")"},
       {"content", R"([{"type":"web_search_result","url":"u","title":"t","encrypted_content":"e"}])"}},
      {{"type", R"("server_tool_use")"},
       {"id", R"("s")"},
       {"name", R"("web_search")"},
       {"input", R"({"query":"q"})"},
       {"caller", R"({"type":"direct"})"}},
      {{"type", R"("tool_search_tool_result")"},
       {"tool_use_id", R"("s")"},
       {"content", R"({"type":"tool_search_tool_search_result","tool_references":[]})"},
       {"cache_control", R"({"type":"ephemeral"})"}},
      {{"type", R"("image")"}, {"source", R"({"type":"url","url":"u"})"}},
  };
  return kinds;
}

std::string object_of(const Members& members) {
  std::string s = "{";
  for (const auto& [name, value] : members) {
    if (s.size() > 1) s += ',';
    s += '"' + name + "\":" + value;
  }
  return s + "}";
}

std::string event_of(const std::string& block) {
  return R"({"type":"content_block_start","index":0,"content_block":)" + block + "}";
}

// The events of one kind: its block with each member dropped or repeated
// around a value of each kind, and every member variant of the whole event.
std::vector<std::string> events_of(const Members& kind) {
  std::vector<std::string> out = testdata::member_variants(event_of(object_of(kind)));
  for (std::size_t i = 0; i < kind.size(); ++i) {
    Members dropped = kind;
    dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(i));
    out.push_back(event_of(object_of(dropped)));
    for (const auto& r : testdata::replacement_texts()) {
      Members before = kind, after = kind;
      before.insert(before.begin() + static_cast<std::ptrdiff_t>(i), {kind[i].first, r});
      after.push_back({kind[i].first, r});
      out.push_back(event_of(object_of(before)));
      out.push_back(event_of(object_of(after)));
    }
  }
  return out;
}

TEST(AnthropicBlockStart, BlocksOfEveryKindReadAsTheirValue) {
  std::size_t events = 0;
  for (const auto& kind : block_kinds())
    for (const auto& text : events_of(kind)) {
      ++events;
      ASSERT_EQ(testdata::event_from_text(WireFormat::AnthropicMessages, text),
                testdata::event_through_value(WireFormat::AnthropicMessages, text))
          << text;
    }
  EXPECT_GT(events, 1000u);
}

// Blocks that are no objects, and blocks whose text is malformed or too deep
// inside a value that no kind reads (the error and its position).
TEST(AnthropicBlockStart, OtherBlocksReadAsTheirValue) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::vector<std::string> blocks = {
      R"(["text","a"])", R"(["text",[0,1]])", R"(["thinking","a",[1]])", "[]", "[0,0]", R"([0,"a"])",
      R"(["redacted_thinking",{"a":1,"a":"d"}])", R"({"type":"text","text":[0,tru]})",
      R"({"type":"text","text":"\udc00"})",
      R"({"type":"text","text":[0 1]})", R"({"type":"text","text":[0,]})", R"({"type":"text","text":[1e999]})",
      R"({"type":"text","text":)" + deep + "}", R"({"type":"text","text":[0],"text":"a","text":[1]})",
      R"({"type":"text","text":[0])", R"({"text":[0],"type":"text","type":"thinking"})",
      R"({"type":"text","text":[0],"x":tru})", R"({"type":"text","text":[0],"x":"\ud800"})",
  };
  for (const auto& block : blocks) {
    auto text = event_of(block);
    EXPECT_EQ(testdata::event_from_text(WireFormat::AnthropicMessages, text),
              testdata::event_through_value(WireFormat::AnthropicMessages, text))
        << text;
  }
}

}  // namespace
}  // namespace qx
