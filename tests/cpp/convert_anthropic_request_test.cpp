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

#include "convert/anthropic/request_to_anthropic.hpp"
#include "open_responses/request.hpp"

namespace qx {
namespace {

std::string warning_text(const ConversionWarning& w) {
  return w.field + " | " + std::string(action_name(w.action)) + " | " + w.message;
}

struct Converted {
  std::string text;  // the written request, or the failure's message
  std::vector<std::string> warnings;
  bool operator==(const Converted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Converted& c) {
  os << "\n  text: " << c.text << "\n  warnings: {";
  for (auto& w : c.warnings) os << "\n    \"" << w << "\",";
  return os << "}";
}

Converted to_anthropic(std::string_view text, bool strip = false) {
  auto parsed = parse_open_responses_request(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  if (!parsed) return {parsed.error().message, {}};
  EXPECT_TRUE(parsed->warnings.empty()) << text;
  auto out = convert_open_responses_request_to_anthropic(std::move(parsed->value), ConversionConfig{strip});
  if (!out) return {"failure: " + out.error().message, {}};
  Converted c{json::to_string(write_anthropic_request(out->value)), {}};
  for (auto& w : out->warnings) c.warnings.push_back(warning_text(w));
  return c;
}

struct ToAnthropicCase {
  std::string name;
  std::string input;  // an Open Responses request
  Converted expected;
  bool strip = false;
};

void run(const std::vector<ToAnthropicCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(to_anthropic(c.input, c.strip), c.expected) << c.name;
}

// A request around an input list, on a model that passes the model test or not.
std::string or_input(std::string_view items, std::string_view model = "claude-sonnet-4-5") {
  return R"({"model":")" + std::string(model) + R"(","input":)" + std::string(items) + "}";
}
// The written Anthropic request around messages (and a system member).
std::string an_out(std::string_view messages, std::string_view model = "claude-sonnet-4-5",
                   std::string_view system = "") {
  std::string s = R"({"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":)" + std::string(messages) +
                  R"(,"model":")" + std::string(model) + "\"";
  if (!system.empty()) s += R"(,"system":)" + std::string(system);
  return s + "}";
}

const std::string kOpus = "claude-opus-4-8";
const std::string kHoistedRole =
    "role | changed | instruction message was hoisted to Anthropic system; original position not preserved "
    "(mid-conversation system messages require Claude Opus 4.8)";
const std::string kInvalidPlacement =
    "messages | changed | mid-conversation system message has invalid placement (must follow a user turn and be last "
    "or precede an assistant turn); hoisted to top-level system";

TEST(RequestToAnthropic, SystemPlacement) {
  const std::string user_dev_user =
      R"([{"role":"user","content":"a"},{"role":"developer","content":"S"},{"role":"user","content":"b"}])";
  const std::string merged_ab = R"([{"content":[{"text":"a","type":"text"},{"text":"b","type":"text"}],"role":"user"}])";
  run({
      {"input text", or_input(R"("hi")"), {an_out(R"([{"content":"hi","role":"user"}])"), {}}},
      {"consecutive user messages merge",
       or_input(R"([{"role":"user","content":"a"},{"role":"user","content":"b"}])"),
       {an_out(merged_ab), {}}},
      {"developer first is the system text",
       or_input(R"([{"role":"developer","content":"Be brief."},{"role":"user","content":"hi"}])", kOpus),
       {an_out(R"([{"content":"hi","role":"user"}])", kOpus, R"("Be brief.")"), {}}},
      {"mid-conversation developer hoisted on another model",
       or_input(user_dev_user),
       {an_out(merged_ab, "claude-sonnet-4-5", R"("S")"), {"input[1]." + kHoistedRole}}},
      {"kept, then hoisted for its placement before a user turn",
       or_input(user_dev_user, kOpus),
       {an_out(merged_ab, kOpus, R"("S")"), {kInvalidPlacement}}},
      {"kept as the last message",
       or_input(R"([{"role":"user","content":"a"},{"role":"system","content":"S"}])", kOpus),
       {an_out(R"([{"content":"a","role":"user"},{"content":"S","role":"system"}])", kOpus), {}}},
      {"after an assistant text turn it is hoisted and the assistant turns merge",
       or_input(R"([{"role":"user","content":"a"},{"role":"assistant","content":"b"},{"role":"system","content":"S"},)"
                R"({"role":"assistant","content":"c"}])",
                kOpus),
       {an_out(R"([{"content":"a","role":"user"},{"content":[{"text":"b","type":"text"},{"text":"c","type":"text"}],)"
               R"("role":"assistant"}])",
               kOpus, R"("S")"),
        {kInvalidPlacement}}},
      {"after a server tool call and before an assistant turn it stays",
       or_input(R"([{"role":"user","content":"q"},{"type":"tool_search_call","call_id":"c1","arguments":{"query":"x"}},)"
                R"({"role":"developer","content":"S"},{"role":"assistant","content":"ok"}])",
                kOpus),
       {an_out(R"([{"content":"q","role":"user"},{"content":[{"id":"c1","input":{"query":"x"},)"
               R"("name":"tool_search_tool_bm25","type":"server_tool_use"}],"role":"assistant"},)"
               R"({"content":"S","role":"system"},{"content":"ok","role":"assistant"}])",
               kOpus),
        {}}},
      {"two hoisted instruction messages make a system list",
       or_input(R"([{"role":"system","content":"A"},{"role":"developer","content":[{"type":"input_text","text":"B"}]},)"
                R"({"role":"user","content":"hi"}])"),
       {an_out(R"([{"content":"hi","role":"user"}])", "claude-sonnet-4-5",
               R"([{"text":"A","type":"text"},{"text":"B","type":"text"}])"),
        {}}},
      {"hoisted list without text",
       or_input(R"([{"role":"user","content":"hi"},{"role":"system","content":[)"
                R"({"type":"input_image","image_url":"https://x/a.png"},{"type":"input_file","file_url":"https://x/a.pdf"}]}])"),
       {an_out(R"([{"content":"hi","role":"user"}])"),
        {"input[1].content[0].image | dropped | images are not representable in Anthropic system",
         "input[1].content[1].file | dropped | files are not representable in Anthropic system",
         "input[1].content | dropped | instruction message had no representable Anthropic system text"}}},
      {"kept list drops its image",
       or_input(R"([{"role":"user","content":"hi"},{"role":"system","content":[{"type":"input_text","text":"X"},)"
                R"({"type":"input_image","image_url":"https://x/a.png"}]}])",
                kOpus),
       {an_out(R"([{"content":"hi","role":"user"},{"content":[{"text":"X","type":"text"}],"role":"system"}])", kOpus),
        {"input[1].content[1].image | dropped | images are not representable in an Anthropic system message"}}},
      {"kept list without text gives no message",
       or_input(R"([{"role":"user","content":"hi"},{"role":"system","content":[{"type":"input_file","file_data":"QQ=="}]}])",
                kOpus),
       {an_out(R"([{"content":"hi","role":"user"}])", kOpus),
        {"input[1].content[0].file | dropped | files are not representable in an Anthropic system message",
         "input[1].content | dropped | mid-conversation system message had no representable text"}}},
      {"dropped items start the conversation",
       or_input(R"([{"type":"custom_tool_call","call_id":"c","name":"n","input":"x"},)"
                R"({"type":"custom_tool_call_output","call_id":"c","output":"y"},{"type":"web_search_call","id":"ws"},)"
                R"({"type":"item_reference","id":"r"},{"role":"developer","content":"S"}])"),
       {an_out("[]", "claude-sonnet-4-5", R"("S")"),
        {"input[0].custom_tool_call | dropped | custom tool calls are not supported in Anthropic",
         "input[1].custom_tool_call_output | dropped | custom tool call outputs are not supported in Anthropic",
         "input[2].web_search_call | dropped | web_search_call cannot be converted to Anthropic (missing "
         "encrypted_content)",
         "input[3].item_reference | dropped | not supported in Anthropic", "input[4]." + kHoistedRole}}},
  });
}

TEST(RequestToAnthropic, ToolCallsContentAndReasoning) {
  const std::string reasoning =
      R"([{"role":"user","content":"q"},)"
      R"({"type":"reasoning","summary":[{"type":"summary_text","text":"a"},{"type":"summary_text","text":"b"}],)"
      R"("encrypted_content":"sig"},{"type":"reasoning","summary":[],"encrypted_content":"red"},)"
      R"({"type":"reasoning","summary":[],"encrypted_content":""},)"
      R"({"type":"reasoning","summary":[{"type":"summary_text","text":"x"}]}])";
  run({
      {"calls, outputs and malformed arguments",
       or_input(R"([{"role":"user","content":"w?"},)"
                R"({"type":"function_call","call_id":"c1","name":"get","arguments":"{\"b\":1,\"a\":[2]}"},)"
                R"({"type":"function_call","call_id":"c2","name":"get","arguments":"not json"},)"
                R"({"type":"function_call_output","call_id":"c1","output":"sunny"},)"
                R"({"type":"function_call_output","call_id":"c2","output":[{"type":"input_text","text":"t"},)"
                R"({"type":"input_image"},{"type":"input_image","image_url":"data:image/png;base64,AAA"},)"
                R"({"type":"input_file","file_data":"QUJD","filename":"report.pdf"}]},)"
                R"({"type":"function_call_output","call_id":"c3","output":[{"type":"input_image"}]}])"),
       {an_out(R"([{"content":"w?","role":"user"},{"content":[)"
               R"({"id":"c1","input":{"a":[2],"b":1},"name":"get","type":"tool_use"},)"
               R"({"id":"c2","input":{},"name":"get","type":"tool_use"}],"role":"assistant"},)"
               R"({"content":[{"content":"sunny","tool_use_id":"c1","type":"tool_result"},)"
               R"({"content":[{"text":"t","type":"text"},)"
               R"({"source":{"data":"AAA","media_type":"image/png","type":"base64"},"type":"image"},)"
               R"({"source":{"data":"QUJD","media_type":"application/pdf","type":"base64"},"title":"report.pdf",)"
               R"("type":"document"}],"tool_use_id":"c2","type":"tool_result"},)"
               R"({"tool_use_id":"c3","type":"tool_result"}],"role":"user"}])"),
        {"input[2].function_call.arguments | changed | malformed JSON arguments, replaced with empty object"}}},
      {"a call after assistant text joins that message",
       or_input(R"([{"role":"assistant","content":"x"},{"type":"function_call","call_id":"c","name":"n","arguments":""}])"),
       {an_out(R"([{"content":[{"text":"x","type":"text"},{"id":"c","input":{},"name":"n","type":"tool_use"}],)"
               R"("role":"assistant"}])"),
        {"input[1].function_call.arguments | changed | malformed JSON arguments, replaced with empty object"}}},
      {"images and files by URL, base64 and file id",
       or_input(R"([{"role":"user","content":[{"type":"input_text","text":"look"},)"
                R"({"type":"input_image","image_url":"https://x/a.png","detail":"high"},)"
                R"({"type":"input_image","image_url":"data:image/jpeg;base64,/9j/"},)"
                R"({"type":"input_image","image_url":"data:image/png,AAA"},)"
                R"({"type":"input_file","file_url":"https://x/a.pdf","file_data":"QUJD"},)"
                R"({"type":"input_file","file_data":"QUJD"},{"type":"input_file","file_id":"file-1"}]}])"),
       {an_out(R"([{"content":[{"text":"look","type":"text"},)"
               R"({"source":{"type":"url","url":"https://x/a.png"},"type":"image"},)"
               R"({"source":{"data":"/9j/","media_type":"image/jpeg","type":"base64"},"type":"image"},)"
               R"({"source":{"data":"","media_type":"application/octet-stream","type":"base64"},"type":"image"},)"
               R"({"source":{"type":"url","url":"https://x/a.pdf"},"type":"document"},)"
               R"({"source":{"data":"QUJD","media_type":"text/plain","type":"base64"},"type":"document"}],)"
               R"("role":"user"}])"),
        {"input[0].content[3].image | changed | malformed data URL: missing ;base64, segment, using empty data"}}},
      {"reasoning with and without encrypted content",
       or_input(reasoning),
       {an_out(R"([{"content":"q","role":"user"},{"content":[{"signature":"sig","thinking":"a\nb","type":"thinking"},)"
               R"({"data":"red","type":"redacted_thinking"}],"role":"assistant"}])"),
        {"input[3].reasoning | dropped | empty reasoning item",
         "input[4].reasoning | dropped | reasoning summary cannot be converted to Anthropic thinking without a "
         "signature"}}},
      {"reasoning stripped", or_input(reasoning), {an_out(R"([{"content":"q","role":"user"}])"), {}}, true},
      {"tool search outputs",
       or_input(R"([{"type":"tool_search_call","arguments":{"q":1}},)"
                R"({"type":"tool_search_output","execution":"client","tools":[{"type":"function","name":"f1"},)"
                R"({"type":"web_search"},{"type":"custom","name":"c"}]},)"
                R"({"type":"tool_search_output","call_id":"c9","execution":"server","tools":[{"type":"function","name":"f2"}]}])"),
       {an_out(R"([{"content":[{"id":"ts_0","input":{"q":1},"name":"tool_search_tool_bm25","type":"server_tool_use"}],)"
               R"("role":"assistant"},{"content":[{"content":[{"tool_name":"f1","type":"tool_reference"}],)"
               R"("tool_use_id":"ts_1","type":"tool_result"},{"content":{"tool_references":[{"tool_name":"f2",)"
               R"("type":"tool_reference"}],"type":"tool_search_tool_search_result"},"tool_use_id":"c9",)"
               R"("type":"tool_search_tool_result"}],"role":"user"}])"),
        {"input[1].tool_search_output | dropped | only function tools can be referenced, dropped Discriminant(1)",
         "input[1].tool_search_output | dropped | only function tools can be referenced, dropped Discriminant(2)"}}},
  });
}
}  // namespace
}  // namespace qx
