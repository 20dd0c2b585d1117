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

// Writes an optional DocumentSource through the schema writer and the JSON serializer, or the word
// none when it is empty, so that one string comparison checks both whether a source was made and
// every member it carries.
std::string source_text(const std::optional<DocumentSource>& s) {
  return s ? json::to_string(schema::write_value(*s)) : "none";
}

// Checks parse_data_url, which returns a variant: DataUrlParsed for text that starts with the
// exact lowercase prefix data:, and NotDataUrl holding the input unchanged for anything else.
TEST(AnthropicOptions, DataUrls) {
  // One expectation per URL; data and media_type are compared only for inputs that parse, and
  // warned says whether the parse must carry the single malformed-URL warning.
  struct Case {
    std::string url;
    std::string data, media_type;  // when parsed
    bool warned = false;
  };
  // The split happens at ;base64, so everything between data: and that segment is the media type,
  // parameters included, and an empty type stays empty instead of getting a default. Without the
  // segment, as in data:image/png,... or a bare data:, the result still counts as parsed, with
  // empty data, application/octet-stream and a warning.
  const std::vector<Case> parsed = {
      {"data:image/png;base64,iVBORw0KGgo=", "iVBORw0KGgo=", "image/png"},
      {"data:;base64,AAAA", "AAAA", ""},
      {"data:text/plain;charset=utf-8;base64,", "", "text/plain;charset=utf-8"},
      {"data:image/png,iVBORw0KGgo=", "", "application/octet-stream", true},
      {"data:", "", "application/octet-stream", true},
  };
  for (const auto& c : parsed) {
    auto r = parse_data_url(c.url);
    // get_if yields null when the variant holds NotDataUrl; ASSERT_NE then ends the whole test, so
    // cases after a failing one go unchecked.
    auto* p = std::get_if<DataUrlParsed>(&r);
    ASSERT_NE(p, nullptr) << c.url;
    EXPECT_EQ(p->data, c.data) << c.url;
    EXPECT_EQ(p->media_type, c.media_type) << c.url;
    EXPECT_EQ(p->warning.has_value(), c.warned) << c.url;
    if (c.warned) {
      // The warning text is compared word for word because the same message reappears, behind a
      // field path, in the request conversion warnings further down.
      EXPECT_EQ(*p->warning, "malformed data URL: missing ;base64, segment, using empty data");
    }
  }
  // Uppercase DATA:, an ordinary link, the empty string and data without a colon are all reported
  // as not data URLs, so the prefix match is case-sensitive and needs the colon.
  for (std::string url : {"DATA:image/png;base64,AAAA", "https://example.com/a.png", "", "data"}) {
    auto r = parse_data_url(url);
    auto* n = std::get_if<NotDataUrl>(&r);
    ASSERT_NE(n, nullptr) << url;
    EXPECT_EQ(n->url, url);
  }
}

// Checks media_type_from_url and document_source_from_file_part, which together decide how a file
// part becomes a document source.
TEST(AnthropicOptions, MediaTypesAndDocumentSources) {
  // Only a lowercase .pdf ending the path gives application/pdf; a query after it is ignored (the
  // first case is pdf despite ?x=1.txt), but a fragment is not stripped, so #page=2 falls back to
  // text/plain, as do .PDF, .pdfx, a path with no extension and the empty string.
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

  // When a URL is present it wins: the source is a url source, and the data and filename are not
  // written.
  EXPECT_EQ(source_text(document_source_from_file_part("https://x/a.pdf", "QUJD", "a.pdf")),
            R"({"type":"url","url":"https://x/a.pdf"})");
  // Without a URL the data becomes a base64 source whose media type comes from the filename
  // through the rule above, here application/pdf.
  EXPECT_EQ(source_text(document_source_from_file_part(std::nullopt, "QUJD", "report.pdf")),
            R"({"data":"QUJD","media_type":"application/pdf","type":"base64"})");
  // Data in data URL form is not split here: the whole text is kept as data, and with no filename
  // the media type is text/plain.
  EXPECT_EQ(source_text(document_source_from_file_part(std::nullopt, "data:application/pdf;base64,QUJD", std::nullopt)),
            R"({"data":"data:application/pdf;base64,QUJD","media_type":"text/plain","type":"base64"})");
  // A filename alone, with neither URL nor data, makes no source.
  EXPECT_EQ(source_text(document_source_from_file_part(std::nullopt, std::nullopt, "a.pdf")), "none");
}

// Checks model_allows_mid_conversation_system, the test that decides whether system messages may
// stay inside the conversation instead of being hoisted to the top-level system member.
TEST(AnthropicOptions, MidConversationSystemModelTest) {
  // Accepted names are the kOpus name in any letter case, alone or followed by a hyphen and then
  // anything or nothing.
  for (std::string m : {"claude-opus-4-8", "CLAUDE-OPUS-4-8", "claude-opus-4-8-20260101", "Claude-Opus-4-8-", "claude-opus-4-8-x"})
    EXPECT_TRUE(model_allows_mid_conversation_system(m)) << m;
  // The rejected names show the match is anchored at both ends: a provider prefix, a longer
  // version number, letters glued on, a shorter name, empty text, another model and a slash in
  // place of the hyphen all fail.
  for (std::string m : {"anthropic/claude-opus-4-8", "claude-opus-4-80", "claude-opus-4-8x", "claude-opus-4", "", "gpt-4o",
                        "claude-opus-4-8/x"})
    EXPECT_FALSE(model_allows_mid_conversation_system(m)) << m;
}

// Checks effort_for_budget, which turns a thinking budget and a max token count into a
// ReasoningEffort, and the option defaults the conversions below rely on.
TEST(AnthropicOptions, EffortForBudget) {
  // Default-constructed options, whose defaults are checked after the cases.
  AnthropicConversionOptions o;
  struct Case {
    std::uint64_t budget, max;
    ReasoningEffort effort;
  };
  // The effort follows the budget's share of max: 1000 of 4000 and 25 of 100 are both 25 percent
  // and give Medium, one more token (26) gives High, 5 percent or less (0 and 5) gives Minimal, 6
  // gives Low, 50 percent gives High (1 of 2 as well), and 80 percent up to the whole, like 3500
  // of 4000, gives XHigh.
  const std::vector<Case> cases = {
      {1000, 4000, ReasoningEffort::Medium}, {3500, 4000, ReasoningEffort::XHigh}, {25, 100, ReasoningEffort::Medium},
      {26, 100, ReasoningEffort::High},      {5, 100, ReasoningEffort::Minimal},   {6, 100, ReasoningEffort::Low},
      {100, 100, ReasoningEffort::XHigh},    {0, 100, ReasoningEffort::Minimal},   {80, 100, ReasoningEffort::XHigh},
      {50, 100, ReasoningEffort::High},      {1, 2, ReasoningEffort::High},
  };
  for (const auto& c : cases)
    EXPECT_EQ(effort_for_budget(o, c.budget, c.max), c.effort) << c.budget << "/" << c.max;
  // These defaults appear in every converted request below: max_tokens 32000 when the input sets
  // no limit, and the tool names written for web search and tool search.
  EXPECT_EQ(o.default_max_tokens, 32000u);
  EXPECT_EQ(o.web_search_tool_type, "web_search_20260209");
  EXPECT_EQ(o.tool_search_tool_name, "tool_search_tool_bm25");
  EXPECT_FALSE(o.strip_encrypted_reasoning);
  // Passing true to AnthropicConversionContext sets strip_encrypted_reasoning, which otherwise
  // defaults to false.
  EXPECT_TRUE(AnthropicConversionContext(true).options.strip_encrypted_reasoning);
}

}  // namespace
}  // namespace qx

#include "convert/anthropic/request_from_anthropic.hpp"
#include "convert/anthropic/request_to_anthropic.hpp"
#include "open_responses/request.hpp"

namespace qx {
namespace {

// Formats a warning as field, action name and message separated by vertical bars, the form every
// expected warning list below is written in.
std::string warning_text(const ConversionWarning& w) {
  return w.field + " | " + std::string(action_name(w.action)) + " | " + w.message;
}

// Holds one conversion's outcome as plain strings so a whole case is checked by the defaulted
// equality, which compares the text and the ordered warning list together.
struct Converted {
  std::string text;  // the written request, or the failure's message
  // Each entry is already formatted by warning_text, in the order the conversion reported them, so
  // order is part of every expectation.
  std::vector<std::string> warnings;
  bool operator==(const Converted&) const = default;
};

// Lets gtest print a Converted when EXPECT_EQ fails, one quoted warning per line, in the same form
// the expected lists are written in.
std::ostream& operator<<(std::ostream& os, const Converted& c) {
  os << "\n  text: " << c.text << "\n  warnings: {";
  for (auto& w : c.warnings) os << "\n    \"" << w << "\",";
  return os << "}";
}

// Runs a whole Open Responses request through parsing, conversion and writing. A parse failure is
// itself a test failure and returns the parse message; a conversion failure returns its message
// after "failure: " with no warnings, so warnings gathered before the failure are never seen.
Converted to_anthropic(std::string_view text, bool strip = false) {
  auto parsed = parse_open_responses_request(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  if (!parsed) return {parsed.error().message, {}};
  // The input must parse without warnings, so every warning in the result comes from the
  // conversion itself.
  EXPECT_TRUE(parsed->warnings.empty()) << text;
  // strip becomes the ConversionConfig flag; the reasoning cases show that with it set, reasoning
  // items are removed without warnings.
  auto out = convert_open_responses_request_to_anthropic(std::move(parsed->value), ConversionConfig{strip});
  if (!out) return {"failure: " + out.error().message, {}};
  // Members appear in sorted key order in the written text, as every expected string shows, so
  // expectations list keys alphabetically rather than in input order.
  Converted c{json::to_string(write_anthropic_request(out->value)), {}};
  for (auto& w : out->warnings) c.warnings.push_back(warning_text(w));
  return c;
}

// One named case; input is the request text on the source side, and the same struct serves the
// reverse direction in run_from.
struct ToAnthropicCase {
  std::string name;
  std::string input;  // an Open Responses request
  Converted expected;
  // Off unless a case sets it as its fourth member.
  bool strip = false;
};

// Streams the case name so a mismatch says which case failed; every case is checked even after an
// earlier one fails.
void run(const std::vector<ToAnthropicCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(to_anthropic(c.input, c.strip), c.expected) << c.name;
}

// A request around an input list, on a model that passes the model test or not.
std::string or_input(std::string_view items, std::string_view model = "claude-sonnet-4-5") {
  // Builds the request by plain concatenation, so items must already be valid JSON; the default
  // model fails the model test, so a mid-conversation system message on it is always hoisted.
  return R"({"model":")" + std::string(model) + R"(","input":)" + std::string(items) + "}";
}
// The written Anthropic request around messages (and a system member).
std::string an_out(std::string_view messages, std::string_view model = "claude-sonnet-4-5",
                   std::string_view system = "") {
  // The fixed members appear in every written request that has no max_output_tokens: the ephemeral
  // cache_control and the default 32000 max_tokens. The system member is added only when given,
  // and goes after model because keys are written sorted.
  std::string s = R"({"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":)" + std::string(messages) +
                  R"(,"model":")" + std::string(model) + "\"";
  if (!system.empty()) s += R"(,"system":)" + std::string(system);
  return s + "}";
}

// The model name that passes model_allows_mid_conversation_system.
const std::string kOpus = "claude-opus-4-8";
// A warning without its field prefix; cases prepend the path of the hoisted message, such as
// input[1]., to match the field the conversion reports.
const std::string kHoistedRole =
    "role | changed | instruction message was hoisted to Anthropic system; original position not preserved "
    "(mid-conversation system messages require Claude Opus 4.8)";
// Unlike the role warning this one has the fixed field messages and no item index.
const std::string kInvalidPlacement =
    "messages | changed | mid-conversation system message has invalid placement (must follow a user turn and be last "
    "or precede an assistant turn); hoisted to top-level system";

// Checks where developer and system messages land. At the start they become the system member
// without warning on either model; inside the conversation they stay only on kOpus and only where
// placement allows, otherwise they are hoisted with a warning. Images and files inside them are
// dropped with one warning each, and a message left with no text is dropped too, with one more
// warning.
TEST(RequestToAnthropic, SystemPlacement) {
  // With the developer message taken out, the two user turns are adjacent and merge into one
  // message with two text blocks, merged_ab, which is what each hoisting case here expects.
  const std::string user_dev_user =
      R"([{"role":"user","content":"a"},{"role":"developer","content":"S"},{"role":"user","content":"b"}])";
  const std::string merged_ab = R"([{"content":[{"text":"a","type":"text"},{"text":"b","type":"text"}],"role":"user"}])";
  // On kOpus a system message stays when it is last, or after a server tool call and before an
  // assistant turn; before a user turn or after plain assistant text it is hoisted and its
  // neighbours merge. Two adjacent ones move together, as a list of text blocks. Items that are
  // dropped still count for position: the developer message at index 4 is hoisted with the role
  // warning although the messages list ends up empty.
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
      {"two system messages kept together, hoisted together",
       or_input(R"([{"role":"user","content":"a"},{"role":"system","content":"S1"},{"role":"developer","content":"S2"},)"
                R"({"role":"user","content":"b"}])",
                kOpus),
       {an_out(merged_ab, kOpus, R"([{"text":"S1","type":"text"},{"text":"S2","type":"text"}])"), {kInvalidPlacement}}},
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

// Beyond calls and reasoning, the cases pin content parts: image URLs become url sources, data
// URLs are split, a malformed one giving empty data and a warning, a file URL wins over file data,
// data without a filename is text/plain, and a file_id part or an image detail is dropped
// silently. Tool search calls become server_tool_use blocks, client outputs tool_result blocks of
// tool_reference entries and server outputs tool_search_tool_result blocks; items without a
// call_id get ids, here ts_0 and ts_1 matching their positions, and non-function tools are dropped
// with one warning each.
TEST(RequestToAnthropic, ToolCallsContentAndReasoning) {
  // Four reasoning items: a summary with encrypted content becomes a thinking block whose
  // summaries are joined by a newline and whose signature is the encrypted content; encrypted
  // content alone becomes redacted_thinking; an item with neither is dropped as empty; a summary
  // without encrypted content is dropped for lack of a signature.
  const std::string reasoning =
      R"([{"role":"user","content":"q"},)"
      R"({"type":"reasoning","summary":[{"type":"summary_text","text":"a"},{"type":"summary_text","text":"b"}],)"
      R"("encrypted_content":"sig"},{"type":"reasoning","summary":[],"encrypted_content":"red"},)"
      R"({"type":"reasoning","summary":[],"encrypted_content":""},)"
      R"({"type":"reasoning","summary":[{"type":"summary_text","text":"x"}]}])";
  // Arguments are parsed and rewritten with sorted keys; text that is not JSON, the empty string
  // included, becomes an empty object with a warning naming the call's index. Adjacent calls share
  // one assistant message and adjacent outputs one user message, and a call after assistant text
  // joins that message. An input_image without image_url is dropped silently, so an output made
  // only of such parts gives a tool_result with no content; an output whose call id has no call
  // (c3) is still written.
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

// A request with one user text and the given members; the expected output
// with the given members (sorted among max_tokens, messages and model).
std::string or_with(std::string_view members) {
  // Builds a one-message request on model m with extra members appended; the comma is added only
  // when members is non-empty, so an empty argument still gives valid JSON.
  return R"({"model":"m","input":"hi")" + std::string(members.empty() ? "" : ",") + std::string(members) + "}";
}

// Checks how tools and tool_choice are written.
TEST(RequestToAnthropic, ToolsAndToolChoice) {
  // The written text up to and including model; each case closes it, adding members such as tools
  // and tool_choice that sort after model.
  const std::string head = R"({"cache_control":{"type":"ephemeral"},"max_tokens":32000,"messages":[{"content":"hi","role":"user"}],"model":"m")";
  // Function tools keep name, description, strict and defer_loading, with parameters moved to
  // input_schema and an object schema supplied when missing. Each web search variant becomes the
  // web_search tool, keeping non-empty allowed_domains and a user_location whose absent fields are
  // written as null; search_context_size warns. Tool search tools use tool_search_tool_name. A
  // custom tool is dropped with a warning, leaving an empty list rather than none. required
  // becomes any, a named function or custom choice becomes tool, and a nameless function choice or
  // allowed_tools is dropped with a warning.
  run({
      {"function tools",
       or_with(R"("tools":[{"type":"function","name":"f","description":"d","parameters":{"type":"object","properties":{}},)"
               R"("strict":true,"defer_loading":false},{"type":"function","name":"g"}])"),
       {head + R"(,"tools":[{"defer_loading":false,"description":"d","input_schema":{"properties":{},"type":"object"},)"
               R"("name":"f","strict":true},{"input_schema":{"type":"object"},"name":"g"}]})",
        {}}},
      {"web search tools",
       or_with(R"("tools":[{"type":"web_search"},{"type":"web_search_preview","search_context_size":"high",)"
               R"("user_location":{"type":"approximate","city":"Paris"},"filters":{"allowed_domains":["a.org"]}},)"
               R"({"type":"web_search","filters":{"allowed_domains":[]}}])"),
       {head + R"(,"tools":[{"name":"web_search","type":"web_search_20260209"},)"
               R"({"allowed_domains":["a.org"],"name":"web_search","type":"web_search_20260209","user_location":)"
               R"({"city":"Paris","country":null,"region":null,"timezone":null,"type":"approximate"}},)"
               R"({"name":"web_search","type":"web_search_20260209"}]})",
        {"search_context_size | dropped | not supported in Anthropic"}}},
      {"custom and tool search tools",
       or_with(R"("tools":[{"type":"custom","name":"c"},{"type":"tool_search","execution":"client"},)"
               R"({"type":"tool_search","description":"d","parameters":{}},{"type":"tool_search","execution":"server"}])"),
       {head + R"(,"tools":[{"name":"tool_search_tool_bm25","type":"tool_search_tool_bm25_20251119"},)"
               R"({"name":"tool_search_tool_bm25","type":"tool_search_tool_bm25_20251119"}]})",
        {"custom_tool | dropped | custom tools are not supported in Anthropic"}}},
      {"only a custom tool leaves an empty list",
       or_with(R"("tools":[{"type":"custom","name":"c"}])"),
       {head + R"(,"tools":[]})", {"custom_tool | dropped | custom tools are not supported in Anthropic"}}},
      {"tool choice none", or_with(R"("tool_choice":"none")"), {head + R"(,"tool_choice":{"type":"none"}})", {}}},
      {"tool choice auto", or_with(R"("tool_choice":"auto")"), {head + R"(,"tool_choice":{"type":"auto"}})", {}}},
      {"tool choice required", or_with(R"("tool_choice":"required")"), {head + R"(,"tool_choice":{"type":"any"}})", {}}},
      {"tool choice function",
       or_with(R"("tool_choice":{"type":"function","name":"f"})"),
       {head + R"(,"tool_choice":{"name":"f","type":"tool"}})", {}}},
      {"tool choice function without a name",
       or_with(R"("tool_choice":{"type":"function"})"),
       {head + "}", {"tool_choice | dropped | specific function tool choice is missing name; tool_choice dropped"}}},
      {"tool choice custom",
       or_with(R"("tool_choice":{"type":"custom","name":"c"})"),
       {head + R"(,"tool_choice":{"name":"c","type":"tool"}})", {}}},
      {"tool choice allowed tools",
       or_with(R"("tool_choice":{"type":"allowed_tools","mode":"required","tools":[{"type":"function","name":"f"}]})"),
       {head + "}", {"tool_choice.allowed_tools | dropped | not representable in Anthropic"}}},
  });
}

// Also pinned here: default and flex tiers become standard, flex with a warning; retention 24h
// becomes a 1h ttl while other spellings, even 24H, are ignored silently; max_output_tokens
// becomes max_tokens, 0 failing the whole conversion; top_p 1 is written as 1.0. Of the members
// Anthropic cannot carry only nine warn, in the fixed order shown, and instructions is dropped
// rather than moved into system.
TEST(RequestToAnthropic, ReasoningTextTierCacheAndLimits) {
  // The shared tail after max_tokens; every case here has the single user message hi on model m.
  const std::string messages = R"("messages":[{"content":"hi","role":"user"}],"model":"m")";
  // Builds the expected text: before goes right after cache_control, for members sorting before
  // max_tokens, after follows model, and max replaces the default 32000.
  auto out = [&](std::string_view before, std::string_view after = "", std::string_view max = "32000") {
    return R"({"cache_control":{"type":"ephemeral"})" + std::string(before) + R"(,"max_tokens":)" + std::string(max) +
           "," + messages + std::string(after) + "}";
  };
  // Summary auto and concise both map to the summarized display without warning; detailed maps
  // there too, but with this warning.
  const std::string detailed =
      "reasoning.summary | changed | Anthropic only supports summarized/omitted thinking display; mapped to summarized";
  // A summary alone gives adaptive thinking with summarized display and no effort; an empty
  // reasoning object adds nothing. Effort none disables thinking, drops a summary with a warning
  // and keeps a required tool choice as any. Any other effort sets output_config.effort, minimal
  // becoming low with a warning, with adaptive thinking shown omitted unless a summary is given;
  // then a required or named tool choice becomes auto with a warning. For json_schema only the
  // schema is kept, and a missing schema or json_object drops the format.
  run({
      {"summary alone", or_with(R"("reasoning":{"summary":"auto"})"),
       {out("", R"(,"thinking":{"display":"summarized","type":"adaptive"})"), {}}},
      {"detailed summary alone", or_with(R"("reasoning":{"summary":"detailed"})"),
       {out("", R"(,"thinking":{"display":"summarized","type":"adaptive"})"), {detailed}}},
      {"empty reasoning", or_with(R"("reasoning":{})"), {out(""), {}}},
      {"effort none", or_with(R"("reasoning":{"effort":"none"})"), {out("", R"(,"thinking":{"type":"disabled"})"), {}}},
      {"effort none with a summary and a required tool choice",
       or_with(R"("reasoning":{"effort":"none","summary":"auto"},"tool_choice":"required")"),
       {out("", R"(,"thinking":{"type":"disabled"},"tool_choice":{"type":"any"})"),
        {"reasoning.summary | dropped | reasoning.summary is not representable when reasoning.effort is none; dropped"}}},
      {"effort minimal with detailed summary", or_with(R"("reasoning":{"effort":"minimal","summary":"detailed"})"),
       {out("", R"(,"output_config":{"effort":"low"},"thinking":{"display":"summarized","type":"adaptive"})"),
        {"reasoning.effort | changed | minimal effort not supported in Anthropic output_config; mapped to low",
         detailed}}},
      {"effort high with a required tool choice",
       or_with(R"("reasoning":{"effort":"high"},"tool_choice":"required")"),
       {out("", R"(,"output_config":{"effort":"high"},"thinking":{"display":"omitted","type":"adaptive"},)"
                R"("tool_choice":{"type":"auto"})"),
        {"tool_choice | changed | Anthropic extended thinking is not compatible with tool_choice any/tool; mapped to "
         "auto"}}},
      {"effort max with concise summary and a named tool",
       or_with(R"("reasoning":{"effort":"max","summary":"concise"},"tool_choice":{"type":"function","name":"f"})"),
       {out("", R"(,"output_config":{"effort":"max"},"thinking":{"display":"summarized","type":"adaptive"},)"
                R"("tool_choice":{"type":"auto"})"),
        {"tool_choice | changed | Anthropic extended thinking is not compatible with tool_choice any/tool; mapped to "
         "auto"}}},
      {"efforts by name",
       or_with(R"("reasoning":{"effort":"xhigh"},"text":{"format":{"type":"text"}})"),
       {out("", R"(,"output_config":{"effort":"xhigh"},"thinking":{"display":"omitted","type":"adaptive"})"), {}}},
      {"json schema with everything",
       or_with(R"("reasoning":{"effort":"medium"},"text":{"verbosity":"low","format":{"type":"json_schema",)"
               R"("name":"out","description":"d","strict":true,"schema":{"type":"object"}}})"),
       {out("", R"(,"output_config":{"effort":"medium","format":{"schema":{"type":"object"},"type":"json_schema"}},)"
                R"("thinking":{"display":"omitted","type":"adaptive"})"),
        {"text.verbosity | dropped | not supported in Anthropic",
         "text.format.name | dropped | not supported in Anthropic",
         "text.format.description | dropped | not supported in Anthropic",
         "text.format.strict | dropped | not supported in Anthropic"}}},
      {"json schema without schema",
       or_with(R"("text":{"format":{"type":"json_schema","name":""}})"),
       {out(""), {"text.format.schema | dropped | schema is missing, dropped json_schema format"}}},
      {"json object", or_with(R"("text":{"format":{"type":"json_object"}})"),
       {out(""), {"text.format | dropped | json_object format not supported in Anthropic"}}},
      {"tier auto", or_with(R"("service_tier":"auto")"), {out("", R"(,"service_tier":"auto")"), {}}},
      {"tier default", or_with(R"("service_tier":"default")"), {out("", R"(,"service_tier":"standard")"), {}}},
      {"tier flex", or_with(R"("service_tier":"flex")"),
       {out("", R"(,"service_tier":"standard")"),
        {"service_tier | changed | service_tier=flex is not available in Anthropic and was mapped to standard"}}},
      {"tier priority", or_with(R"("service_tier":"priority")"), {out("", R"(,"service_tier":"priority")"), {}}},
      {"retention 24h", or_with(R"("prompt_cache_retention":"24h")"),
       {R"({"cache_control":{"ttl":"1h","type":"ephemeral"},"max_tokens":32000,)" + messages + "}", {}}},
      {"other retention", or_with(R"("prompt_cache_retention":"24H")"), {out(""), {}}},
      {"max_output_tokens 1, copied members",
       or_with(R"("max_output_tokens":1,"temperature":0.5,"top_p":1,"stream":true)"),
       {out("", R"(,"stream":true,"temperature":0.5,"top_p":1.0)", "1"), {}}},
      {"max_output_tokens 0 fails, whatever was warned before",
       or_with(R"("max_output_tokens":0,"tools":[{"type":"custom","name":"c"}])"),
       {"failure: max_output_tokens must be at least 1", {}}},
      {"fields Anthropic cannot carry, instructions last",
       or_with(R"("instructions":"I","top_logprobs":2,"parallel_tool_calls":true,"previous_response_id":"r",)"
               R"("background":false,"store":true,"truncation":"auto","frequency_penalty":0,"presence_penalty":0,)"
               R"("include":["reasoning.encrypted_content"],"metadata":{"a":"b"},"stream_options":{},)"
               R"("max_tool_calls":3,"safety_identifier":"s","prompt_cache_key":"k")"),
       {out(""),
        {"presence_penalty | dropped | not supported in Anthropic", "frequency_penalty | dropped | not supported in Anthropic",
         "truncation | dropped | not supported in Anthropic", "store | dropped | not supported in Anthropic",
         "background | dropped | not supported in Anthropic", "previous_response_id | dropped | not supported in Anthropic",
         "parallel_tool_calls | dropped | not supported in Anthropic", "top_logprobs | dropped | not supported in Anthropic",
         "instructions | dropped | not supported in Anthropic"}}},
  });
}

// Arguments nested deeper than the payload limit are malformed text, not a
// stack overflow, however deep; at the limit they still parse.
TEST(RequestToAnthropic, DeepArgumentsAreMalformed) {
  // Builds a one-call request through json::Object and the writer, so the argument text, whatever
  // it holds, is written as a JSON string value instead of being spliced in by hand.
  auto call = [](std::string args) {
    json::Object item;
    item.insert("type", "function_call");
    item.insert("call_id", "c");
    item.insert("name", "n");
    item.insert("arguments", std::move(args));
    std::string items = "[";
    items += json::to_string(json::Value(std::move(item)));
    items += "]";
    return or_input(items);
  };
  // The call is the only item, so the warning names input[0].
  const std::string malformed = "input[0].function_call.arguments | changed | malformed JSON arguments, replaced with empty object";
  // One million opening and closing brackets: the conversion must still finish, write an empty
  // input object and give exactly the malformed warning, with the call alone forming an assistant
  // message.
  auto deep = to_anthropic(call(std::string(1000000, '[') + std::string(1000000, ']')));
  EXPECT_EQ(deep, (Converted{an_out(R"([{"content":[{"id":"c","input":{},"name":"n","type":"tool_use"}],"role":"assistant"}])"),
                             {malformed}}));
  // nested(n) gives n empty arrays, each inside the next.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // 127 levels still parse: there is no warning, and the written input contains the same nesting.
  auto at_limit = to_anthropic(call(nested(127)));
  EXPECT_TRUE(at_limit.warnings.empty());
  EXPECT_NE(at_limit.text.find(nested(127)), std::string::npos);
  // One level more, 128, is treated as malformed and replaced with an empty object.
  EXPECT_EQ(to_anthropic(call(nested(128))).warnings, std::vector<std::string>{malformed});
}

// The reverse pipeline: parse an Anthropic request, convert it to Open Responses and write it. The
// conversion result is used directly, with warnings but no failure branch, so only a parse failure
// returns early.
Converted from_anthropic(std::string_view text, bool strip = false) {
  auto parsed = parse_anthropic_request(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  if (!parsed) return {parsed.error().message, {}};
  EXPECT_TRUE(parsed->warnings.empty()) << text;
  auto out = convert_anthropic_request_to_open_responses(std::move(parsed->value), ConversionConfig{strip});
  Converted c{json::to_string(write_open_responses_request(out.value)), {}};
  for (auto& w : out.warnings) c.warnings.push_back(warning_text(w));
  return c;
}

// Same as run for the reverse direction; here input holds an Anthropic request and expected the
// written Open Responses request.
void run_from(const std::vector<ToAnthropicCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(from_anthropic(c.input, c.strip), c.expected) << c.name;
}

// An Anthropic request around messages (and other members).
std::string an_messages(std::string_view messages, std::string_view members = "") {
  // Wraps messages in a request on model m with max_tokens 100, which comes back as
  // max_output_tokens 100 in or_out; other members follow after a comma only when given.
  return R"({"model":"m","max_tokens":100,"messages":)" + std::string(messages) +
         (members.empty() ? "" : ",") + std::string(members) + "}";
}
// The written Open Responses request around an input list; `before` and
// `after` hold members sorting before "input" and after "model".
std::string or_out(std::string_view input, std::string_view before = "", std::string_view after = "") {
  // Members are written in key order, so before must carry its own trailing comma and after its
  // own leading comma; the cases here use after only.
  std::string s = "{";
  s += before;
  s += R"("input":)";
  s += input;
  s += R"(,"max_output_tokens":100,"model":"m")";
  s += after;
  return s + "}";
}

// Checks how Anthropic content blocks become Open Responses items. Server tool calls with no
// result are appended after all messages with status in_progress; a server tool other than web
// search and tool search is dropped with a warning. A tool search result gives a completed
// tool_search_call and a tool_search_output; an error result gives an incomplete call with null
// arguments and a changed warning.
TEST(RequestFromAnthropic, MessagesToItems) {
  // Thinking becomes a reasoning item with the signature as encrypted_content and the text as its
  // summary; redacted thinking becomes one with an empty summary and the data as
  // encrypted_content. With strip the signature goes and the redacted item disappears.
  const std::string thinking =
      R"([{"role":"assistant","content":[{"type":"thinking","thinking":"hmm","signature":"sig"},)"
      R"({"type":"redacted_thinking","data":"red"},{"type":"text","text":"done"}]}])";
  // A web search call and its result in the next message become one completed web_search_call
  // carrying the query and source URLs; these three warnings, in this order, name the message
  // holding the result. Empty title and encrypted content warn nothing, and an error entry makes
  // the call failed.
  const std::string title_warnings[] = {
      "messages[1].web_search_result.title | dropped | not supported in Open Responses",
      "messages[1].web_search_result.encrypted_content | dropped | not supported in Open Responses",
      "messages[1].web_search_result.page_age | dropped | not supported in Open Responses"};
  // A string or single text block becomes string content; an empty block list gives no item, while
  // an empty string is kept. Text and images stay one message, base64 images turning into data
  // URLs. A tool_use splits the assistant text around a function_call whose input is written as a
  // sorted JSON string. Tool results give function_call_output, "" for absent or empty content;
  // tool_reference blocks add a tool_search_output with the same call_id. Documents become
  // file_data titled by filename, file_url, or joined text; search results become title and texts
  // joined by newlines.
  run_from({
      {"plain string and a single assistant text",
       an_messages(R"([{"role":"user","content":"hi"},{"role":"assistant","content":[{"type":"text","text":"yo"}]},)"
                   R"({"role":"user","content":[]},{"role":"user","content":""}])"),
       {or_out(R"([{"content":"hi","role":"user","type":"message"},{"content":"yo","role":"assistant","type":"message"},)"
               R"({"content":"","role":"user","type":"message"}])"),
        {}}},
      {"text, images and text form one message",
       an_messages(R"([{"role":"user","content":[{"type":"text","text":"a"},)"
                   R"({"type":"image","source":{"type":"url","url":"https://x/i.png"}},)"
                   R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"AAA"}},)"
                   R"({"type":"text","text":"b"}]}])"),
       {or_out(R"([{"content":[{"text":"a","type":"input_text"},{"image_url":"https://x/i.png","type":"input_image"},)"
               R"({"image_url":"data:image/png;base64,AAA","type":"input_image"},{"text":"b","type":"input_text"}],)"
               R"("role":"user","type":"message"}])"),
        {}}},
      {"a tool call splits the assistant text",
       an_messages(R"([{"role":"assistant","content":[{"type":"text","text":"a"},)"
                   R"({"type":"tool_use","id":"t1","name":"f","input":{"b":1,"a":2}},{"type":"text","text":"c"}]}])"),
       {or_out(R"([{"content":"a","role":"assistant","type":"message"},)"
               R"({"arguments":"{\"a\":2,\"b\":1}","call_id":"t1","name":"f","type":"function_call"},)"
               R"({"content":"c","role":"assistant","type":"message"}])"),
        {}}},
      {"tool results",
       an_messages(R"([{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1"},)"
                   R"({"type":"tool_result","tool_use_id":"t2","content":"ok","is_error":true},)"
                   R"({"type":"tool_result","tool_use_id":"t3","content":[]},)"
                   R"({"type":"tool_result","tool_use_id":"t4","content":[{"type":"tool_reference","tool_name":"f"}]},)"
                   R"({"type":"tool_result","tool_use_id":"t5","content":[{"type":"text","text":"x"},)"
                   R"({"type":"image","source":{"type":"url","url":"u"}},)"
                   R"({"type":"document","source":{"type":"text","media_type":"text/plain","data":"D"},"title":"T"},)"
                   R"({"type":"search_result","source":"s","title":"Ti","content":[{"text":"one"}]},)"
                   R"({"type":"tool_reference","tool_name":"g"}]}]}])"),
       {or_out(R"([{"call_id":"t1","output":"","type":"function_call_output"},)"
               R"({"call_id":"t2","output":"ok","type":"function_call_output"},)"
               R"({"call_id":"t3","output":"","type":"function_call_output"},)"
               R"({"call_id":"t4","output":"","type":"function_call_output"},)"
               R"({"call_id":"t4","execution":"client","status":"completed","tools":[{"name":"f","type":"function"}],)"
               R"("type":"tool_search_output"},)"
               R"({"call_id":"t5","output":[{"text":"x","type":"input_text"},{"image_url":"u","type":"input_image"},)"
               R"({"file_data":"D","filename":"T","type":"input_file"},{"text":"Ti\none","type":"input_text"}],)"
               R"("type":"function_call_output"},)"
               R"({"call_id":"t5","execution":"client","status":"completed","tools":[{"name":"g","type":"function"}],)"
               R"("type":"tool_search_output"}])"),
        {}}},
      {"documents and search results",
       an_messages(R"([{"role":"user","content":[)"
                   R"({"type":"document","source":{"type":"base64","media_type":"application/pdf","data":"QUJD"},"title":"r.pdf"},)"
                   R"({"type":"document","source":{"type":"url","url":"https://x/d.pdf"},"context":"c"},)"
                   R"({"type":"document","source":{"type":"content","content":[{"type":"text","text":"p1"},)"
                   R"({"type":"image","source":{"type":"url","url":"u"}},{"type":"text","text":"p2"}]},"title":"gone"},)"
                   R"({"type":"search_result","source":"s","title":"T","content":[{"text":"one"},{"text":"two"}]}]}])"),
       {or_out(R"([{"content":[{"file_data":"QUJD","filename":"r.pdf","type":"input_file"},)"
               R"({"file_url":"https://x/d.pdf","type":"input_file"},{"text":"p1\np2","type":"input_text"},)"
               R"({"text":"T\none\ntwo","type":"input_text"}],"role":"user","type":"message"}])"),
        {}}},
      {"thinking and redacted thinking",
       an_messages(thinking),
       {or_out(R"([{"encrypted_content":"sig","summary":[{"text":"hmm","type":"summary_text"}],"type":"reasoning"},)"
               R"({"encrypted_content":"red","summary":[],"type":"reasoning"},)"
               R"({"content":"done","role":"assistant","type":"message"}])"),
        {}}},
      {"thinking stripped",
       an_messages(thinking),
       {or_out(R"([{"summary":[{"text":"hmm","type":"summary_text"}],"type":"reasoning"},)"
               R"({"content":"done","role":"assistant","type":"message"}])"),
        {}},
       true},
      {"a web search answered in the next message",
       an_messages(R"([{"role":"assistant","content":[{"type":"server_tool_use","id":"s1","name":"web_search",)"
                   R"("input":{"query":"q"}}]},{"role":"assistant","content":[{"type":"web_search_tool_result",)"
                   R"("tool_use_id":"s1","content":[{"type":"web_search_result","url":"https://a","title":"A",)"
                   R"("encrypted_content":"e","page_age":"1d"}]}]}])"),
       {or_out(R"([{"action":{"query":"q","sources":[{"type":"url","url":"https://a"}],"type":"search"},"id":"s1",)"
               R"("status":"completed","type":"web_search_call"}])"),
        {title_warnings[0], title_warnings[1], title_warnings[2]}}},
      {"a web search result for another call, with an error",
       an_messages(R"([{"role":"assistant","content":[{"type":"server_tool_use","id":"s1","name":"web_search",)"
                   R"("input":{"query":"q"}},{"type":"web_search_tool_result","tool_use_id":"s2","content":[)"
                   R"({"type":"web_search_result","url":"https://a","title":"","encrypted_content":""},)"
                   R"({"type":"web_search_tool_result_error","error_code":"max_uses_exceeded"}]}]}])"),
       {or_out(R"([{"action":{"type":"search"},"id":"s2","status":"failed","type":"web_search_call"}])"), {}}},
      {"unanswered server calls come last, other server tools are dropped",
       an_messages(R"([{"role":"user","content":"a"},{"role":"assistant","content":[{"type":"server_tool_use",)"
                   R"("id":"s1","name":"web_search","input":{"query":7}},{"type":"server_tool_use","id":"s0",)"
                   R"("name":"tool_search_tool_regex","input":{"pattern":"x"}},{"type":"server_tool_use","id":"s3",)"
                   R"("name":"tool_search_tool_bm25","input":{"query":"y"}}]},)"
                   R"({"role":"assistant","content":[{"type":"server_tool_use","id":"c1","name":"code_execution",)"
                   R"("input":{}},{"type":"text","text":"b"}]}])"),
       {or_out(R"([{"content":"a","role":"user","type":"message"},{"content":"b","role":"assistant","type":"message"},)"
               R"({"action":{"type":"search"},"id":"s1","status":"in_progress","type":"web_search_call"},)"
               R"({"arguments":{"query":"y"},"execution":"server","id":"s3","status":"in_progress",)"
               R"("type":"tool_search_call"}])"),
        {"messages[2].server_tool_use | dropped | unsupported server tool 'code_execution'"}}},
      {"tool search results",
       an_messages(R"([{"role":"assistant","content":[{"type":"server_tool_use","id":"ts1",)"
                   R"("name":"tool_search_tool_regex","input":{"query":"x"}},{"type":"tool_search_tool_result",)"
                   R"("tool_use_id":"ts1","content":{"type":"tool_search_tool_search_result","tool_references":[)"
                   R"({"type":"tool_reference","tool_name":"f"}]}},{"type":"tool_search_tool_result",)"
                   R"("tool_use_id":"ts2","content":{"type":"tool_search_tool_result_error","error_code":"unavailable",)"
                   R"("error_message":"m"}}]}])"),
       {or_out(R"([{"arguments":{"query":"x"},"execution":"server","id":"ts1","status":"completed",)"
               R"("type":"tool_search_call"},{"call_id":"ts1","execution":"server","status":"completed",)"
               R"("tools":[{"name":"f","type":"function"}],"type":"tool_search_output"},)"
               R"({"arguments":null,"execution":"server","id":"ts2","status":"incomplete","type":"tool_search_call"}])"),
        {"messages[0].tool_search_tool_result | changed | tool search failed with error: unavailable"}}},
      {"no messages", an_messages("[]"), {or_out("[]"), {}}},
  });
}

// Checks how request-level members convert. Web search tools keep only string entries of
// allowed_domains as filters and only string fields of an object user_location, here the city,
// with type approximate; max_uses, blocked_domains, allowed_callers and cache_control give one
// warning each. top_k, stop_sequences, container, inference_geo and metadata each warn, in that
// order, while temperature 1 is written as 1.0.
TEST(RequestFromAnthropic, RequestMembers) {
  // Every case sends this one user message, which comes back as hi_item.
  const std::string hi = R"([{"role":"user","content":"hi"}])";
  const std::string hi_item = R"([{"content":"hi","role":"user","type":"message"}])";
  // Builds one thinking case with max_tokens 100, so the budget is also the percentage: the
  // efforts match the effort_for_budget cases, 81 adds a point between 80 and 100, and summary
  // auto appears because no display is set.
  auto budget = [&](int tokens, std::string_view effort) -> ToAnthropicCase {
    return {"budget " + std::to_string(tokens),
            an_messages(hi, R"("thinking":{"type":"enabled","budget_tokens":)" + std::to_string(tokens) + "}"),
            {or_out(hi_item, "", R"(,"reasoning":{"effort":")" + std::string(effort) + R"(","summary":"auto"})"), {}}};
  };
  // With max_tokens 1 the budget share is not used: the effort falls back to medium with this
  // warning, and with display omitted no summary is written.
  const std::string too_small = "max_tokens | changed | max_tokens is too small for reasoning; defaulting effort to medium";
  // When output_config.effort is also present it wins over the budget, and both warnings are
  // given, too_small first.
  const std::string both = "output_config.effort | changed | both output_config.effort and thinking are present; using "
                           "output_config.effort";
  // Disabled thinking gives no reasoning unless output_config.effort is set; adaptive gives
  // summary auto, or an empty reasoning object when its display is omitted. A json_schema format
  // is written with the name json_schema. A system string, even empty, becomes a leading developer
  // message, and each system block one developer message, an unknown type with a warning. A 1h ttl
  // becomes 24h retention; other ttls vanish. Unknown tool types and malformed entries are skipped
  // silently, null schemas left out, any becomes required, standard becomes default, and an
  // unknown tier is dropped with a warning.
  run_from({
      budget(25, "medium"), budget(26, "high"), budget(5, "minimal"), budget(6, "low"), budget(100, "xhigh"),
      budget(0, "minimal"), budget(50, "high"), budget(80, "xhigh"), budget(81, "xhigh"),
      {"enabled with max_tokens 1",
       R"({"model":"m","max_tokens":1,"messages":[],"thinking":{"type":"enabled","budget_tokens":1,"display":"omitted"}})",
       {R"({"input":[],"max_output_tokens":1,"model":"m","reasoning":{"effort":"medium"}})", {too_small}}},
      {"enabled with max_tokens 0 and an effort",
       R"({"model":"m","max_tokens":0,"messages":[],"thinking":{"type":"enabled","budget_tokens":1},)"
       R"("output_config":{"effort":"low"}})",
       {R"({"input":[],"max_output_tokens":0,"model":"m","reasoning":{"effort":"low","summary":"auto"}})",
        {too_small, both}}},
      {"disabled with an effort",
       an_messages(hi, R"("thinking":{"type":"disabled"},"output_config":{"effort":"high"})"),
       {or_out(hi_item, "", R"(,"reasoning":{"effort":"high"})"), {}}},
      {"disabled alone", an_messages(hi, R"("thinking":{"type":"disabled"})"), {or_out(hi_item), {}}},
      {"adaptive alone", an_messages(hi, R"("thinking":{"type":"adaptive"})"),
       {or_out(hi_item, "", R"(,"reasoning":{"summary":"auto"})"), {}}},
      {"adaptive omitted", an_messages(hi, R"("thinking":{"type":"adaptive","display":"omitted"})"),
       {or_out(hi_item, "", R"(,"reasoning":{})"), {}}},
      {"adaptive with an effort",
       an_messages(hi, R"("thinking":{"type":"adaptive","display":"summarized"},"output_config":{"effort":"max"})"),
       {or_out(hi_item, "", R"(,"reasoning":{"effort":"max","summary":"auto"})"), {}}},
      {"effort alone and an output format",
       an_messages(hi, R"("output_config":{"effort":"xhigh","format":{"type":"json_schema","schema":{"type":"object"}}})"),
       {or_out(hi_item, "", R"(,"reasoning":{"effort":"xhigh"},"text":{"format":{"name":"json_schema",)"
                            R"("schema":{"type":"object"},"type":"json_schema"}})"),
        {}}},
      {"system text", an_messages(hi, R"("system":"")"),
       {or_out(R"([{"content":"","role":"developer","type":"message"},{"content":"hi","role":"user","type":"message"}])"),
        {}}},
      {"system blocks",
       an_messages(hi, R"("system":[{"type":"text","text":"A"},{"type":"other","text":"B","cache_control":{"type":"ephemeral"}}])"),
       {or_out(R"([{"content":"A","role":"developer","type":"message"},{"content":"B","role":"developer","type":"message"},)"
               R"({"content":"hi","role":"user","type":"message"}])"),
        {"system[1].type | changed | unknown Anthropic system block type 'other' treated as developer text"}}},
      {"cache ttl 1h", an_messages(hi, R"("cache_control":{"type":"ephemeral","ttl":"1h"})"),
       {or_out(hi_item, "", R"(,"prompt_cache_retention":"24h")"), {}}},
      {"other cache ttl", an_messages(hi, R"("cache_control":{"type":"ephemeral","ttl":"5m"})"), {or_out(hi_item), {}}},
      {"tools",
       an_messages(hi, R"("tools":[{"name":"f","description":"d","input_schema":{"type":"object"},"strict":true,)"
                       R"("cache_control":{"type":"ephemeral"},"type":"custom","defer_loading":true},)"
                       R"({"type":"web_search_20250305","name":"web_search","max_uses":5,"blocked_domains":[],)"
                       R"("allowed_domains":["a.org",3],"user_location":{"city":"Paris","country":1}},)"
                       R"({"type":"web_search","blocked_domains":["b.org"],"allowed_callers":null,"cache_control":{},)"
                       R"("allowed_domains":[3],"user_location":"x"},)"
                       R"({"type":"bash_20250124","name":"bash"},{"type":"web"},{"type":7},[1],)"
                       R"({"type":"tool_search_tool_bm25_20251119","name":"n"},{"type":"tool_search_tool"}])"),
       {or_out(hi_item, "",
               R"(,"tools":[{"defer_loading":true,"description":"d","name":"f","parameters":{"type":"object"},)"
               R"("strict":true,"type":"function"},{"filters":{"allowed_domains":["a.org"]},"type":"web_search",)"
               R"("user_location":{"city":"Paris","type":"approximate"}},{"type":"web_search"},)"
               R"({"execution":"server","type":"tool_search"},{"execution":"server","type":"tool_search"}])"),
        {"max_uses | dropped | not supported in Open Responses",
         "blocked_domains | dropped | not supported in Open Responses",
         "allowed_callers | dropped | not supported in Open Responses",
         "cache_control | dropped | not supported in Open Responses"}}},
      {"null schemas are absent in the hub",
       an_messages(hi, R"("tools":[{"name":"f","input_schema":null}],)"
                       R"("output_config":{"format":{"type":"json_schema","schema":null}})"),
       {or_out(hi_item, "", R"(,"text":{"format":{"name":"json_schema","type":"json_schema"}},)"
                            R"("tools":[{"name":"f","type":"function"}])"),
        {}}},
      {"only other tools", an_messages(hi, R"("tools":[{"type":"text_editor_20250728","name":"e"}])"),
       {or_out(hi_item, "", R"(,"tools":[])"), {}}},
      {"tool choice any", an_messages(hi, R"("tool_choice":{"type":"any","disable_parallel_tool_use":true})"),
       {or_out(hi_item, "", R"(,"tool_choice":"required")"), {}}},
      {"tool choice auto", an_messages(hi, R"("tool_choice":{"type":"auto"})"),
       {or_out(hi_item, "", R"(,"tool_choice":"auto")"), {}}},
      {"tool choice none", an_messages(hi, R"("tool_choice":{"type":"none"})"),
       {or_out(hi_item, "", R"(,"tool_choice":"none")"), {}}},
      {"tool choice tool", an_messages(hi, R"("tool_choice":{"type":"tool","name":"f"})"),
       {or_out(hi_item, "", R"(,"tool_choice":{"name":"f","type":"function"})"), {}}},
      {"tier standard", an_messages(hi, R"("service_tier":"standard")"),
       {or_out(hi_item, "", R"(,"service_tier":"default")"), {}}},
      {"tier auto", an_messages(hi, R"("service_tier":"auto")"), {or_out(hi_item, "", R"(,"service_tier":"auto")"), {}}},
      {"tier unknown", an_messages(hi, R"("service_tier":"batch")"),
       {or_out(hi_item), {"service_tier | dropped | unknown Anthropic service_tier 'batch'"}}},
      {"copied and dropped members",
       an_messages(hi, R"("metadata":{"user_id":"u"},"inference_geo":"eu","container":"c","stop_sequences":[],)"
                       R"("top_k":3,"stream":false,"top_p":0.9,"temperature":1)"),
       {or_out(hi_item, "", R"(,"stream":false,"temperature":1.0,"top_p":0.9)"),
        {"top_k | dropped | not supported in Open Responses", "stop_sequences | dropped | not supported in Open Responses",
         "container | dropped | not supported in Open Responses",
         "inference_geo | dropped | not supported in Open Responses",
         "metadata | dropped | Anthropic metadata structure differs"}}},
  });
}
}  // namespace
}  // namespace qx
