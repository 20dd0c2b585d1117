// The Open Responses response: reading payload text (with unknown-member
// warnings), reading buffered content (inside stream events), writing back.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/output.hpp"
#include "open_responses/response.hpp"
#include "fixtures.hpp"
#include "schema/codec.hpp"
#include "content_read.hpp"

namespace qx {
namespace {

// Result of one read of payload text followed by a write-back, so a success and a failure can be
// compared as one string.
struct RoundTrip {
  std::string text;  // written value, or the error text
  // Paths of the members reported as dropped, in the order the warnings came; left empty when the
  // read fails.
  std::vector<std::string> fields;
};

// Reads payload text as a response. On failure it checks the failure kind and returns the message
// with no paths. On success it writes the value back, serializes it, and collects each warning's
// path after checking the action and the fixed message. EXPECT rather than ASSERT keeps the checks
// going, so the caller still gets a string to compare.
RoundTrip round_trip(std::string_view payload) {
  auto r = parse_open_responses_response(payload);
  if (!r) {
    // Every rejected payload in these cases must fail schema validation, not some other kind of
    // failure; the message is still returned for the caller's own comparison.
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation);
    return {r.error().message, {}};
  }
  // The expected strings in this file all list object members in alphabetical order, because they
  // are compared byte for byte with this serialized write-back.
  RoundTrip out{json::to_string(write_open_responses_response(r->value)), {}};
  // Only drop warnings are produced here; a warning of any other action or wording fails the check
  // but its path is still recorded.
  for (auto& w : r->warnings) {
    EXPECT_EQ(w.action, WarningAction::Dropped);
    EXPECT_EQ(w.message, "unknown Open Responses response field dropped");
    out.fields.push_back(w.field);
  }
  return out;
}

// Reads JSON text as buffered content (the road of a response inside a
// stream event), then writes the result back.
template <class T>
std::string read_buffered(std::string_view text) {
  // The text must parse as plain JSON first; if it does not, the failure names the text and an
  // empty string is returned, so the comparison fails too.
  auto v = json::parse_value(text);
  EXPECT_TRUE(v.has_value()) << text;
  if (!v) return "";
  // The parsed value is serialized again, so the reader sees the serializer's normalized text
  // rather than the literal input.
  std::string t = json::to_string(*v);
  // The same reader as the text road, but on the Buffered road. As the cases show, that road
  // accepts integer tags and map-form statuses, and its errors carry no line or column.
  auto r = schema::read_from_view<T>(json::View(t, true), schema::Road::Buffered);
  // Success yields the written value and failure yields the error text, so callers compare one
  // string either way.
  return r ? json::to_string(schema::write_value(*r)) : r.error().text();
}

// Edits a JSON value at a dotted path (array positions in decimal): removes
// the member when `replacement` is empty, else sets it.
void edit(json::Value& root, std::string_view path, std::optional<json::Value> replacement) {
  // `at` walks down from the root one segment at a time while `path` is consumed from the front.
  json::Value* at = &root;
  while (true) {
    // `seg` is the text before the first dot, or the whole remainder when no dot is left; in that
    // case `last` marks the final segment.
    auto dot = path.find('.');
    std::string_view seg = path.substr(0, dot);
    bool last = dot == std::string_view::npos;
    // Inside an array the segment is a decimal position; the index must be in range or the edit
    // fails.
    if (auto* arr = at->if_array()) {
      // std::stoul throws on a segment that is not a number, so an object key can never be used as
      // an array position.
      std::size_t i = std::stoul(std::string(seg));
      // ASSERT in a void helper only returns from `edit`; the failure is recorded and the calling
      // test goes on with the value as far as it was edited.
      ASSERT_LT(i, arr->size()) << path;
      if (last) {
        // An array element can only be replaced, never removed, so a drop that ends at an array
        // position fails.
        ASSERT_TRUE(replacement.has_value());
        (*arr)[i] = *replacement;
        return;
      }
      at = &(*arr)[i];
    } else {
      // Anything that is not an array must be an object; a scalar in the middle of the path fails
      // here.
      auto* obj = at->if_object();
      ASSERT_NE(obj, nullptr) << path;
      if (last) {
        // A replacement sets the member; the cases rely on this to overwrite members that already
        // exist, such as `reasoning` or `temperature`. A drop must actually erase something, so a
        // drop naming an absent member fails.
        if (replacement) obj->insert(std::string(seg), *replacement);
        else ASSERT_TRUE(obj->erase(seg)) << seg;
        return;
      }
      // A missing intermediate member yields null and stops the walk. For example,
      // "tools.0.description" goes through object key `tools`, then array position 0, then erases
      // `description`.
      at = obj->find(seg);
      ASSERT_NE(at, nullptr) << seg;
    }
    // Only reached for a segment that is not the last, so `dot` is never npos here.
    path.remove_prefix(dot + 1);
  }
}

// Builds the reasoning settings as written by the writer when only the summary is present, as
// null. The fixture cases use it to replace the recorded `reasoning` value.
json::Value summary_null() { return json::make_object({{"summary", json::Value()}}); }

// Every recorded Open Responses response reads and writes back as the
// recorded value with its unknown members dropped (and warned about, in text
// order), members written only when present dropped where they were null,
// float members written as floats, and the reasoning settings' summary
// always written.
TEST(OpenResponsesResponse, RecordedFixturesRoundTrip) {
  // One change to the recorded JSON; an empty `value` removes the member at `path`.
  struct Edit {
    const char* path;
    std::optional<json::Value> value;
  };
  // A fixture file, the warning paths expected in text order, and the edits that turn the recorded
  // JSON into the expected write-back.
  struct Case {
    const char* file;
    std::vector<std::string> unknown;
    std::vector<Edit> edits;
  };
  // An empty optional, used as the marker for "remove this member".
  const std::optional<json::Value> drop;
  // For example, the function-call fixture warns about `reasoning.?.generate_summary` and then
  // `user`. Its expected write-back loses `max_output_tokens`, `user` and the first tool's
  // `description`, and gets `reasoning` replaced with a null summary. The explicit 1.0 and 0.0
  // values put `temperature` and `top_p` in float form.
  const Case cases[] = {
      {"responses-response-function-call.json",
       {"reasoning.?.generate_summary", "user"},
       {{"max_output_tokens", drop}, {"reasoning", summary_null()}, {"user", drop}, {"tools.0.description", drop}}},
      {"responses-response-reasoning-encrypted.json",
       {"billing", "prompt_cache_retention", "user"},
       {{"billing", drop},
        {"max_output_tokens", drop},
        {"max_tool_calls", drop},
        {"prompt_cache_key", drop},
        {"prompt_cache_retention", drop},
        {"safety_identifier", drop},
        {"user", drop},
        {"temperature", json::Value(1.0)},
        {"top_p", json::Value(1.0)}}},
      {"responses-response-structured-output.json",
       {"billing", "prompt_cache_retention", "user"},
       {{"billing", drop},
        {"max_output_tokens", drop},
        {"max_tool_calls", drop},
        {"prompt_cache_key", drop},
        {"prompt_cache_retention", drop},
        {"safety_identifier", drop},
        {"user", drop},
        {"reasoning", summary_null()},
        {"tools.0.description", drop}}},
      {"responses-response-text-basic.json",
       {"billing", "prompt_cache_retention", "user"},
       {{"billing", drop},
        {"max_output_tokens", drop},
        {"max_tool_calls", drop},
        {"prompt_cache_key", drop},
        {"prompt_cache_retention", drop},
        {"safety_identifier", drop},
        {"user", drop},
        {"reasoning", summary_null()}}},
      {"responses-response-web-search-url-citations.json",
       {"user"},
       {{"max_output_tokens", drop},
        {"user", drop},
        {"reasoning", summary_null()},
        {"temperature", json::Value(0.0)},
        {"top_p", json::Value(1.0)},
        {"output.2.content.0.logprobs", json::Value(json::Array{})},
        {"tools.0.user_location.city", drop},
        {"tools.0.user_location.region", drop},
        {"tools.0.user_location.timezone", drop}}},
  };
  // Each fixture is checked independently; an ASSERT failure inside `edit` ends only that edit.
  for (auto& c : cases) {
    // Failures carry the fixture name so a mismatch can be traced to its file.
    SCOPED_TRACE(c.file);
    std::string text = testdata::read_text(std::string(QX_FIXTURES_DIR) + "/" + c.file);
    // The expected value comes from the same text through the same serializer, so member order and
    // number formatting match whenever the edits are right.
    auto expected = json::parse_value(text);
    ASSERT_TRUE(expected.has_value());
    // Edits are applied in listed order, each on the already edited value.
    for (auto& e : c.edits) edit(*expected, e.path, e.value);
    auto got = round_trip(text);
    EXPECT_EQ(got.text, json::to_string(*expected));
    EXPECT_EQ(got.fields, c.unknown);
    // Written back, a response reads again to the same text, with nothing unknown.
    auto again = round_trip(got.text);
    EXPECT_EQ(again.text, got.text);
    EXPECT_TRUE(again.fields.empty());
  }
}

// Write-back of a response holding only the six required members: the seven nullable members, from
// `error` to `top_p`, appear as null. Thirteen members in all, in alphabetical order.
constexpr const char* kMinimalWritten =
    R"({"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,)"
    R"("model":"m","object":"response","output":[],"previous_response_id":null,"status":"completed",)"
    R"("temperature":null,"top_p":null})";

// Checks which members are always written, which vanish when null, and how integers are written
// for float and integer members.
TEST(OpenResponsesResponse, NullableMembersAndNumberKinds) {
  struct Case {
    const char* payload;
    const char* written;
  };
  // The third case also shows that `object` is free text, `status` may be a single-key map, and a
  // u64 at its maximum survives. Duplicate `metadata` keys keep the last value ("b" becomes "2")
  // with no warning. In the usage cases `total_tokens` is not checked against the sum, and the
  // array form maps positions to input, output and total tokens, then input and output details.
  const Case cases[] = {
      // The six required members: the seven nullable ones come back as null.
      {R"({"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[]})",
       kMinimalWritten},
      // Members written only when present, given as null, are dropped.
      {R"({"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[],)"
       R"("usage":null,"completed_at":null,"tools":null,"text":null,"reasoning":null,"top_p":null,"metadata":null})",
       kMinimalWritten},
      // Float members given integers come back as floats; integer members stay integers.
      {R"({"id":"r","object":"chat.completion","created_at":0,"status":{"in_progress":null},"model":"m","output":[],)"
       R"("top_p":1,"temperature":0,"presence_penalty":-2,"frequency_penalty":0.5,"top_logprobs":0,)"
       R"("max_output_tokens":18446744073709551615,"max_tool_calls":3,"completed_at":7,"store":false,)"
       R"("background":true,"parallel_tool_calls":false,"truncation":"auto","service_tier":"flex",)"
       R"("metadata":{"b":"1","a":"x","b":"2"},"instructions":"","previous_response_id":"p",)"
       R"("safety_identifier":"s","prompt_cache_key":"k","error":{"code":"","message":"m"},)"
       R"("incomplete_details":{"reason":"max_output_tokens"}})",
       R"({"background":true,"completed_at":7,"created_at":0,"error":{"code":"","message":"m"},)"
       R"("frequency_penalty":0.5,"id":"r","incomplete_details":{"reason":"max_output_tokens"},"instructions":"",)"
       R"("max_output_tokens":18446744073709551615,"max_tool_calls":3,"metadata":{"a":"x","b":"2"},"model":"m",)"
       R"("object":"chat.completion","output":[],"parallel_tool_calls":false,"presence_penalty":-2.0,)"
       R"("previous_response_id":"p","prompt_cache_key":"k","safety_identifier":"s","service_tier":"flex",)"
       R"("status":"in_progress","store":false,"temperature":0.0,"top_logprobs":0,"top_p":1.0,"truncation":"auto"})"},
      // Usage: input details only when present, output details always (null when absent).
      {R"({"id":"r","object":"response","created_at":1,"status":"queued","model":"m","output":[],)"
       R"("usage":{"input_tokens":10,"output_tokens":5,"total_tokens":1,"input_tokens_details":null,)"
       R"("output_tokens_details":null}})",
       R"({"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,)"
       R"("model":"m","object":"response","output":[],"previous_response_id":null,"status":"queued",)"
       R"("temperature":null,"top_p":null,"usage":{"input_tokens":10,"output_tokens":5,)"
       R"("output_tokens_details":null,"total_tokens":1}})"},
      {R"({"id":"r","object":"response","created_at":1,"status":"failed","model":"m","output":[],)"
       R"("usage":[10,5,15,{"cached_tokens":18446744073709551615,"cache_write_tokens":0},[2]]})",
       R"({"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,)"
       R"("model":"m","object":"response","output":[],"previous_response_id":null,"status":"failed",)"
       R"("temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":)"
       R"({"cache_write_tokens":0,"cached_tokens":18446744073709551615},"output_tokens":5,)"
       R"("output_tokens_details":{"reasoning_tokens":2},"total_tokens":15}})"},
      // Reasoning settings: summary always written; the array form may stop after effort.
      {R"({"id":"r","object":"response","created_at":1,"status":"incomplete","model":"m","output":[],)"
       R"("reasoning":["high"]})",
       R"({"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,)"
       R"("model":"m","object":"response","output":[],"previous_response_id":null,"reasoning":{"effort":"high",)"
       R"("summary":null},"status":"incomplete","temperature":null,"top_p":null})"},
      {R"({"id":"r","object":"response","created_at":1,"status":"completed","model":"m","output":[],)"
       R"("reasoning":{"summary":"auto"},"text":{}})",
       R"({"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,)"
       R"("model":"m","object":"response","output":[],"previous_response_id":null,"reasoning":{"summary":"auto"},)"
       R"("status":"completed","temperature":null,"text":{},"top_p":null})"},
  };
  // None of these payloads has an unknown member, so no case may warn.
  for (auto& c : cases) {
    auto got = round_trip(c.payload);
    EXPECT_EQ(got.text, c.written) << c.payload;
    EXPECT_TRUE(got.fields.empty()) << c.payload;
  }
}

// The 31-element array form: element i is the i-th member in declaration order.
std::string array_form(std::size_t n, const char* usage = "null") {
  std::string s = R"(["r","response",1,"completed","m",[])";
  // Position 22 only gets `usage` when n is at least 23; otherwise the argument is ignored.
  for (std::size_t i = 6; i < n; ++i) s += i == 22 ? std::string(",") + usage : std::string(",null");
  return s + "]";
}

TEST(OpenResponsesResponse, ArrayFormLengths) {
  // The full-length array form reads exactly like the minimal object form.
  EXPECT_EQ(round_trip(array_form(31)).text, kMinimalWritten);
  // One element short is a length error, positioned at the closing bracket.
  EXPECT_EQ(round_trip(array_form(30)).text,
            "invalid length 30, expected struct OpenResponsesResponse with 31 elements at line 1 column 157");
  // On the text road one element too many is not counted; reading stops after 31 and the rest
  // counts as trailing characters.
  EXPECT_EQ(round_trip(array_form(32)).text, "trailing characters at line 1 column 163");
  std::string comma = array_form(31);
  // Turns the closing bracket into a comma and closes again, giving "...,null,]", which is
  // rejected as a trailing comma rather than as a length problem.
  comma.back() = ',';
  comma += ']';
  EXPECT_EQ(round_trip(comma).text,
            "trailing comma at line 1 column 163");
  // An unknown member of a record at an array position carries the index.
  auto p = round_trip(array_form(31, R"({"input_tokens":1,"output_tokens":2,"total_tokens":3,"x":0})"));
  EXPECT_EQ(p.fields, (std::vector<std::string>{"22.?.x"}));

  // Buffered content: the surplus is counted, and unknown members vanish silently.
  EXPECT_EQ(read_buffered<OpenResponsesResponse>(array_form(31)), kMinimalWritten);
  // Unlike the text road, the buffered road counts the surplus and reports it as a length error,
  // with no position.
  EXPECT_EQ(read_buffered<OpenResponsesResponse>(array_form(32)),
            "invalid length 32, expected 31 elements in sequence");
  EXPECT_EQ(read_buffered<OpenResponsesResponse>(array_form(30)),
            "invalid length 30, expected struct OpenResponsesResponse with 31 elements");
}

// The top-level `x` appears twice and is reported twice, with no duplicate error. `usage.?.x` is
// reported once even though its value nests further. Unknown members inside output items, tools
// and `text.format` are dropped from the write-back without any warning, while `metadata` keeps
// `x` as an ordinary entry.
TEST(OpenResponsesResponse, UnknownMemberPaths) {
  auto p = round_trip(
      R"({"x":1,"id":"r","object":"response","created_at":1,"status":"completed","model":"m",)"
      R"("output":[{"type":"message","id":"i","status":"completed","role":"assistant","content":[],"title":"t"},)"
      R"({"type":"item_reference","id":"z"}],)"
      R"("usage":{"input_tokens":1,"x":{"deep":[1]},"output_tokens":2,"total_tokens":3,)"
      R"("input_tokens_details":{"cached_tokens":0,"x":null},"output_tokens_details":{"reasoning_tokens":0,"x":1}},)"
      R"("error":{"code":"c","message":"m","x":1},"incomplete_details":{"reason":"r","x":1},)"
      R"("text":{"x":1,"format":{"type":"text","x":1}},"reasoning":{"generate_summary":null},)"
      R"("tools":[{"type":"function","name":"f","x":1}],"tool_choice":"auto","metadata":{"x":"1"},"x":2})");
  EXPECT_EQ(p.fields, (std::vector<std::string>{"x", "usage.?.x", "usage.?.input_tokens_details.?.x",
                                                "usage.?.output_tokens_details.?.x", "error.?.x",
                                                "incomplete_details.?.x", "text.?.x", "reasoning.?.generate_summary",
                                                "x"}));
  EXPECT_EQ(p.text,
            R"({"created_at":1,"error":{"code":"c","message":"m"},"id":"r","incomplete_details":{"reason":"r"},)"
            R"("instructions":null,"metadata":{"x":"1"},"model":"m","object":"response","output":[{"content":[],)"
            R"("id":"i","role":"assistant","status":"completed","type":"message"},{"type":"Unknown"}],)"
            R"("previous_response_id":null,"reasoning":{"summary":null},"status":"completed","temperature":null,)"
            R"("text":{"format":{"type":"text"}},"tool_choice":"auto","tools":[{"name":"f","type":"function"}],)"
            R"("top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":2,)"
            R"("output_tokens_details":{"reasoning_tokens":0},"total_tokens":3}})");

  // A member named in another letter case is unknown; the record then misses the real one.
  auto q = round_trip(R"({"id":"r","object":"o","created_at":1,"status":"completed","model":"m","output":[],)"
                      R"("usage":{"Input_tokens":1,"output_tokens":2,"total_tokens":3}})");
  EXPECT_EQ(q.text, "missing field `input_tokens` at line 1 column 144");

  // Read from buffered content, the same members are dropped without a trace.
  EXPECT_EQ(read_buffered<OpenResponsesResponse>(
                R"({"x":1,"id":"r","object":"response","created_at":1,"status":{"completed":{}},"model":"m",)"
                R"("output":[],"usage":[1,2,3,null,null]})"),
            R"({"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,)"
            R"("model":"m","object":"response","output":[],"previous_response_id":null,"status":"completed",)"
            R"("temperature":null,"top_p":null,"usage":{"input_tokens":1,"output_tokens":2,)"
            R"("output_tokens_details":null,"total_tokens":3}})");
}

TEST(OpenResponsesResponse, ReadingErrors) {
  // The six required members with an object of "o"; sub-record cases append one member and close
  // the object.
  const std::string head = R"({"id":"r","object":"o","created_at":1,"status":"completed","model":"m","output":[],)";
  struct Case {
    std::string payload;
    const char* error;
  };
  // Missing members are reported in declaration order: `status` is named even though `model`
  // follows it. The position is where the object ends, for example column 2 for "{}". A type error
  // in a present member wins over any missing member, and "1e3" reads as the float 1000.0, which a
  // u64 member rejects.
  const Case cases[] = {
      {"{}", "missing field `id` at line 1 column 2"},
      {R"({"id":"r"})", "missing field `object` at line 1 column 10"},
      {R"({"id":"r","object":"o","created_at":1,"model":"m"})", "missing field `status` at line 1 column 50"},
      // A type error of a present member comes before every missing member.
      {R"({"id":"r","model":5})", "invalid type: integer `5`, expected a string at line 1 column 19"},
      {R"({"id":"r","usage":null,"usage":null})", "duplicate field `usage` at line 1 column 30"},
      {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
      {R"({"created_at":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 16"},
      {R"({"created_at":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 17"},
      {R"({"created_at":null})", "invalid type: null, expected u64 at line 1 column 18"},
      {R"({"output":null})", "invalid type: null, expected a sequence at line 1 column 14"},
      {R"({"status":null})", "expected value at line 1 column 11"},
      {R"({"status":5})", "expected value at line 1 column 11"},
      {R"({"status":"searching"})",
       "unknown variant `searching`, expected one of `completed`, `failed`, `in_progress`, `incomplete`, `queued` at "
       "line 1 column 21"},
      {R"({"instructions":["a"]})", "invalid type: sequence, expected a string at line 1 column 16"},
      {R"({"metadata":{"a":1}})", "invalid type: integer `1`, expected a string at line 1 column 18"},
      {R"({"truncation":"none"})", "unknown variant `none`, expected `auto` or `disabled` at line 1 column 20"},
      {R"({"service_tier":"scale"})",
       "unknown variant `scale`, expected one of `auto`, `default`, `flex`, `priority` at line 1 column 23"},
      {R"({"top_p":"1"})", "invalid type: string \"1\", expected f64 at line 1 column 12"},
      {"5", "invalid type: integer `5`, expected struct OpenResponsesResponse at line 1 column 1"},
      // Sub-records.
      {head + R"("usage":{"input_tokens":1,"total_tokens":2}})", "missing field `output_tokens` at line 1 column 126"},
      {head + R"("usage":{}})", "missing field `input_tokens` at line 1 column 93"},
      {head + R"("usage":"10"})", "invalid type: string \"10\", expected struct Usage at line 1 column 95"},
      {head + R"("usage":[10,5,15]})", "invalid length 3, expected struct Usage with 5 elements at line 1 column 100"},
      {head + R"("usage":[10,5,15,null,null,1]})", "trailing characters at line 1 column 111"},
      {head + R"("usage":[10,5,1e3,null,null]})",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 100"},
      {head + R"("usage":[1,2,3,{"cached_tokens":1,"cache_write_tokens":-1},null]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 140"},
      {head + R"("usage":[1,2,3,null,[]]})",
       "invalid length 0, expected struct OutputTokensDetails with 1 element at line 1 column 105"},
      {head + R"("error":{}})", "missing field `code` at line 1 column 93"},
      {head + R"("error":{"code":"a"}})", "missing field `message` at line 1 column 103"},
      {head + R"("error":{"code":500,"message":"m"}})",
       "invalid type: integer `500`, expected a string at line 1 column 102"},
      {head + R"("error":{"code":"a","code":"b"}})", "duplicate field `code` at line 1 column 109"},
      {head + R"("incomplete_details":{"reason":null}})",
       "invalid type: null, expected a string at line 1 column 118"},
      {head + R"("reasoning":[]})",
       "invalid length 0, expected struct ResponseReasoningConfig with 2 elements at line 1 column 97"},
      {head + R"("reasoning":["high",null,null]})", "trailing characters at line 1 column 109"},
      {head + R"("reasoning":{"effort":"HIGH"}})",
       "unknown variant `HIGH`, expected one of `none`, `minimal`, `low`, `medium`, `high`, `xhigh`, `max` at line 1 "
       "column 111"},
  };
  // Each payload must fail, and its message, position included, must match exactly.
  for (auto& c : cases) EXPECT_EQ(round_trip(c.payload).text, c.error) << c.payload;

  // Read from buffered content (inside a stream event): no position, and a
  // status of the wrong kind expects a string or a map.
  EXPECT_EQ(read_buffered<OpenResponsesResponse>(R"({"id":"r","object":"o","created_at":1,"status":null,"model":"m",)"
                                                 R"("output":[]})"),
            "invalid type: null, expected string or map");
  // The length error for an empty reasoning array is the same on both roads, minus the position.
  EXPECT_EQ(read_buffered<OpenResponsesResponse>(head + R"("reasoning":[]})"),
            "invalid length 0, expected struct ResponseReasoningConfig with 2 elements");
  // A one-element reasoning array is accepted on the buffered road too, giving `effort` with a
  // null `summary`.
  EXPECT_EQ(read_buffered<OpenResponsesResponse>(head + R"("reasoning":["high"]})"),
            R"({"created_at":1,"error":null,"id":"r","incomplete_details":null,"instructions":null,"metadata":null,)"
            R"("model":"m","object":"o","output":[],"previous_response_id":null,"reasoning":{"effort":"high",)"
            R"("summary":null},"status":"completed","temperature":null,"top_p":null})");
}

// Output items on the buffered road (no positions; integer tags allowed).
TEST(OutputItem, BufferedRoad) {
  struct Case {
    const char* item;
    const char* result;
  };
  // The array form is positional after the tag, for example [tag, id, call_id, name, arguments,
  // status] for function calls. Integer tag 1 selects a function call, while 12 falls into the
  // catch-all and -1 is rejected. The catch-all's array form takes no members beyond the tag. Null
  // optional members such as `content`, `encrypted_content` and `action` are left out of the
  // write-back, but `arguments` must be present even when null.
  const Case cases[] = {
      {R"({"type":"message","id":"a","status":"completed","role":"assistant","content":[]})",
       R"({"content":[],"id":"a","role":"assistant","status":"completed","type":"message"})"},
      {R"(["function_call","b","c","f","{}","completed"])",
       R"({"arguments":"{}","call_id":"c","id":"b","name":"f","status":"completed","type":"function_call"})"},
      {R"({"type":1,"id":"b","call_id":"c","name":"f","arguments":"","status":{"incomplete":{}}})",
       R"({"arguments":"","call_id":"c","id":"b","name":"f","status":"incomplete","type":"function_call"})"},
      {R"({"type":"function_call_output","id":"o","call_id":"c","output":"42","status":"in_progress"})",
       R"({"call_id":"c","id":"o","output":"42","status":"in_progress","type":"function_call_output"})"},
      {R"({"type":"custom_tool_call","id":"t","call_id":"c","name":"n","input":"x","status":"completed"})",
       R"({"call_id":"c","id":"t","input":"x","name":"n","status":"completed","type":"custom_tool_call"})"},
      {R"({"type":"custom_tool_call_output","id":"u","call_id":"c","output":[],"status":"completed"})",
       R"({"call_id":"c","id":"u","output":[],"status":"completed","type":"custom_tool_call_output"})"},
      // Catch-all: unknown kinds, letter case, integer tags past the last named kind.
      {R"({"type":"item_reference","id":"x"})", R"({"type":"Unknown"})"},
      {R"({"type":"Unknown"})", R"({"type":"Unknown"})"},
      {R"({"type":"Message","id":"x"})", R"({"type":"Unknown"})"},
      {R"({"type":12})", R"({"type":"Unknown"})"},
      {R"(["item_reference"])", R"({"type":"Unknown"})"},
      {R"(["item_reference",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["x",1,2])", "invalid length 2, expected 0 elements in sequence"},
      {R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type":null})", "invalid type: null, expected variant identifier"},
      {R"({"id":"x"})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"("message")", "invalid type: string \"message\", expected internally tagged enum OutputItem"},
      {"null", "invalid type: null, expected internally tagged enum OutputItem"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum OutputItem"},
      // Members of the variants.
      {R"({"type":"message","content":[]})", "missing field `id`"},
      {R"({"type":"message","id":"m","content":[]})", "missing field `status`"},
      {R"({"type":"message","id":null})", "invalid type: null, expected a string"},
      {R"({"type":"message","id":"","status":"done"})",
       "unknown variant `done`, expected one of `in_progress`, `completed`, `incomplete`"},
      {R"({"type":"message","id":"","status":"completed","role":"tool"})",
       "unknown variant `tool`, expected one of `user`, `assistant`, `system`, `developer`"},
      {R"({"type":"message","id":"","status":{}})", "invalid value: map, expected map with a single key"},
      {R"({"type":"message","id":"","status":3})", "invalid type: integer `3`, expected string or map"},
      {R"({"type":"message","id":"","status":"completed","role":"user","content":null})",
       "invalid type: null, expected a sequence"},
      {R"(["message","m","completed","assistant",[],"extra"])", "invalid length 5, expected 4 elements in sequence"},
      {R"({"type":"reasoning","id":"r"})", "missing field `summary`"},
      {R"({"type":"reasoning","id":"r","summary":[],"content":null,"encrypted_content":null})",
       R"({"id":"r","summary":[],"type":"reasoning"})"},
      {R"({"type":"reasoning","id":"r","summary":[{"type":"summary_text","text":"s"}],"content":[],)"
       R"("encrypted_content":""})",
       R"({"content":[],"encrypted_content":"","id":"r","summary":[{"text":"s","type":"summary_text"}],)"
       R"("type":"reasoning"})"},
      {R"(["reasoning","r",[]])", "invalid length 2, expected struct variant OutputItem::Reasoning with 4 elements"},
      {R"(["reasoning","r",[],null,null])", R"({"id":"r","summary":[],"type":"reasoning"})"},
      {R"({"type":"web_search_call","id":"w","status":"searching"})",
       R"({"id":"w","status":"searching","type":"web_search_call"})"},
      {R"({"type":"web_search_call","id":"w","status":"failed","action":null})",
       R"({"id":"w","status":"failed","type":"web_search_call"})"},
      {R"({"type":"tool_search_call","id":"t","arguments":null,"status":"completed"})",
       R"({"arguments":null,"id":"t","status":"completed","type":"tool_search_call"})"},
      {R"({"type":"tool_search_call","id":"t","status":"completed"})", "missing field `arguments`"},
      {R"({"type":"tool_search_call","id":"t","call_id":"c","arguments":{"q":[1]},"execution":"server",)"
       R"("status":"completed"})",
       R"({"arguments":{"q":[1]},"call_id":"c","execution":"server","id":"t","status":"completed",)"
       R"("type":"tool_search_call"})"},
      {R"({"type":"tool_search_output","id":"u","tools":[],"status":"in_progress","execution":"client"})",
       R"({"execution":"client","id":"u","status":"in_progress","tools":[],"type":"tool_search_output"})"},
      {R"({"type":"tool_search_output","id":"u","tools":[],"status":"completed","execution":"local"})",
       "unknown variant `local`, expected `server` or `client`"},
  };
  // Each item is read alone on the buffered road, so its result or error has no position.
  for (auto& c : cases) EXPECT_EQ(read_buffered<OutputItem>(c.item), c.result) << c.item;
}

// Output items inside a response read from text: string tags only, repeats
// caught, errors positioned, nothing inside an item reported.
TEST(OutputItem, TextRoad) {
  // An unterminated response prefix; each case closes the output list and the object after its
  // items.
  const std::string head = R"({"id":"r","object":"o","created_at":1,"status":"completed","model":"m","output":[)";
  struct Case {
    const char* items;
    const char* result;  // the written output list, or the error
  };
  // The catch-all swallows arbitrarily nested members without a report. An integer tag, accepted
  // on the buffered road, is a type error here, and repeated members inside an item are caught as
  // duplicates.
  const Case cases[] = {
      {R"({"type":"item_reference","id":"x","deep":{"a":[1,{"b":2}]}},["x"],{"type":"Unknown"})",
       R"([{"type":"Unknown"},{"type":"Unknown"},{"type":"Unknown"}])"},
      {R"({"type":1,"id":"x"})", "invalid type: integer `1`, expected variant identifier at line 1 column 90"},
      {R"({"type":"message","type":"message"})", "duplicate field `type` at line 1 column 105"},
      {R"({"type":"message","id":"a","id":"b"})", "duplicate field `id` at line 1 column 118"},
      {R"(["item_reference",1])", "invalid length 1, expected 0 elements in sequence at line 1 column 102"},
      {R"({"id":"x"})", "missing field `type` at line 1 column 91"},
  };
  for (auto& c : cases) {
    // Each case is read as a whole response, so errors are positioned within the full text.
    auto got = round_trip(head + c.items + "]}");
    // A written value starts with '{', while every error message starts with a word; only the
    // written output list is compared.
    if (got.text.front() == '{') {
      auto v = json::parse_value(got.text);
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(json::to_string(*v->find("output")), c.result) << c.items;
    } else {
      EXPECT_EQ(got.text, c.result) << c.items;
    }
    // Members inside output items are never reported, so no case may produce warnings.
    EXPECT_TRUE(got.fields.empty());
  }
}

}  // namespace
}  // namespace qx
