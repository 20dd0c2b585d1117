// Lists that hold runs of elements kept whole (Anthropic tools and response
// content): the run list against the plain list over the same element codec
// (one element apiece) on many mixed lists, on every road, whole outputs or
// whole errors with their positions; and the consumers given runs against
// the same consumers given one element apiece.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "anthropic/decompose.hpp"
#include "anthropic/output_blocks.hpp"
#include "anthropic/request.hpp"
#include "anthropic/response.hpp"
#include "convert/anthropic/request_from_anthropic.hpp"
#include "convert/anthropic/response_from_anthropic.hpp"
#include "core/payload.hpp"
#include "json/scanner.hpp"
#include "open_responses/request.hpp"
#include "open_responses/response.hpp"
#include "schema/raw_runs.hpp"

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

// The whole outcome of reading a list with codec L: the text written (and the
// value written, then the elements one by one), or the error with its
// position.
template <class U>
std::vector<std::string> elements_of(const std::vector<U>& list) {
  std::vector<std::string> out;
  for (auto& e : list) {
    if (auto* run = std::get_if<json::RawRun>(&e)) {
      run->for_each([&](json::RawValue&& v) { out.push_back(v.text()); });
    } else {
      std::string t;
      write_text(t, e);
      out.push_back(std::move(t));
    }
  }
  return out;
}

template <class U, class L>
std::string written(const std::vector<U>& list) {
  std::string out;
  L::write_text(out, list);
  out += " | " + json::to_string(L::write(list)) + " |";
  for (auto& e : elements_of(list)) out += " " + e;
  return out;
}

template <class U, class L>
std::string from_text(std::string_view text, bool as_value) {
  json::Scanner sc(text);
  UnknownFieldSink sink;
  Path root;
  std::vector<U> out;
  auto st = finish_payload(sc, L::read(TextIn{sc, root, &sink, as_value}, out));
  if (!st) return "error: " + st.error().text();
  std::string result = written<U, L>(out);
  for (auto& f : sink) result += " unknown " + f;
  return result;
}

template <class U, class L>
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
  std::vector<U> out;
  if (auto st = L::read(c, out, road); !st) return "error: " + st.error().text();
  return written<U, L>(out);
}

template <class U>
void runs_read_as_the_plain_list(const std::vector<std::string>& own, unsigned seed) {
  using Plain = ListCodec<U>;
  using Runs = Codec<std::vector<U>>;
  for (auto& text : lists(own, 250, seed)) {
    for (bool as_value : {false, true})
      EXPECT_EQ((from_text<U, Runs>(text, as_value)), (from_text<U, Plain>(text, as_value))) << text;
    for (Road road : {Road::Buffered, Road::Value, Road::Attempt})
      EXPECT_EQ((from_content<U, Runs>(text, road)), (from_content<U, Plain>(text, road))) << text;
  }
}

TEST(RawRuns, ToolsReadAndWriteAsThePlainList) { runs_read_as_the_plain_list<AnthropicToolUnion>(kTools, 1); }

TEST(RawRuns, BlocksReadAndWriteAsThePlainList) {
  runs_read_as_the_plain_list<AnthropicOutputContentBlock>(kBlocks, 2);
}

// Consecutive values kept whole that are no objects are one run; objects
// kept whole, known elements and full runs end a run.
TEST(RawRuns, StretchesOfValuesKeptWholeAreOneRun) {
  using Runs = Codec<std::vector<AnthropicOutputContentBlock>>;
  auto kinds = [](std::string_view text) {
    json::Scanner sc(text);
    Path root;
    std::vector<AnthropicOutputContentBlock> out;
    EXPECT_TRUE(Runs::read(TextIn{sc, root, nullptr}, out)) << text;
    std::string k;
    for (auto& e : out) k += e.known() ? "K" : e.raw() ? "R" : "[" + std::to_string(e.run()->count()) + "]";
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

// The response and request consumers given runs, against the same consumers
// given one element apiece: the same outputs and warnings.
template <class U>
std::vector<U> one_apiece(std::vector<U> list) {
  std::vector<U> out;
  for (auto& e : list) {
    if (auto* run = std::get_if<json::RawRun>(&e))
      run->for_each([&](json::RawValue&& v) { out.emplace_back(std::in_place_index<1>, std::move(v)); });
    else
      out.push_back(std::move(e));
  }
  return out;
}

std::string warnings_text(const std::vector<ConversionWarning>& warnings) {
  std::string out;
  for (auto& w : warnings) out += " [" + w.field + " " + w.message + "]";
  return out;
}

std::string consumed(const AnthropicResponse& response) {
  std::string out;
  append_anthropic_response(out, response);
  auto hub = convert_anthropic_response_to_open_responses(response);
  out += "\n";
  append_open_responses_response(out, hub.value);
  out += warnings_text(hub.warnings) + "\n";
  for (auto& e : decompose_anthropic_response_to_stream(response).value) {
    append_anthropic_stream_event(out, e);
    out += json::to_string(write_anthropic_stream_event(e));
  }
  out += json::to_string(decompose_anthropic_response_to_json(response).value);
  return out;
}

std::string consumed(const AnthropicRequest& request) {
  std::string out;
  append_anthropic_request(out, request);
  out += json::to_string(write_anthropic_request(request));
  auto hub = convert_anthropic_request_to_open_responses(request, ConversionConfig{});
  out += "\n";
  append_open_responses_request(out, hub.value);
  return out + warnings_text(hub.warnings);
}

TEST(RawRuns, ConsumersTakeARunAsItsElements) {
  std::size_t with_runs = 0;
  for (auto& content : lists(kBlocks, 120, 3)) {
    auto parsed = parse_anthropic_response(R"({"id":"m","type":"message","role":"assistant","model":"m","content":)" +
                                           content + R"(,"usage":{"input_tokens":1,"output_tokens":2}})");
    if (!parsed) continue;
    AnthropicResponse apiece = parsed->value;
    apiece.content = one_apiece(std::move(apiece.content));
    with_runs += apiece.content.size() != parsed->value.content.size();
    EXPECT_EQ(consumed(parsed->value), consumed(apiece)) << content;
  }
  for (auto& tools : lists(kTools, 120, 4)) {
    auto parsed = parse_anthropic_request(R"({"model":"m","max_tokens":1,"messages":[],"tools":)" + tools + "}");
    if (!parsed || !parsed->value.tools) continue;
    AnthropicRequest apiece = parsed->value;
    apiece.tools = one_apiece(std::move(*apiece.tools));
    with_runs += apiece.tools->size() != parsed->value.tools->size();
    EXPECT_EQ(consumed(parsed->value), consumed(apiece)) << tools;
  }
  EXPECT_GT(with_runs, 40u);  // the shapes do hold runs
}

}  // namespace
}  // namespace qx::schema
