// Open Responses stream events: every kind read from a JSON value and written
// back, the catch-all, the input-only tags, and the reading errors (which
// carry no position, since events are read from values).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/events.hpp"
#include "schema/codec.hpp"

namespace qx {
namespace {

// Reads the event text through a JSON value and writes it back; or the error.
// The event reader and the generic value-road read must agree, and so must
// the read straight from the text and the writer straight to text.
std::string round_trip(std::string_view text) {
  // The text is parsed into one JSON value first, and every reader below then works from that same
  // value. A disagreement between the readers therefore shows up as a failed expectation here, not
  // as a different returned string.
  auto v = json::parse_value(text);
  // This prefix is used by no expected string. Text that is not JSON at all can never pass as an
  // event or as one of the expected reading errors.
  if (!v) return "bad test input: " + v.error().text();
  // The event reader proper. Its result, or its error message behind "error: ", is what every test
  // compares against.
  auto e = read_open_responses_stream_event(*v);
  // The generic schema road reads the same value. It must agree with the dedicated reader on both
  // successes and error messages.
  auto generic = schema::read_from_value<OpenResponsesStreamEvent>(*v);
  // Errors become "error: " plus the message. This lets ReadingErrors compare against "error: "
  // followed by the bare message, e.g. "error: missing field `type`" for "{}".
  std::string out = e ? json::to_string(write_open_responses_stream_event(*e)) : "error: " + e.error().text();
  std::string out_generic =
      generic ? json::to_string(schema::write_value(*generic)) : "error: " + generic.error().text();
  // Both roads are compared as final strings, so both must produce the same written JSON or the
  // identical error wording.
  EXPECT_EQ(out, out_generic);
  // A third road reads straight from the text, without building a JSON value first.
  auto from_text = read_open_responses_stream_event_text(text);
  // The string starts as the error prefix, so the failure branch only needs to append the message.
  // The success branch clears it first, because the writer adds to the end of whatever string it
  // is given.
  std::string out_text = "error: ";
  if (from_text) {
    out_text.clear();
    append_open_responses_stream_event(out_text, *from_text);
  } else {
    out_text += from_text.error().text();
  }
  // Reading from text must match the value road exactly. The text has already parsed as JSON
  // above, so the errors expected here are event errors, which carry no position.
  EXPECT_EQ(out_text, out);
  return out;
}

// Read from text and written to text, or the error with its position.
std::string text_trip(std::string_view text) {
  auto e = read_open_responses_stream_event_text(text);
  if (!e) return "error: " + e.error().text();
  std::string out;
  append_open_responses_stream_event(out, *e);
  return out;
}

// Returns the variant index of the event read from the text. On a reading failure it returns 999,
// a number no entry of kKinds uses, so the index check fails instead of matching by chance.
std::size_t variant_of(std::string_view text) {
  auto v = json::parse_value(text);
  auto e = read_open_responses_stream_event(*v);
  return e ? e->index() : 999;
}

// A response, an item, parts, an annotation and a log-probability, each as
// the writers write them, so that an event made of them writes back unchanged.
#define RESP                                                                                                       \
  R"({"created_at":1,"error":null,"id":"resp_1","incomplete_details":null,"instructions":null,"metadata":null,)" \
  R"("model":"m","object":"response","output":[],"previous_response_id":null,"status":"in_progress",)"          \
  R"("temperature":null,"top_p":null})"
// Like RESP, each piece lists its members sorted by key. RESP also spells out its optional members
// as null, because the response writer writes them that way; any difference would break exact
// write-back.
#define ITEM \
  R"({"arguments":"{}","call_id":"call_1","id":"fc_1","name":"f","status":"completed","type":"function_call"})"
// Empty annotations and logprobs stay as [] in the written form rather than being dropped.
#define OUTPUT_TEXT_PART R"({"annotations":[],"logprobs":[],"text":"","type":"output_text"})"
// A summary part. It is shared by the two summary part events and reused in the reading errors as
// a part that makes an array too long.
#define SUMMARY_PART R"({"text":"S","type":"summary_text"})"
// An annotation with every member present, so the annotation added event writes it back whole.
#define ANNOTATION R"({"end_index":5,"start_index":0,"title":"t","type":"url_citation","url":"https://x"})"
// A log-probability with an empty top_logprobs, placed in the output text delta so that a
// non-empty logprobs list also writes back unchanged.
#define LOGPROB R"({"bytes":[72],"logprob":-0.5,"token":"H","top_logprobs":[]})"

// Pairs an event text with the variant index it must read as.
struct Kind {
  // The text is in written form, with keys sorted. That lets EveryKindReadsAndWritesBack demand
  // that the output equal the input byte for byte.
  std::size_t index;
  const char* text;  // as written: members sorted, "type" among them
};

// One event of every named kind, in variant order.
const Kind kKinds[] = {
    {0, R"({"response":)" RESP R"(,"sequence_number":0,"type":"response.created"})"},
    {1, R"({"response":)" RESP R"(,"sequence_number":1,"type":"response.queued"})"},
    {2, R"({"response":)" RESP R"(,"sequence_number":2,"type":"response.in_progress"})"},
    {3, R"({"response":)" RESP R"(,"sequence_number":3,"type":"response.completed"})"},
    {4, R"({"response":)" RESP R"(,"sequence_number":4,"type":"response.failed"})"},
    {5, R"({"response":)" RESP R"(,"sequence_number":5,"type":"response.incomplete"})"},
    {6, R"({"item":)" ITEM R"(,"output_index":1,"sequence_number":6,"type":"response.output_item.added"})"},
    {7, R"({"item":)" ITEM R"(,"output_index":1,"sequence_number":7,"type":"response.output_item.done"})"},
    {8, R"({"content_index":2,"item_id":"msg_1","output_index":1,"part":)" OUTPUT_TEXT_PART
        R"(,"sequence_number":8,"type":"response.content_part.added"})"},
    {9, R"({"content_index":2,"item_id":"msg_1","output_index":1,"part":{"refusal":"no","type":"refusal"},)"
        R"("sequence_number":9,"type":"response.content_part.done"})"},
    {10, R"({"content_index":0,"delta":"Hi","item_id":"msg_1","logprobs":[)" LOGPROB
         R"(],"obfuscation":"xy","output_index":0,"sequence_number":10,"type":"response.output_text.delta"})"},
    {11, R"({"content_index":0,"item_id":"msg_1","logprobs":[],"output_index":0,"sequence_number":11,"text":"Hi",)"
         R"("type":"response.output_text.done"})"},
    {12, R"({"annotation":)" ANNOTATION R"(,"annotation_index":3,"content_index":0,"item_id":"msg_1",)"
         R"("output_index":0,"sequence_number":12,"type":"response.output_text.annotation.added"})"},
    {13, R"({"content_index":0,"delta":"No","item_id":"msg_1","output_index":0,"sequence_number":13,)"
         R"("type":"response.refusal.delta"})"},
    {14, R"({"content_index":0,"item_id":"msg_1","output_index":0,"refusal":"No","sequence_number":14,)"
         R"("type":"response.refusal.done"})"},
    {15, R"({"content_index":1,"delta":"r","item_id":"rs_1","obfuscation":"","output_index":0,"sequence_number":15,)"
         R"("type":"response.reasoning.delta"})"},
    {16, R"({"content_index":1,"item_id":"rs_1","output_index":0,"sequence_number":16,"text":"r",)"
         R"("type":"response.reasoning.done"})"},
    {17, R"({"item_id":"rs_1","output_index":0,"part":)" SUMMARY_PART
         R"(,"sequence_number":17,"summary_index":2,"type":"response.reasoning_summary_part.added"})"},
    {18, R"({"item_id":"rs_1","output_index":0,"part":)" SUMMARY_PART
         R"(,"sequence_number":18,"summary_index":2,"type":"response.reasoning_summary_part.done"})"},
    {19, R"({"delta":"S","item_id":"rs_1","output_index":0,"sequence_number":19,"summary_index":2,)"
         R"("type":"response.reasoning_summary_text.delta"})"},
    {20, R"({"item_id":"rs_1","output_index":0,"sequence_number":20,"summary_index":2,"text":"S",)"
         R"("type":"response.reasoning_summary_text.done"})"},
    {21, R"({"delta":"{\"a\"","item_id":"fc_1","obfuscation":"o","output_index":0,"sequence_number":21,)"
         R"("type":"response.function_call_arguments.delta"})"},
    {22, R"({"arguments":"{}","item_id":"fc_1","output_index":0,"sequence_number":22,)"
         R"("type":"response.function_call_arguments.done"})"},
    {23, R"({"delta":"x","item_id":"ctc_1","output_index":0,"sequence_number":23,)"
         R"("type":"response.custom_tool_call_input.delta"})"},
    {24, R"({"input":"x","item_id":"ctc_1","output_index":0,"sequence_number":24,)"
         R"("type":"response.custom_tool_call_input.done"})"},
    {25, R"({"item_id":"ws_1","output_index":0,"sequence_number":25,"type":"response.web_search_call.in_progress"})"},
    {26, R"({"item_id":"ws_1","output_index":0,"sequence_number":26,"type":"response.web_search_call.searching"})"},
    {27, R"({"item_id":"ws_1","output_index":0,"sequence_number":27,"type":"response.web_search_call.completed"})"},
    {28, R"({"sequence_number":18446744073709551615,"type":"keepalive"})"},
    {29, R"({"code":"server_error","message":"boom","param":"p","sequence_number":29,"type":"error"})"},
    {30, R"({"type":"Unknown"})"},
};

// Each kind is checked twice: its text must select variant k.index, and reading then writing it
// must give the text back. The keepalive entry uses 18446744073709551615, the largest u64, so the
// whole range survives. The last entry is the catch-all, whose "Unknown" tag reads as index 30 and
// writes back as itself.
TEST(OpenResponsesEvents, EveryKindReadsAndWritesBack) {
  for (const auto& k : kKinds) {
    // One test covers all 31 entries, so the trace labels any failure with the event text.
    SCOPED_TRACE(k.text);
    EXPECT_EQ(variant_of(k.text), k.index);
    EXPECT_EQ(round_trip(k.text), k.text);
  }
}

// The array form takes the members by position in declaration order.
TEST(OpenResponsesEvents, ArrayFormMatchesObjectForm) {
  // A case pairs an array-form input with the object form the writers produce from it.
  struct Case {
    const char* array;
    const char* written;
  };
  // An array holds the tag first, then the members in declaration order. For example,
  // ["response.web_search_call.searching",1,4,"ws"] reads sequence_number 1, output_index 4 and
  // item_id "ws". Likewise ["error",1,null,"m"] gives code null, which is absent when written,
  // message "m", and no param.
  const Case cases[] = {
      {R"(["response.created",3,)" RESP "]",
       R"({"response":)" RESP R"(,"sequence_number":3,"type":"response.created"})"},
      {R"(["response.refusal.done",1,"msg",0,0,"No"])",
       R"({"content_index":0,"item_id":"msg","output_index":0,"refusal":"No","sequence_number":1,)"
       R"("type":"response.refusal.done"})"},
      // logprobs may be left off the end of an output text done event.
      {R"(["response.output_text.done",1,"msg_1",0,0,"Hi"])",
       R"({"content_index":0,"item_id":"msg_1","logprobs":[],"output_index":0,"sequence_number":1,"text":"Hi",)"
       R"("type":"response.output_text.done"})"},
      {R"(["response.output_text.delta",1,"msg_1",0,0,"Hi",[],null])",
       R"({"content_index":0,"delta":"Hi","item_id":"msg_1","logprobs":[],"output_index":0,"sequence_number":1,)"
       R"("type":"response.output_text.delta"})"},
      {R"(["response.reasoning.delta",1,"rs",0,0,"d",null])",
       R"({"content_index":0,"delta":"d","item_id":"rs","output_index":0,"sequence_number":1,)"
       R"("type":"response.reasoning.delta"})"},
      {R"(["response.output_text.annotation.added",1,"m",0,0,0,null])",
       R"({"annotation_index":0,"content_index":0,"item_id":"m","output_index":0,"sequence_number":1,)"
       R"("type":"response.output_text.annotation.added"})"},
      // Web search events carry output_index before item_id.
      {R"(["response.web_search_call.searching",1,4,"ws"])",
       R"({"item_id":"ws","output_index":4,"sequence_number":1,"type":"response.web_search_call.searching"})"},
      {R"(["keepalive",7])", R"({"sequence_number":7,"type":"keepalive"})"},
      // code and param may be left off the end; null is absent.
      {R"(["error",1,null,"m"])", R"({"message":"m","sequence_number":1,"type":"error"})"},
      {R"(["something.else"])", R"({"type":"Unknown"})"},
  };
  // Every array goes through round_trip, so the generic reader and the text reader must accept the
  // array form as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.array);
    EXPECT_EQ(round_trip(c.array), c.written);
  }
}

// What reading changes: input-only tags, nulls for optional members, missing
// logprobs, members an event does not have, the catch-all.
TEST(OpenResponsesEvents, ReadingNormalises) {
  // The input may be loose; the written form is what comes out after reading and writing once.
  struct Case {
    const char* in;
    const char* written;
  };
  // Input-only tags become their output spellings, e.g. response.reasoning_text.delta is written
  // as response.reasoning.delta. Null optional members vanish, and a missing logprobs is written
  // as []. Unknown members such as "Delta", which differs only in case, or "call_id" are skipped.
  // An item of a kind the output item does not know becomes {"type":"Unknown"} inside the event.
  const Case cases[] = {
      {R"({"type":"response.reasoning_text.delta","sequence_number":1,"item_id":"rs","output_index":0,)"
       R"("content_index":0,"delta":"d"})",
       R"({"content_index":0,"delta":"d","item_id":"rs","output_index":0,"sequence_number":1,)"
       R"("type":"response.reasoning.delta"})"},
      {R"({"type":"response.reasoning_text.done","sequence_number":1,"item_id":"rs","output_index":0,)"
       R"("content_index":0,"text":"t"})",
       R"({"content_index":0,"item_id":"rs","output_index":0,"sequence_number":1,"text":"t",)"
       R"("type":"response.reasoning.done"})"},
      {R"({"type":"response.output_text.delta","sequence_number":3,"item_id":"msg_1","output_index":0,)"
       R"("content_index":0,"delta":"Hi","obfuscation":null,"Delta":1,"call_id":"c"})",
       R"({"content_index":0,"delta":"Hi","item_id":"msg_1","logprobs":[],"output_index":0,"sequence_number":3,)"
       R"("type":"response.output_text.delta"})"},
      {R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,)"
       R"("content_index":0,"annotation_index":0,"annotation":null})",
       R"({"annotation_index":0,"content_index":0,"item_id":"m","output_index":0,"sequence_number":1,)"
       R"("type":"response.output_text.annotation.added"})"},
      // A function call arguments delta skips a content_index; an error event its status.
      {R"({"type":"response.function_call_arguments.delta","sequence_number":1,"item_id":"fc","output_index":0,)"
       R"("delta":"","content_index":9,"obfuscation":null})",
       R"({"delta":"","item_id":"fc","output_index":0,"sequence_number":1,)"
       R"("type":"response.function_call_arguments.delta"})"},
      {R"({"type":"error","sequence_number":1,"message":"m","code":null,"param":null,"status":500})",
       R"({"message":"m","sequence_number":1,"type":"error"})"},
      // A summary part event takes a part of any kind.
      {R"({"type":"response.reasoning_summary_part.added","sequence_number":1,"item_id":"rs","output_index":0,)"
       R"("summary_index":0,"part":{"type":"refusal","refusal":"r"},"logprobs":[],"annotations":[{"x":1}]})",
       R"({"item_id":"rs","output_index":0,"part":{"refusal":"r","type":"refusal"},"sequence_number":1,)"
       R"("summary_index":0,"type":"response.reasoning_summary_part.added"})"},
      // An item of a kind the output item does not know.
      {R"({"type":"response.output_item.added","sequence_number":1,"output_index":0,"item":{"type":"mcp_call"}})",
       R"({"item":{"type":"Unknown"},"output_index":0,"sequence_number":1,"type":"response.output_item.added"})"},
      // Tags are matched whole, exactly: anything else is the catch-all.
      {R"({"type":"Response.Created","sequence_number":1,"response":null})", R"({"type":"Unknown"})"},
      {R"({"type":"response.created ","x":[1,{"y":null}]})", R"({"type":"Unknown"})"},
      {R"({"type":"response.created.extra"})", R"({"type":"Unknown"})"},
      {R"({"type":""})", R"({"type":"Unknown"})"},
      {R"({"type":"Unknown"})", R"({"type":"Unknown"})"},
  };
  // Matching is exact: a case change, a trailing space, an extra suffix or an empty tag all select
  // the catch-all. The catch-all drops every other member, even a "response":null that
  // response.completed rejects in ReadingErrors.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(round_trip(c.in), c.written);
  }
}

// Each case gives an input and the exact message expected after "error: ".
TEST(OpenResponsesEvents, ReadingErrors) {
  struct Case {
    const char* in;
    const char* error;
  };
  // Array-length messages count the members after the tag. Too few says "struct variant ... with N
  // elements"; too many says "N elements in sequence". For example, ["keepalive"] has 0 of 1, and
  // ["keepalive",7,8] has 2 where 1 is expected. A tag the reader does not know takes no members
  // in array form, so ["nothing.known",1] fails with "expected 0 elements".
  const Case cases[] = {
      // The union.
      {R"("keepalive")",
       R"(invalid type: string "keepalive", expected internally tagged enum OpenResponsesStreamEvent)"},
      {"null", "invalid type: null, expected internally tagged enum OpenResponsesStreamEvent"},
      {"5", "invalid type: integer `5`, expected internally tagged enum OpenResponsesStreamEvent"},
      {"{}", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"type":null})", "invalid type: null, expected variant identifier"},
      {R"([0,1])", "invalid type: integer `0`, expected variant identifier"},
      {R"(["nothing.known",1])", "invalid length 1, expected 0 elements in sequence"},
      // Array forms, short and long.
      {R"(["response.created",3])",
       "invalid length 1, expected struct variant OpenResponsesStreamEvent::ResponseCreated with 2 elements"},
      {R"(["response.output_item.added"])",
       "invalid length 0, expected struct variant OpenResponsesStreamEvent::OutputItemAdded with 3 elements"},
      {R"(["response.created",3,)" RESP ",7]", "invalid length 3, expected 2 elements in sequence"},
      {R"(["keepalive"])",
       "invalid length 0, expected struct variant OpenResponsesStreamEvent::Keepalive with 1 element"},
      {R"(["keepalive",7,8])", "invalid length 2, expected 1 element in sequence"},
      {R"(["error",1])", "invalid length 2, expected struct variant OpenResponsesStreamEvent::Error with 4 elements"},
      {R"(["response.refusal.done",1,"msg",0,0])",
       "invalid length 4, expected struct variant OpenResponsesStreamEvent::RefusalDone with 5 elements"},
      {R"(["response.refusal.done",1,"msg",0,0,"No","x"])", "invalid length 6, expected 5 elements in sequence"},
      {R"(["response.reasoning.delta",1,"rs",0,0,"d"])",
       "invalid length 5, expected struct variant OpenResponsesStreamEvent::ReasoningDelta with 6 elements"},
      {R"(["response.reasoning_summary_text.delta",1,"rs",0,0,"d",null,9])",
       "invalid length 7, expected 6 elements in sequence"},
      {R"(["response.output_text.delta",1,"msg_1",0,0,"Hi"])",
       "invalid length 6, expected struct variant OpenResponsesStreamEvent::OutputTextDelta with 7 elements"},
      {R"(["response.output_text.delta",1,"msg_1",0,0,"Hi",[]])",
       "invalid length 6, expected struct variant OpenResponsesStreamEvent::OutputTextDelta with 7 elements"},
      {R"(["response.output_text.annotation.added",1,"m",0,0,0])",
       "invalid length 5, expected struct variant OpenResponsesStreamEvent::OutputTextAnnotationAdded with 6 elements"},
      {R"(["response.content_part.added",1,"m",0,0,)" SUMMARY_PART R"(,1])",
       "invalid length 6, expected 5 elements in sequence"},
      // Missing members, first in declaration order.
      {R"({"type":"response.created"})", "missing field `sequence_number`"},
      {R"({"type":"response.created","sequence_number":1})", "missing field `response`"},
      {R"({"type":"response.output_item.done","sequence_number":1,"item":)" ITEM "}", "missing field `output_index`"},
      {R"({"type":"response.refusal.done","sequence_number":4,"item_id":"msg","output_index":0,"content_index":0,)"
       R"("delta":"No"})",
       "missing field `refusal`"},
      {R"({"type":"response.reasoning.done","sequence_number":4,"item_id":"rs","output_index":0,"content_index":0,)"
       R"("delta":"No"})",
       "missing field `text`"},
      {R"({"type":"response.reasoning_summary_part.done","sequence_number":1,"item_id":"rs","output_index":0,)"
       R"("content_index":0,"part":)" SUMMARY_PART "}",
       "missing field `summary_index`"},
      {R"({"type":"response.refusal.delta","sequence_number":1,"item_id":"m","output_index":0,"summary_index":0,)"
       R"("delta":"d"})",
       "missing field `content_index`"},
      {R"({"type":"response.reasoning_summary_text.done","sequence_number":1})", "missing field `item_id`"},
      {R"({"type":"response.output_text.annotation.added","sequence_number":1,"item_id":"m","output_index":0,)"
       R"("content_index":0})",
       "missing field `annotation_index`"},
      {R"({"type":"response.content_part.done","Sequence_Number":1})", "missing field `sequence_number`"},
      {R"({"type":"error","sequence_number":1})", "missing field `message`"},
      {R"({"type":"response.custom_tool_call_input.done","sequence_number":1,"item_id":"c","output_index":0,)"
       R"("delta":"x"})",
       "missing field `input`"},
      // Values of the wrong kind; of two bad members the first by name is reported.
      {R"({"type":"keepalive","sequence_number":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"type":"keepalive","sequence_number":2.0})", "invalid type: floating point `2.0`, expected u64"},
      {R"({"type":"keepalive","sequence_number":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"type":"keepalive","sequence_number":null})", "invalid type: null, expected u64"},
      {R"({"type":"keepalive","sequence_number":"1"})", R"(invalid type: string "1", expected u64)"},
      {R"({"type":"response.reasoning.delta","sequence_number":1,"item_id":"rs","output_index":0,)"
       R"("content_index":0,"delta":"d","obfuscation":5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"type":"response.output_text.done","sequence_number":1,"item_id":"m","output_index":0,)"
       R"("content_index":-1,"text":5})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"type":"response.output_text.done","sequence_number":1,"item_id":"m","output_index":0,)"
       R"("content_index":0,"text":"t","logprobs":null})",
       "invalid type: null, expected a sequence"},
      {R"({"type":"response.refusal.delta","delta":5,"item_id":6})", "invalid type: integer `5`, expected a string"},
      {R"({"type":"response.reasoning.delta","delta":5,"sequence_number":"x"})",
       "invalid type: integer `5`, expected a string"},
      {R"({"type":"response.web_search_call.completed","item_id":null})", "invalid type: null, expected a string"},
      {R"({"type":"response.reasoning_summary_part.added","summary_index":-1})",
       "invalid value: integer `-1`, expected u64"},
      // Payload readers' errors pass through; "response" sorts before "sequence_number".
      {R"({"type":"response.completed","sequence_number":-1,"response":null})",
       "invalid type: null, expected struct OpenResponsesResponse"},
      {R"({"type":"response.reasoning_summary_part.added","part":{"type":"picture"}})",
       "unknown variant `picture`, expected one of `input_text`, `output_text`, `text`, `summary_text`, "
       "`reasoning_text`, `refusal`, `input_image`, `input_file`"},
      {R"({"type":"response.output_item.added","item":5})",
       "invalid type: integer `5`, expected internally tagged enum OutputItem"},
  };
  // A wrong-typed member is reported before any missing one: the web_search_call case reports
  // item_id null although sequence_number is also absent. Among wrong-typed members the first by
  // key wins, so "delta" beats "item_id" and "response" beats "sequence_number". A u64 member
  // rejects 2.0 even though it is integral, and rejects -1 as a value.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Every road in round_trip must report the same message, because round_trip also checks the
    // generic reader and the text reader against each other.
    EXPECT_EQ(round_trip(c.in), std::string("error: ") + c.error);
  }
}

// From text the outcome is the text's JSON value's: a later member replaces
// an earlier one, errors name the first failing member in key order and carry
// no position, tags are strings; malformed text fails as parse_value does.
TEST(OpenResponsesEvents, ReadingFromText) {
  // A case pairs raw text with the written event, or with the error message behind "error: ".
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"( {"sequence_number":1,"type":"keepalive"} )", R"({"sequence_number":1,"type":"keepalive"})"},
      {R"({"type":"response.reasoning_text.done","text":"t","item_id":"r","output_index":0,"content_index":1,)"
       R"("sequence_number":2,"extra":[{"x":[1,2.5e3]}]})",
       R"({"content_index":1,"item_id":"r","output_index":0,"sequence_number":2,"text":"t",)"
       R"("type":"response.reasoning.done"})"},
      {R"({"sequence_number":1,"type":"keepalive","sequence_number":2})",
       R"({"sequence_number":2,"type":"keepalive"})"},
      {R"({"type":"error","type":"keepalive","sequence_number":3})", R"({"sequence_number":3,"type":"keepalive"})"},
      {R"({"type":"nope","sequence_number":"x"})", R"({"type":"Unknown"})"},
      {R"(["keepalive",4])", R"({"sequence_number":4,"type":"keepalive"})"},
      {R"({"type":"error","message":5,"code":6})", R"(error: invalid type: integer `6`, expected a string)"},
      {R"({"type":15,"sequence_number":1})", R"(error: invalid type: integer `15`, expected variant identifier)"},
      {R"({"type":"keepalive"})", "error: missing field `sequence_number`"},
      {R"({"type":"keepalive","sequence_number":1} x)", "error: trailing characters at line 1 column 42"},
      {R"({"type":"keepalive","sequence_number":1)", "error: EOF while parsing an object at line 1 column 39"},
      {R"({"type":"keepalive","sequence_number":01})", "error: invalid number at line 1 column 40"},
      {"", "error: EOF while parsing a value at line 1 column 0"},
      // A repeated member inside an untagged union is read as the value holds it.
      {R"({"type":"response.created","sequence_number":0,"response":{"created_at":1,"id":"r","model":"m",)"
       R"("object":"response","output":[],"status":"completed","tool_choice":{"type":"function","name":"a",)"
       R"("name":"b","tools":[],"mode":"auto"}}})",
       R"({"response":{"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,)"
       R"("metadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,)"
       R"("status":"completed","temperature":null,"tool_choice":{"name":"b","type":"function"},"top_p":null},)"
       R"("sequence_number":0,"type":"response.created"})"},
  };
  // Each case is checked twice: against its expected string, and against the value road built
  // below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The expected strings pin the exact wording, positions included.
    EXPECT_EQ(text_trip(c.in), c.out);
    // The reference is built by parsing to a value first.
    auto v = json::parse_value(c.in);
    // A parse failure is carried over unchanged, so the text reader's syntax errors must match
    // parse_value's word for word, line and column included.
    auto e = v ? read_open_responses_stream_event(*v) : std::unexpected(v.error());
    // On success the reference is the written event; on failure it is the error prefixed the same
    // way text_trip prefixes it.
    std::string reference = e ? json::to_string(write_open_responses_stream_event(*e)) : "error: " + e.error().text();
    // Direct text reading must equal the value road in every case, success or error. This is what
    // makes the text reader a drop-in for parsing followed by read_open_responses_stream_event.
    EXPECT_EQ(text_trip(c.in), reference);
  }
}

// The identifier returns the variant index, in the same numbering as kKinds.
TEST(OpenResponsesEvents, TagIdentification) {
  EXPECT_EQ(identify_open_responses_stream_event_type("response.output_text.delta"), 10u);
  // Both input-only reasoning_text tags resolve to the indices of their output spellings, 15 and
  // 16, so they share one variant.
  EXPECT_EQ(identify_open_responses_stream_event_type("response.reasoning_text.delta"), 15u);
  EXPECT_EQ(identify_open_responses_stream_event_type("response.reasoning_text.done"), 16u);
  EXPECT_EQ(identify_open_responses_stream_event_type("error"), 29u);
  // The catch-all's own tag resolves to 30, which is why {"type":"Unknown"} writes back as itself.
  EXPECT_EQ(identify_open_responses_stream_event_type("Unknown"), 30u);
  // A trailing space is enough to fall to the catch-all, because tags are matched whole.
  EXPECT_EQ(identify_open_responses_stream_event_type("keepalive "), 30u);
  // The tag function goes the other way and yields the output spelling. Variant 15 therefore
  // writes as response.reasoning.delta, never as the input-only reasoning_text form.
  EXPECT_EQ(open_responses_stream_event_tag(15), "response.reasoning.delta");
}

// The member matchers of the payloads whose names two descriptions spell
// differently: exact names only, everything else is the skip position.
TEST(OpenResponsesEvents, MemberMatchers) {
  // Each matcher returns a member's position in declaration order, the order the array form uses.
  // Any other name gets one past the last position, the skip position, and is ignored when
  // reading.
  EXPECT_EQ(identify_tool_call_delta_event_field("sequence_number"), 0u);
  EXPECT_EQ(identify_tool_call_delta_event_field("delta"), 3u);
  EXPECT_EQ(identify_tool_call_delta_event_field("obfuscation"), 4u);
  // content_index is not a member of the tool call delta, so a content_index sent with a function
  // call arguments delta is dropped, as ReadingNormalises shows.
  EXPECT_EQ(identify_tool_call_delta_event_field("content_index"), 5u);
  // "Delta" differs from "delta" only in case and still goes to the skip position.
  EXPECT_EQ(identify_tool_call_delta_event_field("Delta"), 5u);
  EXPECT_EQ(identify_custom_tool_call_input_done_event_field("input"), 3u);
  // A leading space is enough to miss "input"; no trimming is done.
  EXPECT_EQ(identify_custom_tool_call_input_done_event_field(" input"), 4u);
  EXPECT_EQ(identify_error_event_field("param"), 3u);
  // status is not a member of the error event, so a "status":500 in the input is skipped and never
  // written.
  EXPECT_EQ(identify_error_event_field("status"), 4u);
  // part sits at 4, after sequence_number, item_id, output_index and summary_index.
  EXPECT_EQ(identify_reasoning_summary_part_event_field("part"), 4u);
  EXPECT_EQ(identify_reasoning_summary_text_delta_event_field("obfuscation"), 5u);
  // The reasoning delta has six members in its array form, so 6 is its skip position.
  // summary_index belongs to the summary events only.
  EXPECT_EQ(identify_reasoning_delta_event_field("summary_index"), 6u);
}

// open_responses_events_to_json turns a list of events into one JSON value per event, in order, or
// fails as a whole.
TEST(OpenResponsesEvents, ListConversion) {
  // An empty list is a success with an empty result, not an error.
  auto empty = open_responses_events_to_json({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // The events are built directly. Keepalive takes its sequence_number. Error takes
  // sequence_number, code, message and param, in the order its array form uses.
  std::vector<OpenResponsesStreamEvent> events{ore::Keepalive{3}, ore::Unknown{},
                                               ore::Error{4, std::nullopt, "m", std::nullopt}};
  auto values = open_responses_events_to_json(events);
  ASSERT_TRUE(values);
  // The values are wrapped in one JSON array to compare as a single string. Order is kept, each
  // element has sorted keys, and the error's nullopt code and param are left out.
  EXPECT_EQ(json::to_string(json::Value(*values)),
            R"([{"sequence_number":3,"type":"keepalive"},{"type":"Unknown"},)"
            R"({"message":"m","sequence_number":4,"type":"error"}])");
}

}  // namespace
}  // namespace qx
