// The Anthropic Messages request: whole payloads read from text and written
// back, the error texts with their positions, and the content blocks on the
// buffered road.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "anthropic/request.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "schema/codec.hpp"
#include "content_read.hpp"

namespace qx {
namespace {

// Outcome of one parse as the tables compare it. A success and a failure both end up as one string
// in text, so a single expected string per case covers either. fields keeps the path of each
// dropped-member warning in the order the parser gave them, with duplicates included.
struct Parsed {
  std::string text;  // the written request, or the error text
  std::vector<std::string> fields;
};

// Parses the text, and on success writes the value back through write_anthropic_request and
// json::to_string. A case's expected text is therefore the written form, with keys in sorted order
// as every table shows, not the input. The gtest checks inside run on every call, so every table
// also asserts the failure kind and the warning shape without repeating them.
Parsed parse(std::string_view text) {
  auto r = parse_anthropic_request(text);
  if (!r) {
    // Every failure in these tests is expected to carry the SchemaValidation kind, including
    // malformed JSON and exceeded nesting. A failure of another kind is flagged here, while the
    // caller still compares its message.
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation);
    return {r.error().message, {}};
  }
  // fields starts empty and is filled only on the success path; a failed parse never reports
  // warnings.
  Parsed p{json::to_string(write_anthropic_request(r->value)), {}};
  // Each warning must be a drop of an unknown member with this exact message. Only its field path
  // varies, so only the path is kept, and the unknown-members test compares those paths in order.
  for (auto& w : r->warnings) {
    EXPECT_EQ(w.action, WarningAction::Dropped);
    EXPECT_EQ(w.message, "unknown Anthropic Messages request field dropped");
    p.fields.push_back(w.field);
  }
  return p;
}

// A request around one message content (or other members), for the tables.
std::string with_content(std::string_view content) {
  // Builds a request with one user message and splices the content in raw, without escaping, so a
  // caller can also append members after it, as the duplicate-role row does. The prefix is 65
  // bytes, so the content starts at column 66: with_content("5") has its digit there and its error
  // reports column 67.
  return R"({"model":"m","max_tokens":1,"messages":[{"role":"user","content":)" + std::string(content) + "}]}";
}
// The written form of the with_content request. Keys come back sorted, so content precedes role,
// and max_tokens, messages and model appear in that order.
std::string written_with_content(std::string_view content) {
  return R"({"max_tokens":1,"messages":[{"content":)" + std::string(content) + R"(,"role":"user"}],"model":"m"})";
}
// Builds a request with an empty messages list and the given members after a comma, so members
// begin at column 43. For "stream":1 the key fills columns 43–50, the colon is at 51 and the value
// at 52, the column its error names. An empty argument would leave a trailing comma.
std::string with_members(std::string_view members) {
  return R"({"model":"m","max_tokens":1,"messages":[],)" + std::string(members) + "}";
}

// One table row: the input text, and either the expected written text or the expected error text.
struct Case {
  std::string text;
  std::string result;
};

// Round-trips every recorded fixture in QX_FIXTURES_DIR whose name starts with
// "anthropic-request-". The expected side is the same bytes read as a generic JSON value and
// written with the same to_string. Key order and number spelling are thus normalised on both
// sides, and only the request's own reading and writing can differ.
TEST(AnthropicRequest, RecordedFixturesRoundTrip) {
  int seen = 0;
  // Each file is checked on its own, so the iteration order of the directory does not matter.
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    auto name = entry.path().filename().string();
    if (!name.starts_with("anthropic-request-")) continue;
    ++seen;
    // Binary mode keeps the bytes as stored, with no newline translation, so string contents and
    // positions match what the parser sees.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    auto expected = json::parse_value(buf.str());
    // A fixture that is not valid JSON stops the test at that file, since the comparison below
    // dereferences the parsed value.
    ASSERT_TRUE(expected.has_value()) << name;
    auto p = parse(buf.str());
    EXPECT_EQ(p.text, json::to_string(*expected)) << name;
    // A fixture must parse without any dropped-member warning.
    EXPECT_TRUE(p.fields.empty()) << name;
  }
  // The count pins the fixture set. Without it, a directory with no matching files would pass with
  // nothing checked; adding or removing a fixture means changing this number.
  EXPECT_EQ(seen, 5);
}

TEST(AnthropicRequest, WritesBackWhatItRead) {
  // Nulls count as absent: the second row gives every optional member as null and writes back only
  // the three required ones. Numbers keep their kind: temperature 1 is written as 1.0, while
  // max_tokens 18446744073709551615, the largest u64, comes back unchanged. A single-key map with
  // a null value stands for a unit variant, so {"standard":null} becomes "standard". Records also
  // read from arrays by position: metadata ["u"], cache_control ["x","1h"], and the 18-element
  // request, where position 3 is system, 8 is stream and 13 is service_tier.
  const Case cases[] = {
      // Only the required members; nothing absent is written, not even as null.
      {R"({"model":"m","max_tokens":1,"messages":[]})", R"({"max_tokens":1,"messages":[],"model":"m"})"},
      {with_members(R"("system":null,"temperature":null,"top_p":null,"top_k":null,"stop_sequences":null,)"
                    R"("stream":null,"metadata":null,"tools":null,"tool_choice":null,"thinking":null,)"
                    R"("service_tier":null,"cache_control":null,"container":null,"inference_geo":null,)"
                    R"("output_config":null)"),
       R"({"max_tokens":1,"messages":[],"model":"m"})"},
      // Floats given as integers come back as floats; integers keep their full width.
      {R"({"model":"m","max_tokens":18446744073709551615,"messages":[],"temperature":1,"top_p":0.25,"top_k":40})",
       R"({"max_tokens":18446744073709551615,"messages":[],"model":"m","temperature":1.0,"top_k":40,"top_p":0.25})"},
      {with_members(R"("stop_sequences":["a","b"],"stream":true,"container":"c","inference_geo":"eu",)"
                    R"("metadata":{"user_id":null},"service_tier":{"standard":null},)"
                    R"("cache_control":{"type":"ephemeral","ttl":null})"),
       R"({"cache_control":{"type":"ephemeral"},"container":"c","inference_geo":"eu","max_tokens":1,"messages":[],)"
       R"("metadata":{},"model":"m","service_tier":"standard","stop_sequences":["a","b"],"stream":true})"},
      {with_members(R"("service_tier":"flex","metadata":["u"],"cache_control":["x","1h"])"),
       R"({"cache_control":{"ttl":"1h","type":"x"},"max_tokens":1,"messages":[],"metadata":{"user_id":"u"},)"
       R"("model":"m","service_tier":"flex"})"},
      // The array form of the request, every position given.
      {R"(["m",2,[["user","hi"]],"s",0.5,null,null,null,false,null,null,null,null,"auto",null,null,null,{}])",
       R"({"max_tokens":2,"messages":[{"content":"hi","role":"user"}],"model":"m","output_config":{},)"
       R"("service_tier":"auto","stream":false,"system":"s","temperature":0.5})"},
      // Messages and system.
      {R"({"model":"m","max_tokens":1,"messages":[{"role":{"assistant":null},"content":"ok"},)"
       R"({"content":[],"role":"user"}],"system":[{"type":"custom","text":"x","foo":1},)"
       R"({"type":"text","text":"y","cache_control":{"type":"ephemeral","bar":2}}]})",
       R"({"max_tokens":1,"messages":[{"content":"ok","role":"assistant"},{"content":[],"role":"user"}],"model":"m",)"
       R"("system":[{"text":"x","type":"custom"},{"cache_control":{"type":"ephemeral"},"text":"y","type":"text"}]})"},
      // Tool choice, thinking and output settings.
      {with_members(R"("tool_choice":{"type":"any","disable_parallel_tool_use":true,"x":1},)"
                    R"("thinking":{"type":"adaptive","display":{"summarized":null}},)"
                    R"("output_config":{"effort":{"max":null},"format":{"type":"json_schema","schema":{"b":1,"a":2,)"
                    R"("b":3}}})"),
       R"({"max_tokens":1,"messages":[],"model":"m","output_config":{"effort":"max","format":{"schema":{"a":2,"b":3},)"
       R"("type":"json_schema"}},"thinking":{"display":"summarized","type":"adaptive"},)"
       R"("tool_choice":{"disable_parallel_tool_use":true,"type":"any"}})"},
      {with_members(R"("tool_choice":{"type":"none","name":"x"},"thinking":{"type":"disabled","budget_tokens":5},)"
                    R"("output_config":{"effort":null,"format":{"type":"json_schema","schema":null}})"),
       R"({"max_tokens":1,"messages":[],"model":"m","output_config":{"format":{"schema":null,"type":"json_schema"}},)"
       R"("thinking":{"type":"disabled"},"tool_choice":{"type":"none"}})"},
      {with_members(R"("tool_choice":["tool","search",null],"thinking":["enabled",1024,"omitted"])"),
       R"({"max_tokens":1,"messages":[],"model":"m","thinking":{"budget_tokens":1024,"display":"omitted",)"
       R"("type":"enabled"},"tool_choice":{"name":"search","type":"tool"}})"},
      // Tools: a definition that fits the record, else the raw value as it was.
      {with_members(R"("tools":[{"name":"f","input_schema":{"type":"object"},"description":null,"strict":null,"x":1},)"
                    R"({"type":"web_search_20260209","name":"web_search","max_uses":3},)"
                    R"({"name":"g","input_schema":null,"strict":"yes"},{"name":"h","input_schema":1,)"
                    R"("cache_control":{"ttl":"5m"}},{"name":"a","name":"b","input_schema":{}},null,"s",4,)"
                    R"(["i",null,{},null,null,null,null],["j",null,{}],)"
                    R"({"name":"k","input_schema":null,"type":"custom","defer_loading":false,)"
                    R"("cache_control":{"type":"ephemeral","z":0},"strict":true,"description":"d"}])"),
       R"({"max_tokens":1,"messages":[],"model":"m","tools":[{"input_schema":{"type":"object"},"name":"f"},)"
       R"({"max_uses":3,"name":"web_search","type":"web_search_20260209"},)"
       R"({"input_schema":null,"name":"g","strict":"yes"},{"cache_control":{"ttl":"5m"},"input_schema":1,"name":"h"},)"
       R"({"input_schema":{},"name":"b"},null,"s",4,{"input_schema":{},"name":"i"},["j",null,{}],)"
       R"({"cache_control":{"type":"ephemeral"},"defer_loading":false,"description":"d","input_schema":null,)"
       R"("name":"k","strict":true,"type":"custom"}]})"},
  };
  // A tool definition that fits the record is written normalised. Null and unknown members such as
  // "x" are gone, and the last of a repeated key is kept ("a" then "b" gives name "b"). One that
  // does not fit is written as its raw value: null, "s", 4, the three-element ["j",null,{}], or
  // the tool with "strict":"yes". The seven-element ["i",null,{},...] is read as the record by
  // position.
  for (auto& c : cases) {
    auto p = parse(c.text);
    // Writing also drops members that the chosen variant does not take. tool_choice none loses its
    // name and thinking disabled loses its budget_tokens. A format schema that gives "b" twice
    // keeps only the last value, 3.
    EXPECT_EQ(p.text, c.result) << c.text;
    // No row here reports a warning, though several carry unknown members: a system block's "foo",
    // tool_choice's "x" and a tool's "x". Those records drop such members silently.
    EXPECT_TRUE(p.fields.empty()) << c.text;
  }
}

TEST(AnthropicRequest, UnknownMembersOfThePlainRecordsAreReported) {
  // One request with an unknown member in nearly every record. Only the request itself, a message,
  // metadata, the request's cache_control and output_config report them. The same kind of member
  // is dropped with no warning in a content block and its cache_control, the output format,
  // tool_choice, thinking, a system block or a tool.
  auto p = parse(R"({"foo":1,"model":"m","max_tokens":1,"messages":[{"role":"user","x":[1,{"y":2}],"content":)"
                 R"([{"type":"text","text":"t","q":1,"cache_control":{"type":"e","q":1}}]}],)"
                 R"("metadata":{"user_id":"u","x":1},"cache_control":{"type":"ephemeral","x":1},)"
                 R"("output_config":{"x":1,"format":{"type":"json_schema","schema":{},"x":1}},)"
                 R"("tool_choice":{"type":"auto","x":1},"thinking":{"type":"enabled","budget_tokens":1,"x":1},)"
                 R"("system":[{"type":"text","text":"s","x":1}],"tools":[{"name":"f","input_schema":{},"x":1}],)"
                 R"("service_tier":{"auto":null},"foo":2})");
  // The written request holds none of the unknown members, whether reported or not. service_tier
  // {"auto":null} comes back as "auto".
  EXPECT_EQ(p.text,
            R"({"cache_control":{"type":"ephemeral"},"max_tokens":1,"messages":[{"content":[{"cache_control":)"
            R"({"type":"e"},"text":"t","type":"text"}],"role":"user"}],"metadata":{"user_id":"u"},"model":"m",)"
            R"("output_config":{"format":{"schema":{},"type":"json_schema"}},"service_tier":"auto",)"
            R"("system":[{"text":"s","type":"text"}],"thinking":{"budget_tokens":1,"type":"enabled"},)"
            R"("tool_choice":{"type":"auto"},"tools":[{"input_schema":{},"name":"f"}]})");
  // Paths follow the order of the text, so the request's "foo", given first and last, appears at
  // both ends. A list element is named by its index, as in messages.0.x. A member of an optional
  // record carries a "?" segment after the record's name.
  EXPECT_EQ(p.fields, (std::vector<std::string>{"foo", "messages.0.x", "metadata.?.x", "cache_control.?.x",
                                                "output_config.?.x", "foo"}));

  // In the array form of the request, path segments are positions: 2 is messages and 9 is
  // metadata. The message's foo is therefore 2.0.foo, and metadata's bar is 9.?.bar.
  auto a = parse(R"(["m",1,[{"role":"user","content":"c","foo":1}],null,null,null,null,null,null,{"bar":1},)"
                 R"(null,null,null,null,["t",null],null,null,null])");
  EXPECT_EQ(a.fields, (std::vector<std::string>{"2.0.foo", "9.?.bar"}));
}

TEST(AnthropicRequest, ErrorTexts) {
  // Columns are 1-based and mark where the reader stood. A mistyped value is reported at its last
  // character: max_tokens -1 fills columns 27–28 and is reported at 28. A missing field is
  // reported at the record's closing brace, so {"model":"m"} gives 13. A repeated key is reported
  // at its closing quote, and surplus array elements at the first character of the first extra
  // one. Untagged unions report one column past the value.
  const Case cases[] = {
      {R"("x")", R"(invalid type: string "x", expected struct AnthropicRequest at line 1 column 3)"},
      {"{}", "missing field `model` at line 1 column 2"},
      {R"({"model":"m"})", "missing field `max_tokens` at line 1 column 13"},
      {R"({"model":"m","max_tokens":1})", "missing field `messages` at line 1 column 28"},
      {R"({"model":"m","max_tokens":-1,"messages":[]})",
       "invalid value: integer `-1`, expected u64 at line 1 column 28"},
      {R"({"model":"m","max_tokens":1.5,"messages":[]})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 29"},
      {with_members(R"("top_k":-3)"), "invalid value: integer `-3`, expected u64 at line 1 column 52"},
      {with_members(R"("temperature":"hot")"),
       R"(invalid type: string "hot", expected f64 at line 1 column 61)"},
      {with_members(R"("stream":true,"stream":false)"), "duplicate field `stream` at line 1 column 64"},
      {with_members(R"("stream":null,"stream":false)"), "duplicate field `stream` at line 1 column 64"},
      {with_members(R"("stream":1)"), "invalid type: integer `1`, expected a boolean at line 1 column 52"},
      {with_members(R"("stop_sequences":[1])"), "invalid type: integer `1`, expected a string at line 1 column 61"},
      {with_members(R"("stop_sequences":"a")"), R"(invalid type: string "a", expected a sequence at line 1 column 62)"},
      {R"({"model":1,"max_tokens":1,"messages":[]})",
       "invalid type: integer `1`, expected a string at line 1 column 10"},
      {R"({"model":"m","max_tokens":1,"messages":{}})", "invalid type: map, expected a sequence at line 1 column 39"},
      {with_members(R"("tools":{})"), "invalid type: map, expected a sequence at line 1 column 50"},
      {R"(["m",1,[],null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 17, expected struct AnthropicRequest with 18 elements at line 1 column 80"},
      {"[]", "invalid length 0, expected struct AnthropicRequest with 18 elements at line 1 column 2"},
      {R"(["m",1,[],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "trailing characters at line 1 column 86"},
      {R"(["m",1,[],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,])",
       "trailing comma at line 1 column 86"},
      // Messages and metadata, the plain records.
      {with_content(R"("hi","role":"user")"), "duplicate field `role` at line 1 column 76"},
      {R"({"model":"m","max_tokens":1,"messages":[{"content":"hi"}]})",
       "missing field `role` at line 1 column 56"},
      {R"({"model":"m","max_tokens":1,"messages":[{"role":"user"}]})",
       "missing field `content` at line 1 column 55"},
      {R"({"model":"m","max_tokens":1,"messages":[{}]})", "missing field `role` at line 1 column 42"},
      {R"({"model":"m","max_tokens":1,"messages":[["user"]]})",
       "invalid length 1, expected struct AnthropicMessage with 2 elements at line 1 column 48"},
      {R"({"model":"m","max_tokens":1,"messages":[["user","a","b"]]})", "trailing characters at line 1 column 53"},
      {R"({"model":"m","max_tokens":1,"messages":[1]})",
       "invalid type: integer `1`, expected struct AnthropicMessage at line 1 column 41"},
      {R"({"model":"m","max_tokens":1,"messages":[{"role":"developer","content":"x"}]})",
       "unknown variant `developer`, expected one of `user`, `assistant`, `system` at line 1 column 59"},
      {with_content("5"),
       "data did not match any variant of untagged enum AnthropicMessageContent at line 1 column 67"},
      {with_content("null"),
       "data did not match any variant of untagged enum AnthropicMessageContent at line 1 column 70"},
      {with_content(R"([{"type":"text"}])"),
       "data did not match any variant of untagged enum AnthropicMessageContent at line 1 column 83"},
      {with_members(R"("metadata":{"user_id":null,"user_id":"u"})"),
       "duplicate field `user_id` at line 1 column 78"},
      {with_members(R"("metadata":[])"),
       "invalid length 0, expected struct AnthropicMetadata with 1 element at line 1 column 55"},
      {with_members(R"("metadata":["u",null])"), "trailing characters at line 1 column 59"},
      {with_members(R"("metadata":"u")"),
       R"(invalid type: string "u", expected struct AnthropicMetadata at line 1 column 56)"},
      {with_members(R"("system":5)"),
       "data did not match any variant of untagged enum AnthropicSystem at line 1 column 53"},
      {with_members(R"("system":[{"type":"text"}])"),
       "data did not match any variant of untagged enum AnthropicSystem at line 1 column 69"},
      {with_members(R"("system":[{"type":"text","text":"a","text":"b"}])"),
       "data did not match any variant of untagged enum AnthropicSystem at line 1 column 91"},
      // Tagged unions at a member of the request: string tags only.
      {with_members(R"("tool_choice":"auto")"),
       R"(invalid type: string "auto", expected internally tagged enum AnthropicToolChoice at line 1 column 62)"},
      {with_members(R"("tool_choice":{"type":2})"),
       "invalid type: integer `2`, expected variant identifier at line 1 column 65"},
      {with_members(R"("tool_choice":{"type":"required"})"),
       "unknown variant `required`, expected one of `auto`, `any`, `tool`, `none` at line 1 column 74"},
      {with_members(R"("tool_choice":{"type":"tool"})"), "missing field `name` at line 1 column 72"},
      {with_members(R"("tool_choice":{"type":"tool","name":"a","name":"b"})"),
       "duplicate field `name` at line 1 column 94"},
      {with_members(R"("tool_choice":{"name":"a"})"), "missing field `type` at line 1 column 68"},
      {with_members(R"("tool_choice":{"type":"auto","type":"auto"})"), "duplicate field `type` at line 1 column 77"},
      {with_members(R"("tool_choice":[])"), "missing field `type` at line 1 column 58"},
      {with_members(R"("tool_choice":["auto"])"),
       "invalid length 0, expected struct variant AnthropicToolChoice::Auto with 1 element at line 1 column 65"},
      {with_members(R"("tool_choice":["tool","search"])"),
       "invalid length 1, expected struct variant AnthropicToolChoice::Tool with 2 elements at line 1 column 74"},
      {with_members(R"("tool_choice":["none",1])"),
       "invalid length 1, expected 0 elements in sequence at line 1 column 67"},
      {with_members(R"("tool_choice":{"type":"auto","disable_parallel_tool_use":"y"})"),
       R"(invalid type: string "y", expected a boolean at line 1 column 104)"},
      {with_members(R"("thinking":{"type":"enabled"})"), "missing field `budget_tokens` at line 1 column 72"},
      {with_members(R"("thinking":{"type":"enabled","budget_tokens":-1})"),
       "invalid value: integer `-1`, expected u64 at line 1 column 91"},
      {with_members(R"("thinking":{"type":"adaptive","display":"full"})"),
       "unknown variant `full`, expected `summarized` or `omitted` at line 1 column 90"},
      {with_members(R"("thinking":{"type":"adaptive","display":1})"),
       "invalid type: integer `1`, expected string or map at line 1 column 85"},
      {with_members(R"("thinking":{"type":"off"})"),
       "unknown variant `off`, expected one of `enabled`, `disabled`, `adaptive` at line 1 column 66"},
      {with_members(R"("thinking":5)"),
       "invalid type: integer `5`, expected internally tagged enum AnthropicThinkingConfig at line 1 column 54"},
      // The output config and its format.
      {with_members(R"("output_config":{"effort":"minimal"})"),
       "unknown variant `minimal`, expected one of `low`, `medium`, `high`, `xhigh`, `max` at line 1 column 77"},
      {with_members(R"("output_config":{"effort":{"low":1}})"),
       "invalid type: integer `1`, expected unit at line 1 column 76"},
      {with_members(R"("output_config":{"effort":{"low":null,"x":1}})"), "expected value at line 1 column 79"},
      {with_members(R"("output_config":{"effort":3})"), "expected value at line 1 column 69"},
      {with_members(R"("output_config":{"effort":null,"effort":"low"})"),
       "duplicate field `effort` at line 1 column 81"},
      {with_members(R"("output_config":["low"])"),
       "invalid length 1, expected struct AnthropicOutputConfig with 2 elements at line 1 column 65"},
      {with_members(R"("output_config":["low",null,null])"), "trailing characters at line 1 column 71"},
      {with_members(R"("output_config":{"format":"json_schema"})"),
       R"(invalid type: string "json_schema",)"
       R"( expected internally tagged enum AnthropicOutputFormat at line 1 column 81)"},
      {with_members(R"("output_config":{"format":{"type":"json_schema"}})"),
       "missing field `schema` at line 1 column 91"},
      {with_members(R"("output_config":{"format":{"type":"text"}})"),
       "unknown variant `text`, expected `json_schema` at line 1 column 82"},
      // Service tier and the request's own cache control.
      {with_members(R"("service_tier":1)"),
       "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 59"},
      {with_members(R"("service_tier":{"flex":null})"),
       "data did not match any variant of untagged enum AnthropicServiceTier at line 1 column 71"},
      {with_members(R"("cache_control":{"ttl":"5m"})"), "missing field `type` at line 1 column 70"},
      {with_members(R"("cache_control":{"type":"a","type":"b"})"), "duplicate field `type` at line 1 column 76"},
      {with_members(R"("cache_control":{"type":"a","ttl":5})"),
       "invalid type: integer `5`, expected a string at line 1 column 77"},
      {with_members(R"("cache_control":true)"),
       "invalid type: boolean `true`, expected struct CacheControl at line 1 column 62"},
      {with_members(R"("cache_control":["a"])"),
       "invalid length 1, expected struct CacheControl with 2 elements at line 1 column 63"},
      {with_members(R"("cache_control":["a",null,1])"), "trailing characters at line 1 column 69"},
      {with_members(R"("cache_control":["a",null,])"), "trailing comma at line 1 column 69"},
      // Malformed text anywhere, skipped or buffered, is the reader's error.
      {with_members(R"("zz":[1,})"), "expected value at line 1 column 51"},
      {with_members(R"("tools":[{"name":tru}])"), "expected ident at line 1 column 63"},
  };
  // A null member still counts as given, so "stream":null followed by "stream":false is a
  // duplicate. An array form needs exactly its element count: 17 of 18 is a length error and 19
  // gives trailing characters. Each row compares message and position as one string; parse checks
  // the failure kind.
  for (auto& c : cases) EXPECT_EQ(parse(c.text).text, c.result) << c.text;
}

// A tool read in place from the text or buffered and tried gives the same
// tool, the same raw value or the same error at the same position.
TEST(AnthropicRequest, ToolsReadInPlaceOrBuffered) {
  // Wraps t as the only element of the tools list, so the tool starts at column 52.
  auto tools = [](std::string_view t) { return with_members(R"("tools":[)" + std::string(t) + "]"); };
  // The expected written request holding only the tools list; every other key sorts ahead of
  // tools.
  auto written = [](std::string_view t) {
    return R"({"max_tokens":1,"messages":[],"model":"m","tools":[)" + std::string(t) + "]}";
  };
  // The last of a repeated key wins at every depth: name "b", and input_schema {"a":[2]}. Nested
  // schema keys come back sorted. A non-string name or a non-boolean defer_loading is kept as
  // given, nulls other than input_schema are dropped, and {} stays {}. The error rows fail the
  // whole request at the bad text, whether the tool keeps that member or not. For example, 1e999
  // fills columns 86–90 and is reported at 90.
  std::vector<Case> cases = {
      {tools(R"({"x":[{"y":1}],"input_schema":{"b":1,"a":2},"name":"f","z":null})"),
       written(R"({"input_schema":{"a":2,"b":1},"name":"f"})")},
      {tools(R"({"name":"a","input_schema":{},"name":"b"})"), written(R"({"input_schema":{},"name":"b"})")},
      {tools(R"({"name":"f","input_schema":{"a":1,"a":[2]}})"), written(R"({"input_schema":{"a":[2]},"name":"f"})")},
      {tools(R"({"name":5,"input_schema":{}})"), written(R"({"input_schema":{},"name":5})")},
      {tools(R"({"name":"f","input_schema":{},"defer_loading":"no"})"),
       written(R"({"defer_loading":"no","input_schema":{},"name":"f"})")},
      {tools(R"({"name":"f","input_schema":{},"cache_control":{"type":"e","type":"f"}})"),
       written(R"({"cache_control":{"type":"f"},"input_schema":{},"name":"f"})")},
      {tools(R"({"name":"f","input_schema":{},"cache_control":{"type":"e","z":[1]}})"),
       written(R"({"cache_control":{"type":"e"},"input_schema":{},"name":"f"})")},
      {tools(R"({"type":"bash_20250124","name":"bash"})"), written(R"({"name":"bash","type":"bash_20250124"})")},
      {tools(R"({"name":"f","type":"custom","input_schema":{},"type":"x"})"),
       written(R"({"input_schema":{},"name":"f","type":"x"})")},
      {tools(R"({"description":null,"input_schema":null,"name":"f","strict":null,"type":null,)"
             R"("defer_loading":null,"cache_control":null})"),
       written(R"({"input_schema":null,"name":"f"})")},
      {tools(R"({"type":"web_search_20260209","name":"web_search","max_uses":3,"max_uses":4})"),
       written(R"({"max_uses":4,"name":"web_search","type":"web_search_20260209"})")},
      {tools(R"({})"), written(R"({})")},
      {tools(R"(["i",null,{}])"), written(R"(["i",null,{}])")},
      // An error in a member the tool skips, or inside one it reads.
      {tools(R"({"name":"f","input_schema":{},"x":"\udc00"})"),
       "lone leading surrogate in hex escape at line 1 column 92"},
      {tools(R"({"name":"f","input_schema":{},"x":1e999})"), "number out of range at line 1 column 90"},
      {tools(R"({"name":"f","x":[1,],"input_schema":{}})"), "trailing comma at line 1 column 71"},
      {tools(R"({"name":"f","input_schema":{"a":tru}})"), "expected ident at line 1 column 87"},
  };
  // Same checks as the round-trip table. No warning may appear, although the first row carries the
  // unknown members "x" and "z".
  for (auto& c : cases) {
    auto p = parse(c.text);
    EXPECT_EQ(p.text, c.result) << c.text;
    EXPECT_TRUE(p.fields.empty()) << c.text;
  }
}

// Blocks read from buffered content, as the message and document contents
// read them; each case gives the written block or the block reader's error.
std::string block(std::string_view text) {
  // Reads one JSON value from the text as a view first. A row whose own text is malformed yields a
  // "bad test text" string that cannot equal any expected result.
  json::Scanner sc(text);
  auto c = json::skip_to_view(sc);
  if (!c) return "bad test text: " + c.error().text();
  // A default-constructed block is the target that read_view fills.
  AnthropicInputContentBlock b;
  // Reads the view on the Buffered road. The block reader's errors carry no position, as every
  // expected error text in the table shows.
  auto st = schema::read_view<schema::Codec<AnthropicInputContentBlock>>(*c, b, schema::Road::Buffered);
  // On success, returns the block written through schema::write_value and to_string; on failure,
  // the error text alone.
  return st ? json::to_string(schema::write_value(b)) : st.error().text();
}

TEST(AnthropicInputContentBlock, BufferedRoad) {
  // An integer tag picks the variant by its position in the list the unknown-variant row gives,
  // text being 0: 2 gives tool_use, 7 redacted_thinking and 10 tool_search_tool_result, and 11 is
  // out of range. Nested unions work the same way: image source 1 is url and tool-result block 4
  // is tool_reference. An array form puts the tag first and the fields after it in order. A
  // page_location citation lists cited_text, document_index, document_title, then start and end
  // page.
  const Case cases[] = {
      {R"({"type":"text","text":"hi","citations":[]})", R"({"citations":[],"text":"hi","type":"text"})"},
      {R"({"type":"text","text":"hi","citations":null})", R"({"text":"hi","type":"text"})"},
      {R"({"text":"hi","citations":[["page_location","a",0,"t",1,2]],"cache_control":{"type":"e","x":1},)"
       R"("type":"text"})",
       R"({"cache_control":{"type":"e"},"citations":[{"cited_text":"a","document_index":0,"document_title":"t",)"
       R"("end_page_number":2,"start_page_number":1,"type":"page_location"}],"text":"hi","type":"text"})"},
      {R"(["text","hi",null,null])", R"({"text":"hi","type":"text"})"},
      {R"({"type":2,"id":"a","name":"f","input":{}})", R"({"id":"a","input":{},"name":"f","type":"tool_use"})"},
      {R"({"type":"tool_use","id":"a","name":"f","input":null})",
       R"({"id":"a","input":null,"name":"f","type":"tool_use"})"},
      {R"({"type":"server_tool_use","id":"a","name":"anything","input":[1]})",
       R"({"id":"a","input":[1],"name":"anything","type":"server_tool_use"})"},
      {R"({"type":"thinking","thinking":"t","signature":""})", R"({"signature":"","thinking":"t","type":"thinking"})"},
      {R"([7,"opaque"])", R"({"data":"opaque","type":"redacted_thinking"})"},
      {R"({"type":"image","source":{"type":"base64","data":"d","media_type":"any/thing","url":"u"},"extra":1})",
       R"({"source":{"data":"d","media_type":"any/thing","type":"base64"},"type":"image"})"},
      {R"({"type":1,"source":["url","https://x"]})", R"({"source":{"type":"url","url":"https://x"},"type":"image"})"},
      {R"({"type":"image","source":{"type":1,"url":"u"}})", R"({"source":{"type":"url","url":"u"},"type":"image"})"},
      {R"({"type":"tool_result","tool_use_id":"t","content":"Mexico","is_error":false})",
       R"({"content":"Mexico","is_error":false,"tool_use_id":"t","type":"tool_result"})"},
      {R"({"type":"tool_result","tool_use_id":"t","content":[]})",
       R"({"content":[],"tool_use_id":"t","type":"tool_result"})"},
      {R"({"type":"tool_result","tool_use_id":"t","content":[{"type":"text","text":"a","cache_control":{"type":"e"},)"
       R"("citations":{}},{"type":4,"tool_name":"f"},{"type":"image","source":{"type":"url","url":"u"}},)"
       R"({"type":"document","source":{"type":"text","data":"d","media_type":"text/plain"},"context":null,)"
       R"("citations":{"enabled":null}},{"type":"search_result","content":[{"text":"x","type":"text"}],"source":"s",)"
       R"("title":"t"}]})",
       R"({"content":[{"text":"a","type":"text"},{"tool_name":"f","type":"tool_reference"},)"
       R"({"source":{"type":"url","url":"u"},"type":"image"},{"citations":{},"source":{"data":"d",)"
       R"("media_type":"text/plain","type":"text"},"type":"document"},{"content":[{"text":"x"}],"source":"s",)"
       R"("title":"t","type":"search_result"}],"tool_use_id":"t","type":"tool_result"})"},
      {R"({"type":"document","source":{"type":"content","content":"plain"},"title":"T","context":"c",)"
       R"("citations":{"enabled":true}})",
       R"({"citations":{"enabled":true},"context":"c","source":{"content":"plain","type":"content"},"title":"T",)"
       R"("type":"document"})"},
      {R"({"type":"search_result","content":[{"text":"a","type":"text","cache_control":["e","1h"]},["b",null]],)"
       R"("source":"s","title":"t","citations":{"enabled":false}})",
       R"({"citations":{"enabled":false},"content":[{"cache_control":{"ttl":"1h","type":"e"},"text":"a"},)"
       R"({"text":"b"}],"source":"s","title":"t","type":"search_result"})"},
      {R"({"type":"web_search_tool_result","tool_use_id":"s","content":[{"type":"web_search_tool_result_error",)"
       R"("error_code":"too_many_requests"}]})",
       R"({"content":[{"error_code":"too_many_requests","type":"web_search_tool_result_error"}],)"
       R"("tool_use_id":"s","type":"web_search_tool_result"})"},
      {R"({"type":10,"tool_use_id":"s","content":{"type":"tool_search_tool_search_result","tool_references":)"
       R"([{"tool_name":"f"}]}})",
       R"({"content":{"tool_references":[{"tool_name":"f","type":"tool_reference"}],)"
       R"("type":"tool_search_tool_search_result"},"tool_use_id":"s","type":"tool_search_tool_result"})"},
      // Array forms of the nested unions, and a tag standing after the fields.
      {R"(["tool_result","t",[["tool_reference","f"],["document",["url","u"],null,null,null],[0,"x"]],null,null])",
       R"({"content":[{"tool_name":"f","type":"tool_reference"},{"source":{"type":"url","url":"u"},"type":"document"},)"
       R"({"text":"x","type":"text"}],"tool_use_id":"t","type":"tool_result"})"},
      {R"({"source":{"url":"u","type":"url"},"title":"T","type":"document"})",
       R"({"source":{"type":"url","url":"u"},"title":"T","type":"document"})"},
      // Errors of the block reader (a content list reports only its own text).
      {R"({"type":"image","source":["url","u","x"]})", "invalid length 2, expected 1 element in sequence"},
      {R"({"type":"image","source":["base64","d"]})",
       "invalid length 1, expected struct variant ImageSource::Base64 with 2 elements"},
      {R"({"type":"image","source":"u"})", R"(invalid type: string "u", expected internally tagged enum ImageSource)"},
      {R"({"type":"document","source":[]})", "missing field `type`"},
      {R"({"type":"document","source":{"type":"url","type":"url","url":"u"}})", "duplicate field `type`"},
      {R"({"type":"document","source":["content"]})",
       "invalid length 0, expected struct variant DocumentSource::Content with 1 element"},
      {R"({"type":11})", "invalid value: integer `11`, expected variant index 0 <= i < 11"},
      {R"({"type":"Text","text":"a"})",
       "unknown variant `Text`, expected one of `text`, `image`, `tool_use`, `tool_result`, `document`, "
       "`search_result`, `thinking`, `redacted_thinking`, `server_tool_use`, `web_search_tool_result`, "
       "`tool_search_tool_result`"},
      {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"("text")", R"(invalid type: string "text", expected internally tagged enum AnthropicInputContentBlock)"},
      {R"({"text":"a"})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type":"text","type":"text","text":"a"})", "duplicate field `type`"},
      {R"({"type":"text","text":"a","text":"b"})", "duplicate field `text`"},
      {R"({"type":"text","text":null})", "invalid type: null, expected a string"},
      {R"({"type":"text"})", "missing field `text`"},
      {R"(["text","hi"])",
       "invalid length 1, expected struct variant AnthropicInputContentBlock::Text with 3 elements"},
      {R"(["redacted_thinking"])",
       "invalid length 0, expected struct variant AnthropicInputContentBlock::RedactedThinking with 1 element"},
      {R"(["redacted_thinking","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["text","hi",null,null,null])", "invalid length 4, expected 3 elements in sequence"},
      {R"({"type":"tool_use","id":"a","name":"f"})", "missing field `input`"},
      {R"({"type":"thinking","thinking":"t"})", "missing field `signature`"},
      {R"({"type":"image","source":{"type":"base64","data":"d"}})", "missing field `media_type`"},
      {R"({"type":"image","source":{"type":"file"}})", "unknown variant `file`, expected `base64` or `url`"},
      {R"({"type":"image","source":{"type":2}})", "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"type":"document","source":{"type":4}})", "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {R"({"type":"document","source":{"type":"pdf"}})",
       "unknown variant `pdf`, expected one of `base64`, `text`, `url`, `content`"},
      {R"({"type":"document","source":{"type":"content","content":null}})",
       "data did not match any variant of untagged enum AnthropicDocumentContent"},
      {R"({"type":"document","source":{"type":"content","content":[{"type":"nope"}]}})",
       "data did not match any variant of untagged enum AnthropicDocumentContent"},
      {R"({"type":"tool_result","tool_use_id":"t","content":[{"type":"thinking","thinking":"a","signature":"b"}]})",
       "data did not match any variant of untagged enum AnthropicToolResultContent"},
      {R"({"type":"tool_result","tool_use_id":"t","content":[{"type":5}]})",
       "data did not match any variant of untagged enum AnthropicToolResultContent"},
      {R"({"type":"search_result","content":[{"text":"a"}],"source":"s"})", "missing field `title`"},
      {R"({"type":"search_result","content":null,"source":"s","title":"t"})",
       "invalid type: null, expected a sequence"},
      {R"({"type":"search_result","content":[5],"source":"s","title":"t"})",
       "invalid type: integer `5`, expected struct AnthropicSearchResultText"},
      {R"({"type":"search_result","content":[["a"]],"source":"s","title":"t"})",
       "invalid length 1, expected struct AnthropicSearchResultText with 2 elements"},
      {R"({"type":"web_search_tool_result","tool_use_id":"s","content":{"type":"web_search_tool_result_error",)"
       R"("error_code":"x"}})",
       "invalid type: map, expected a sequence"},
      {R"({"type":"text","text":"a","citations":[{"type":"char_location"}]})", "missing field `cited_text`"},
      {R"({"type":"document","source":{"type":"url","url":"u"},"citations":{"enabled":"yes"}})",
       R"(invalid type: string "yes", expected a boolean)"},
      {R"({"type":"document","source":{"type":"url","url":"u"},"citations":[]})",
       "invalid length 0, expected struct CitationsConfig with 1 element"},
      {R"({"type":"text","text":"a","cache_control":{"ttl":"5m"}})", "missing field `type`"},
      {R"({"type":"text","text":"a","cache_control":["e",null,null]})",
       "invalid length 3, expected 2 elements in sequence"},
  };
  // Rows also show what writing leaves out. Nested search-result texts come back without type, and
  // a document's citations {"enabled":null} become {}. Image-source members the variant does not
  // take, such as url on base64, vanish, as does the block's "extra".
  for (auto& c : cases) EXPECT_EQ(block(c.text), c.result) << c.text;

  // Integer tags belong to buffered content, not to a JSON value read as such.
  auto v = json::parse_value(R"({"type":0,"text":"a"})");
  // r holds either the block or the error. A successful read would turn into "read" and fail the
  // comparison with the expected error text.
  auto r = schema::read_from_value<AnthropicInputContentBlock>(*v);
  EXPECT_EQ(r ? "read" : r.error().text(), "invalid type: integer `0`, expected variant identifier");
}

// Tool-result blocks and document sources read on their own: inside a request
// their errors collapse into the content's untagged-union text.
template <class T>
std::string buffered(std::string_view text) {
  // Same steps as block, for any type with a codec. T must be default-constructible, because out
  // is value-initialised before the read fills it.
  json::Scanner sc(text);
  auto c = json::skip_to_view(sc);
  if (!c) return "bad test text: " + c.error().text();
  T out{};
  auto st = schema::read_view<schema::Codec<T>>(*c, out, schema::Road::Buffered);
  return st ? json::to_string(schema::write_value(out)) : st.error().text();
}

TEST(AnthropicToolResultBlock, ErrorTextsOfTheNestedUnions) {
  // Tool-result block tags run text, image, document, search_result, tool_reference, so 5 is out
  // of range. The document array form needs four fields after its tag and search_result exactly
  // four.
  const Case blocks[] = {
      {R"({"type":"thinking"})",
       "unknown variant `thinking`, expected one of `text`, `image`, `document`, `search_result`, `tool_reference`"},
      {R"({"type":5})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {R"("x")", R"(invalid type: string "x", expected internally tagged enum AnthropicToolResultBlock)"},
      {R"(["document",["url","u"],null,null])",
       "invalid length 3, expected struct variant AnthropicToolResultBlock::Document with 4 elements"},
      {R"(["search_result",[],"s","t",null,1])", "invalid length 5, expected 4 elements in sequence"},
      {R"(["tool_reference"])",
       "invalid length 0, expected struct variant AnthropicToolResultBlock::ToolReference with 1 element"},
      {R"({"type":"search_result","content":[],"source":"s"})", "missing field `title`"},
  };
  // Each row's written value or error text is compared whole, with no position, as on the block
  // road.
  for (auto& c : blocks) EXPECT_EQ(buffered<AnthropicToolResultBlock>(c.text), c.result) << c.text;

  // Document source tags run base64, text, url, content, so [3,"x"] is a content source. The
  // plain-text form needs two fields after its tag, and the content form exactly one.
  const Case sources[] = {
      {R"([3,"x"])", R"({"content":"x","type":"content"})"},
      {R"(["text","d"])", "invalid length 1, expected struct variant DocumentSource::PlainText with 2 elements"},
      {R"(["content",[],1])", "invalid length 2, expected 1 element in sequence"},
      {"5", "invalid type: integer `5`, expected internally tagged enum DocumentSource"},
  };
  for (auto& c : sources) EXPECT_EQ(buffered<DocumentSource>(c.text), c.result) << c.text;
}

// A document whose source holds a document again, `levels` deep, around
// `inner`. Each level opens three containers: the block, its source and the
// source's content list.
std::string nested_documents(int levels, std::string_view inner) {
  // Each level opens with 57 bytes and closes with "]}}". inner sits inside the innermost content
  // list, and an empty inner leaves that list empty.
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"type":"document","source":{"type":"content","content":[)";
  s += inner;
  for (int i = 0; i < levels; ++i) s += "]}}";
  return s;
}
std::string written_nested_documents(int levels) {
  // The sorted-key written form of nested_documents with an empty inner, built the same way from
  // the outside in.
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"source":{"content":[)";
  for (int i = 0; i < levels; ++i) s += R"(],"type":"content"},"type":"document"})";
  return s;
}

TEST(AnthropicInputContentBlock, NestingUpToTheBudget) {
  // The request, its messages list, the message and its content list take
  // four levels; 41 documents take the 123 more that the budget allows.
  auto deepest = "[" + nested_documents(41, "") + "]";
  // With no inner block, the 41 documents reach 127 levels and still parse. They come back in
  // sorted form, each source's content list holding the next document.
  EXPECT_EQ(parse(with_content(deepest)).text, written_with_content("[" + written_nested_documents(41) + "]"));
  // One more block inside the innermost list is the 128th level and fails. The reported column is
  // at that block's opening brace: 65 + 1 + 57 × 41 + 1 = 2404.
  auto p = parse(with_content("[" + nested_documents(41, R"({"type":"text","text":"x"})") + "]"));
  // At the opening brace of the text block: 65 bytes of request, "[", 41 documents of 57 bytes, "{".
  EXPECT_EQ(p.text, "recursion limit exceeded at line 1 column " + std::to_string(65 + 1 + 57 * 41 + 1));

  // The same blocks met inside tool results nest the same way.
  std::string tr = R"({"type":"text","text":"x"})";
  // Each round wraps tr in a tool_result whose content holds a document, opening five containers
  // per round: the tool_result, its content list, the document, its source and the source's
  // content list. Twenty rounds give 100; with the four of the request and the text block's one,
  // that is 105, below the 128 that fail above.
  for (int i = 0; i < 20; ++i)
    tr = R"({"type":"tool_result","tool_use_id":"t","content":[{"type":"document","source":{"type":"content",)"
         R"("content":[)" + tr + "]}}]}";
  // The parse succeeds, so text is the written request, not an error message.
  auto q = parse(with_content("[" + tr + "]"));
  // Only the prefix is compared. It shows the outer tool_result written back with its content
  // first, holding the document with its source first.
  EXPECT_TRUE(q.text.starts_with(R"({"max_tokens":1,"messages":[{"content":[{"content":[{"source":)")) << q.text;
}

}  // namespace
}  // namespace qx
