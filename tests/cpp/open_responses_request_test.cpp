// The Open Responses request: payload parse with unknown-member warnings,
// the reading errors of its parts, and the writer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/request.hpp"
#include "fixtures.hpp"
#include "schema/codec.hpp"
#include "content_read.hpp"

namespace qx {
namespace {

// One test row: the input text and either the expected written JSON or the expected error text.
struct Case {
  const char* in;
  const char* out;  // written JSON, or the error text
};

// Outcome of a request parse: the written request or the error text, plus the field paths of
// dropped unknown members in the order reported.
struct Parsed {
  std::string text;  // written request, or the error text
  std::vector<std::string> fields;
};

// Parses a whole request; a failure must be of kind SchemaValidation and yields its message, a
// success is written back and each of its warnings must be an unknown-field drop, whose path is
// collected.
Parsed parse(std::string_view text) {
  auto r = parse_open_responses_request(text);
  if (!r) {
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation);
    return {r.error().message, {}};
  }
  Parsed p{json::to_string(write_open_responses_request(r->value)), {}};
  for (auto& w : r->warnings) {
    EXPECT_EQ(w.message, "unknown Open Responses request field dropped");
    EXPECT_EQ(w.action, WarningAction::Dropped);
    p.fields.push_back(w.field);
  }
  return p;
}

// Reads a T from content buffered from the text (repeats kept), or from the
// text's JSON value (the value road).
template <class T>
std::string content_round_trip(std::string_view text, schema::Road road = schema::Road::Buffered) {
  // Left unset here and assigned by exactly one of the two roads below.
  json::Result<T> r;
  if (road == schema::Road::Buffered) {
    // The buffered road scans the text and skips over one value into a buffered view, keeping
    // repeated members so the reader decides which one wins.
    json::Scanner sc(text);
    auto c = json::skip_to_view(sc);
    EXPECT_TRUE(c.has_value()) << text;
    r = schema::read_from_view<T>(*c);
  } else {
    // The value road parses the text into a JSON value first and reads the type from that value.
    auto v = json::parse_value(text);
    EXPECT_TRUE(v.has_value()) << text;
    r = schema::read_from_value<T>(*v);
  }
  // A success is written back to JSON; a failure yields the error's text, which in these content
  // cases carries no line and column.
  return r ? json::to_string(schema::write_value(*r)) : r.error().text();
}

template <class T, std::size_t N>
void check_content(const Case (&cases)[N], schema::Road road = schema::Road::Buffered) {
  // Each case is compared on its own, with its input streamed on failure so the failing row is
  // visible.
  for (auto& c : cases) EXPECT_EQ(content_round_trip<T>(c.in, road), c.out) << c.in;
}

// Reads each case's value as the request member `key` from text, as it
// stands and, for an object led by its "type" member, with that member moved
// to the end: the outcome is the content road's, an error with the position
// where the member's list or value ends.
template <std::size_t N>
void check_in_request(const Case (&cases)[N], std::string_view key, bool in_list) {
  // Rebuilds an object whose first member is "type" with that member moved last:
  // {"type":"function","name":"f"} has its comma at 18, so it becomes
  // {"name":"f","type":"function"}; inputs without that lead or a comma give nullopt.
  auto moved = [](std::string_view in) -> std::optional<std::string> {
    auto comma = in.find(',');
    if (!in.starts_with(R"({"type":)") || comma == std::string_view::npos) return std::nullopt;
    return "{" + std::string(in.substr(comma + 1, in.size() - comma - 2)) + "," + std::string(in.substr(1, comma - 1)) +
           "}";
  };
  // Embeds the value, bracketed when in_list, as member key of a request; "model" first gives the
  // input shape, "input" first the shape the writer emits, since it sorts members by name.
  auto wrap = [&](std::string_view v, std::string_view first) {
    std::string value = in_list ? "[" + std::string(v) + "]" : std::string(v);
    return first == "model" ? R"({"model":"m","input":"",")" + std::string(key) + R"(":)" + value + "}"
                            : R"({"input":"","model":"m",")" + std::string(key) + R"(":)" + value + "}";
  };
  for (auto& c : cases) {
    std::string out = c.out;
    // Expected outputs opening with { or " are written values; anything else is an error text,
    // matched as a prefix because the column depends on the wrapper.
    bool ok = out.starts_with("{") || out.starts_with("\"");
    // The original and, where it exists, the reordered input must give the same outcome.
    for (auto in : {std::optional<std::string>(c.in), moved(c.in)}) {
      if (!in) continue;
      // Every input is wrapped with model first, so only the expected text uses the writer's
      // order.
      auto got = parse(wrap(*in, "model")).text;
      if (ok) EXPECT_EQ(got, wrap(out, "input")) << *in;
      else EXPECT_TRUE(got.starts_with(out + " at line 1 column ")) << *in << " -> " << got;
    }
  }
}


// Recorded request payloads read from the fixtures directory must write back to the listed JSON
// and report no unknown members.
TEST(OpenResponsesRequest, RecordedPayloadsReadAndWriteBack) {
  const Case cases[] = {
      {"responses-request-function-call-output-multiturn.json",
       R"({"input":[{"content":"What is the capital of PotatoLand?","role":"user","type":"message"},)"
       R"({"content":"","role":"assistant","type":"message"},)"
       R"({"arguments":"{\"country\":\"PotatoLand\"}","call_id":"call_61cRAI5gleGxCN89umufHn2a","name":"get_capital","type":"function_call"},)"
       R"({"call_id":"call_61cRAI5gleGxCN89umufHn2a","output":"Potato City","type":"function_call_output"}],)"
       R"("instructions":"","model":"gpt-4o","tool_choice":"auto","tools":[{"description":"","name":"get_capital",)"
       R"("parameters":{"additionalProperties":false,"properties":{"country":{"type":"string"}},"required":["country"],"type":"object"},)"
       R"("strict":true,"type":"function"}]})"},
      {"responses-request-image-url-input.json",
       R"({"input":[{"content":[{"text":"hello","type":"input_text"},{"detail":"auto","image_url":)"
       R"("https://t3.ftcdn.net/jpg/00/85/79/92/360_F_85799278_0BBGV9OAdQDTLnKwAPBCcg1J7QtiieJY.jpg","type":"input_image"}],)"
       R"("role":"user","type":"message"}],"model":"gpt-4o","stream":false})"},
      {"responses-request-structured-output-json-schema.json",
       R"({"input":[{"content":"What is the largest city in the user country?","role":"user","type":"message"},)"
       R"({"arguments":"{}","call_id":"call_Uog29U6F8U0yDj7TKqzN9Zkm","name":"get_user_country","type":"function_call"},)"
       R"({"call_id":"call_Uog29U6F8U0yDj7TKqzN9Zkm","output":"Mexico","type":"function_call_output"}],)"
       R"("model":"gpt-4o","stream":false,"text":{"format":{"description":"A city and its country.","name":"CityLocation",)"
       R"("schema":{"additionalProperties":false,"properties":{"city":{"type":"string"},"country":{"type":"string"}},)"
       R"("required":["city","country"],"type":"object"},"strict":true,"type":"json_schema"}},"tool_choice":"auto",)"
       R"("tools":[{"name":"get_user_country","parameters":{"additionalProperties":false,"properties":{},"type":"object"},)"
       R"("strict":false,"type":"function"}]})"},
  };
  for (auto& c : cases) {
    // QX_FIXTURES_DIR is the directory holding the recorded payload files; each case names one of
    // them.
    auto p = parse(testdata::read_text(std::string(QX_FIXTURES_DIR) + "/" + c.in));
    EXPECT_EQ(p.text, c.out) << c.in;
    // No warnings means every member of a recorded payload is known to the reader.
    EXPECT_TRUE(p.fields.empty()) << c.in;
    // What was written reads back to itself.
    EXPECT_EQ(parse(p.text).text, p.text) << c.in;
  }
}

// Shows nulls dropped, empty objects and lists kept, floats written with a fraction (1 as 1.0, 1e2
// as 100.0), repeated metadata keys ending with the last value, the array form of 27 positional
// members, and errors with their positions.
TEST(OpenResponsesRequest, RecordReadsAndWrites) {
  const Case cases[] = {
      {R"({"model":"m","input":"hi"})", R"({"input":"hi","model":"m"})"},
      {R"({"model":"m","input":[]})", R"({"input":[],"model":"m"})"},
      {R"({"model":"m","input":"hi","text":null,"reasoning":null,"stream_options":null,"include":null,"tools":null})",
       R"({"input":"hi","model":"m"})"},
      {R"({"model":"m","input":"hi","text":{},"reasoning":{},"stream_options":{},"include":[],"tools":[]})",
       R"({"include":[],"input":"hi","model":"m","reasoning":{},"stream_options":{},"text":{},"tools":[]})"},
      {R"({"model":"m","input":"hi","temperature":1,"top_p":0.5,"presence_penalty":-2,"frequency_penalty":1e2,)"
       R"("parallel_tool_calls":true,"stream":false,"background":false,"max_output_tokens":18446744073709551615,)"
       R"("max_tool_calls":0,"top_logprobs":3,"store":true,"safety_identifier":"s","prompt_cache_key":"k",)"
       R"("prompt_cache_retention":"24h","previous_response_id":"resp_1","instructions":"be brief",)"
       R"("truncation":{"auto":null},"service_tier":"priority","metadata":{"b":"2","a":"1","a":"3"},)"
       R"("reasoning":{"effort":"xhigh","summary":"detailed"},"stream_options":{"include_obfuscation":false},)"
       R"("text":{"verbosity":"low","format":{"type":"json_object","x":1}},)"
       R"("include":["reasoning.encrypted_content","file_search_call.results",{"message.output_text.logprobs":null}]})",
       R"({"background":false,"frequency_penalty":100.0,"include":["reasoning.encrypted_content","file_search_call.results",)"
       R"("message.output_text.logprobs"],"input":"hi","instructions":"be brief","max_output_tokens":18446744073709551615,)"
       R"("max_tool_calls":0,"metadata":{"a":"3","b":"2"},"model":"m","parallel_tool_calls":true,"presence_penalty":-2.0,)"
       R"("previous_response_id":"resp_1","prompt_cache_key":"k","prompt_cache_retention":"24h",)"
       R"("reasoning":{"effort":"xhigh","summary":"detailed"},"safety_identifier":"s","service_tier":"priority",)"
       R"("store":true,"stream":false,"stream_options":{"include_obfuscation":false},"temperature":1.0,)"
       R"("text":{"format":{"type":"json_object"},"verbosity":"low"},"top_logprobs":3,"top_p":0.5,"truncation":"auto"})"},
      {R"({"model":"m","input":"hi","reasoning":{"effort":"max"},"text":[null,"low"]})",
       R"({"input":"hi","model":"m","reasoning":{"effort":"max"},"text":{"verbosity":"low"}})"},
      {R"(["m","hi",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       R"({"input":"hi","model":"m"})"},
      // Errors: missing members only after the whole object, positions at the end of the failing value.
      {"{}", "missing field `model` at line 1 column 2"},
      {R"({"input":"hi"})", "missing field `model` at line 1 column 14"},
      {R"({"model":"m"})", "missing field `input` at line 1 column 13"},
      {R"({"model":"m","input":"hi","model":"n"})", "duplicate field `model` at line 1 column 33"},
      {R"({"model":null,"input":"hi"})", "invalid type: null, expected a string at line 1 column 13"},
      {R"({"model":"m","input":null})", "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 26"},
      {R"({"model":"m","input":5})", "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 23"},
      {R"({"model":"m","input":{}})", "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 24"},
      {R"({"model":"m","input":[{"type":"bogus"}]})",
       "data did not match any variant of untagged enum OpenResponsesInput at line 1 column 40"},
      {R"({"model":"m","input":"hi","max_output_tokens":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 48"},
      {R"({"model":"m","input":"hi","max_output_tokens":1.5})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 49"},
      {R"({"model":"m","input":"hi","max_output_tokens":1.0})",
       "invalid type: floating point `1.0`, expected u64 at line 1 column 49"},
      {R"({"model":"m","input":"hi","metadata":{"a":1}})", "invalid type: integer `1`, expected a string at line 1 column 43"},
      {R"({"model":"m","input":"hi","truncation":"enabled"})",
       "unknown variant `enabled`, expected `auto` or `disabled` at line 1 column 48"},
      {R"({"model":"m","input":"hi","truncation":{"auto":{}}})", "invalid type: map, expected unit at line 1 column 47"},
      {R"({"model":"m","input":"hi","service_tier":"scale"})",
       "unknown variant `scale`, expected one of `auto`, `default`, `flex`, `priority` at line 1 column 48"},
      {R"({"model":"m","input":"hi","service_tier":"standard"})",
       "unknown variant `standard`, expected one of `auto`, `default`, `flex`, `priority` at line 1 column 51"},
      {R"({"model":"m","input":"hi","text":{"verbosity":"Low"}})",
       "unknown variant `Low`, expected one of `low`, `medium`, `high` at line 1 column 51"},
      {R"({"model":"m","input":"hi","include":[5]})",
       "data did not match any variant of untagged enum Include at line 1 column 39"},
      {R"(["m","hi",null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 26, expected struct OpenResponsesRequest with 27 elements at line 1 column 130"},
      {"[]", "invalid length 0, expected struct OpenResponsesRequest with 27 elements at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct OpenResponsesRequest at line 1 column 1"},
      {R"({"model":"m","input":"hi","text":[null]})",
       "invalid length 1, expected struct TextConfig with 2 elements at line 1 column 39"},
      {R"({"model":"m","input":"hi","reasoning":["high"]})",
       "invalid length 1, expected struct ReasoningConfig with 2 elements at line 1 column 46"},
      {R"({"model":"m","input":"hi","stream_options":[]})",
       "invalid length 0, expected struct StreamOptions with 1 element at line 1 column 45"},
      {R"({"model":"m","input":"hi","text":{"verbosity":"low","verbosity":"low"}})",
       "duplicate field `verbosity` at line 1 column 63"},
  };
  // Each row goes through parse, so error rows must also be SchemaValidation failures.
  for (auto& c : cases) EXPECT_EQ(parse(c.in).text, c.out) << c.in;
}

// Unknown members are dropped everywhere but warned about only in the request itself and in its
// text, reasoning and stream_options records.
TEST(OpenResponsesRequest, UnknownMembersAreReportedOnlyInPlainRecords) {
  // Unknown foo members sit at the top level twice, in an item, in a content part, in text, in
  // text.format, in reasoning, in stream_options, in a tool and in tool_choice.
  auto p = parse(R"({"model":"m","foo":1,"input":[{"role":"user","content":[{"type":"input_text","text":"a","foo":1}],"foo":2}],)"
                 R"("text":{"foo":[1],"format":{"type":"text","foo":1}},"reasoning":{"foo":null},)"
                 R"("stream_options":{"foo":{}},"tools":[{"type":"custom","name":"c","foo":1}],)"
                 R"("tool_choice":{"type":"function","foo":1},"foo":2})");
  // Every foo is gone from the written request, also those that raised no warning.
  EXPECT_EQ(p.text, R"({"input":[{"content":[{"text":"a","type":"input_text"}],"role":"user","type":"message"}],"model":"m",)"
                    R"("reasoning":{},"stream_options":{},"text":{"format":{"type":"text"}},"tool_choice":{"type":"function"},)"
                    R"("tools":[{"name":"c","type":"custom"}]})");
  // Five warnings: the two top-level foo members each reported in source order, plus one for each
  // of the three records; members inside items, parts, formats, tools and tool_choice stay silent.
  EXPECT_EQ(p.fields, (std::vector<std::string>{"foo", "text.?.foo", "reasoning.?.foo", "stream_options.?.foo", "foo"}));

  // In the array form the element at position 8 is the text record, so its unknown member is
  // reported under the path 8.?.foo.
  auto a = parse(R"(["m","hi",null,null,null,null,null,null,{"foo":1},null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])");
  // The text record read from {"foo":1} is kept as an empty record.
  EXPECT_EQ(a.text, R"({"input":"hi","model":"m","text":{}})");
  EXPECT_EQ(a.fields, (std::vector<std::string>{"8.?.foo"}));
}

TEST(OpenResponsesRequest, ResponseReasoningConfigWriter) {
  // An empty ResponseReasoningConfig still writes summary as null, while an empty ReasoningConfig
  // writes no members.
  EXPECT_EQ(json::to_string(write_response_reasoning_config({})), R"({"summary":null})");
  EXPECT_EQ(json::to_string(write_reasoning_config({})), "{}");
  // The array form fills effort and then summary by position; a missing summary is written as
  // null.
  const Case cases[] = {
      {R"(["high"])", R"({"effort":"high","summary":null})"},
      {R"(["low","auto"])", R"({"effort":"low","summary":"auto"})"},
      {"[]", "invalid length 0, expected struct ResponseReasoningConfig with 2 elements"},
      {"5", "invalid type: integer `5`, expected struct ResponseReasoningConfig"},
  };
  // Content reads only, so the errors here carry no position.
  check_content<ResponseReasoningConfig>(cases);
}

TEST(TextFormat, ReadsAndWrites) {
  // Embeds a text format inside a minimal request, so each result is a whole written request or an
  // error with its position.
  auto format = [](std::string_view f) {
    return parse(R"({"model":"m","input":"","text":{"format":)" + std::string(f) + "}}").text;
  };
  // A text format drops members it does not hold, such as name; json_schema drops null members
  // and, as an array, takes type, name, description, schema and strict by position.
  const Case cases[] = {
      {R"({"type":"text","name":"x"})", R"({"input":"","model":"m","text":{"format":{"type":"text"}}})"},
      {R"({"name":"x","type":"json_schema"})", R"({"input":"","model":"m","text":{"format":{"name":"x","type":"json_schema"}}})"},
      {R"({"type":"json_schema","name":"x","schema":null,"strict":null,"description":"d"})",
       R"({"input":"","model":"m","text":{"format":{"description":"d","name":"x","type":"json_schema"}}})"},
      {R"(["json_schema","x",null,{"type":"object"},true])",
       R"({"input":"","model":"m","text":{"format":{"name":"x","schema":{"type":"object"},"strict":true,"type":"json_schema"}}})"},
      {R"(["text"])", R"({"input":"","model":"m","text":{"format":{"type":"text"}}})"},
      {R"({"type":"json_schema"})", "missing field `name` at line 1 column 64"},
      {R"({"name":"x"})", "missing field `type` at line 1 column 53"},
      {R"({"type":"json"})", "unknown variant `json`, expected one of `text`, `json_object`, `json_schema` at line 1 column 55"},
      {R"({"type":"Text"})", "unknown variant `Text`, expected one of `text`, `json_object`, `json_schema` at line 1 column 55"},
      {R"({"type":"json_schema","name":"x","strict":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 91"},
      {R"(["json_schema","x"])",
       "invalid length 1, expected struct variant TextFormat::JsonSchema with 4 elements at line 1 column 61"},
      {R"(["text",1])", "invalid length 1, expected 0 elements in sequence at line 1 column 52"},
      {R"({"type":2,"name":"x"})", "invalid type: integer `2`, expected variant identifier at line 1 column 50"},
      {"5", "invalid type: integer `5`, expected internally tagged enum TextFormat at line 1 column 42"},
  };
  // Each row goes through the request parser, so the positions count from the start of the
  // wrapping request.
  for (auto& c : cases) EXPECT_EQ(format(c.in), c.out) << c.in;
  // From content (a buffered copy) the tag may be the variant's position.
  const Case buffered[] = {
      {R"({"type":2,"name":"x"})", R"({"name":"x","type":"json_schema"})"},
      {R"({"type":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
  };
  check_content<TextFormat>(buffered);
  // The value road must give the same results as the buffered road.
  check_content<TextFormat>(buffered, schema::Road::Value);
  // Only "schema" maps to a JsonSchemaField; "type", though a member of the format, maps to none.
  EXPECT_EQ(identify_json_schema_field("schema"), JsonSchemaField::Schema);
  EXPECT_EQ(identify_json_schema_field("type"), std::nullopt);
}

// The item's own texts, which the request masks behind its untagged error.
TEST(InputItem, DetailedErrorsAndWriteBack) {
  // Shows a missing type read as a message, an unknown Type member ignored, a repeated role
  // keeping the last value, a role given as a single-key map, an integer tag read as a variant
  // index, and the item's own error texts.
  const Case cases[] = {
      {R"({"role":"user","content":"Hello"})", R"({"content":"Hello","role":"user","type":"message"})"},
      {R"({"type":null,"role":"user","content":"Hello"})", "invalid type: null, expected variant identifier"},
      {R"({"type":"Message","role":"user","content":"Hello"})",
       "unknown variant `Message`, expected one of `message`, `function_call`, `function_call_output`, "
       "`custom_tool_call`, `custom_tool_call_output`, `web_search_call`, `tool_search_call`, `tool_search_output`, "
       "`reasoning`, `item_reference`"},
      {R"({"type":1,"call_id":"c"})", "invalid type: integer `1`, expected variant identifier"},
      {"{}", "missing field `role`"},
      {R"({"role":"user"})", "missing field `content`"},
      {R"({"type":"message","content":"x"})", "missing field `role`"},
      {R"({"call_id":"c1","output":"done"})", "missing field `role`"},
      {R"({"Type":"function_call","role":"user","content":"x"})", R"({"content":"x","role":"user","type":"message"})"},
      {R"({"role":"user","content":"a","foo":1,"id":null,"status":null})", R"({"content":"a","role":"user","type":"message"})"},
      {R"({"role":"user","content":"a","role":"assistant"})", R"({"content":"a","role":"assistant","type":"message"})"},
      {R"({"role":{"user":null},"content":"a","id":"i","status":{"completed":{}}})",
       R"({"content":"a","id":"i","role":"user","status":"completed","type":"message"})"},
      {R"({"role":{"user":1},"content":"a"})", "invalid type: integer `1`, expected unit"},
      {R"({"role":{},"content":"a"})", "invalid value: map, expected map with a single key"},
      {R"({"role":7,"content":"a"})", "invalid type: integer `7`, expected string or map"},
      {R"({"role":"user","content":null})", "data did not match any variant of untagged enum InputContent"},
      {R"({"role":"user","content":[{"type":0,"text":"t"}]})",
       R"({"content":[{"text":"t","type":"input_text"}],"role":"user","type":"message"})"},
      {R"(["message","user","hi",null,null])", R"({"content":"hi","role":"user","type":"message"})"},
      {R"(["message","user","hi"])", "invalid length 2, expected struct variant Tagged::Message with 4 elements"},
      {R"(["message","user","hi",null,null,1])", "invalid length 5, expected 4 elements in sequence"},
      {"[]", "missing field `type`"},
      {R"(["user","hi"])",
       "unknown variant `user`, expected one of `message`, `function_call`, `function_call_output`, "
       "`custom_tool_call`, `custom_tool_call_output`, `web_search_call`, `tool_search_call`, `tool_search_output`, "
       "`reasoning`, `item_reference`"},
      {"5", "invalid type: integer `5`, expected internally tagged enum Tagged"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum Tagged"},
      {R"({"type":"item_reference"})", "missing field `id`"},
      {R"({"type":"item_reference","id":"msg_1","role":"user"})", R"({"id":"msg_1","type":"item_reference"})"},
      {R"({"type":"reasoning","summary":[]})", R"({"summary":[],"type":"reasoning"})"},
      {R"({"type":"reasoning","summary":[{"type":"summary_text","text":"s"}],"id":"rs","encrypted_content":"e"})",
       R"({"encrypted_content":"e","id":"rs","summary":[{"text":"s","type":"summary_text"}],"type":"reasoning"})"},
      {R"({"type":"reasoning"})", "missing field `summary`"},
      {R"({"type":"reasoning","summary":null})", "invalid type: null, expected a sequence"},
      {R"({"type":"reasoning","summary":[{"type":"text","text":"s"}]})", "unknown variant `text`, expected `summary_text`"},
  };
  // Buffered reads keep repeated members, so this road also checks which of them wins.
  check_content<InputItem>(cases);
  // Reading from a parsed value must give every row the same outcome.
  check_content<InputItem>(cases, schema::Road::Value);
  // A repeated member inside an item keeps its last value, also inside its content parts.
  EXPECT_EQ(content_round_trip<InputItem>(R"({"role":"user","content":[{"type":"input_text","text":"a","text":"b"}]})"),
            R"({"content":[{"text":"b","type":"input_text"}],"role":"user","type":"message"})");
}

// Tool call items and their outputs: required members, status variants, output as text or as a
// list of parts, and the array forms.
TEST(InputItem, ToolCallItems) {
  const Case cases[] = {
      {R"({"type":"function_call","call_id":"c1","name":"lookup","arguments":"{}"})",
       R"({"arguments":"{}","call_id":"c1","name":"lookup","type":"function_call"})"},
      {R"({"type":"function_call","name":"lookup"})", "missing field `call_id`"},
      {R"({"type":"function_call","call_id":"c1","name":"lookup","arguments":{}})", "invalid type: map, expected a string"},
      {R"({"type":"function_call","call_id":"c1","name":"n","arguments":"a","status":"searching"})",
       "unknown variant `searching`, expected one of `in_progress`, `completed`, `incomplete`"},
      {R"({"type":"function_call_output","call_id":"c1","output":"42","id":"o","status":"completed"})",
       R"({"call_id":"c1","id":"o","output":"42","status":"completed","type":"function_call_output"})"},
      {R"({"type":"function_call_output","call_id":"c1","output":[]})",
       R"({"call_id":"c1","output":[],"type":"function_call_output"})"},
      {R"({"type":"function_call_output","call_id":"c1","output":[{"type":"input_text","text":"42"}]})",
       R"({"call_id":"c1","output":[{"text":"42","type":"input_text"}],"type":"function_call_output"})"},
      {R"({"type":"function_call_output","call_id":"c1","output":null})",
       "data did not match any variant of untagged enum FunctionCallOutputValue"},
      {R"({"type":"function_call_output","call_id":"c1","output":42})",
       "data did not match any variant of untagged enum FunctionCallOutputValue"},
      {R"({"type":"function_call_output","call_id":"c1","output":[{"type":"bogus"}]})",
       "data did not match any variant of untagged enum FunctionCallOutputValue"},
      {R"({"type":"custom_tool_call_output","call_id":"c2"})", "missing field `output`"},
      {R"({"type":"custom_tool_call_output","call_id":"c2","output":"x"})",
       R"({"call_id":"c2","output":"x","type":"custom_tool_call_output"})"},
      {R"({"type":"custom_tool_call","call_id":"c3","name":"grep","input":"x"})",
       R"({"call_id":"c3","input":"x","name":"grep","type":"custom_tool_call"})"},
      {R"({"type":"custom_tool_call","call_id":"c3","name":"grep"})", "missing field `input`"},
      {R"({"type":"web_search_call"})", R"({"type":"web_search_call"})"},
      {R"({"type":"web_search_call","id":"ws","status":"searching","action":{"type":"search","query":"q"}})",
       R"({"action":{"query":"q","type":"search"},"id":"ws","status":"searching","type":"web_search_call"})"},
      {R"({"type":"web_search_call","action":{"type":"find_in_page"}})", "missing field `pattern`"},
      {R"({"type":"tool_search_call"})", "missing field `arguments`"},
      {R"({"type":"tool_search_call","arguments":null})", R"({"arguments":null,"type":"tool_search_call"})"},
      {R"({"type":"tool_search_call","arguments":{"query":"x"},"execution":"client","call_id":"c"})",
       R"({"arguments":{"query":"x"},"call_id":"c","execution":"client","type":"tool_search_call"})"},
      {R"({"type":"tool_search_call","arguments":1,"execution":"remote"})",
       "unknown variant `remote`, expected `server` or `client`"},
      {R"({"type":"tool_search_output","tools":[]})", R"({"tools":[],"type":"tool_search_output"})"},
      {R"({"type":"tool_search_output"})", "missing field `tools`"},
      {R"({"type":"tool_search_output","tools":null})", "invalid type: null, expected a sequence"},
      {R"({"type":"tool_search_output","tools":[{"type":"web_search_preview"}]})",
       R"({"tools":[{"type":"web_search"}],"type":"tool_search_output"})"},
      {R"({"type":"tool_search_output","tools":[{"type":"function"}]})", "missing field `name`"},
      {R"(["function_call","c1","lookup","{}",null,null])",
       R"({"arguments":"{}","call_id":"c1","name":"lookup","type":"function_call"})"},
      {R"(["web_search_call",null,null,null])", R"({"type":"web_search_call"})"},
      {R"(["function_call","c1","lookup","{}"])",
       "invalid length 3, expected struct variant Tagged::FunctionCall with 5 elements"},
  };
  // Buffered reads of each tool call row.
  check_content<InputItem>(cases);
  // Value reads must agree with the buffered ones row by row.
  check_content<InputItem>(cases, schema::Road::Value);
}

// Any type starting with web_search reads as web_search, but case and trailing spaces must match;
// badly typed optional members such as description and strict are dropped, while a missing or
// badly typed name or type is reported as missing.
TEST(Tool, LenientReader) {
  const Case cases[] = {
      {R"({"type":"web_search_v2"})", R"({"type":"web_search"})"},
      {R"({"type":"web_search_"})", R"({"type":"web_search"})"},
      {R"({"type":"web_searchx"})",
       "unknown variant `web_searchx`, expected one of `function`, `web_search*`, `custom`, `tool_search`"},
      {R"({"type":"Web_search"})",
       "unknown variant `Web_search`, expected one of `function`, `web_search*`, `custom`, `tool_search`"},
      {R"({"type":"web_search "})",
       "unknown variant `web_search `, expected one of `function`, `web_search*`, `custom`, `tool_search`"},
      {R"({"type":"function","name":"f","description":5,"strict":"yes","defer_loading":false})",
       R"({"defer_loading":false,"name":"f","type":"function"})"},
      {R"({"type":"function","name":"f","description":"d","parameters":[],"strict":true,"defer_loading":true})",
       R"({"defer_loading":true,"description":"d","name":"f","parameters":[],"strict":true,"type":"function"})"},
      {R"({"type":"function"})", "missing field `name`"},
      {R"({"type":"function","name":7})", "missing field `name`"},
      {R"({"type":"custom","name":"c","strict":true,"parameters":{}})", R"({"name":"c","type":"custom"})"},
      {R"({"type":"custom","name":"c","format":"text","description":null})", R"({"format":"text","name":"c","type":"custom"})"},
      {R"({"type":"function","name":"f","parameters":null})", R"({"name":"f","type":"function"})"},
      {R"("function")", "missing field `type`"},
      {"5", "missing field `type`"},
      {"[]", "missing field `type`"},
      {"null", "missing field `type`"},
      {"{}", "missing field `type`"},
      {R"({"type":1})", "missing field `type`"},
      {R"({"type":"tool_search","execution":{"client":null}})", R"({"execution":"client","type":"tool_search"})"},
      {R"({"type":"tool_search","execution":"remote"})", "unknown variant `remote`, expected `server` or `client`"},
      {R"({"type":"tool_search","execution":null,"description":"d","parameters":{"a":1}})",
       R"({"description":"d","parameters":{"a":1},"type":"tool_search"})"},
      {R"({"type":"tool_search","execution":5.5})", "invalid type: floating point `5.5`, expected string or map"},
      {R"({"type":"tool_search","execution":{"client":{}}})", "invalid type: map, expected unit"},
      {R"({"type":"web_search","search_context_size":"HIGH"})",
       "unknown variant `HIGH`, expected one of `low`, `medium`, `high`"},
      {R"({"type":"web_search","search_context_size":{}})", "invalid value: map, expected map with a single key"},
      {R"({"type":"web_search","search_context_size":{"high":null}})",
       R"({"search_context_size":"high","type":"web_search"})"},
      {R"({"type":"tool_search"})", R"({"type":"tool_search"})"},
      {R"({"type":"web_search","user_location":{}})", "missing field `type`"},
      // The web search options.
      {R"({"type":"web_search","user_location":{"type":"approximate","city":"Oslo","country":"NO"}})",
       R"({"type":"web_search","user_location":{"city":"Oslo","country":"NO","type":"approximate"}})"},
      {R"({"type":"web_search","user_location":{"city":"Oslo"}})", "missing field `type`"},
      {R"({"type":"web_search","user_location":{"type":null}})", "invalid type: null, expected a string"},
      {R"({"type":"web_search","user_location":{"type":3}})", "invalid type: integer `3`, expected a string"},
      {R"({"type":"web_search","user_location":{"type":"approximate","city":null,"zip":"0150"}})",
       R"({"type":"web_search","user_location":{"type":"approximate"}})"},
      {R"({"type":"web_search","user_location":{"city":5,"type":7}})", "invalid type: integer `5`, expected a string"},
      {R"({"type":"web_search","user_location":["approximate","Oslo",null,null,"Europe/Oslo"]})",
       R"({"type":"web_search","user_location":{"city":"Oslo","timezone":"Europe/Oslo","type":"approximate"}})"},
      {R"({"type":"web_search","user_location":["approximate","Oslo"]})",
       "invalid length 2, expected struct UserLocation with 5 elements"},
      {R"({"type":"web_search","user_location":["a",null,null,null,null,null]})",
       "invalid length 6, expected fewer elements in array"},
      {R"({"type":"web_search","user_location":7})", "invalid type: integer `7`, expected struct UserLocation"},
      {R"({"type":"web_search","user_location":"Oslo"})", "invalid type: string \"Oslo\", expected struct UserLocation"},
      {R"({"type":"web_search","filters":{}})", R"({"filters":{},"type":"web_search"})"},
      {R"({"type":"web_search","filters":[]})", R"({"filters":{},"type":"web_search"})"},
      {R"({"type":"web_search","filters":{"allowed_domains":[]}})", R"({"filters":{},"type":"web_search"})"},
      {R"({"type":"web_search","filters":{"allowed_domains":null}})", "invalid type: null, expected a sequence"},
      {R"({"type":"web_search","filters":{"allowed_domains":["d1",1]}})", "invalid type: integer `1`, expected a string"},
      {R"({"type":"web_search","filters":[["d1","d2"]]})",
       R"({"filters":{"allowed_domains":["d1","d2"]},"type":"web_search"})"},
      {R"({"type":"web_search","filters":[["d1"],"x"]})", "invalid length 2, expected fewer elements in array"},
      {R"({"type":"web_search","filters":5})", "invalid type: integer `5`, expected struct WebSearchFilters"},
      // Of several failing settings, the one declared first is reported.
      {R"({"type":"web_search","filters":5,"user_location":7,"search_context_size":"huge"})",
       "unknown variant `huge`, expected one of `low`, `medium`, `high`"},
      {R"({"type":"web_search","filters":5,"user_location":7})",
       "invalid type: integer `7`, expected struct UserLocation"},
      {R"({"type":"function","description":5,"strict":"no","parameters":null})", "missing field `name`"},
  };
  // Content reads of each tool row, without positions.
  check_content<Tool>(cases);
  // The same rows inside a request's tools list, also with the type member moved last, where
  // errors gain the position of the list's end.
  check_in_request(cases, "tools", true);
  // From text a tool's error carries the position where its list ends.
  EXPECT_EQ(parse(R"({"model":"m","input":"","tools":[{"type":"function"}]})").text,
            "missing field `name` at line 1 column 53");
}

// Web search and tool search tools read from text in place or looked up in
// their buffered value give the same tool or the same error at the same
// position: options out of order, repeated members and tags, wrong kinds,
// and errors in members the tool skips.
TEST(Tool, ReadInPlaceOrLookedUp) {
  // Wraps one or more tools in a request with model first, as the input shape.
  auto tools = [](std::string_view t) { return R"({"model":"m","input":"","tools":[)" + std::string(t) + "]}"; };
  // The expected written request, with members in sorted order.
  auto written = [](std::string_view t) { return R"({"input":"","model":"m","tools":[)" + std::string(t) + "]}"; };
  // Rows cover options out of order, repeated members where the last wins, a repeated type that
  // changes the kind of tool, bad escapes or numbers in skipped members, and nulls that drop their
  // option.
  const std::pair<std::string, std::string> cases[] = {
      {tools(R"({"search_context_size":"low","user_location":{"city":"Oslo","type":"approximate"},)"
             R"("type":"web_search_preview","x":[1,{"y":2}]})"),
       written(R"({"search_context_size":"low","type":"web_search",)"
               R"("user_location":{"city":"Oslo","type":"approximate"}})")},
      {tools(R"({"type":"web_search","user_location":{"type":"a","type":"b"}})"),
       written(R"({"type":"web_search","user_location":{"type":"b"}})")},
      {tools(R"({"type":"web_search","filters":{"allowed_domains":["a"],"allowed_domains":["b"]}})"),
       written(R"({"filters":{"allowed_domains":["b"]},"type":"web_search"})")},
      {tools(R"({"type":"web_search","search_context_size":"low","search_context_size":"high"})"),
       written(R"({"search_context_size":"high","type":"web_search"})")},
      {tools(R"({"type":"web_search","type":"web_search_2025"})"),
       written(R"({"type":"web_search"})")},
      {tools(R"({"type":"web_search","type":"function","name":"f"})"),
       written(R"({"name":"f","type":"function"})")},
      {tools(R"({"filters":[["d"]],"type":"web_search","user_location":["approximate",null,"NO",null,null]})"),
       written(R"({"filters":{"allowed_domains":["d"]},"type":"web_search",)"
               R"("user_location":{"country":"NO","type":"approximate"}})")},
      {tools(R"({"type":"web_search","search_context_size":{"low":null,"high":null}})"),
       "invalid value: map, expected map with a single key at line 1 column 102"},
      {tools(R"({"type":"web_search","search_context_size":{"low":{}}})"),
       "invalid type: map, expected unit at line 1 column 88"},
      {tools(R"({"type":"web_search","user_location":{"type":"a","zz":"\udc00"}})"),
       "lone leading surrogate in hex escape at line 1 column 94"},
      {tools(R"({"type":"web_search","x":1e999})"),
       "number out of range at line 1 column 63"},
      {tools(R"({"type":"web_search","x":[1,]})"),
       "trailing comma at line 1 column 62"},
      {tools(R"({"type":"web_search","user_location":null,"filters":null,"search_context_size":null})"),
       written(R"({"type":"web_search"})")},
      {tools(R"({"type":"webb_search"})"),
       "unknown variant `webb_search`, expected one of `function`, `web_search*`, `custom`, `tool_search` at line 1 column 56"},
      {tools(R"({"description":5,"type":"tool_search","execution":"server","parameters":{"b":1,"a":[2]}})"),
       written(R"({"execution":"server","parameters":{"a":[2],"b":1},"type":"tool_search"})")},
      {tools(R"({"type":"tool_search","execution":{"client":null},"execution":"server"})"),
       written(R"({"execution":"server","type":"tool_search"})")},
      {tools(R"({"type":"tool_search","description":"a","description":"b"})"),
       written(R"({"description":"b","type":"tool_search"})")},
      {tools(R"({"type":"tool_search","description":"d","parameters":null,"execution":null,"q":{"r":[]}})"),
       written(R"({"description":"d","type":"tool_search"})")},
      {tools(R"({"type":"tool_search","execution":"client","x":"\ud800"})"),
       "unexpected end of hex escape at line 1 column 88"},
      {tools(R"({"execution":"client","type":"tool_search","type":"tool_search"})"),
       written(R"({"execution":"client","type":"tool_search"})")},
  };
  // Each row must give the written request or the error with its position, and never a warning.
  for (auto& [in, out] : cases) {
    auto p = parse(in);
    EXPECT_EQ(p.text, out) << in;
    EXPECT_TRUE(p.fields.empty()) << in;
  }
}

// The shapes are tried in turn and any row that fits none fails with the single untagged error,
// hiding the shape's own error.
TEST(ToolChoice, ShapesTriedInOrder) {
  // The one error text shared by every row that fits no shape.
  const char* untagged = "data did not match any variant of untagged enum ToolChoice";
  // Shows mode strings only in lower case, a single-key map as a mode, function with an optional
  // name, custom needing a name or tools, allowed_tools needing mode and tools, and repeated
  // members rejected.
  const Case cases[] = {
      {R"("auto")", R"("auto")"},
      {R"("none")", R"("none")"},
      {R"("required")", R"("required")"},
      {R"("AUTO")", untagged},
      {R"("any")", untagged},
      {R"("")", untagged},
      {"5", untagged},
      {R"({"auto":null})", R"("auto")"},
      {R"({"auto":true})", untagged},
      {R"({"auto":{}})", untagged},
      {R"({"auto":null,"none":null})", untagged},
      {R"({"type":"function","name":"f"})", R"({"name":"f","type":"function"})"},
      {R"({"type":"function"})", R"({"type":"function"})"},
      {R"({"type":"function","name":null})", R"({"type":"function"})"},
      {R"({"type":"function","tools":[]})", R"({"type":"function"})"},
      {R"({"type":"function","name":5})", untagged},
      {R"({"type":"custom","name":"c","extra":1})", R"({"name":"c","type":"custom"})"},
      {R"({"type":"custom"})", untagged},
      {R"({"type":"custom","tools":[]})", R"({"tools":[],"type":"custom"})"},
      {R"({"type":"allowed_tools","mode":"required","tools":[{"type":"function","name":"a"},{"type":"custom","name":"b"}]})",
       R"({"mode":"required","tools":[{"name":"a","type":"function"},{"name":"b","type":"custom"}],"type":"allowed_tools"})"},
      {R"({"type":"allowed_tools","mode":"maybe","tools":[]})", untagged},
      {R"({"type":"allowed_tools","mode":"auto"})", untagged},
      {R"({"type":"allowed_tools","tools":[{"type":"web_search"}]})", untagged},
      {R"({"type":"allowed_tools","mode":null,"tools":[]})", R"({"tools":[],"type":"allowed_tools"})"},
      {R"({"type":"allowed_tools","tools":[],"tools":[]})", untagged},
      {R"({"type":"function","name":"a","name":"b"})", untagged},
      {R"({"type":"function","type":"function"})", untagged},
      {R"(["function","f"])", R"({"name":"f","type":"function"})"},
      {R"(["custom","c"])", R"({"name":"c","type":"custom"})"},
      {R"(["function"])", untagged},
      {R"(["function","f","g"])", untagged},
      {R"(["allowed_tools",[],"auto"])", R"({"mode":"auto","tools":[],"type":"allowed_tools"})"},
      {R"(["allowed_tools",[]])", untagged},
      {R"({"type":0,"name":"f"})", R"({"name":"f","type":"function"})"},
      {R"({"type":1,"name":"c"})", R"({"name":"c","type":"custom"})"},
  };
  // Content reads of each tool_choice row.
  check_content<ToolChoice>(cases);
  // The same rows as the tool_choice member of a request, where errors gain the position of the
  // value's end.
  check_in_request(cases, "tool_choice", false);
  // Inside a request the untagged error carries the column where the tool_choice value ends.
  EXPECT_EQ(parse(R"({"model":"m","input":"","tool_choice":"any"})").text,
            "data did not match any variant of untagged enum ToolChoice at line 1 column 44");
}

TEST(OpenResponsesRequest, Enumerations) {
  // A known include string is kept as known, an unknown one is kept as text, and the single-key
  // map form with a null value reads as its key.
  const Case includes[] = {
      {R"(["reasoning.encrypted_content","x.y",{"message.output_text.logprobs":null}])",
       R"(["reasoning.encrypted_content","x.y","message.output_text.logprobs"])"},
      {"[5]", "data did not match any variant of untagged enum Include"},
      {"[{}]", "data did not match any variant of untagged enum Include"},
      {R"([{"reasoning.encrypted_content":{}}])", "data did not match any variant of untagged enum Include"},
  };
  // Reads a whole include list from content; one bad element fails the whole list.
  check_content<std::vector<Include>>(includes);
  auto r = parse(R"({"model":"m","input":"","include":["reasoning.encrypted_content","other"]})");
  EXPECT_EQ(r.text, R"({"include":["reasoning.encrypted_content","other"],"input":"","model":"m"})");
  auto req = parse_open_responses_request(R"({"model":"m","input":"","include":["reasoning.encrypted_content","other"]})");
  ASSERT_TRUE(req.has_value());
  // The first entry is recognized as a known include, while the unknown second one stays a plain
  // std::string.
  EXPECT_TRUE((*req->value.include)[0].is(KnownInclude::ReasoningEncryptedContent));
  EXPECT_EQ(std::get<std::string>((*req->value.include)[1]), "other");

  // The enumeration writers emit their lower-case names.
  EXPECT_EQ(json::to_string(write_verbosity(Verbosity::Medium)), R"("medium")");
  EXPECT_EQ(json::to_string(schema::write_value(Truncation::Disabled)), R"("disabled")");
  json::Scanner sc(R"("flex")");
  schema::Path root;
  // Reads a service tier straight from a scanner with an empty root path and no warning sink.
  auto tier = read_service_tier(schema::TextIn{sc, root, nullptr});
  ASSERT_TRUE(tier.has_value());
  EXPECT_EQ(*tier, ServiceTier::Flex);
}

}  // namespace
}  // namespace qx
