// Lists that pack runs of elements kept whole (Anthropic tools and response
// content): the run list against the plain list over the same element codec
// (one element apiece) on many mixed lists, on every road, whole outputs or
// whole errors with their positions, and the elements the run list hands out
// one by one against the plain list's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "anthropic/output_blocks.hpp"
#include "anthropic/request.hpp"
#include "anthropic/response.hpp"
#include "core/payload.hpp"
#include "json/scanner.hpp"
#include "schema/raw_runs.hpp"
#include "content_read.hpp"

namespace qx::schema {
namespace {

const std::string kDeep = std::string(130, '[') + std::string(130, ']');

// Elements of every kind: known ones, objects kept whole, and what runs hold
// (scalars of every spelling, arrays, with and without whitespace).
const std::vector<std::string> kCommon = {
    "0", "-1", "1.50", "1e2", "-0.0", "1E-7", "18446744073709551615", "-9223372036854775808",
    "123456789012345678901234567890", "true", "false", "null", R"("s")", R"("\u00e9\n\"x\u0001")",
    R"("\ud83d\ude00")", R"("")", "[]", R"([1,{"b":1,"a":2},"x"])", "[[[]]]", " 7 ", "[ 1 ,\n 2 ]", "{}",
    R"({"b":[1,2],"a":{"d":1,"c":2},"b":3})",
};
const std::vector<std::string> kTools = {
    R"({"name":"f","description":"d","input_schema":{"type":"object"}})",
    R"({"type":"web_search_20250305","name":"web_search","max_uses":2})",
    R"({"type":"tool_search_tool_regex_20251119","name":"s"})",
    R"(["g",null,{},null,null,null,null])",
    R"({"name":5,"input_schema":{}})",
};
const std::vector<std::string> kBlocks = {
    R"({"type":"text","text":"hi"})",
    R"({"type":"tool_use","id":"t1","name":"f","input":{"b":1,"a":[2]}})",
    R"({"type":"thinking","thinking":"hm","signature":"sig"})",
    R"({"type":"image","source":{"type":"url","url":"u"}})",
    R"(["text","arr"])",
    R"(["text","a",[],1])",
    R"({"type":"server_tool_use","id":"s","name":"web_search","input":{"query":"q"}})",
};
// Elements that fail to read, each with its own error.
const std::vector<std::string> kBad = {
    "tru", R"("\udc00")", kDeep, "1e999", "[1,]", R"({"a":})", R"({"type":"text","text":tru})", "01",
};

// Lists of `n` pseudo-random shapes: mostly readable, some with an element
// that fails, some cut short, joined with and without whitespace.
std::vector<std::string> lists(const std::vector<std::string>& own, std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t k) { return static_cast<std::size_t>(rng() % k); };
  std::vector<std::string> pool = kCommon;
  pool.insert(pool.end(), own.begin(), own.end());
  std::vector<std::string> out = {"[]", "[ ]", "[0]", "null", "0", "{}", "[0,1", "[", "[0,", "[0 1]", "[0,]"};
  const char* joins[] = {",", " , ", ",\n\t"};
  while (out.size() < n) {
    std::string text = "[";
    std::size_t len = pick(14);
    // Long stretches of scalars are where runs form.
    bool stretch = pick(3) == 0;
    for (std::size_t i = 0; i < len; ++i) {
      if (i != 0) text += joins[pick(3)];
      text += stretch && pick(4) != 0 ? kCommon[pick(12)] : pool[pick(pool.size())];
    }
    if (pick(10) == 0) text += std::string(len ? "," : "") + kBad[pick(kBad.size())];
    text += "]";
    if (pick(10) == 0) text.resize(pick(text.size()));
    out.push_back(std::move(text));
  }
  return out;
}

// The whole outcome of reading a list with codec L: the text written, the
// value written, the size and the elements one by one; or the error with its
// position.
template <class U>
std::string text_of(const U& e) {
  std::string t;
  write_text(t, e);
  return t;
}
template <class U>
std::vector<std::string> elements_of(const std::vector<U>& list) {
  std::vector<std::string> out;
  for (auto& e : list) out.push_back(text_of(e));
  return out;
}
// Handed out by the list, read-only and taken apart: the same.
template <class U>
std::vector<std::string> elements_of(const json::RawRunList<U>& list) {
  std::vector<std::string> out, taken;
  list.for_each([&](const U& e) { out.push_back(text_of(e)); });
  json::RawRunList<U> copy = list;
  std::move(copy).for_each([&](U&& e) { taken.push_back(text_of(e)); });
  EXPECT_EQ(out, taken);
  EXPECT_TRUE(copy.empty());
  return out;
}

template <class L, class List>
std::string written(const List& list) {
  std::string out;
  {
    json::Out text(out);
    L::write_text(text, list);
  }
  // The text reads back as a JSON value that writes the same text.
  auto value = detail::value_of_text([&](json::Out& s) { L::write_text(s, list); });
  out += " | " + json::to_string(value) + " | " + std::to_string(list.size()) + ":";
  for (auto& e : elements_of(list)) out += " " + e;
  return out;
}

template <class List, class L>
std::string from_text(std::string_view text, bool as_value) {
  json::Scanner sc(text);
  UnknownFieldSink sink;
  Path root;
  List out;
  auto st = finish_payload(sc, L::read(TextIn{sc, root, &sink, Rules{.as_value = as_value}}, out));
  if (!st) return "error: " + st.error().text();
  std::string result = written<L>(out);
  for (auto& f : sink) result += " unknown " + f;
  return result;
}

template <class List, class L>
std::string from_content(std::string_view text, Road road) {
  json::View c;
  std::string value_text;
  if (road == Road::Value) {
    auto v = json::parse_value(text);
    if (!v) return "error: " + v.error().text();
    value_text = json::to_string(*v);
    c = json::View(value_text, true);
  } else {
    json::Scanner sc(text);
    auto r = json::skip_to_view(sc);
    if (!r || sc.peek_ws() >= 0) return "unread";
    c = *r;
  }
  List out;
  if (auto st = read_view<L>(c, out, road); !st) return "error: " + st.error().text();
  return written<L>(out);
}

template <class U>
void runs_read_as_the_plain_list(const std::vector<std::string>& own, unsigned seed) {
  using Plain = ListCodec<U>;
  using Runs = json::RawRunList<U>;
  for (auto& text : lists(own, 250, seed)) {
    for (bool as_value : {false, true})
      EXPECT_EQ((from_text<Runs, Codec<Runs>>(text, as_value)), (from_text<std::vector<U>, Plain>(text, as_value)))
          << text;
    for (Road road : {Road::Buffered, Road::Value, Road::Attempt})
      EXPECT_EQ((from_content<Runs, Codec<Runs>>(text, road)), (from_content<std::vector<U>, Plain>(text, road)))
          << text;
  }
}

TEST(RawRuns, ToolsReadAndWriteAsThePlainList) { runs_read_as_the_plain_list<AnthropicToolUnion>(kTools, 1); }

TEST(RawRuns, BlocksReadAndWriteAsThePlainList) {
  runs_read_as_the_plain_list<AnthropicOutputContentBlock>(kBlocks, 2);
}

// Consecutive values kept whole that are no objects are one run; objects
// kept whole, known elements and full runs end a run.
TEST(RawRuns, StretchesOfValuesKeptWholeAreOneRun) {
  auto kinds = [](std::string_view text) {
    json::Scanner sc(text);
    Path root;
    AnthropicOutputContentBlockList out;
    EXPECT_TRUE(Codec<AnthropicOutputContentBlockList>::read(TextIn{sc, root, nullptr}, out)) << text;
    std::string k;
    out.for_each_part([&](const AnthropicOutputContentBlock& e) { k += e.known() ? "K" : "R"; },
                      [&](std::string_view, std::uint64_t n) { k += "[" + std::to_string(n) + "]"; });
    return k;
  };
  EXPECT_EQ(kinds("[]"), "");
  EXPECT_EQ(kinds(R"([0,"a",null,[],[{"x":1}],true,-2.5])"), "[7]");
  EXPECT_EQ(kinds(R"([0,{"type":"text","text":"a"},1,2,{},3,["text","b"],4])"), "[1]K[2]R[1]K[1]");
  std::string zeros = "[0";
  for (int i = 1; i < 40000; ++i) zeros += ",0";
  zeros += "]";
  // 80 kB of text: two runs, the first full.
  EXPECT_EQ(kinds(zeros), "[32768][7232]");
  std::string big = "[0,\"" + std::string(70000, 'x') + "\",0]";
  EXPECT_EQ(kinds(big), "[1][1][1]");
}

// A list built element by element (as the collector builds one) equals the
// list read from the same elements, and differs from it once one element
// differs or is added.
TEST(RawRuns, ListsOfTheSameElementsAreEqual) {
  using U = AnthropicToolUnion;
  for (auto& text : lists(kTools, 120, 3)) {
    json::Scanner sc(text);
    Path root;
    std::vector<U> plain;
    if (!ListCodec<U>::read(TextIn{sc, root, nullptr}, plain)) continue;
    json::Scanner sc2(text);
    AnthropicToolUnionList read;
    ASSERT_TRUE(Codec<AnthropicToolUnionList>::read(TextIn{sc2, root, nullptr}, read)) << text;
    AnthropicToolUnionList built;
    for (auto& e : plain) built.push_back(e);
    EXPECT_EQ(built, read) << text;
    for (auto extra : {"0", "{}", R"({"name":"f","input_schema":{}})"}) {
      AnthropicToolUnionList longer = built;
      longer.emplace_back(std::in_place_type<json::RawValue>, json::RawValue(*json::parse_value(extra)));
      EXPECT_NE(longer, read) << text << " + " << extra;
    }
    if (plain.empty()) continue;
    plain.back() = U(std::in_place_type<json::RawValue>, json::RawValue::from_canonical("\"other\""));
    AnthropicToolUnionList changed;
    for (auto& e : plain) changed.push_back(e);
    EXPECT_NE(changed, read) << text;
  }
}

}  // namespace
}  // namespace qx::schema
