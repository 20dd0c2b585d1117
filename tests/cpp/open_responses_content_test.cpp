// Content parts, annotations, log-probabilities, summaries, input content and
// web search actions, read from buffered content and written back.
#include <gtest/gtest.h>

#include "round_trip.hpp"

#include <limits>

#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/content.hpp"
#include "open_responses/web_search.hpp"
#include "schema/enum.hpp"
#include "schema/codec.hpp"
#include "content_read.hpp"

namespace qx {
namespace {

// One table row: the JSON text to read, and what round_trip must return for it.
struct Case {
  const char* in;
  const char* out;  // written JSON, or the error text
};

// Buffers the text (members in text order, repeats kept) and reads a T from it.
template <class T>
std::string round_trip(std::string_view text) {
  // Reading and writing are passed in as lambdas, so one helper serves every type. The result is
  // either the written value or the reader's error text, which is why one Case field holds both.
  return testdata::content_round_trip(
      text, [](const json::View& c) { return schema::read_from_view<T>(c); },
      [](const T& r) { return schema::write_value(r); });
}

// The table is taken by reference to a fixed-size array, so N is deduced and tables of any length
// pass without a count.
template <class T, std::size_t N>
void check_all(const Case (&cases)[N]) {
  // Streaming c.in into the assertion names the failing row, since all rows of a table share one
  // test.
  for (auto& c : cases) EXPECT_EQ(round_trip<T>(c.in), c.out) << c.in;
}

// Expected writes list members in sorted key order whatever the input order. They drop unknown
// members such as "x", omit null optional fields such as image_url, and leave file_id out of the
// written input_file.
TEST(ContentPart, ReadsAndWrites) {
  // Rows use three input shapes. One is a tagged object. Another is a numeric tag, read as a
  // variant index, so 1 picks output_text, the second of the eight kinds named in the
  // unknown-variant row. The third is a sequence whose first element is the tag, followed by the
  // fields in order. A start_index of 9 above an end_index of 2 is accepted as is.
  const Case cases[] = {
      {R"({"type":"output_text","text":"Hi"})", R"({"annotations":[],"logprobs":[],"text":"Hi","type":"output_text"})"},
      {R"({"type":"output_text","text":"Hi","annotations":[{"type":"url_citation","url":"u","title":"t","start_index":9,"end_index":2,"x":1}],"logprobs":[{"token":"a","logprob":-1,"bytes":[97],"top_logprobs":[{"token":"b","logprob":-0.5,"bytes":[]}]}]})",
       R"({"annotations":[{"end_index":2,"start_index":9,"title":"t","type":"url_citation","url":"u"}],"logprobs":[{"bytes":[97],"logprob":-1.0,"token":"a","top_logprobs":[{"bytes":[],"logprob":-0.5,"token":"b"}]}],"text":"Hi","type":"output_text"})"},
      {R"({"type":"input_image","image_url":null,"detail":"high"})", R"({"detail":"high","type":"input_image"})"},
      {R"({"type":"input_image","detail":{"low":{}}})", R"({"detail":"low","type":"input_image"})"},
      {R"({"type":"input_file","file_id":"f1"})", R"({"type":"input_file"})"},
      {R"({"filename":"a","type":"input_file","file_data":"d","file_url":"u"})",
       R"({"file_data":"d","file_url":"u","filename":"a","type":"input_file"})"},
      {R"({"type":"summary_text","text":"s"})", R"({"text":"s","type":"summary_text"})"},
      {R"({"type":"reasoning_text","text":"r"})", R"({"text":"r","type":"reasoning_text"})"},
      {R"({"type":"text","text":"t"})", R"({"text":"t","type":"text"})"},
      {R"({"type":1,"text":"x"})", R"({"annotations":[],"logprobs":[],"text":"x","type":"output_text"})"},
      {R"(["refusal","No"])", R"({"refusal":"No","type":"refusal"})"},
      {R"(["output_text","Hi",[]])", R"({"annotations":[],"logprobs":[],"text":"Hi","type":"output_text"})"},
      {R"(["input_image",null,null])", R"({"type":"input_image"})"},
      // Errors.
      {R"({"type":"output_text","text":"Hi","annotations":null})", "invalid type: null, expected a sequence"},
      {R"({"type":"output_text","annotations":[]})", "missing field `text`"},
      {R"({"type":"input_image","detail":"medium"})", "unknown variant `medium`, expected one of `low`, `high`, `auto`"},
      {R"({"type":"input_image","detail":{"low":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"type":"input_image","detail":{}})", "invalid value: map, expected map with a single key"},
      {R"({"type":"input_image","detail":5})", "invalid type: integer `5`, expected string or map"},
      {R"({"type":"image","image_url":"u"})",
       "unknown variant `image`, expected one of `input_text`, `output_text`, `text`, `summary_text`, "
       "`reasoning_text`, `refusal`, `input_image`, `input_file`"},
      {R"({"Type":"text","text":"x"})", "missing field `type`"},
      {R"({"type":8,"text":"x"})", "invalid value: integer `8`, expected variant index 0 <= i < 8"},
      {R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type":"text","type":"text","text":"x"})", "duplicate field `type`"},
      {R"({"type":"text","text":"x","text":"y"})", "duplicate field `text`"},
      {R"(["refusal"])", "invalid length 0, expected struct variant ContentPart::Refusal with 1 element"},
      {R"(["input_text","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"([])", "missing field `type`"},
      {R"(["output_text","Hi",[],[],0])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["input_image",null])", "invalid length 1, expected struct variant ContentPart::InputImage with 2 elements"},
      {"null", "invalid type: null, expected internally tagged enum ContentPart"},
      {R"({"type":"refusal","refusal":null})", "invalid type: null, expected a string"},
  };
  // In sequence form the length in an error counts the elements after the tag.
  // ["input_text","a","b"] has 2 against the 1 field an input_text takes. ["output_text","Hi",[]]
  // reads with 2 of its 3 fields, and a fourth is rejected.
  check_all<ContentPart>(cases);
}

// Each table below reads one nested type directly, so the errors are that type's own texts.
TEST(ContentPart, AnnotationsLogProbsAndSummaries) {
  // url_citation is the only annotation kind, so the numeric tag 0 selects it and 1 is out of
  // range. The indices must be non-negative integers, and a float such as 1.0 is rejected even
  // when whole.
  const Case annotations[] = {
      {R"({"type":0,"url":"u","title":"t","start_index":0,"end_index":1})",
       R"({"end_index":1,"start_index":0,"title":"t","type":"url_citation","url":"u"})"},
      {R"({"type":"url_citation","url":"u","title":"t","start_index":0})", "missing field `end_index`"},
      {R"({"type":"url_citation","url":"u","title":"t","start_index":-1,"end_index":2})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"type":"url_citation","url":"u","title":"t","start_index":1.0,"end_index":2})",
       "invalid type: floating point `1.0`, expected u64"},
      {R"({"type":"citation"})", "unknown variant `citation`, expected `url_citation`"},
      {R"({"type":1})", "invalid value: integer `1`, expected variant index 0 <= i < 1"},
      {"null", "null"},
  };
  // Wrapping in optional lets the top-level null row read as empty and write back as null.
  check_all<std::optional<Annotation>>(annotations);
  // The optional wrapper does not reach into sequences: a null element of a plain vector still
  // fails in the Annotation reader.
  EXPECT_EQ(round_trip<std::vector<Annotation>>("[null]"),
            "invalid type: null, expected internally tagged enum Annotation");

  // The integer -1 is accepted for logprob and written back as -1.0. Each byte must fit in 0 to
  // 255, and top_logprobs is required even when empty.
  const Case logprobs[] = {
      {R"({"token":"a","logprob":-1,"bytes":[97],"top_logprobs":[]})",
       R"({"bytes":[97],"logprob":-1.0,"token":"a","top_logprobs":[]})"},
      {R"({"token":"a","logprob":-1,"bytes":[97]})", "missing field `top_logprobs`"},
      {R"({"token":"a","logprob":-1,"bytes":[97,256],"top_logprobs":[]})", "invalid value: integer `256`, expected u8"},
      {R"({"token":"a","logprob":-1,"bytes":[true],"top_logprobs":[]})", "invalid type: boolean `true`, expected u8"},
      {R"({"token":"a","logprob":true,"bytes":[],"top_logprobs":[]})", "invalid type: boolean `true`, expected f64"},
      {R"({"token":"a","logprob":null,"bytes":[],"top_logprobs":[]})", "invalid type: null, expected f64"},
      {"5", "invalid type: integer `5`, expected struct LogProb"},
      {R"(["a",1,[],[],1])", "invalid length 5, expected 4 elements in sequence"},
  };
  // A LogProb in sequence form has four fields, so the five-element row fails on its length.
  check_all<LogProb>(logprobs);

  // The summary tag has one allowed name. Besides the plain string, it may be given as a one-key
  // map whose value is null.
  const Case summaries[] = {
      {R"({"type":"summary_text","text":"s"})", R"({"text":"s","type":"summary_text"})"},
      {R"({"type":{"summary_text":null},"text":"s"})", R"({"text":"s","type":"summary_text"})"},
      {R"({"type":"text","text":"s"})", "unknown variant `text`, expected `summary_text`"},
      {R"({"text":"s"})", "missing field `type`"},
      {R"(["summary_text"])", "invalid length 1, expected struct SummaryContent with 2 elements"},
  };
  check_all<SummaryContent>(summaries);

  // A log-probability that is not finite is written as null.
  LogProb nan{"a", std::numeric_limits<double>::quiet_NaN(), {}, {}};
  // Writing maps a non-finite logprob to null. The logprobs table shows that a null logprob is
  // rejected on read, so such a value does not come back through a read.
  EXPECT_EQ(json::to_string(write_log_prob(nan)), R"({"bytes":[],"logprob":null,"token":"a","top_logprobs":[]})");
}

// InputContent accepts either a string or an array of parts. Anything that fits neither gets one
// generic message that hides the inner error, so the part errors are checked separately below.
TEST(InputContent, ReadsAndWrites) {
  // Inside the array each part follows the part rules: unknown members are dropped, numeric tag 0
  // means input_text, object and sequence forms mix freely, and a null detail is omitted.
  const Case cases[] = {
      {R"("hi")", R"("hi")"},
      {"[]", "[]"},
      {R"([{"type":0,"text":"a","x":1},["input_text","b"],{"type":"output_text","text":"c"}])",
       R"([{"text":"a","type":"input_text"},{"text":"b","type":"input_text"},{"annotations":[],"logprobs":[],"text":"c","type":"output_text"}])"},
      {R"([{"type":"input_image","detail":null},{"type":"input_file"}])",
       R"([{"type":"input_image"},{"type":"input_file"}])"},
      {"null", "data did not match any variant of untagged enum InputContent"},
      {"{}", "data did not match any variant of untagged enum InputContent"},
      {R"([{"text":"a"}])", "data did not match any variant of untagged enum InputContent"},
      {R"([{"type":4}])", "data did not match any variant of untagged enum InputContent"},
  };
  check_all<InputContent>(cases);

  // A part's own error texts, as the part reader gives them.
  const Case parts[] = {
      {R"({"type":"text","text":"a"})",
       "unknown variant `text`, expected one of `input_text`, `output_text`, `input_image`, `input_file`"},
      {R"({"type":4})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"(["input_image","u"])", "invalid length 1, expected struct variant InputContentPart::Image with 2 elements"},
      {R"(["output_text","t"])", R"({"annotations":[],"logprobs":[],"text":"t","type":"output_text"})"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum InputContentPart"},
  };
  // InputContentPart has four kinds, so "text" and index 4 are rejected. A two-element output_text
  // sequence reads, and its absent fields are written as empty arrays.
  check_all<InputContentPart>(parts);

  // FunctionCallOutputValue likewise takes a string or an array of input parts. A numeric string
  // stays a string, while a bare number or an unknown part kind matches neither shape.
  const Case outputs[] = {
      {R"("42")", R"("42")"},
      {"[]", "[]"},
      {R"([{"type":"input_text","text":"42"}])", R"([{"text":"42","type":"input_text"}])"},
      {"null", "data did not match any variant of untagged enum FunctionCallOutputValue"},
      {"42", "data did not match any variant of untagged enum FunctionCallOutputValue"},
      {R"([{"type":"bogus"}])", "data did not match any variant of untagged enum FunctionCallOutputValue"},
  };
  check_all<FunctionCallOutputValue>(outputs);
}

// The field matchers compare names exactly, so a capitalised name yields nullopt rather than a
// match.
TEST(ContentPart, MemberMatchers) {
  EXPECT_EQ(identify_image_part_field("detail"), ImagePartField::Detail);
  EXPECT_EQ(identify_image_part_field("Detail"), std::nullopt);
  EXPECT_EQ(identify_file_part_field("file_url"), FilePartField::FileUrl);
  EXPECT_EQ(identify_output_text_part_field("logprobs"), OutputTextPartField::Logprobs);
}

// Actions are read through optional, so the null row writes back as null.
TEST(WebSearch, Actions) {
  // For search, empty queries and sources arrays are left out when written, the url member is
  // dropped, and a source's title is not written. A null url on open_page is allowed but still
  // counts as present, so a second url is a duplicate. The first type member decides the variant,
  // so an unknown first tag fails before a repeated tag is seen.
  const Case cases[] = {
      {"null", "null"},
      {R"({"type":"search"})", R"({"type":"search"})"},
      {R"({"type":"search","queries":[],"sources":[],"url":"x"})", R"({"type":"search"})"},
      {R"({"query":"q","type":"search","queries":["a","b"],"sources":[{"type":"url","url":"u","title":"t"},["api","v"]]})",
       R"({"queries":["a","b"],"query":"q","sources":[{"type":"url","url":"u"},{"type":"api","url":"v"}],"type":"search"})"},
      {R"({"type":"search","queries":null})", "invalid type: null, expected a sequence"},
      {R"({"type":"search","sources":null})", "invalid type: null, expected a sequence"},
      {R"({"type":"search","queries":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"type":"open_page","url":null})", R"({"type":"open_page"})"},
      {R"({"type":"open_page","url":null,"url":"u"})", "duplicate field `url`"},
      {R"({"type":"find_in_page"})", "missing field `pattern`"},
      {R"({"type":"find_in_page","pattern":"p"})", "missing field `url`"},
      {R"({"query":"q"})", "missing field `type`"},
      {R"({"type":"Search"})", "unknown variant `Search`, expected one of `search`, `open_page`, `find_in_page`"},
      {R"({"type":"x","type":"search"})", "unknown variant `x`, expected one of `search`, `open_page`, `find_in_page`"},
      {R"({"type":"search","type":"x"})", "duplicate field `type`"},
      {R"({"type":2,"pattern":"p","url":"u"})", R"({"pattern":"p","type":"find_in_page","url":"u"})"},
      {R"({"type":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"(["search"])", "invalid length 0, expected struct variant WebSearchAction::Search with 3 elements"},
      {R"(["search","q"])", R"({"query":"q","type":"search"})"},
      {R"(["open_page"])", "invalid length 0, expected struct variant WebSearchAction::OpenPage with 1 element"},
      {R"(["open_page","u",1])", "invalid length 2, expected 1 element in sequence"},
      {R"(["find_in_page","p"])", "invalid length 1, expected struct variant WebSearchAction::FindInPage with 2 elements"},
      {R"(["find_in_page","p","u",1])", "invalid length 3, expected 2 elements in sequence"},
      {R"("search")", "invalid type: string \"search\", expected internally tagged enum WebSearchAction"},
      {R"({"type":"search","sources":[{"url":"u"}]})", "missing field `type`"},
      {R"({"type":"search","sources":[["u"]]})", "invalid length 1, expected struct WebSearchSource with 2 elements"},
      {R"({"type":"search","sources":[["a","b","c"]]})", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"search","sources":[5]})", "invalid type: integer `5`, expected struct WebSearchSource"},
  };
  // In sequence form ["search"] with no fields is rejected while ["search","q"] reads. As for
  // content parts, the counts in the length errors leave out the tag.
  check_all<std::optional<WebSearchAction>>(cases);
}

// WebSearchStatus is read through the item-level enum wrapper rather than round_trip, so the view
// is built by hand here.
TEST(WebSearch, StatusAtItemLevel) {
  using S = schema::ItemEnum<WebSearchStatus>;
  auto read = [](std::string_view text) {
    json::Scanner sc(text);
    // Each input must scan to a value, since c is dereferenced on the next read.
    auto c = json::skip_to_view(sc);
    // Starts from the value-initialised status, which a successful read overwrites with the
    // variant it found.
    WebSearchStatus s{};
    auto st = schema::read_view<S>(*c, s, schema::Road::Value);
    // Returns the written status on success and the error text otherwise, the same shape
    // round_trip gives.
    return st ? json::to_string(schema::write_value(s)) : st.error().text();
  };
  // A one-key map naming the variant is accepted with a null or empty-object value, as for the
  // image detail.
  EXPECT_EQ(read(R"({"completed":null})"), R"("completed")");
  EXPECT_EQ(read(R"({"searching":{}})"), R"("searching")");
  // Variant names are case-sensitive.
  EXPECT_EQ(read(R"("Completed")"),
            "unknown variant `Completed`, expected one of `in_progress`, `searching`, `completed`, `incomplete`, "
            "`failed`");
  // A map must have exactly one key.
  EXPECT_EQ(read(R"({"a":null,"b":null})"), "invalid value: map, expected map with a single key");
  // A sequence is neither of the two accepted shapes, string or map.
  EXPECT_EQ(read("[]"), "invalid type: sequence, expected string or map");
}

}  // namespace
}  // namespace qx
