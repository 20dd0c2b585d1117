// Citations, search results, the stop reason and the service tier, read from
// buffered content (where their union readers meet them) and written back.
#include <gtest/gtest.h>

#include "anthropic/citations.hpp"
#include "anthropic/search_results.hpp"
#include "anthropic/service_tier.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "schema/codec.hpp"
#include "content_read.hpp"

namespace qx {
namespace {

using schema::Road;

// The written value, or the error text.
template <class T>
std::string buffered(std::string_view text, Road road = Road::Buffered) {
  // The scanner reads the test text and skip_to_view yields its content for the codec to read; a
  // failure here means the case's own text is malformed, not that the codec rejected it.
  json::Scanner sc(text);
  auto c = json::skip_to_view(sc);
  // The "bad test text: " prefix matches no expected result in any table, so a malformed case
  // fails its check instead of passing as an expected error.
  if (!c) return "bad test text: " + c.error().text();
  // The value starts value-initialized, and the codec fills it in place. On failure it is
  // discarded, so a partly read value never reaches the output.
  T out{};
  // The road defaults to Buffered, where the codec also accepts the integer tags and the sequence
  // forms these tables use. Road::Value is passed only where a case must show that the
  // buffered-only forms are refused.
  auto st = schema::read_view<schema::Codec<T>>(*c, out, road);
  // On success the value is written back, so each expected string lists members alphabetically
  // ("cited_text" before "type") and leaves out absent optional members. On failure the expected
  // string is the error's text, word for word.
  return st ? json::to_string(schema::write_value(out)) : st.error().text();
}

// A case pairs an input with a single expected string, either the written JSON or the exact error
// text, so both outcomes go through one EXPECT_EQ.
struct Case {
  const char* text;
  const char* result;
};

// Each of the five citation variants is read once, in a different form: a map with "type" first, a
// sequence, a map with "type" last, an integer tag, and a sequence again. In the sequence form the
// members follow the tag in field order; ["page_location","a",0,"t",1,2] gives cited_text "a",
// document_index 0, document_title "t", start_page_number 1, end_page_number 2. Integer tag 3
// selects the fourth variant, web_search_result_location. The "file_id" of char_location is absent
// from its written value.
TEST(AnthropicCitation, ReadsAndWritesEveryVariant) {
  const Case cases[] = {
      {R"({"type":"char_location","cited_text":"a","document_index":0,"document_title":"t","start_char_index":0,)"
       R"("end_char_index":1,"file_id":"f"})",
       R"({"cited_text":"a","document_index":0,"document_title":"t","end_char_index":1,"start_char_index":0,)"
       R"("type":"char_location"})"},
      {R"(["page_location","a",0,"t",1,2])",
       R"({"cited_text":"a","document_index":0,"document_title":"t","end_page_number":2,"start_page_number":1,)"
       R"("type":"page_location"})"},
      {R"({"end_block_index":3,"type":"content_block_location","cited_text":"a","document_index":1,)"
       R"("document_title":"t","start_block_index":2})",
       R"({"cited_text":"a","document_index":1,"document_title":"t","end_block_index":3,"start_block_index":2,)"
       R"("type":"content_block_location"})"},
      {R"({"type":3,"cited_text":"c","encrypted_index":"e","title":"t","url":"u"})",
       R"({"cited_text":"c","encrypted_index":"e","title":"t","type":"web_search_result_location","url":"u"})"},
      {R"(["search_result_location","c",1,2,3,"s","t"])",
       R"({"cited_text":"c","end_block_index":3,"search_result_index":1,"source":"s","start_block_index":2,)"
       R"("title":"t","type":"search_result_location"})"},
  };
  // The input text is streamed on failure, so the failing case is named in the output.
  for (auto& c : cases) EXPECT_EQ(buffered<AnthropicCitation>(c.text), c.result) << c.text;
}

// The error text depends on the form. An integer tag outside 0 <= i < 5 is an invalid value, a
// negative one is an invalid type, and names are matched case-sensitively. A sequence's length
// counts the elements after the tag: ["page_location","a",0] has 2 of the 5 expected. An empty
// sequence reports the missing tag, as a map without "type" does.
TEST(AnthropicCitation, Errors) {
  const Case cases[] = {
      {R"({"type":5})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {R"({"type":"Char_Location"})",
       "unknown variant `Char_Location`, expected one of `char_location`, `page_location`, `content_block_location`, "
       "`web_search_result_location`, `search_result_location`"},
      {R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"cited_text":"a"})", "missing field `type`"},
      {R"({"type":"page_location","type":"page_location"})", "duplicate field `type`"},
      {"[]", "missing field `type`"},
      {"null", "invalid type: null, expected internally tagged enum AnthropicCitation"},
      {R"(["page_location","a",0])",
       "invalid length 2, expected struct variant AnthropicCitation::PageLocation with 5 elements"},
      {R"(["web_search_result_location","c","e","t","u","x"])", "invalid length 5, expected 4 elements in sequence"},
      {R"({"type":"char_location","cited_text":"a","document_index":0,"document_title":null})",
       "invalid type: null, expected a string"},
      {R"({"type":"char_location","cited_text":"a","document_index":0,"start_char_index":0,"end_char_index":1})",
       "missing field `document_title`"},
      {R"({"type":"web_search_result_location","cited_text":"c","encrypted_index":7})",
       "invalid type: integer `7`, expected a string"},
      {R"({"type":"char_location","cited_text":"a","document_index":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"type":"char_location","cited_text":"a","document_index":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"type":"char_location","cited_text":"a","cited_text":"b"})", "duplicate field `cited_text`"},
  };
  // The same comparison runs over the error table. Each mismatch names its input.
  for (auto& c : cases) EXPECT_EQ(buffered<AnthropicCitation>(c.text), c.result) << c.text;
  // Integer tags belong to buffered content only.
  EXPECT_EQ(buffered<AnthropicCitation>(R"({"type":3,"cited_text":"c","encrypted_index":"e","title":"t","url":"u"})",
                                        Road::Value),
            "invalid type: integer `3`, expected variant identifier");
}

// A map's null page_age and unknown member "x" are both absent from the output. The sequence form
// needs page_age as its fourth element even though the map form may omit it: three elements after
// the tag is an error. Integer tag 1 selects the error variant, and 2 is out of range for the two
// variants.
TEST(AnthropicSearchResults, WebSearchItems) {
  const Case cases[] = {
      {R"({"type":"web_search_result","url":"u","title":"t","encrypted_content":"e","page_age":null,"x":1})",
       R"({"encrypted_content":"e","title":"t","type":"web_search_result","url":"u"})"},
      {R"(["web_search_result","u","t","e","2 days"])",
       R"({"encrypted_content":"e","page_age":"2 days","title":"t","type":"web_search_result","url":"u"})"},
      {R"(["web_search_result","u","t","e",null])",
       R"({"encrypted_content":"e","title":"t","type":"web_search_result","url":"u"})"},
      {R"({"type":1,"error_code":"max_uses_exceeded"})",
       R"({"error_code":"max_uses_exceeded","type":"web_search_tool_result_error"})"},
      {R"({"type":2})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"type":"image"})",
       "unknown variant `image`, expected `web_search_result` or `web_search_tool_result_error`"},
      {R"({"url":"u"})", "missing field `type`"},
      {R"({"type":"web_search_result","url":"u","title":"t"})", "missing field `encrypted_content`"},
      {R"(["web_search_result","u","t","e"])",
       "invalid length 3, expected struct variant AnthropicWebSearchToolResultItem::WebSearchResult with 4 elements"},
      {R"(["web_search_tool_result_error"])",
       "invalid length 0, expected struct variant AnthropicWebSearchToolResultItem::Error with 1 element"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum AnthropicWebSearchToolResultItem"},
  };
  for (auto& c : cases) EXPECT_EQ(buffered<AnthropicWebSearchToolResultItem>(c.text), c.result) << c.text;
}

// A tool reference without "type" is written with "tool_reference", while another type is kept as
// given. The sequence ["x","c"] reads type, then tool_name. Integer tag 0 selects the error
// variant, the first one the unknown-variant message lists. The map form may omit error_message,
// but the sequence form needs both elements.
TEST(AnthropicSearchResults, ToolSearchContentAndReferences) {
  const Case cases[] = {
      {R"({"type":"tool_search_tool_search_result","tool_references":[{"tool_name":"a"},{"type":"other",)"
       R"("tool_name":"b"},["x","c"]]})",
       R"({"tool_references":[{"tool_name":"a","type":"tool_reference"},{"tool_name":"b","type":"other"},)"
       R"({"tool_name":"c","type":"x"}],"type":"tool_search_tool_search_result"})"},
      {R"({"type":"tool_search_tool_search_result","tool_references":[]})",
       R"({"tool_references":[],"type":"tool_search_tool_search_result"})"},
      {R"({"type":"tool_search_tool_search_result","tool_references":null})",
       "invalid type: null, expected a sequence"},
      {R"({"type":"tool_search_tool_search_result","tool_references":[{"type":null,"tool_name":"a"}]})",
       "invalid type: null, expected a string"},
      {R"({"type":"tool_search_tool_search_result","tool_references":[{"type":"tool_reference"}]})",
       "missing field `tool_name`"},
      {R"({"type":"tool_search_tool_search_result","tool_references":[[]]})",
       "invalid length 1, expected struct AnthropicToolReference with 2 elements"},
      {R"({"type":"tool_search_tool_search_result","tool_references":[5]})",
       "invalid type: integer `5`, expected struct AnthropicToolReference"},
      {R"({"type":0,"error_code":"unavailable","extra":1})", R"({"error_code":"unavailable",)"
                                                             R"("type":"tool_search_tool_result_error"})"},
      {R"({"type":"tool_search_tool_result_error","error_code":"e","error_message":"m"})",
       R"({"error_code":"e","error_message":"m","type":"tool_search_tool_result_error"})"},
      {R"(["tool_search_tool_result_error","e"])",
       "invalid length 1, expected struct variant AnthropicToolSearchToolResultContent::Error with 2 elements"},
      {R"(["tool_search_tool_search_result",[],1])", "invalid length 2, expected 1 element in sequence"},
      {R"({"type":"x"})",
       "unknown variant `x`, expected `tool_search_tool_result_error` or `tool_search_tool_search_result`"},
  };
  for (auto& c : cases) EXPECT_EQ(buffered<AnthropicToolSearchToolResultContent>(c.text), c.result) << c.text;
}

// A stop reason is read from a string or from a map with a single key whose value is null or an
// empty object. A non-empty value such as 1, an empty map, or a number is refused.
TEST(AnthropicStopReasonAndServiceTier, Buffered) {
  const Case stop[] = {
      {R"("end_turn")", R"("end_turn")"},
      {R"({"max_tokens":null})", R"("max_tokens")"},
      {R"({"refusal":{}})", R"("refusal")"},
      {R"("END_TURN")",
       "unknown variant `END_TURN`, expected one of `end_turn`, `max_tokens`, `stop_sequence`, `tool_use`, "
       "`pause_turn`, `refusal`"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {R"({"max_tokens":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
  };
  for (auto& c : stop) EXPECT_EQ(buffered<AnthropicStopReason>(c.text), c.result) << c.text;

  // The service tier keeps any string verbatim, including "" and "Standard". Of the map forms,
  // only {"standard":null} reads; {"flex":null}, {"standard":{}} and non-strings all fall through
  // every variant of the untagged enum.
  const Case tier[] = {
      {R"("priority")", R"("priority")"},
      {R"("flex")", R"("flex")"},
      {R"("Standard")", R"("Standard")"},
      {R"("")", R"("")"},
      {R"({"standard":null})", R"("standard")"},
      {R"({"standard":{}})", "data did not match any variant of untagged enum AnthropicServiceTier"},
      {R"({"flex":null})", "data did not match any variant of untagged enum AnthropicServiceTier"},
      {"1", "data did not match any variant of untagged enum AnthropicServiceTier"},
      {"true", "data did not match any variant of untagged enum AnthropicServiceTier"},
      {"[]", "data did not match any variant of untagged enum AnthropicServiceTier"},
  };
  for (auto& c : tier) EXPECT_EQ(buffered<AnthropicServiceTier>(c.text), c.result) << c.text;

  // The role accepts only the three names its message lists, so "developer" is an unknown variant.
  EXPECT_EQ(buffered<AnthropicRole>(R"("developer")"),
            "unknown variant `developer`, expected one of `user`, `assistant`, `system`");
}

}  // namespace
}  // namespace qx
