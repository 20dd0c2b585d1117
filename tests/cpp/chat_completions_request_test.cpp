// The Chat Completions request read from payload text and written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <span>
#include <string_view>

#include "api/api.hpp"
#include "chat_completions_openai/request.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "fixtures.hpp"
#include "schema/codec.hpp"

namespace qx {
namespace {

// The written request, then " | " and the warned paths when there are any;
// or the error text.
std::string run(std::string_view text) {
  // Every failure from the request parser must be of kind SchemaValidation. Only its message, with
  // line and column, is returned, so expected failure texts carry no kind prefix.
  auto r = parse_chat_completions_request(text);
  if (!r) {
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation);
    return r.error().message;
  }
  // The writer emits members in sorted key order, so "messages" precedes "model" whatever the
  // input order.
  std::string out = json::to_string(write_chat_completions_request(r->value));
  // Every warning must be an unknown-field drop. Their paths follow " | ", separated by commas:
  // foo, Model, foo and stream_options.?.foo become " | foo,Model,foo,stream_options.?.foo". With
  // no warnings the written text stays bare.
  for (std::size_t i = 0; i < r->warnings.size(); ++i) {
    EXPECT_EQ(r->warnings[i].message, "unknown OpenAI Chat Completions request field dropped");
    EXPECT_EQ(r->warnings[i].action, WarningAction::Dropped);
    out += i == 0 ? " | " : ",";
    out += r->warnings[i].field;
  }
  return out;
}

// A request around one message; the message's written form, or the error.
std::string run_message(std::string_view message) {
  // The message sits after {"model":"m","messages":[, which is 25 characters, so error columns
  // count within the request text, not the message. Because the written request orders messages
  // before model, stripping head and tail leaves the message's written form.
  std::string out = run("{\"model\":\"m\",\"messages\":[" + std::string(message) + "]}");
  constexpr std::string_view head = "{\"messages\":[", tail = "],\"model\":\"m\"}";
  // An error text fails both checks. A warned request also starts with head but ends in " | " and
  // its paths, so it fails the tail check and comes back whole.
  if (out.starts_with(head) && out.ends_with(tail))
    return out.substr(head.size(), out.size() - head.size() - tail.size());
  return out;
}

// Inputs and expectations view string literals, which live for the whole program.
struct Case {
  std::string_view input;
  std::string_view expected;
};

// Each case names a recorded request fixture and its expected written form. Writing must be a
// fixed point: reading the written text again gives identical text, so no member is lost or
// renamed in either direction.
TEST(ChatCompletionsRequest, RecordedFixturesRoundTrip) {
  const Case cases[] = {
      {"chat-request-stream-include-usage-tools.json",
       R"({"messages":[{"content":"What is the capital of the UK? Use the tool, then answer.","role":"user"}],"model":"gpt-4o-mini","stream":true,"stream_options":{"include_usage":true},"tool_choice":"auto","tools":[{"function":{"description":"","name":"get_capital","parameters":{"additionalProperties":false,"properties":{"country":{"type":"string"}},"required":["country"],"type":"object"},"strict":true},"type":"function"}]})"},
      {"chat-request-structured-output-tool-message.json",
       R"({"messages":[{"content":"What is the largest city in the user country?","role":"user"},{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"get_user_country"},"id":"call_tkOuQT3mf2fpSYORlhv2Ov0R","type":"function"}]},{"content":"Mexico","role":"tool","tool_call_id":"call_tkOuQT3mf2fpSYORlhv2Ov0R"}],"model":"gpt-4o","response_format":{"json_schema":{"description":"A city and its country.","name":"CityLocation","schema":{"additionalProperties":false,"properties":{"city":{"type":"string"},"country":{"type":"string"}},"required":["city","country"],"type":"object"},"strict":true},"type":"json_schema"},"stream":false,"tool_choice":"auto","tools":[{"function":{"description":"","name":"get_user_country","parameters":{"additionalProperties":false,"properties":{},"type":"object"}},"type":"function"}]})"},
      {"chat-request-tool-result-image-url.json",
       R"({"messages":[{"content":[{"text":"What food is in the image you can get from the get_image tool?","type":"text"}],"role":"user"},{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"get_image"},"id":"call_SY4nJzPqIcu9XbctxNUfIwyo","type":"function"}]},{"content":"See file bd38f5","role":"tool","tool_call_id":"call_SY4nJzPqIcu9XbctxNUfIwyo"},{"content":[{"text":"This is file bd38f5:","type":"text"},{"image_url":{"url":"https://t3.ftcdn.net/jpg/00/85/79/92/360_F_85799278_0BBGV9OAdQDTLnKwAPBCcg1J7QtiieJY.jpg"},"type":"image_url"}],"role":"user"}],"model":"gpt-4o","stream":false,"tool_choice":"auto","tools":[{"function":{"description":"","name":"get_image","parameters":{"additionalProperties":false,"properties":{},"type":"object"}},"type":"function"}]})"},
  };
  for (auto& c : cases) {
    std::string written = run(testdata::fixture(c.input));
    EXPECT_EQ(written, c.expected) << c.input;
    // What was written reads back to the same text.
    EXPECT_EQ(run(written), c.expected) << c.input;
  }
}


// The reader is taken as a plain function pointer, so the same loop serves run and run_message;
// each mismatch prints its input.
void check(std::span<const Case> cases, std::string (*read)(std::string_view)) {
  for (auto& c : cases) EXPECT_EQ(read(c.input), c.expected) << c.input;
}

// Presence, null as absent, duplicates, value kinds, the array form and the
// payload's own kind.
TEST(ChatCompletionsRequest, RecordMembers) {
  const Case cases[] = {
      {R"({"model":"m","messages":[]})",
       R"({"messages":[],"model":"m"})"},
      {R"({"messages":[]})",
       R"(missing field `model` at line 1 column 15)"},
      {R"({})",
       R"(missing field `model` at line 1 column 2)"},
      {R"("m")",
       R"(invalid type: string "m", expected struct ChatCompletionsOpenAiRequest at line 1 column 3)"},
      {R"(null)",
       R"(invalid type: null, expected struct ChatCompletionsOpenAiRequest at line 1 column 4)"},
      {R"({"model":"m","messages":[],"temperature":null})",
       R"({"messages":[],"model":"m"})"},
      {R"({"model":"m","messages":[],"temperature":null,"temperature":0.5})",
       R"(duplicate field `temperature` at line 1 column 59)"},
      {R"({"model":"m","messages":[],"temperature":1,"seed":-7,"top_logprobs":255,"stream":false,"modalities":[]})",
       R"({"messages":[],"modalities":[],"model":"m","seed":-7,"stream":false,"temperature":1.0,"top_logprobs":255})"},
      {R"({"model":"m","messages":[],"logit_bias":{"42":-100,"42":5},"metadata":{"b":1,"a":2}})",
       R"({"logit_bias":{"42":5.0},"messages":[],"metadata":{"a":2,"b":1},"model":"m"})"},
      {R"({"model":"m","messages":[],"metadata":{},"audio":null})",
       R"({"messages":[],"metadata":{},"model":"m"})"},
      {R"({"mo\u0064el":"m","messages":[]})",
       R"({"messages":[],"model":"m"})"},
      {R"(["m",[],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       R"(invalid length 34, expected struct ChatCompletionsOpenAiRequest with 35 elements at line 1 column 168)"},
      {R"(["m",[],null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       R"(trailing characters at line 1 column 174)"},
      {R"({"model":null,"messages":[]})",
       R"(invalid type: null, expected a string at line 1 column 13)"},
      {R"({"model":"m","messages":null})",
       R"(invalid type: null, expected a sequence at line 1 column 28)"},
      {R"({"model":"m","messages":[],"user":5})",
       R"(invalid type: integer `5`, expected a string at line 1 column 35)"},
      {R"({"model":"m","messages":[],"temperature":"x"})",
       R"(invalid type: string "x", expected f64 at line 1 column 44)"},
      {R"({"model":"m","messages":[],"logit_bias":[]})",
       R"(invalid type: sequence, expected a map at line 1 column 40)"},
      {R"({"model":"m","messages":[],"logit_bias":{"a":"b"}})",
       R"(invalid type: string "b", expected f64 at line 1 column 48)"},
      {R"({"model":"m","messages":[],"stream":1})",
       R"(invalid type: integer `1`, expected a boolean at line 1 column 37)"},
      {R"({"model":"m","messages":[],"modalities":[1]})",
       R"(invalid type: integer `1`, expected a string at line 1 column 42)"},
      {R"({"model":"m","messages":[],"stream_options":5})",
       R"(invalid type: integer `5`, expected struct ChatCompletionsStreamOptions at line 1 column 45)"},
  };
  // The request can also be read positionally with 35 elements: 34 fail on length, and 36 fail as
  // trailing characters after the 35th. For model or messages, null is a type error, not absence.
  check(cases, run);
}

// Every member present, each written back under its name.
TEST(ChatCompletionsRequest, EveryMemberWrittenBack) {
  // Some members are written back with the kind they were given in: metadata 0, prediction "p",
  // web_search_options [] and reasoning false. Numbers are rewritten in the writer's form: 2e-1
  // becomes 0.2 and top_p 1 becomes 1.0, while integer members such as max_tokens 0 stay integers.
  constexpr std::string_view all =
      R"({"model":"m","messages":[{"role":"system","content":"s"}],"temperature":0.5,"top_p":1,"frequency_penalty":-0.25,)"
      R"("presence_penalty":2e-1,"max_completion_tokens":10,"max_tokens":0,"stop":["a"],"n":2,"seed":-3,)"
      R"("logit_bias":{"7":1.5},"logprobs":true,"top_logprobs":3,"stream":true,)"
      R"("stream_options":{"include_usage":false,"include_obfuscation":true},"tools":[{"type":"web_search"}],)"
      R"("tool_choice":"none","parallel_tool_calls":false,"response_format":{"type":"json_object"},)"
      R"("reasoning_effort":"none","reasoning":false,"user":"u","service_tier":"auto","store":false,)"
      R"("modalities":["text","audio"],"audio":{"voice":"v"},"prediction":"p","web_search_options":[],"metadata":0,)"
      R"("cache_control":{"type":"ephemeral"},"safety_identifier":"","prompt_cache_key":"k",)"
      R"("prompt_cache_retention":"24h","verbosity":"high"})";
  // The expected text is the input with keys sorted at every level, stream_options included, plus
  // those numeric rewrites; no member is dropped or added.
  EXPECT_EQ(run(all),
            R"({"audio":{"voice":"v"},"cache_control":{"type":"ephemeral"},"frequency_penalty":-0.25,"logit_bias":{"7":1.5},)"
            R"("logprobs":true,"max_completion_tokens":10,"max_tokens":0,"messages":[{"content":"s","role":"system"}],)"
            R"("metadata":0,"modalities":["text","audio"],"model":"m","n":2,"parallel_tool_calls":false,"prediction":"p",)"
            R"("presence_penalty":0.2,"prompt_cache_key":"k","prompt_cache_retention":"24h","reasoning":false,)"
            R"("reasoning_effort":"none","response_format":{"type":"json_object"},"safety_identifier":"","seed":-3,)"
            R"("service_tier":"auto","stop":["a"],"store":false,"stream":true,)"
            R"("stream_options":{"include_obfuscation":true,"include_usage":false},"temperature":0.5,"tool_choice":"none",)"
            R"("tools":[{"type":"web_search"}],"top_logprobs":3,"top_p":1.0,"user":"u","verbosity":"high",)"
            R"("web_search_options":[]})");
}

// Integer members take integers of their width and sign only.
TEST(ChatCompletionsRequest, IntegerWidthsAndKinds) {
  // Each integer member is checked against its own width: top_logprobs as u8 (255 passes, 256 and
  // -1 fail) and n as u32 up to 4294967295. max_tokens and max_completion_tokens are u64, and seed
  // is i64 at both extremes. A number with a fraction or exponent is a float even when whole, so
  // 1e3 is reported as 1000.0. One past the u64 maximum becomes the float 1.8446744073709552e19
  // and fails on type, not value.
  const Case cases[] = {
      {R"({"model":"m","messages":[],"top_logprobs":256})",
       R"(invalid value: integer `256`, expected u8 at line 1 column 45)"},
      {R"({"model":"m","messages":[],"top_logprobs":-1})",
       R"(invalid value: integer `-1`, expected u8 at line 1 column 44)"},
      {R"({"model":"m","messages":[],"n":4294967295})",
       R"({"messages":[],"model":"m","n":4294967295})"},
      {R"({"model":"m","messages":[],"n":4294967296})",
       R"(invalid value: integer `4294967296`, expected u32 at line 1 column 41)"},
      {R"({"model":"m","messages":[],"n":-1})",
       R"(invalid value: integer `-1`, expected u32 at line 1 column 33)"},
      {R"({"model":"m","messages":[],"max_tokens":1.5})",
       R"(invalid type: floating point `1.5`, expected u64 at line 1 column 43)"},
      {R"({"model":"m","messages":[],"max_tokens":1e3})",
       R"(invalid type: floating point `1000.0`, expected u64 at line 1 column 43)"},
      {R"({"model":"m","messages":[],"max_tokens":18446744073709551615})",
       R"({"max_tokens":18446744073709551615,"messages":[],"model":"m"})"},
      {R"({"model":"m","messages":[],"max_tokens":18446744073709551616})",
       R"(invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 60)"},
      {R"({"model":"m","messages":[],"max_completion_tokens":-1})",
       R"(invalid value: integer `-1`, expected u64 at line 1 column 53)"},
      {R"({"model":"m","messages":[],"max_completion_tokens":"1"})",
       R"(invalid type: string "1", expected u64 at line 1 column 54)"},
      {R"({"model":"m","messages":[],"seed":9223372036854775807})",
       R"({"messages":[],"model":"m","seed":9223372036854775807})"},
      {R"({"model":"m","messages":[],"seed":9223372036854775808})",
       R"(invalid value: integer `9223372036854775808`, expected i64 at line 1 column 53)"},
      {R"({"model":"m","messages":[],"seed":-9223372036854775808})",
       R"({"messages":[],"model":"m","seed":-9223372036854775808})"},
      {R"({"model":"m","messages":[],"seed":-1.0})",
       R"(invalid type: floating point `-1.0`, expected i64 at line 1 column 38)"},
      {R"({"model":"m","messages":[],"n":null,"seed":null,"top_logprobs":null})",
       R"({"messages":[],"model":"m"})"},
  };
  // One past the i64 maximum still reads as an integer, so seed reports an invalid value, unlike
  // the u64 overflow. Null in any integer member reads as absent.
  check(cases, run);
}

// Only the request object, its stream_options and its cache_control report
// the members they do not know; a failed parse reports none.
TEST(ChatCompletionsRequest, UnknownMemberPaths) {
  // In the first case each duplicate is reported (foo twice). Matching is case-sensitive, so
  // "Model" is unknown beside "model". A nested unknown member gets its parent's name and ".?."
  // before its own, while metadata's "foo" is data, not an unknown member. In the positional form
  // the parent is named by position: 15 for stream_options, 30 for cache_control.
  const Case cases[] = {
      {R"({"model":"","messages":[],"foo":1,"Model":"x","foo":{"a":[1]},"stream_options":{"include_usage":true,"foo":2},"metadata":{"foo":1},"cache_control":{"type":"t","x":1}})",
       R"({"cache_control":{"type":"t"},"messages":[],"metadata":{"foo":1},"model":"","stream_options":{"include_usage":true}} | foo,Model,foo,stream_options.?.foo,cache_control.?.x)"},
      {R"(["m",[],null,null,null,null,null,null,null,null,null,null,null,null,null,{"foo":1},null,null,null,null,null,null,null,null,null,null,null,null,null,null,{"type":"t","bar":1},null,null,null,null])",
       R"({"cache_control":{"type":"t"},"messages":[],"model":"m","stream_options":{}} | 15.?.foo,30.?.bar)"},
      {R"({"model":"m","messages":[{"role":"user","content":[{"type":"text","text":"t","x":1,"cache_control":{"type":"t","y":1}}],"z":1}],"tools":[{"type":"function","function":{"name":"f","q":1},"r":1}],"response_format":{"type":"json_schema","json_schema":{"name":"n","s":1},"t":1},"reasoning":{"u":1},"tool_choice":{"type":"function","function":{"name":"f","v":1}},"audio":{"w":1},"prediction":{"a":1},"web_search_options":{"b":1}})",
       R"({"audio":{"w":1},"messages":[{"content":[{"cache_control":{"type":"t"},"text":"t","type":"text"}],"role":"user"}],"model":"m","prediction":{"a":1},"reasoning":{},"response_format":{"json_schema":{"name":"n"},"type":"json_schema"},"tool_choice":{"function":{"name":"f"},"type":"function"},"tools":[{"function":{"name":"f"},"type":"function"}],"web_search_options":{"b":1}})"},
      {R"({"model":"m","messages":[],"foo":1,"max_tokens":-1})",
       R"(invalid value: integer `-1`, expected u64 at line 1 column 50)"},
  };
  // The third case drops unknown members inside messages, content parts, tools, response_format,
  // tool_choice and reasoning without reporting a path. Those inside audio, prediction and
  // web_search_options are kept as given. The last case shows that a later failure discards the
  // warnings gathered before it.
  check(cases, run);
}

// Content is read only as a string or a list of parts, so user content null fails as the untagged
// content union. Members a role does not use are dropped without a warning: assistant audio, the
// tool message's name and the user's extra. Null fields read as absent. The role is a
// case-sensitive string tag, so "User", "function", 2 and null all fail on it.
TEST(ChatCompletionsRequest, Messages) {
  const Case cases[] = {
      {R"({"role":"user","content":"hi"})",
       R"({"content":"hi","role":"user"})"},
      {R"({"content":"hi","role":"user"})",
       R"({"content":"hi","role":"user"})"},
      {R"({"role":"assistant"})",
       R"({"role":"assistant"})"},
      {R"({"role":"assistant","content":null,"tool_calls":[]})",
       R"({"role":"assistant","tool_calls":[]})"},
      {R"({"role":"assistant","content":"a","name":"n","refusal":"r","reasoning_content":"t","tool_calls":[{"type":"custom","id":"c","custom":{"name":"x","input":"i"}}],"audio":{"id":"a"}})",
       R"({"content":"a","name":"n","reasoning_content":"t","refusal":"r","role":"assistant","tool_calls":[{"custom":{"input":"i","name":"x"},"id":"c","type":"custom"}]})"},
      {R"({"role":"developer","content":"a","name":"d"})",
       R"({"content":"a","name":"d","role":"developer"})"},
      {R"({"role":"system","content":"a","name":null})",
       R"({"content":"a","role":"system"})"},
      {R"({"role":"tool","content":"42","tool_call_id":"c","name":"x"})",
       R"({"content":"42","role":"tool","tool_call_id":"c"})"},
      {R"({"role":"user","content":"hi","extra":1})",
       R"({"content":"hi","role":"user"})"},
      {R"(["user","hi",null])",
       R"({"content":"hi","role":"user"})"},
      {R"(["assistant",null,null,null,null,null])",
       R"({"role":"assistant"})"},
      {R"({"role":"user"})",
       R"(missing field `content` at line 1 column 41)"},
      {R"({"role":"user","content":null})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 56)"},
      {R"({"role":"tool","content":"42"})",
       R"(missing field `tool_call_id` at line 1 column 56)"},
      {R"({"role":"tool","tool_call_id":"c"})",
       R"(missing field `content` at line 1 column 60)"},
      {R"({"role":"User","content":"hi"})",
       R"(unknown variant `User`, expected one of `system`, `developer`, `user`, `assistant`, `tool` at line 1 column 39)"},
      {R"({"role":"function","content":"hi"})",
       R"(unknown variant `function`, expected one of `system`, `developer`, `user`, `assistant`, `tool` at line 1 column 43)"},
      {R"({"role":2,"content":"hi"})",
       R"(invalid type: integer `2`, expected variant identifier at line 1 column 34)"},
      {R"({"role":null,"content":"hi"})",
       R"(invalid type: null, expected variant identifier at line 1 column 37)"},
      {R"({"role":"user","role":"user","content":"hi"})",
       R"(duplicate field `role` at line 1 column 46)"},
      {R"({"role":"user","content":"a","content":"b"})",
       R"(duplicate field `content` at line 1 column 69)"},
      {R"({"role":"system","content":"a","name":null,"name":"n"})",
       R"(duplicate field `name` at line 1 column 80)"},
      {R"({"role":"system","content":"a","name":7})",
       R"(invalid type: integer `7`, expected a string at line 1 column 66)"},
      {R"({"role":"tool","content":"a","tool_call_id":null})",
       R"(invalid type: null, expected a string at line 1 column 75)"},
      {R"({"role":"assistant","tool_calls":{}})",
       R"(invalid type: map, expected a sequence at line 1 column 62)"},
      {R"({"role":"assistant","refusal":1})",
       R"(invalid type: integer `1`, expected a string at line 1 column 58)"},
      {R"(["user","hi"])",
       R"(invalid length 1, expected struct variant ChatCompletionsMessage::User with 2 elements at line 1 column 39)"},
      {R"(["tool","42","c",null])",
       R"(invalid length 3, expected 2 elements in sequence at line 1 column 48)"},
      {R"(["assistant"])",
       R"(invalid length 0, expected struct variant ChatCompletionsMessage::Assistant with 5 elements at line 1 column 39)"},
      {R"([])",
       R"(missing field `role` at line 1 column 27)"},
      {R"("hi")",
       R"(invalid type: string "hi", expected internally tagged enum ChatCompletionsMessage at line 1 column 29)"},
      {R"(null)",
       R"(invalid type: null, expected internally tagged enum ChatCompletionsMessage at line 1 column 29)"},
  };
  // Positional forms list the variant's fields after the role: user takes content and name, tool
  // takes exactly two, and assistant takes five; an empty array fails for want of a role. Apart
  // from the role, a message's errors point just past its closing brace. A duplicate content
  // reports column 69 for a message ending at 68, while a duplicate role reports 46, at the
  // repeated key.
  check(cases, run_message);
}

// A part that cannot be read makes the whole content fail with its own text.
TEST(ChatCompletionsRequest, ContentParts) {
  // A part's tag may be a name or an integer position: 1 reads as image_url and 3 as file, while 4
  // and -1 match nothing. Image detail takes any string, keeps its case, and may be empty. Null is
  // absent, and the one-member object {"low":null} reads as "low". Positional forms: image_url is
  // [url, detail], input_audio [data, format], file has three slots with file_id second, text
  // takes exactly two after its tag, and cache_control is [type, ttl].
  const Case cases[] = {
      {R"({"role":"user","content":""})",
       R"({"content":"","role":"user"})"},
      {R"({"role":"user","content":[]})",
       R"({"content":[],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"text","text":"hi","extra":1}]})",
       R"({"content":[{"text":"hi","type":"text"}],"role":"user"})"},
      {R"({"role":"user","content":[{"text":"hi","type":"text"}]})",
       R"({"content":[{"text":"hi","type":"text"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":1,"image_url":{"url":"u"}}]})",
       R"({"content":[{"image_url":{"url":"u"},"type":"image_url"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":3,"file":{}}]})",
       R"({"content":[{"file":{},"type":"file"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":"HIGH"}}]})",
       R"({"content":[{"image_url":{"detail":"HIGH","url":"u"},"type":"image_url"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":null}}]})",
       R"({"content":[{"image_url":{"url":"u"},"type":"image_url"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":{"low":null}}}]})",
       R"({"content":[{"image_url":{"detail":"low","url":"u"},"type":"image_url"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":""}}]})",
       R"({"content":[{"image_url":{"detail":"","url":"u"},"type":"image_url"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":["u","auto"]}]})",
       R"({"content":[{"image_url":{"detail":"auto","url":"u"},"type":"image_url"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"input_audio","input_audio":{"data":"d","format":""}}]})",
       R"({"content":[{"input_audio":{"data":"d","format":""},"type":"input_audio"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"input_audio","input_audio":["d","wav"]}]})",
       R"({"content":[{"input_audio":{"data":"d","format":"wav"},"type":"input_audio"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"file","file":{"file_id":null,"filename":"f","file_data":"x"}}]})",
       R"({"content":[{"file":{"file_data":"x","filename":"f"},"type":"file"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"file","file":[null,"id",null]}]})",
       R"({"content":[{"file":{"file_id":"id"},"type":"file"}],"role":"user"})"},
      {R"({"role":"user","content":[["text","hi",null]]})",
       R"({"content":[{"text":"hi","type":"text"}],"role":"user"})"},
      {R"({"role":"user","content":[["image_url",{"url":"u"}]]})",
       R"({"content":[{"image_url":{"url":"u"},"type":"image_url"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"text","text":"t","cache_control":null}]})",
       R"({"content":[{"text":"t","type":"text"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"text","text":"t","cache_control":{"type":"t","x":1}}]})",
       R"({"content":[{"cache_control":{"type":"t"},"text":"t","type":"text"}],"role":"user"})"},
      {R"({"role":"user","content":[{"type":"text","text":"t","cache_control":["t","1h"]}]})",
       R"({"content":[{"cache_control":{"ttl":"1h","type":"t"},"text":"t","type":"text"}],"role":"user"})"},
      {R"({"role":"user","content":["hi"]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 58)"},
      {R"({"role":"user","content":{"type":"text","text":"hi"}})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 79)"},
      {R"({"role":"user","content":[{"type":"text"}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 69)"},
      {R"({"role":"user","content":[{"type":"input_text","text":"hi"}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 87)"},
      {R"({"role":"user","content":[{"type":"Text","text":"hi"}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 81)"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 89)"},
      {R"({"role":"user","content":[{"type":"text","text":"a","text":"b"}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 91)"},
      {R"({"role":"user","content":[{"type":4,"file":{}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 74)"},
      {R"({"role":"user","content":[{"type":-1,"file":{}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 75)"},
      {R"({"role":"user","content":[{"type":"text","text":"a"},{"type":"bad"},{"type":"text","text":"c"}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 122)"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":2}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 109)"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":true}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 112)"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":{"low":1}}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 117)"},
      {R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"u","detail":{"low":{}}}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 118)"},
      {R"({"role":"user","content":[{"type":"input_audio","input_audio":{"data":"d"}}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 103)"},
      {R"({"role":"user","content":[{"type":"file","file":[null,"id"]}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 88)"},
      {R"({"role":"user","content":[["text","hi"]]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 67)"},
      {R"({"role":"user","content":[["text","hi",null,1]]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 74)"},
      {R"({"role":"user","content":[{"type":"text","text":"t","cache_control":["t","1h","z"]}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 111)"},
      {R"({"role":"user","content":[{"type":"text","text":"t","cache_control":["t"]}]})",
       R"(data did not match any variant of untagged enum ChatCompletionsContent at line 1 column 102)"},
  };
  // A failing part fails the whole content with the untagged content error just past the message,
  // not at the part: a bad middle part of three reports column 122. The same holds for a duplicate
  // "text", a missing input_audio format, a detail that is a number, a boolean or a one-member
  // object with a non-null value, and cache_control arrays of one or three slots. An unknown
  // member such as "extra" is simply dropped.
  check(cases, run_message);
}

// Tool calls of an assistant message are read from the buffered message,
// where an integer tag names the variant by position.
TEST(ChatCompletionsRequest, AssistantToolCalls) {
  // A tool call's tag is a case-sensitive name or an integer among two variants: 1 reads as custom
  // and 2 is out of range. Extra members such as a stream "index" are dropped. The tag decides
  // which data member is required, so a custom call with only function data misses "custom".
  // Positional forms are [tag, id, data], with function data [name, arguments] and custom data
  // [name, input], each exactly two.
  const Case cases[] = {
      {R"({"role":"assistant","tool_calls":[{"id":"c","function":{"name":"f","arguments":""},"type":"function","index":0}]})",
       R"({"role":"assistant","tool_calls":[{"function":{"arguments":"","name":"f"},"id":"c","type":"function"}]})"},
      {R"({"role":"assistant","tool_calls":[["custom","c",["n","i"]]]})",
       R"({"role":"assistant","tool_calls":[{"custom":{"input":"i","name":"n"},"id":"c","type":"custom"}]})"},
      {R"({"role":"assistant","tool_calls":[{"type":1,"id":"c","custom":{"name":"n","input":"i"}}]})",
       R"({"role":"assistant","tool_calls":[{"custom":{"input":"i","name":"n"},"id":"c","type":"custom"}]})"},
      {R"({"role":"assistant","tool_calls":[{"type":2,"id":"c"}]})",
       R"(invalid value: integer `2`, expected variant index 0 <= i < 2 at line 1 column 81)"},
      {R"({"role":"assistant","tool_calls":[{"type":"tool","id":"c"}]})",
       R"(unknown variant `tool`, expected `function` or `custom` at line 1 column 86)"},
      {R"({"role":"assistant","tool_calls":[{"type":"Function","id":"c"}]})",
       R"(unknown variant `Function`, expected `function` or `custom` at line 1 column 90)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function"}]})",
       R"(missing field `id` at line 1 column 81)"},
      {R"({"role":"assistant","tool_calls":[{"type":"custom","id":"c","function":{"name":"f","arguments":""}}]})",
       R"(missing field `custom` at line 1 column 127)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":"c","function":{"name":"f","arguments":{}}}]})",
       R"(invalid type: map, expected a string at line 1 column 129)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":"c","function":null}]})",
       R"(invalid type: null, expected struct ChatCompletionsFunctionCallData at line 1 column 106)"},
      {R"({"role":"assistant","tool_calls":[["custom","c",["n","i"],1]]})",
       R"(invalid length 3, expected 2 elements in sequence at line 1 column 88)"},
      {R"({"role":"assistant","tool_calls":[["custom","c"]]})",
       R"(invalid length 1, expected struct variant ChatCompletionsToolCall::Custom with 2 elements at line 1 column 76)"},
      {R"({"role":"assistant","tool_calls":["x"]})",
       R"(invalid type: string "x", expected internally tagged enum ChatCompletionsToolCall at line 1 column 65)"},
      {R"({"role":"assistant","tool_calls":[null]})",
       R"(invalid type: null, expected internally tagged enum ChatCompletionsToolCall at line 1 column 66)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","type":"function"}]})",
       R"(duplicate field `type` at line 1 column 99)"},
      {R"({"role":"assistant","tool_calls":[{"id":"c"}]})",
       R"(missing field `type` at line 1 column 72)"},
      {R"({"role":"assistant","tool_calls":[[]]})",
       R"(missing field `type` at line 1 column 64)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":"c","id":"d"}]})",
       R"(duplicate field `id` at line 1 column 99)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":"c","function":{"name":"f"}}]})",
       R"(missing field `arguments` at line 1 column 114)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":"c","function":{"name":"f","arguments":"a","arguments":"b"}}]})",
       R"(duplicate field `arguments` at line 1 column 146)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":"c","function":["f"]}]})",
       R"(invalid length 1, expected struct ChatCompletionsFunctionCallData with 2 elements at line 1 column 107)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":"c","function":["f","a","b"]}]})",
       R"(invalid length 3, expected 2 elements in sequence at line 1 column 115)"},
      {R"({"role":"assistant","tool_calls":[{"type":"function","id":5,"function":["f","a"]}]})",
       R"(invalid type: integer `5`, expected a string at line 1 column 109)"},
  };
  // Each of these fails the whole request at a column in the request text: a non-string id or
  // arguments, a duplicated type, id or arguments, and a missing type (an empty array included).
  check(cases, run_message);
}

// Type web_search, or any type starting web_search_, reads as the web search tool and is written
// back as "web_search"; web_searchx, Web_search and web-search do not. Its other members are kept
// with any kind, unknown ones like m and zz included. A named setting given null, like filters, is
// absent. A repeated type keeps the last value, so function followed by web_search gives a web
// search tool.
TEST(ChatCompletionsRequest, Tools) {
  const Case cases[] = {
      {R"({"model":"m","messages":[],"tools":[{"type":"web_search_preview","search_context_size":"high","user_location":{"type":"approximate"},"m":1}]})",
       R"({"messages":[],"model":"m","tools":[{"m":1,"search_context_size":"high","type":"web_search","user_location":{"type":"approximate"}}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"web_search","filters":null,"zz":null}]})",
       R"({"messages":[],"model":"m","tools":[{"type":"web_search","zz":null}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"web_search_"}]})",
       R"({"messages":[],"model":"m","tools":[{"type":"web_search"}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"web_search_2025","search_context_size":5,"domains":["a"],"filters":{"f":1},"search_content_types":["text"],"user_location":"x"}]})",
       R"({"messages":[],"model":"m","tools":[{"domains":["a"],"filters":{"f":1},"search_content_types":["text"],"search_context_size":5,"type":"web_search","user_location":"x"}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","type":"web_search"}]})",
       R"({"messages":[],"model":"m","tools":[{"type":"web_search"}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":{"name":"f","description":null}}]})",
       R"({"messages":[],"model":"m","tools":[{"function":{"name":"f"},"type":"function"}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":{"name":"f","parameters":{"type":"object"}},"strict":true}]})",
       R"({"messages":[],"model":"m","tools":[{"function":{"name":"f","parameters":{"type":"object"}},"type":"function"}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"custom","custom":{"name":"c","format":{"type":"text"}}}]})",
       R"({"messages":[],"model":"m","tools":[{"custom":{"format":{"type":"text"},"name":"c"},"type":"custom"}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":["f",null,{"a":1},false]}]})",
       R"({"messages":[],"model":"m","tools":[{"function":{"name":"f","parameters":{"a":1},"strict":false},"type":"function"}]})"},
      {R"({"model":"m","messages":[],"tools":[{"type":"web_searchx"}]})",
       R"(unknown variant `web_searchx`, expected `function` or `custom` at line 1 column 59)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"Web_search"}]})",
       R"(unknown variant `Web_search`, expected `function` or `custom` at line 1 column 58)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"web-search"}]})",
       R"(unknown variant `web-search`, expected `function` or `custom` at line 1 column 58)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"Function"}]})",
       R"(unknown variant `Function`, expected `function` or `custom` at line 1 column 56)"},
      {R"({"model":"m","messages":[],"tools":[{"function":{"name":"f"}}]})",
       R"(missing field `type` at line 1 column 62)"},
      {R"({"model":"m","messages":[],"tools":[{"type":1}]})",
       R"(missing field `type` at line 1 column 47)"},
      {R"({"model":"m","messages":[],"tools":["f"]})",
       R"(missing field `type` at line 1 column 40)"},
      {R"({"model":"m","messages":[],"tools":[null]})",
       R"(missing field `type` at line 1 column 41)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function"}]})",
       R"(missing field `function` at line 1 column 56)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"custom","function":{"name":"f"}}]})",
       R"(missing field `custom` at line 1 column 78)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":{"name":"f","strict":1}}]})",
       R"(invalid type: integer `1`, expected a boolean at line 1 column 91)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":"f"}]})",
       R"(invalid type: string "f", expected struct ChatCompletionsFunctionDef at line 1 column 71)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":["f",null,null]}]})",
       R"(invalid length 3, expected struct ChatCompletionsFunctionDef with 4 elements at line 1 column 83)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":["f",null,null,null,1]}]})",
       R"(invalid length 5, expected 4 elements in sequence at line 1 column 90)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"custom","custom":["c"]}]})",
       R"(invalid length 1, expected struct ChatCompletionsCustomToolDef with 3 elements at line 1 column 69)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"custom","custom":["c","d",{"type":"grammar"},1]}]})",
       R"(invalid length 4, expected 3 elements in sequence at line 1 column 94)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":{"name":7}}]})",
       R"(invalid type: integer `7`, expected a string at line 1 column 78)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":{"description":"d"}}]})",
       R"(missing field `name` at line 1 column 87)"},
      {R"({"model":"m","messages":[],"tools":{}})",
       R"(invalid type: map, expected a sequence at line 1 column 35)"},
      {R"({"model":"m","messages":[],"tools":[{"type":"function","function":{"name":"f"}]})",
       R"(expected `,` or `}` at line 1 column 79)"},
  };
  // Function tools drop a tool-level strict and a null description. The positional definition is
  // [name, description, parameters, strict], exactly four, and a custom definition takes exactly
  // three. A non-string type, a string or null tool, and a tool with no type all report a missing
  // type rather than a type error. The last case is malformed JSON and fails as a syntax error.
  check(cases, run);
}

// A tool object's text with its members in the given order, whitespace
// optional; nested values as written.
std::string object_text(const json::Object& o, bool reverse, bool spaced) {
  // Members are gathered by pointer so their order can be reversed without copying them.
  std::vector<const json::Member*> members;
  for (auto& m : o) members.push_back(&m);
  // Reversing the key-sorted order puts the "type" tag first, where the written form has it last.
  if (reverse) std::reverse(members.begin(), members.end());
  std::string out = spaced ? "{ " : "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Spaced output puts " ,\n " between members and spaces around colons, which a reader must
    // skip as whitespace.
    if (i) out += spaced ? " ,\n " : ",";
    // Keys go through write_string, so any escapes in them survive.
    json::write_string(out, members[i]->key);
    out += spaced ? " : " : ":";
    // Only object values recurse; arrays and scalars are written whole, so objects nested inside
    // arrays keep their order.
    if (auto* inner = members[i]->value.if_object())
      out += object_text(*inner, reverse, spaced);
    else
      json::write_value(out, members[i]->value);
  }
  out += spaced ? " }" : "}";
  return out;
}

// Every tool of every recorded request (the Chat Completions ones, and those
// of the other formats converted to Chat Completions), written with its tag
// last (key order), members reversed at every level (tag first) and spaced:
// read in place, each reads as its JSON value read whole does.
TEST(ChatCompletionsRequest, RecordedToolsReadInPlaceAsThroughValue) {
  // Fixtures whose names hold -request- and end in .json are used. Names starting chat- are parsed
  // as plain JSON, names starting responses- are converted from OpenResponses, and all others are
  // converted from Anthropic Messages.
  std::size_t tools = 0;
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    std::string name = entry.path().filename().string();
    if (!name.ends_with(".json") || name.find("-request-") == std::string::npos) continue;
    std::string text = testdata::fixture(name);
    json::Value request;
    if (name.starts_with("chat-")) {
      request = *json::parse_value(text);
    } else {
      WireFormat source = name.starts_with("responses-") ? WireFormat::OpenResponses : WireFormat::AnthropicMessages;
      // Conversion gets empty options; a failed conversion ends this test at that fixture.
      auto converted = api::convert_request(text, source, WireFormat::OpenAiChatCompletions, {});
      ASSERT_TRUE(converted) << name;
      request = std::move(converted->value);
    }
    // A request without a tools member is skipped.
    const json::Value* list = request.find("tools");
    if (!list) continue;
    for (auto& tool : list->as_array()) {
      ++tools;
      std::string written = json::to_string(tool);
      // Each tool is tried in four layouts: as written, reversed compact, reversed spaced and
      // forward spaced. The two reading modes chosen by the flag must agree, and both must equal
      // the written form, so member order and whitespace never change the outcome.
      for (const std::string& form : {written, object_text(tool.as_object(), true, false),
                                      object_text(tool.as_object(), true, true),
                                      object_text(tool.as_object(), false, true)}) {
        std::string direct = chat_completions_tool_outcome(form, false);
        EXPECT_EQ(direct, chat_completions_tool_outcome(form, true)) << name << "\n" << form;
        EXPECT_EQ(direct, written) << name << "\n" << form;
      }
    }
  }
  // The test fails if no fixture supplied a single tool, so the loop cannot pass empty.
  EXPECT_GT(tools, 0u);
}

// Hostile tools: wherever the tag stands, whatever repeats, is of another
// kind, unknown or broken inside the definition, the tool read in place has
// the outcome (value or error, at its position) of its JSON value read whole.
TEST(ChatCompletionsRequest, ToolsReadInPlaceAsThroughValue) {
  // 130 nested arrays exceed the nesting limit. The error lands at column 163, the 126th bracket,
  // which together with the two enclosing objects is the 128th level.
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  struct ToolCase {
    std::string input, expected;
  };
  // Repeated members keep the last value, unlike request fields, which fail on a duplicate. This
  // includes the tag, so type function followed by custom asks for the missing custom member.
  // Members of the other variant, tool-level members such as strict and z, and unknown function
  // members are dropped. Parameters are written with sorted keys, and 1.50 becomes 1.5.
  const ToolCase cases[] = {
      {R"({"function":{"name":"f"},"type":"function"})", R"({"function":{"name":"f"},"type":"function"})"},
      {R"({"type":"function","function":{"strict":false,"parameters":{"b":[1,{"c":null}],"a":1.50},"name":"f","description":"d"}})",
       R"({"function":{"description":"d","name":"f","parameters":{"a":1.5,"b":[1,{"c":null}]},"strict":false},"type":"function"})"},
      {R"({"function":{"name":"f","description":null,"parameters":null,"strict":null},"type":"function"})",
       R"({"function":{"name":"f"},"type":"function"})"},
      {R"({"custom":{"name":"c","format":{"type":"text"}},"type":"custom"})",
       R"({"custom":{"format":{"type":"text"},"name":"c"},"type":"custom"})"},
      {R"({"custom":{"name":"c"},"function":{"name":"f"},"type":"function"})",
       R"({"function":{"name":"f"},"type":"function"})"},
      {R"({"custom":{"name":"c"},"function":{"name":"f"},"type":"custom"})",
       R"({"custom":{"name":"c"},"type":"custom"})"},
      {R"({"function":{"name":"f","x":{"y":[1,2]},"name2":1},"strict":true,"type":"function","z":[]})",
       R"({"function":{"name":"f"},"type":"function"})"},
      {R"({"function":["f",null,{"a":1},false],"type":"function"})",
       R"({"function":{"name":"f","parameters":{"a":1},"strict":false},"type":"function"})"},
      // Repeated members: the last stands, inside the definition too.
      {R"({"function":{"name":"f"},"type":"function","function":{"name":"g"}})",
       R"({"function":{"name":"g"},"type":"function"})"},
      {R"({"function":{"name":"f","name":"g"},"type":"function"})", R"({"function":{"name":"g"},"type":"function"})"},
      {R"({"function":{"name":"f","parameters":{"a":1,"a":2}},"type":"function"})",
       R"({"function":{"name":"f","parameters":{"a":2}},"type":"function"})"},
      {R"({"function":{"name":"f"},"type":"function","type":"custom"})", "missing field `custom` at line 1 column 59"},
      {R"({"type":"custom","function":{"name":"f"},"type":"function"})",
       R"({"function":{"name":"f"},"type":"function"})"},
      {R"({"function":{"name":"f","name":7},"type":"function"})",
       "invalid type: integer `7`, expected a string at line 1 column 52"},
      // Wrong kinds and missing members.
      {R"({"function":"f","type":"function"})",
       R"(invalid type: string "f", expected struct ChatCompletionsFunctionDef at line 1 column 34)"},
      {R"({"function":null,"type":"function"})",
       "invalid type: null, expected struct ChatCompletionsFunctionDef at line 1 column 35"},
      {R"({"function":{"name":7},"type":"function"})",
       "invalid type: integer `7`, expected a string at line 1 column 41"},
      {R"({"function":{"name":"f","strict":"yes"},"type":"function"})",
       R"(invalid type: string "yes", expected a boolean at line 1 column 58)"},
      {R"({"function":{"name":"f","description":5},"type":"function"})",
       "invalid type: integer `5`, expected a string at line 1 column 59"},
      {R"({"function":{"description":"d"},"type":"function"})", "missing field `name` at line 1 column 50"},
      {R"({"function":["f",null,null],"type":"function"})",
       "invalid length 3, expected struct ChatCompletionsFunctionDef with 4 elements at line 1 column 46"},
      {R"({"function":["f",null,null,null,1],"type":"function"})",
       "invalid length 5, expected 4 elements in sequence at line 1 column 53"},
      {R"({"type":"function"})", "missing field `function` at line 1 column 19"},
      {R"({"function":{"name":"f"}})", "missing field `type` at line 1 column 25"},
      {R"({"function":{"name":"f"},"type":1})", "missing field `type` at line 1 column 34"},
      {R"({"function":{"name":"f"},"type":"Function"})",
       "unknown variant `Function`, expected `function` or `custom` at line 1 column 43"},
      {R"({"function":{"name":"f"},"type":"web_search_x","domains":["a"]})",
       R"({"domains":["a"],"function":{"name":"f"},"type":"web_search"})"},
      {R"(["function",{"name":"f"}])", "missing field `type` at line 1 column 25"},
      // Broken text inside the definition or beside it.
      {R"({"function":{"name":"f","x":"\udc00"},"type":"function"})",
       "lone leading surrogate in hex escape at line 1 column 35"},
      {R"({"function":{"name":"f","x":"\ud800\u0041"},"type":"function"})",
       "lone leading surrogate in hex escape at line 1 column 41"},
      {R"({"function":{"name":"f","x":1e999},"type":"function"})", "number out of range at line 1 column 33"},
      {R"({"function":{"name":"f","x":"a\qb"},"type":"function"})", "invalid escape at line 1 column 32"},
      {R"({"function":{"name":"f","parameters":)" + deep + R"(},"type":"function"})",
       "recursion limit exceeded at line 1 column 163"},
      {R"({"function":{"name":"f"},"type":"function")", "EOF while parsing an object at line 1 column 42"},
      {R"({"function":{"name":"f"},"type":"function"} x)", "trailing characters at line 1 column 45"},
      {R"({"function":{"name":"f",},"type":"function"})", "trailing comma at line 1 column 25"},
  };
  // Both reading modes must give the same text, whether a value or an error with its position, and
  // that text must match the case. Broken text inside an unknown member (a lone surrogate, 1e999,
  // a bad escape) still fails, so skipped text is still checked.
  for (auto& c : cases) {
    std::string direct = chat_completions_tool_outcome(c.input, false);
    EXPECT_EQ(direct, chat_completions_tool_outcome(c.input, true)) << c.input;
    EXPECT_EQ(direct, c.expected) << c.input;
  }
}

// A string tool_choice is kept as any text. Object forms need a well-formed function name, and the
// positional form ["function",["f"]] is accepted. Reasoning is a boolean or an object: unknown
// members inside are dropped and null is absent. The positional form [effort, summary] accepts the
// one-member object {"detailed":null} as a summary.
TEST(ChatCompletionsRequest, ToolChoiceResponseFormatReasoning) {
  const Case cases[] = {
      {R"({"model":"m","messages":[],"tool_choice":"required"})",
       R"({"messages":[],"model":"m","tool_choice":"required"})"},
      {R"({"model":"m","messages":[],"tool_choice":"my_tool"})",
       R"({"messages":[],"model":"m","tool_choice":"my_tool"})"},
      {R"({"model":"m","messages":[],"tool_choice":{"type":"custom","custom":{"name":"t"}}})",
       R"({"messages":[],"model":"m","tool_choice":{"custom":{"name":"t"},"type":"custom"}})"},
      {R"({"model":"m","messages":[],"tool_choice":{"type":"function","function":{"name":"f"},"allowed_tools":{"mode":"auto","tools":[]}}})",
       R"({"messages":[],"model":"m","tool_choice":{"allowed_tools":{"mode":"auto","tools":[]},"type":"function"}})"},
      {R"({"model":"m","messages":[],"tool_choice":{"type":"allowed_tools","allowed_tools":{"mode":"required","tools":[{"type":"function","function":{"name":"f"}}]}}})",
       R"({"messages":[],"model":"m","tool_choice":{"allowed_tools":{"mode":"required","tools":[{"function":{"name":"f"},"type":"function"}]},"type":"allowed_tools"}})"},
      {R"({"model":"m","messages":[],"tool_choice":["function",["f"]]})",
       R"({"messages":[],"model":"m","tool_choice":{"function":{"name":"f"},"type":"function"}})"},
      {R"({"model":"m","messages":[],"tool_choice":null})",
       R"({"messages":[],"model":"m"})"},
      {R"({"model":"m","messages":[],"tool_choice":{"type":"function","function":{}}})",
       R"(data did not match any variant of untagged enum ChatCompletionsToolChoice at line 1 column 75)"},
      {R"({"model":"m","messages":[],"tool_choice":{"type":"function","function":{"name":"f","name":"g"}}})",
       R"(data did not match any variant of untagged enum ChatCompletionsToolChoice at line 1 column 96)"},
      {R"({"model":"m","messages":[],"tool_choice":{"type":"allowed_tools","allowed_tools":["auto"]}})",
       R"(data did not match any variant of untagged enum ChatCompletionsToolChoice at line 1 column 91)"},
      {R"({"model":"m","messages":[],"tool_choice":5})",
       R"(data did not match any variant of untagged enum ChatCompletionsToolChoice at line 1 column 43)"},
      {R"({"model":"m","messages":[],"reasoning":true})",
       R"({"messages":[],"model":"m","reasoning":true})"},
      {R"({"model":"m","messages":[],"reasoning":{}})",
       R"({"messages":[],"model":"m","reasoning":{}})"},
      {R"({"model":"m","messages":[],"reasoning":{"effort":null,"summary":"concise"}})",
       R"({"messages":[],"model":"m","reasoning":{"summary":"concise"}})"},
      {R"({"model":"m","messages":[],"reasoning":["low",{"detailed":null}]})",
       R"({"messages":[],"model":"m","reasoning":{"effort":"low","summary":"detailed"}})"},
      {R"({"model":"m","messages":[],"reasoning":{"effort":"xhigh","summary":"auto","x":1}})",
       R"({"messages":[],"model":"m","reasoning":{"effort":"xhigh","summary":"auto"}})"},
      {R"({"model":"m","messages":[],"reasoning":{"effort":"HIGH"}})",
       R"(data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 57)"},
      {R"({"model":"m","messages":[],"reasoning":"high"})",
       R"(data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 46)"},
      {R"({"model":"m","messages":[],"reasoning":["low"]})",
       R"(data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 47)"},
      // Inside an untagged union a value's one-member object form takes null only.
      {R"({"model":"m","messages":[],"reasoning":{"effort":{"low":{}}}})",
       R"(data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 61)"},
      {R"({"model":"m","messages":[],"reasoning":{"summary":{"auto":{}}}})",
       R"(data did not match any variant of untagged enum ChatCompletionsReasoning at line 1 column 63)"},
      {R"({"model":"m","messages":[],"reasoning_effort":{"minimal":null}})",
       R"({"messages":[],"model":"m","reasoning_effort":"minimal"})"},
      {R"({"model":"m","messages":[],"reasoning_effort":"max"})",
       R"({"messages":[],"model":"m","reasoning_effort":"max"})"},
      {R"({"model":"m","messages":[],"reasoning_effort":"HIGH"})",
       R"(unknown variant `HIGH`, expected one of `none`, `minimal`, `low`, `medium`, `high`, `xhigh`, `max` at line 1 column 52)"},
      {R"({"model":"m","messages":[],"reasoning_effort":{"high":null,"low":null}})",
       R"(expected value at line 1 column 58)"},
      {R"({"model":"m","messages":[],"reasoning_effort":5})",
       R"(expected value at line 1 column 47)"},
      {R"({"model":"m","messages":[],"verbosity":"medium"})",
       R"({"messages":[],"model":"m","verbosity":"medium"})"},
      {R"({"model":"m","messages":[],"verbosity":{"high":null}})",
       R"({"messages":[],"model":"m","verbosity":"high"})"},
      {R"({"model":"m","messages":[],"verbosity":{"low":1}})",
       R"(invalid type: integer `1`, expected unit at line 1 column 47)"},
      {R"({"model":"m","messages":[],"verbosity":"loud"})",
       R"(unknown variant `loud`, expected one of `low`, `medium`, `high` at line 1 column 45)"},
      {R"({"model":"m","messages":[],"service_tier":"scale"})",
       R"({"messages":[],"model":"m","service_tier":"scale"})"},
      {R"({"model":"m","messages":[],"service_tier":"Flex"})",
       R"({"messages":[],"model":"m","service_tier":"Flex"})"},
      {R"({"model":"m","messages":[],"service_tier":{"priority":null}})",
       R"({"messages":[],"model":"m","service_tier":"priority"})"},
      {R"({"model":"m","messages":[],"service_tier":1})",
       R"(data did not match any variant of untagged enum ChatCompletionsServiceTier at line 1 column 44)"},
      {R"({"model":"m","messages":[],"service_tier":{"flex":{}}})",
       R"(data did not match any variant of untagged enum ChatCompletionsServiceTier at line 1 column 54)"},
      {R"({"model":"m","messages":[],"response_format":{"type":"text","strict":true}})",
       R"({"messages":[],"model":"m","response_format":{"type":"text"}})"},
      {R"({"model":"m","messages":[],"response_format":{"type":"json_object"}})",
       R"({"messages":[],"model":"m","response_format":{"type":"json_object"}})"},
      {R"({"model":"m","messages":[],"response_format":["text"]})",
       R"({"messages":[],"model":"m","response_format":{"type":"text"}})"},
      {R"({"model":"m","messages":[],"response_format":{"type":"json_schema","json_schema":{"name":"n","schema":null}}})",
       R"({"messages":[],"model":"m","response_format":{"json_schema":{"name":"n"},"type":"json_schema"}})"},
      {R"({"model":"m","messages":[],"response_format":{"json_schema":{"name":"n","strict":false,"description":"d","schema":{"type":"object"},"x":1},"type":"json_schema"}})",
       R"({"messages":[],"model":"m","response_format":{"json_schema":{"description":"d","name":"n","schema":{"type":"object"},"strict":false},"type":"json_schema"}})"},
      {R"({"model":"m","messages":[],"response_format":["json_schema",["n",null,null,true]]})",
       R"({"messages":[],"model":"m","response_format":{"json_schema":{"name":"n","strict":true},"type":"json_schema"}})"},
      {R"({"model":"m","messages":[],"response_format":{"type":"json_schema"}})",
       R"(missing field `json_schema` at line 1 column 68)"},
      {R"({"model":"m","messages":[],"response_format":{"type":"xml"}})",
       R"(unknown variant `xml`, expected one of `text`, `json_object`, `json_schema` at line 1 column 58)"},
      {R"({"model":"m","messages":[],"response_format":{"type":1}})",
       R"(invalid type: integer `1`, expected variant identifier at line 1 column 54)"},
      {R"({"model":"m","messages":[],"response_format":{"type":"text","type":"text"}})",
       R"(duplicate field `type` at line 1 column 66)"},
      {R"({"model":"m","messages":[],"response_format":{"strict":true}})",
       R"(missing field `type` at line 1 column 60)"},
      {R"({"model":"m","messages":[],"response_format":[]})",
       R"(missing field `type` at line 1 column 47)"},
      {R"({"model":"m","messages":[],"response_format":"text"})",
       R"(invalid type: string "text", expected internally tagged enum ChatCompletionsResponseFormat at line 1 column 51)"},
      {R"({"model":"m","messages":[],"response_format":["text",1]})",
       R"(invalid length 1, expected 0 elements in sequence at line 1 column 56)"},
      {R"({"model":"m","messages":[],"response_format":["json_schema"]})",
       R"(invalid length 0, expected struct variant ChatCompletionsResponseFormat::JsonSchema with 1 element at line 1 column 61)"},
      {R"({"model":"m","messages":[],"response_format":["json_schema",["n"]]})",
       R"(invalid length 1, expected struct ChatCompletionsJsonSchemaConfig with 4 elements at line 1 column 67)"},
      {R"({"model":"m","messages":[],"response_format":{"type":"json_schema","json_schema":{"name":"n","strict":1}}})",
       R"(invalid type: integer `1`, expected a boolean at line 1 column 106)"},
      {R"({"model":"m","messages":[],"response_format":{"type":"json_schema","json_schema":{"strict":true}}})",
       R"(missing field `name` at line 1 column 98)"},
      {R"({"model":"m","messages":[],"response_format":{"type":"json_schema","json_schema":{"name":"n","name":"o"}}})",
       R"(duplicate field `name` at line 1 column 106)"},
      {R"({"model":"m","messages":[],"response_format":{"type":"json_schema","json_schema":{"name":"n"},"json_schema":{"name":"n"}}})",
       R"(duplicate field `json_schema` at line 1 column 122)"},
  };
  // Inside an untagged union the one-member form must hold null, so {"low":{}} fails.
  // reasoning_effort and verbosity are closed, case-sensitive lists, and a two-member object or a
  // number for reasoning_effort fails with "expected value". service_tier takes any string and
  // keeps its case. response_format's tag is exact and may not repeat, and a "strict" beside
  // "text" is dropped. Positional forms are [tag] for text and [tag, config] for json_schema, with
  // config in four slots, name first and strict last.
  check(cases, run);
}

TEST(ChatCompletionsRequest, StreamOptionsCacheControlStop) {
  const Case cases[] = {
      {R"({"model":"m","messages":[],"stream_options":{},"cache_control":{"type":"t","ttl":"1h"}})",
       R"({"cache_control":{"ttl":"1h","type":"t"},"messages":[],"model":"m","stream_options":{}})"},
      {R"({"model":"m","messages":[],"stream_options":{"include_usage":null}})",
       R"({"messages":[],"model":"m","stream_options":{}})"},
      {R"({"model":"m","messages":[],"stream_options":[true,false]})",
       R"({"messages":[],"model":"m","stream_options":{"include_obfuscation":false,"include_usage":true}})"},
      {R"({"model":"m","messages":[],"cache_control":["t",null]})",
       R"({"cache_control":{"type":"t"},"messages":[],"model":"m"})"},
      {R"({"model":"m","messages":[],"stop":"x"})",
       R"({"messages":[],"model":"m","stop":"x"})"},
      {R"({"model":"m","messages":[],"stop":["a","b"]})",
       R"({"messages":[],"model":"m","stop":["a","b"]})"},
      {R"({"model":"m","messages":[],"stop":[]})",
       R"({"messages":[],"model":"m","stop":[]})"},
      {R"({"model":"m","messages":[],"stop":null})",
       R"({"messages":[],"model":"m"})"},
      {R"({"model":"m","messages":[],"stream_options":{"include_usage":true,"include_usage":false}})",
       R"(duplicate field `include_usage` at line 1 column 81)"},
      {R"({"model":"m","messages":[],"stream_options":{"include_usage":"yes"}})",
       R"(invalid type: string "yes", expected a boolean at line 1 column 66)"},
      {R"({"model":"m","messages":[],"stream_options":[true]})",
       R"(invalid length 1, expected struct ChatCompletionsStreamOptions with 2 elements at line 1 column 50)"},
      {R"({"model":"m","messages":[],"stream_options":[true,false,true]})",
       R"(trailing characters at line 1 column 57)"},
      {R"({"model":"m","messages":[],"stream_options":[null,true,]})",
       R"(trailing comma at line 1 column 56)"},
      {R"({"model":"m","messages":[],"cache_control":{"ttl":"1h"}})",
       R"(missing field `type` at line 1 column 55)"},
      {R"({"model":"m","messages":[],"cache_control":{"type":null}})",
       R"(invalid type: null, expected a string at line 1 column 55)"},
      {R"({"model":"m","messages":[],"cache_control":["t"]})",
       R"(invalid length 1, expected struct ChatCompletionsCacheControl with 2 elements at line 1 column 48)"},
      {R"({"model":"m","messages":[],"cache_control":{"type":"a","type":"b"}})",
       R"(duplicate field `type` at line 1 column 61)"},
      {R"({"model":"m","messages":[],"stop":["a",1]})",
       R"(data did not match any variant of untagged enum ChatCompletionsStop at line 1 column 42)"},
      {R"({"model":"m","messages":[],"stop":5})",
       R"(data did not match any variant of untagged enum ChatCompletionsStop at line 1 column 36)"},
      {R"({"model":"m","messages":[],"stop":{}})",
       R"(data did not match any variant of untagged enum ChatCompletionsStop at line 1 column 37)"},
  };
  check(cases, run);
}

// A web search tool built in memory keeps its type and named settings even
// when its kept members carry the same names.
TEST(ChatCompletionsRequest, WebSearchToolBuiltInMemory) {
  // Named settings win over same-named members kept in extra. The extra's type "x" and filters 1
  // are not written; filters "f" and type "web_search" are, and only "k" survives from extra.
  ChatCompletionsOpenAiRequest r;
  r.model = "m";
  WebSearchInner w;
  w.filters = json::Value("f");
  w.extra = *json::parse_raw_value(R"({"type":"x","filters":1,"k":null})");
  r.tools = std::vector<ChatCompletionsTool>{w};
  const char* expected = R"({"messages":[],"model":"m","tools":[{"filters":"f","k":null,"type":"web_search"}]})";
  EXPECT_EQ(json::to_string(write_chat_completions_request(r)), expected);
  // The direct text writer must produce the same bytes as writing through a JSON value.
  std::string text;
  append_chat_completions_request(text, r);
  EXPECT_EQ(text, expected);
}

// Text too deep inside a message, a tool or a free value fails with the
// reader's nesting error, never a stack overflow.
TEST(ChatCompletionsRequest, NestingBudget) {
  // In each case the error points at the bracket that opens the 128th nested level, counting the
  // enclosing objects and arrays. The content case fails at column 175, the 125th bracket, under
  // an object, an array and an object.
  auto deep = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(run(R"({"model":"m","messages":[{"role":"user","content":)" + deep(300) + "}]}"),
            "recursion limit exceeded at line 1 column 175");
  EXPECT_EQ(run(R"({"model":"m","messages":[],"tools":[{"type":"function","x":)" + deep(300) + "}]}"),
            "recursion limit exceeded at line 1 column 184");
  // metadata sits directly in the request object, so the 127th bracket, at column 165, is the
  // 128th level.
  EXPECT_EQ(run(R"({"model":"m","messages":[],"metadata":)" + deep(300) + "}"),
            "recursion limit exceeded at line 1 column 165");
  // An unknown member is skipped whole, outside the budget.
  EXPECT_EQ(run(R"({"model":"m","messages":[],"zz":)" + deep(300) + "}"), R"({"messages":[],"model":"m"} | zz)");
}

}  // namespace
}  // namespace qx
