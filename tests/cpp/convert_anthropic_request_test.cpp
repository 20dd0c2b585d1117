// The request conversions between Open Responses and Anthropic Messages: the
// shared helpers, then whole requests in each direction compared as written
// text with their exact warning lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/anthropic/options.hpp"
#include "json/write.hpp"

namespace qx {
namespace {

std::string source_text(const std::optional<DocumentSource>& s) {
  return s ? json::to_string(schema::write_value(*s)) : "none";
}

TEST(AnthropicOptions, DataUrls) {
  struct Case {
    std::string url;
    std::string data, media_type;  // when parsed
    bool warned = false;
  };
  const std::vector<Case> parsed = {
      {"data:image/png;base64,iVBORw0KGgo=", "iVBORw0KGgo=", "image/png"},
      {"data:;base64,AAAA", "AAAA", ""},
      {"data:text/plain;charset=utf-8;base64,", "", "text/plain;charset=utf-8"},
      {"data:image/png,iVBORw0KGgo=", "", "application/octet-stream", true},
      {"data:", "", "application/octet-stream", true},
  };
  for (const auto& c : parsed) {
    auto r = parse_data_url(c.url);
    auto* p = std::get_if<DataUrlParsed>(&r);
    ASSERT_NE(p, nullptr) << c.url;
    EXPECT_EQ(p->data, c.data) << c.url;
    EXPECT_EQ(p->media_type, c.media_type) << c.url;
    EXPECT_EQ(p->warning.has_value(), c.warned) << c.url;
    if (c.warned) {
      EXPECT_EQ(*p->warning, "malformed data URL: missing ;base64, segment, using empty data");
    }
  }
  for (std::string url : {"DATA:image/png;base64,AAAA", "https://example.com/a.png", "", "data"}) {
    auto r = parse_data_url(url);
    auto* n = std::get_if<NotDataUrl>(&r);
    ASSERT_NE(n, nullptr) << url;
    EXPECT_EQ(n->url, url);
  }
}

TEST(AnthropicOptions, MediaTypesAndDocumentSources) {
  const std::vector<std::pair<std::string, std::string>> media = {
      {"https://example.com/report.pdf?x=1.txt", "application/pdf"},
      {"report.pdf", "application/pdf"},
      {"report.PDF", "text/plain"},
      {"localhost/report", "text/plain"},
      {"https://example.com/report.pdf#page=2", "text/plain"},
      {"report.pdfx", "text/plain"},
      {"", "text/plain"},
  };
  for (const auto& [url, type] : media) EXPECT_EQ(media_type_from_url(url), type) << url;

  EXPECT_EQ(source_text(document_source_from_file_part("https://x/a.pdf", "QUJD", "a.pdf")),
            R"({"type":"url","url":"https://x/a.pdf"})");
  EXPECT_EQ(source_text(document_source_from_file_part(std::nullopt, "QUJD", "report.pdf")),
            R"({"data":"QUJD","media_type":"application/pdf","type":"base64"})");
  EXPECT_EQ(source_text(document_source_from_file_part(std::nullopt, "data:application/pdf;base64,QUJD", std::nullopt)),
            R"({"data":"data:application/pdf;base64,QUJD","media_type":"text/plain","type":"base64"})");
  EXPECT_EQ(source_text(document_source_from_file_part(std::nullopt, std::nullopt, "a.pdf")), "none");
}

TEST(AnthropicOptions, MidConversationSystemModelTest) {
  for (std::string m : {"claude-opus-4-8", "CLAUDE-OPUS-4-8", "claude-opus-4-8-20260101", "Claude-Opus-4-8-", "claude-opus-4-8-x"})
    EXPECT_TRUE(model_allows_mid_conversation_system(m)) << m;
  for (std::string m : {"anthropic/claude-opus-4-8", "claude-opus-4-80", "claude-opus-4-8x", "claude-opus-4", "", "gpt-4o",
                        "claude-opus-4-8/x"})
    EXPECT_FALSE(model_allows_mid_conversation_system(m)) << m;
}

TEST(AnthropicOptions, EffortForBudget) {
  AnthropicConversionOptions o;
  struct Case {
    std::uint64_t budget, max;
    ReasoningEffort effort;
  };
  const std::vector<Case> cases = {
      {1000, 4000, ReasoningEffort::Medium}, {3500, 4000, ReasoningEffort::XHigh}, {25, 100, ReasoningEffort::Medium},
      {26, 100, ReasoningEffort::High},      {5, 100, ReasoningEffort::Minimal},   {6, 100, ReasoningEffort::Low},
      {100, 100, ReasoningEffort::XHigh},    {0, 100, ReasoningEffort::Minimal},   {80, 100, ReasoningEffort::XHigh},
      {50, 100, ReasoningEffort::High},      {1, 2, ReasoningEffort::High},
  };
  for (const auto& c : cases)
    EXPECT_EQ(effort_for_budget(o, c.budget, c.max), c.effort) << c.budget << "/" << c.max;
  EXPECT_EQ(o.default_max_tokens, 32000u);
  EXPECT_EQ(o.web_search_tool_type, "web_search_20260209");
  EXPECT_EQ(o.tool_search_tool_name, "tool_search_tool_bm25");
  EXPECT_FALSE(o.strip_encrypted_reasoning);
  EXPECT_TRUE(AnthropicConversionContext(true).options.strip_encrypted_reasoning);
}

}  // namespace
}  // namespace qx
