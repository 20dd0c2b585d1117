// The mappings shared by the Anthropic conversions: cited-text spans, citation
// to annotation, service tiers and usage with saturation; values held as text
// read in place, against the same values parsed into trees.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/anthropic/shared.hpp"
#include "convert/free_value.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"

namespace qx {
namespace {

// The place of character `chars` in a text, found by walking it; beyond the
// end, a place past the last byte.
TextMark mark(std::string_view text, std::uint64_t chars) {
  TextMark m;
  while (m.chars < chars) {
    ++m.bytes;
    while (m.bytes < text.size() && (static_cast<unsigned char>(text[m.bytes]) & 0xC0) == 0x80) ++m.bytes;
    ++m.chars;
  }
  return m;
}

// The span of one cited text, placed alone.
std::optional<CharSpan> find_one(std::string_view cited, CitedText& text, std::optional<TextMark> hint) {
  const CitedTextQuery query{cited, hint};
  return text.find_spans(std::span(&query, 1)).front();
}

TEST(AnthropicShared, FindCitedTextSpan) {
  struct Case {
    const char* name;
    std::string cited, text;
    std::optional<std::uint64_t> hint;
    std::optional<CharSpan> want;
  };
  const Case cases[] = {
      {"plain", "world", "hello world", std::nullopt, CharSpan{6, 11}},
      {"multi-byte characters count once", "wörld", "héllo wörld", std::nullopt, CharSpan{6, 11}},
      {"empty cited text never found", "", "abc", std::nullopt, std::nullopt},
      {"absent", "zzz", "abc", std::nullopt, std::nullopt},
      {"hint finds the later occurrence", "ab", "ab ab", 1, CharSpan{3, 5}},
      {"hint past the match falls back to the start", "ab", "ab cd", 3, CharSpan{0, 2}},
      {"occurrence across the hint found from the start", "bc", "abcd", 2, CharSpan{1, 3}},
      {"multi-byte occurrence across the hint", "éé", "aééb", 2, CharSpan{1, 3}},
      {"absent with a hint", "zz", "abcd", 1, std::nullopt},
      {"hint equal to the length searches from the start", "ab", "ab", 2, CharSpan{0, 2}},
      {"hint beyond the text searches from the start", "b", "ab", 9, CharSpan{1, 2}},
      {"hint on a multi-byte character", "é", "éaé", 1, CharSpan{2, 3}},
      {"first byte common, whole text rare", "aab", "aaaaaaaaab", std::nullopt, CharSpan{7, 10}},
  };
  for (const auto& c : cases) {
    std::optional<TextMark> hint;
    if (c.hint) hint = mark(c.text, *c.hint);
    CitedText plain(c.text, count_chars(c.text), std::chrono::nanoseconds::max());
    EXPECT_EQ(find_one(c.cited, plain, hint), c.want) << c.name;
    CitedText indexed(c.text, count_chars(c.text), std::chrono::nanoseconds(0));
    EXPECT_EQ(find_one(c.cited, indexed, hint), c.want) << c.name << " (indexed)";
  }
}

// Many cited texts found in one text, in and out of order, with and without
// hints: each position turns into characters from the nearest place already
// known, forwards or backwards, and comes out as a count from the start would.
TEST(AnthropicShared, CitedTextCountsFromKnownPlaces) {
  std::string text;
  std::vector<std::string> words;
  for (int i = 0; i < 40; ++i) {
    words.push_back("<" + std::to_string(i) + (i % 3 == 0 ? "é€😀>" : "ab>"));
    text += words.back() + (i % 2 ? "ü " : " ");
  }
  auto expected = [&](std::size_t i) {
    const std::size_t byte = text.find(words[i]);
    const std::uint64_t start = count_chars(std::string_view(text).substr(0, byte));
    return CharSpan{start, start + count_chars(words[i])};
  };
  const std::size_t order[] = {0, 5, 6, 39, 2, 20, 19, 21, 1, 38, 10, 10, 0, 33};
  CitedText cited(text, count_chars(text), std::chrono::nanoseconds::max());
  for (std::size_t i : order) {
    EXPECT_EQ(find_one(words[i], cited, std::nullopt), expected(i)) << i;
    // A hint on the word's own start, one before it (found from the hint),
    // and one after it (found from the start).
    const std::uint64_t at = expected(i).start;
    for (std::uint64_t h : {at, at ? at - 1 : at, at + 1})
      EXPECT_EQ(find_one(words[i], cited, mark(text, h)), expected(i)) << i << " hint " << h;
  }
}

TEST(AnthropicShared, AnnotationFromCitation) {
  auto web = [](std::string cited) {
    return AnthropicCitation{AnthropicCitationWebSearchResultLocation{std::move(cited), "enc", "T", "https://u"}};
  };
  auto span = [](const std::optional<Annotation>& a) -> std::optional<CharSpan> {
    if (!a) return std::nullopt;
    auto& u = std::get<UrlCitation>(*a);
    EXPECT_EQ(u.url, "https://u");
    EXPECT_EQ(u.title, "T");
    return CharSpan{u.start_index, u.end_index};
  };
  struct Case {
    const char* name;
    AnthropicCitation citation;
    std::string text;
    std::optional<CharSpan> hint, want;
  };
  const Case cases[] = {
      {"found", web("b"), "abc", std::nullopt, CharSpan{1, 2}},
      {"not found spans the whole text", web("x"), "añc", std::nullopt, CharSpan{0, 3}},
      {"not found on empty text gives none", web("x"), "", std::nullopt, std::nullopt},
      {"not found with a hint clamps it", web("x"), "abc", CharSpan{2, 9}, CharSpan{2, 3}},
      {"not found with an inverted hint", web("x"), "abcd", CharSpan{3, 1}, CharSpan{3, 3}},
      {"hint beyond the text", web("x"), "ab", CharSpan{5, 7}, CharSpan{2, 2}},
      {"char location gives none", AnthropicCitation{AnthropicCitationCharLocation{"abc", 0, "d", 0, 3}}, "abc",
       std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    CitedText text(c.text);
    std::optional<CitationHint> hint;
    if (c.hint) hint = CitationHint{.start = mark(c.text, c.hint->start), .end = c.hint->end};
    const CitationToPlace one{&c.citation, hint};
    auto placed = open_responses_annotations_from_anthropic_citations(std::span(&one, 1), text);
    EXPECT_EQ(placed.annotations.size() + placed.dropped, 1u) << c.name;
    EXPECT_EQ(span(placed.annotations.empty() ? std::nullopt : std::optional(placed.annotations[0])), c.want)
        << c.name;
  }
}

TEST(AnthropicShared, ServiceTierFromAnthropic) {
  WarningContext w;
  w.push_warning_path("x");
  EXPECT_EQ(open_responses_service_tier_from_anthropic(AnthropicKnownServiceTier::Standard, w, "service_tier"),
            ServiceTier::Default);
  EXPECT_EQ(open_responses_service_tier_from_anthropic(std::string("flex"), w, "service_tier"), ServiceTier::Flex);
  EXPECT_EQ(open_responses_service_tier_from_anthropic(std::string("default"), w, "service_tier"),
            ServiceTier::Default);
  EXPECT_EQ(open_responses_service_tier_from_anthropic(std::string("Flex"), w, "service_tier"), std::nullopt);
  ASSERT_EQ(w.warnings().size(), 1u);
  EXPECT_EQ(w.warnings()[0],
            (ConversionWarning{"x.service_tier", WarningAction::Dropped, "unknown Anthropic service_tier 'Flex'"}));
}

TEST(AnthropicShared, UsageSumsSaturate) {
  AnthropicUsage u;
  u.input_tokens = UINT64_MAX - 5;
  u.output_tokens = 7;
  u.cache_read_input_tokens = 3;
  u.cache_creation_input_tokens = 4;
  Usage out = open_responses_usage_from_anthropic(u);
  EXPECT_EQ(out.input_tokens, UINT64_MAX);
  EXPECT_EQ(out.total_tokens, UINT64_MAX);
  EXPECT_EQ(out.input_tokens_details->cached_tokens, 3u);
  EXPECT_EQ(out.input_tokens_details->cache_write_tokens, 4u);

  AnthropicUsage small;
  small.input_tokens = 10;
  small.output_tokens = UINT64_MAX;
  out = open_responses_usage_from_anthropic(small);
  EXPECT_EQ(out.input_tokens, 10u);
  EXPECT_EQ(out.total_tokens, UINT64_MAX);
  EXPECT_EQ(out.input_tokens_details->cache_write_tokens, std::nullopt);
  EXPECT_EQ(out.output_tokens_details->reasoning_tokens, 0u);
}

TEST(AnthropicShared, UsageToAnthropicSubtractsDownToZero) {
  Usage u;
  u.input_tokens = 100;
  u.output_tokens = 9;
  u.input_tokens_details = InputTokensDetails{30, 20};
  u.output_tokens_details = OutputTokensDetails{0};
  AnthropicUsage a = anthropic_usage_from_open_responses_usage(u);
  EXPECT_EQ(a.input_tokens, 50u);
  EXPECT_EQ(a.cache_read_input_tokens, 30u);
  EXPECT_EQ(a.cache_creation_input_tokens, 20u);
  EXPECT_FALSE(a.output_tokens_details);
  u.input_tokens_details = InputTokensDetails{150, 0};
  a = anthropic_usage_from_open_responses_usage(u);
  EXPECT_EQ(a.input_tokens, 0u);
  EXPECT_EQ(a.cache_read_input_tokens, 150u);
  EXPECT_FALSE(a.cache_creation_input_tokens);
}

// Each value is viewed twice: as canonical text (as the payload reader keeps
// it) and as the text it was written in (as a streamed input arrives, with
// its blanks, escapes and repeated names). Every member named below is looked
// up in both views and in the tree, its string decoded and its string
// elements taken; the canonical view's member is the tree member's text.
TEST(AnthropicShared, FreeValueViewsReadAsTheTree) {
  const char* values[] = {
      R"({"query":"q"})",
      R"({"query":"","other":1})",
      R"({"z":[1,{"query":"nested"}],"query":7,"a":{"query":"x"}})",
      R"({"query":"a","query":"b"})",
      R"({"query":"a","other":1,"query":["b"]})",
      R"({"query":["a.com",1,null,["c"],{"d":"e"},"\u00e9.fr","q\"x\\",""]})",
      R"({"qu\u0065ry":"escaped name","q\"uery":"quote in a name","\u0001":"control"})",
      R"({"query":"\ud83d\ude00 \n\t\u0000"})",
      R"({ "query" : [ "spaced" , "out" ] , "b" : { } })",
      R"({"query":{"query":"inner"},"queryx":"longer","quer":"shorter"})",
      R"({"query":null,"x":true,"y":-1.5e3,"w":[[[["deep"]]]]})",
      R"({})", R"([])", R"(["query"])", R"("query")", R"(null)", R"(5)",
  };
  const char* names[] = {"query", "quer", "queryx", "q\"uery", "\x01", "other", "a", "b", "z", "w", ""};
  auto tree_string = [](const json::Value* v) -> std::optional<std::string> {
    if (v && v->is_string()) return v->as_string();
    return std::nullopt;
  };
  for (const char* text : values) {
    auto raw = json::parse_raw_value(text);
    ASSERT_TRUE(raw) << text;
    auto written = view_of_text(text);
    ASSERT_TRUE(written) << text;
    const json::Value tree = raw->value();
    for (const char* name : names) {
      const std::string key = name;
      const json::Value* member = tree.is_object() ? tree.find(key) : nullptr;
      std::optional<std::vector<std::string>> strings;
      if (member && member->is_array()) {
        strings.emplace();
        for (const auto& e : member->as_array())
          if (e.is_string()) strings->push_back(e.as_string());
      }
      for (const json::View& view : {view_of(*raw), *written}) {
        auto found = member_of(view, key);
        ASSERT_EQ(found.has_value(), member != nullptr) << text << " " << key;
        EXPECT_EQ(present_member_of(view, key).has_value(), member && !member->is_null()) << text << " " << key;
        if (!member) continue;
        if (view.canonical()) {
          EXPECT_EQ(found->source(), json::to_string(*member)) << text << " " << key;
        }
        EXPECT_EQ(string_of(found), tree_string(member)) << text << " " << key;
        EXPECT_EQ(string_elements_of(found), strings) << text << " " << key;
      }
    }
    EXPECT_EQ(web_search_query(*raw), tree_string(tree.is_object() ? tree.find("query") : nullptr)) << text;
  }
}

// Streamed input text: the query read in place against the text parsed into
// a tree (none where the parse fails), over malformed, repeated, escaped,
// spaced and nested inputs and the nesting limit on either side.
TEST(AnthropicShared, QueryOfTextReadsAsTheTree) {
  std::vector<std::string> texts = {
      R"({"query":"q"})", R"(  {"query" : "ws" }  )", R"({"query":"a","query":"b"})", R"({"query":"a","query":7})",
      R"({"query":7,"query":"b"})", R"({"qu\u0065ry":"escaped name"})", R"({"query":"\u00e9\n\"x\\"})",
      R"({"query":"\ud800"})", R"({"query":"\ud83d\ude00"})", R"({"query":"a\x"})", R"({"query":"q","n":-})",
      R"({"query":"q",})", R"({"query":"q"} x)", R"({"query":"q"}})", R"({"query":"q")", R"({"query")", R"({)",
      R"({"query":1e999})", R"({"query":"q","x":01})", R"({"a":{"query":"n"}})", R"([{"query":"x"}])", R"("query")",
      R"(null)", R"()", R"(   )", R"({"query":["a"]})", R"({"query":null})", R"({"query":""})", R"({})",
      "{\"query\":\"ctl\x01\"}", "{\"query\":\"bad \xff utf8\"}", "{\"x\":\"\xc3\"}",
  };
  for (int depth : {125, 126, 127, 128, 129}) {
    texts.push_back(R"({"query":"q","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
    texts.push_back(std::string(depth, '[') + std::string(depth, ']'));
  }
  for (const auto& text : texts) {
    auto tree = json::parse_value(text);
    std::optional<std::string> want;
    if (tree && tree->is_object())
      if (const json::Value* q = tree->find("query"); q && q->is_string()) want = q->as_string();
    EXPECT_EQ(web_search_query_of_text(text), want) << text;
  }
}

}  // namespace
}  // namespace qx
