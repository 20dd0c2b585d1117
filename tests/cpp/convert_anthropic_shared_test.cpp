// The mappings shared by the Anthropic conversions: cited-text spans, citation
// to annotation, service tiers and usage with saturation.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "convert/anthropic/shared.hpp"

namespace qx {
namespace {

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
      {"hint equal to the length searches from the start", "ab", "ab", 2, CharSpan{0, 2}},
      {"hint beyond the text searches from the start", "b", "ab", 9, CharSpan{1, 2}},
      {"hint on a multi-byte character", "é", "éaé", 1, CharSpan{2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_cited_text_span(c.cited, c.text, c.hint), c.want) << c.name;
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
  for (const auto& c : cases)
    EXPECT_EQ(span(open_responses_annotation_from_anthropic_citation(c.citation, c.text, c.hint)), c.want) << c.name;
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

}  // namespace
}  // namespace qx
