// The Chat Completions response read from payload text and written back.
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "chat_completions_openai/response.hpp"
#include "json/write.hpp"
#include "fixtures.hpp"

namespace qx {
namespace {

// The written response, then " | " and the warned paths when there are any;
// or the error text.
std::string run(std::string_view text) {
  // The parse result holds either an error or a value plus its warnings, and the caller gets one
  // string either way, so a case can expect a written form or an error text.
  auto r = parse_chat_completions_response(text);
  // Every failure checked through this helper must be a schema-validation failure. Only its
  // message is returned, so the expected texts below compare against that message alone, with its
  // line and column.
  if (!r) {
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation);
    return r.error().message;
  }
  // In the expected texts, members appear in name order (choices, created, id, model, object, ...)
  // whatever order the input used, so a case's expected text is built in that order.
  std::string out = json::to_string(write_chat_completions_response(r->value));
  // Warnings follow in the order they were raised. The first is set off with " | " and the rest
  // with ",", so two warnings on "extra" and "choices.0.extra" end the string as " |
  // extra,choices.0.extra". Each one must carry the dropped-field message and the Dropped action,
  // or the case fails here as well.
  for (std::size_t i = 0; i < r->warnings.size(); ++i) {
    EXPECT_EQ(r->warnings[i].message, "unknown OpenAI Chat Completions response field dropped");
    EXPECT_EQ(r->warnings[i].action, WarningAction::Dropped);
    out += i == 0 ? " | " : ",";
    out += r->warnings[i].field;
  }
  return out;
}

// A response around one choice whose message is given; the choice's written
// form, or the error.
std::string run_message(std::string_view message) {
  // The message is wrapped in the smallest accepted response: the five required top-level members
  // and one choice with index 0. Error columns for message cases therefore count from the start of
  // this wrapper, which is why they run far past the length of the short message texts.
  std::string out = run(R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":)" +
                        std::string(message) + "}]}");
  // With no finish_reason or logprobs in the wrapper, the written choice always opens with these
  // nulls and the response always closes with a null system_fingerprint. So the text before and
  // after the message is fixed, and only the message varies.
  constexpr std::string_view head = R"({"choices":[{"finish_reason":null,"index":0,"logprobs":null,"message":)";
  constexpr std::string_view tail = R"(}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null})";
  // If parsing failed, out is error text that does not start with head and is returned unchanged.
  // Otherwise the head and tail are cut away. For {"role":"r"}, out is head +
  // {"refusal":null,"role":"r"} + tail, and the result is {"refusal":null,"role":"r"}.
  if (out.starts_with(head) && out.find(tail) != std::string::npos) {
    // t marks where the message's written form ends.
    std::size_t t = out.find(tail);
    // t - head.size() is the length of the message's written form. Whatever follows the tail,
    // which is the " | ..." warning suffix when there is one, is appended so that message cases
    // can still show dropped members.
    return out.substr(head.size(), t - head.size()) + out.substr(t + tail.size());
  }
  return out;
}

// A response around one usage; the usage's written form, or the error.
std::string run_usage(std::string_view usage) {
  // The usage sits in a response with an empty choices list, so the written form before it is
  // fixed and usage, coming last in name order, sits just before the response's closing brace.
  std::string out =
      run(R"({"id":"i","object":"o","created":1,"model":"m","choices":[],"usage":)" + std::string(usage) + "}");
  // head stops right where the usage object begins in the written form.
  constexpr std::string_view head =
      R"({"choices":[],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null,"usage":)";
  // An error text never starts with head and is passed through unchanged.
  if (out.starts_with(head)) {
    // end is where the warning suffix starts, or npos when nothing was dropped.
    std::size_t end = out.find(" | ");
    // One character is dropped before end: the response's own closing brace. For out = head +
    // {"completion_tokens":2,"prompt_tokens":1,"total_tokens":30} + "}", the body is the usage
    // object alone.
    std::string body = out.substr(head.size(), (end == std::string::npos ? out.size() : end) - head.size() - 1);
    // The warning suffix, if any, is put back after the usage body.
    return end == std::string::npos ? body : body + out.substr(end);
  }
  return out;
}

// Depending on the reader a case is checked with, input is a fixture file name, a whole response,
// a message or a usage. expected is its written form, with any warnings, or the error text.
struct Case {
  std::string_view input;
  std::string_view expected;
};

// Each case is run through the given reader. Streaming the input into the failure names the case
// that failed, since all cases in a test share one assertion line.
void check(std::span<const Case> cases, std::string (*read)(std::string_view)) {
  for (auto& c : cases) EXPECT_EQ(read(c.input), c.expected) << c.input;
}

// Each recorded fixture must be written in exactly the expected form with no warnings, because
// none of the expected texts carry a " | " suffix. The written form must then also read back to
// the same record.
TEST(ChatCompletionsResponse, RecordedFixturesRoundTrip) {
  const Case cases[] = {
      {"chat-response-length-max-tokens.json",
       R"({"choices":[{"finish_reason":"length","index":0,"logprobs":null,"message":{"content":"{\"","refusal":null,"role":"assistant"}}],"created":1727346163,"id":"chatcmpl-ABfvvX7eB1KsfeZj8VcF3z7G7SbaA","model":"gpt-4o-2024-08-06","object":"chat.completion","system_fingerprint":"fp_7568d46099","usage":{"completion_tokens":1,"completion_tokens_details":{"reasoning_tokens":0},"prompt_tokens":79,"total_tokens":80}})"},
      {"chat-response-parallel-tool-calls.json",
       R"({"choices":[{"finish_reason":"tool_calls","index":0,"logprobs":null,"message":{"refusal":null,"role":"assistant","tool_calls":[{"function":{"arguments":"{\"city\": \"Edinburgh\", \"country\": \"GB\", \"units\": \"c\"}","name":"GetWeatherArgs"},"id":"call_fdNz3vOBKYgOIpMdWotB9MjY","type":"function"},{"function":{"arguments":"{\"ticker\": \"AAPL\", \"exchange\": \"NASDAQ\"}","name":"get_stock_price"},"id":"call_h1DWI1POMJLb0KwIyQHWXD4p","type":"function"}]}}],"created":1727346166,"id":"chatcmpl-ABfvyvfNWKcl7Ohqos4UFrmMs1v4C","model":"gpt-4o-2024-08-06","object":"chat.completion","system_fingerprint":"fp_b40fb1c6fb","usage":{"completion_tokens":60,"completion_tokens_details":{"reasoning_tokens":0},"prompt_tokens":149,"total_tokens":209}})"},
      {"chat-response-refusal.json",
       R"({"choices":[{"finish_reason":"stop","index":0,"logprobs":null,"message":{"refusal":"I'm very sorry, but I can't assist with that.","role":"assistant"}}],"created":1727346164,"id":"chatcmpl-ABfvwoKVWPQj2UPlAcAKM7s40GsRx","model":"gpt-4o-2024-08-06","object":"chat.completion","system_fingerprint":"fp_5050236cbd","usage":{"completion_tokens":12,"completion_tokens_details":{"reasoning_tokens":0},"prompt_tokens":79,"total_tokens":91}})"},
      {"chat-response-structured-output-n3.json",
       R"({"choices":[{"finish_reason":"stop","index":0,"logprobs":null,"message":{"content":"{\"city\":\"San Francisco\",\"temperature\":64,\"units\":\"f\"}","refusal":null,"role":"assistant"}},{"finish_reason":"stop","index":1,"logprobs":null,"message":{"content":"{\"city\":\"San Francisco\",\"temperature\":65,\"units\":\"f\"}","refusal":null,"role":"assistant"}},{"finish_reason":"stop","index":2,"logprobs":null,"message":{"content":"{\"city\":\"San Francisco\",\"temperature\":63.0,\"units\":\"f\"}","refusal":null,"role":"assistant"}}],"created":1727346157,"id":"chatcmpl-ABfvp8qzboW92q8ONDF4DPHlI7ckC","model":"gpt-4o-2024-08-06","object":"chat.completion","system_fingerprint":"fp_b40fb1c6fb","usage":{"completion_tokens":44,"completion_tokens_details":{"reasoning_tokens":0},"prompt_tokens":79,"total_tokens":123}})"},
      {"chat-response-text-basic.json",
       R"({"choices":[{"finish_reason":"stop","index":0,"logprobs":null,"message":{"content":"I'm unable to provide real-time weather updates. To get the current weather in San Francisco, I recommend checking a reliable weather website or app like the Weather Channel or a local news station.","refusal":null,"role":"assistant"}}],"created":1727346142,"id":"chatcmpl-ABfvaueLEMLNYbT8YzpJxsmiQ6HSY","model":"gpt-4o-2024-08-06","object":"chat.completion","system_fingerprint":"fp_b40fb1c6fb","usage":{"completion_tokens":37,"completion_tokens_details":{"reasoning_tokens":0},"prompt_tokens":14,"total_tokens":51}})"},
      {"chat-response-tool-call-usage-details.json",
       R"({"choices":[{"finish_reason":"tool_calls","index":0,"logprobs":null,"message":{"refusal":null,"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"get_image"},"id":"call_SY4nJzPqIcu9XbctxNUfIwyo","type":"function"}]}}],"created":1769747648,"id":"chatcmpl-D3aUqx3YiskrICrf7swAgr2n7NLZA","model":"gpt-4o-2024-08-06","object":"chat.completion","service_tier":"default","system_fingerprint":"fp_fa7f5b168b","usage":{"completion_tokens":10,"completion_tokens_details":{"accepted_prediction_tokens":0,"audio_tokens":0,"reasoning_tokens":0,"rejected_prediction_tokens":0},"prompt_tokens":46,"prompt_tokens_details":{"audio_tokens":0,"cached_tokens":0},"total_tokens":56}})"},
  };
  // The input of each case here is a fixture name, not payload text.
  for (auto& c : cases) {
    // The fixture's text is looked up by its file name, and that text is what gets parsed.
    std::string text = testdata::fixture(c.input);
    // Members such as service_tier and the detail token counts in the last fixture are known
    // members, so they are written back and not warned about.
    std::string written = run(text);
    EXPECT_EQ(written, c.expected) << c.input;
    // What was written reads back to an equal record.
    auto first = parse_chat_completions_response(text);
    // Reading the written text checks that writing keeps every member the reader stores.
    auto again = parse_chat_completions_response(written);
    // ASSERT ends the test on failure, so the dereferences below only happen when both parses
    // succeeded.
    ASSERT_TRUE(first && again) << c.input;
    EXPECT_EQ(first->value, again->value) << c.input;
  }
}

// The response, its choices and their messages always write
// system_fingerprint, finish_reason, logprobs and refusal, as null when
// absent; other absent members are left out.
TEST(ChatCompletionsResponse, RecordMembersAndAlwaysNull) {
  // A response can also be given as an eight-element array: id, object, created, model, choices,
  // usage, system_fingerprint, then one more. A choice array holds four elements, with index and
  // message first. Nine elements or a trailing comma are rejected, and so are too few, even when
  // the missing ones are optional. A mistyped member is reported as it is read, before any later
  // member is found missing. A missing member is reported at the closing brace, for example column
  // 23 for {"id":"i","object":"o"}.
  const Case cases[] = {
      {R"({"id":"i","object":"chat.completion","created":1,"model":"m","choices":[{"index":0,"message":{"role":"assistant"}}]})",
       R"({"choices":[{"finish_reason":null,"index":0,"logprobs":null,"message":{"refusal":null,"role":"assistant"}}],"created":1,"id":"i","model":"m","object":"chat.completion","system_fingerprint":null})"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[],"usage":null,"service_tier":null,"system_fingerprint":null})",
       R"({"choices":[],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null})"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[],"service_tier":"flex","system_fingerprint":"fp"})",
       R"({"choices":[],"created":1,"id":"i","model":"m","object":"o","service_tier":"flex","system_fingerprint":"fp"})"},
      {R"("x")",
       R"(invalid type: string "x", expected struct ChatCompletionsOpenAiResponse at line 1 column 3)"},
      {R"(5)",
       R"(invalid type: integer `5`, expected struct ChatCompletionsOpenAiResponse at line 1 column 1)"},
      {R"(true)",
       R"(invalid type: boolean `true`, expected struct ChatCompletionsOpenAiResponse at line 1 column 4)"},
      {R"(null)",
       R"(invalid type: null, expected struct ChatCompletionsOpenAiResponse at line 1 column 4)"},
      {R"({})",
       R"(missing field `id` at line 1 column 2)"},
      {R"({"id":"i","object":"o"})",
       R"(missing field `created` at line 1 column 23)"},
      {R"({"choices":5})",
       R"(invalid type: integer `5`, expected a sequence at line 1 column 12)"},
      {R"({"id":"i","id":"j"})",
       R"(duplicate field `id` at line 1 column 14)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":null})",
       R"(invalid type: null, expected a sequence at line 1 column 61)"},
      {R"(["i","o",1,"m",[],null,null,null])",
       R"({"choices":[],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null})"},
      {R"(["i","o",1,"m",[[0,{"role":"r"},null,null]],null,"fp",null])",
       R"({"choices":[{"finish_reason":null,"index":0,"logprobs":null,"message":{"refusal":null,"role":"r"}}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":"fp"})"},
      {R"(["i","o",1,"m",[],null,null,null,null])",
       R"(trailing characters at line 1 column 34)"},
      {R"(["i","o",1,"m",[],null,null,null,])",
       R"(trailing comma at line 1 column 34)"},
      {R"(["i","o",1,"m",[]])",
       R"(invalid length 5, expected struct ChatCompletionsOpenAiResponse with 8 elements at line 1 column 18)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[[0,{"role":"r"}]]})",
       R"(invalid length 2, expected struct ChatCompletionsChoice with 4 elements at line 1 column 74)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"message":{"role":"r"}}]})",
       R"(missing field `index` at line 1 column 82)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0}]})",
       R"(missing field `message` at line 1 column 69)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":null}]})",
       R"(invalid type: null, expected struct ChatCompletionsAssistantMessage at line 1 column 83)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{}}]})",
       R"(missing field `role` at line 1 column 81)"},
  };
  // Whole responses go in, so error columns count from the start of the case's own input text.
  check(cases, run);
}

// created is read as an unsigned 64-bit integer and index as an unsigned 32-bit one. The largest
// value of each is accepted, and one more is rejected. 18446744073709551616 is too large for an
// integer, is read as floating point, and fails as a type error rather than a range error. A
// negative value is an invalid value, while a fraction, a string, or even 0e0 written with an
// exponent is an invalid type.
TEST(ChatCompletionsResponse, IntegerWidthsAndKinds) {
  const Case cases[] = {
      {R"({"id":"i","object":"o","created":-1,"model":"m","choices":[]})",
       R"(invalid value: integer `-1`, expected u64 at line 1 column 35)"},
      {R"({"id":"i","object":"o","created":1.5,"model":"m","choices":[]})",
       R"(invalid type: floating point `1.5`, expected u64 at line 1 column 36)"},
      {R"({"id":"i","object":"o","created":18446744073709551615,"model":"m","choices":[]})",
       R"({"choices":[],"created":18446744073709551615,"id":"i","model":"m","object":"o","system_fingerprint":null})"},
      {R"({"id":"i","object":"o","created":18446744073709551616,"model":"m","choices":[]})",
       R"(invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 53)"},
      {R"({"id":"i","object":"o","created":"1","model":"m","choices":[]})",
       R"(invalid type: string "1", expected u64 at line 1 column 36)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":4294967295,"message":{"role":"r"}}]})",
       R"({"choices":[{"finish_reason":null,"index":4294967295,"logprobs":null,"message":{"refusal":null,"role":"r"}}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null})"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":4294967296,"message":{"role":"r"}}]})",
       R"(invalid value: integer `4294967296`, expected u32 at line 1 column 77)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":-1,"message":{"role":"r"}}]})",
       R"(invalid value: integer `-1`, expected u32 at line 1 column 69)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0e0,"message":{"role":"r"}}]})",
       R"(invalid type: floating point `0.0`, expected u32 at line 1 column 70)"},
  };
  // Each case here is a whole response, checked with the same helper as the member cases above.
  check(cases, run);
}

// The choice's message (shown alone), its audio output and its tool calls,
// which are read from the text with string tags only.
TEST(ChatCompletionsResponse, AssistantMessage) {
  // Null optional members are omitted, except refusal, which is always written. Empty strings and
  // an empty tool_calls list are kept as given, but an empty annotations list is omitted, and
  // annotations may be absent but not null. The seven-element array form rejects shorter arrays.
  // In tool calls, an unknown member such as "index" is dropped without a warning. The array form
  // puts the tag first and allows only two elements after it, so a fourth element fails.
  const Case cases[] = {
      {R"({"role":"assistant","content":null,"refusal":null,"reasoning_content":null,"tool_calls":null,"audio":null})",
       R"({"refusal":null,"role":"assistant"})"},
      {R"({"role":"x","content":"","refusal":"","reasoning_content":"t","tool_calls":[]})",
       R"({"content":"","reasoning_content":"t","refusal":"","role":"x","tool_calls":[]})"},
      {R"({"role":"assistant","annotations":[]})",
       R"({"refusal":null,"role":"assistant"})"},
      {R"({"role":"assistant","audio":{"id":"a","data":"d","expires_at":0,"transcript":"t"}})",
       R"({"audio":{"data":"d","expires_at":0,"id":"a","transcript":"t"},"refusal":null,"role":"assistant"})"},
      {R"(["r","c",null,null,null,[],null])",
       R"({"content":"c","refusal":null,"role":"r"})"},
      {R"(["r","c",null,null,null])",
       R"(invalid length 6, expected struct ChatCompletionsAssistantMessage with 7 elements at line 1 column 103)"},
      {R"(["r","c",null,null,null,[]])",
       R"(invalid length 6, expected struct ChatCompletionsAssistantMessage with 7 elements at line 1 column 106)"},
      {R"({"role":"assistant","annotations":null})",
       R"(invalid type: null, expected a sequence at line 1 column 117)"},
      {R"({"content":"c"})",
       R"(missing field `role` at line 1 column 94)"},
      {R"({"role":1})",
       R"(invalid type: integer `1`, expected a string at line 1 column 88)"},
      {R"({"role":"r","role":"s"})",
       R"(duplicate field `role` at line 1 column 97)"},
      {R"({"role":"r","audio":{"id":"a","data":"d","expires_at":0}})",
       R"(missing field `transcript` at line 1 column 135)"},
      {R"({"role":"r","audio":{"id":"a","data":"d","expires_at":-1,"transcript":"t"}})",
       R"(invalid value: integer `-1`, expected u64 at line 1 column 135)"},
      {R"({"role":"r","audio":["a","d",1]})",
       R"(invalid length 3, expected struct ChatCompletionsAudioOutput with 4 elements at line 1 column 110)"},
      {R"({"role":"r","audio":"a"})",
       R"(invalid type: string "a", expected struct ChatCompletionsAudioOutput at line 1 column 102)"},
      {R"({"role":"r","tool_calls":[{"type":"function","id":"c","function":{"name":"f","arguments":"{}"},"index":0}]})",
       R"({"refusal":null,"role":"r","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"c","type":"function"}]})"},
      {R"({"role":"r","tool_calls":[["custom","c",["n","i"]]]})",
       R"({"refusal":null,"role":"r","tool_calls":[{"custom":{"input":"i","name":"n"},"id":"c","type":"custom"}]})"},
      {R"({"role":"r","tool_calls":[{"type":1,"id":"c","custom":{"name":"n","input":"i"}}]})",
       R"(invalid type: integer `1`, expected variant identifier at line 1 column 114)"},
      {R"({"role":"r","tool_calls":[{"type":"tool","id":"c"}]})",
       R"(unknown variant `tool`, expected `function` or `custom` at line 1 column 119)"},
      {R"({"role":"r","tool_calls":[{"id":"c","function":{"name":"f","arguments":"a"}}]})",
       R"(missing field `type` at line 1 column 155)"},
      {R"({"role":"r","tool_calls":[{"type":"function","id":"c","function":{"name":"f","arguments":"a"}},"x"]})",
       R"(invalid type: string "x", expected internally tagged enum ChatCompletionsToolCall at line 1 column 177)"},
      {R"({"role":"r","tool_calls":[{"type":"custom","id":"c","custom":{"name":"f"}}]})",
       R"(missing field `input` at line 1 column 154)"},
      {R"({"role":"r","tool_calls":[["function","c",["f","a"],1]]})",
       R"(invalid length 3, expected 2 elements in sequence at line 1 column 134)"},
  };
  // Messages go through run_message, so only the message's written form or the error is compared.
  check(cases, run_message);
}

// url_citation is the only annotation kind accepted, and its tag may come before or after its
// body. Unknown members inside and beside the citation are dropped without warnings. The array
// form is the tag followed by one element, the four-element citation [url, title, start_index,
// end_index]. An empty array fails on the missing type, and an element that is neither object nor
// array fails as a whole.
TEST(ChatCompletionsResponse, Annotations) {
  const Case cases[] = {
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":1,"end_index":2,"x":1},"y":2}]})",
       R"({"annotations":[{"type":"url_citation","url_citation":{"end_index":2,"start_index":1,"title":"t","url":"u"}}],"refusal":null,"role":"r"})"},
      {R"({"role":"r","annotations":[{"url_citation":{"url":"u","title":"t","start_index":1,"end_index":2},"type":"url_citation"}]})",
       R"({"annotations":[{"type":"url_citation","url_citation":{"end_index":2,"start_index":1,"title":"t","url":"u"}}],"refusal":null,"role":"r"})"},
      {R"({"role":"r","annotations":[["url_citation",["u","t",1,2]]]})",
       R"({"annotations":[{"type":"url_citation","url_citation":{"end_index":2,"start_index":1,"title":"t","url":"u"}}],"refusal":null,"role":"r"})"},
      {R"({"role":"r","annotations":[{"url_citation":{}}]})",
       R"(missing field `type` at line 1 column 125)"},
      {R"({"role":"r","annotations":[{"type":"url_citation"}]})",
       R"(missing field `url_citation` at line 1 column 130)"},
      {R"({"role":"r","annotations":[{"type":"file_citation"}]})",
       R"(unknown variant `file_citation`, expected `url_citation` at line 1 column 129)"},
      {R"({"role":"r","annotations":[{"type":0,"url_citation":{}}]})",
       R"(invalid type: integer `0`, expected variant identifier at line 1 column 115)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","type":"url_citation"}]})",
       R"(duplicate field `type` at line 1 column 135)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":["u","t",1,2],"url_citation":["u","t",1,2]}]})",
       R"(duplicate field `url_citation` at line 1 column 188)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":1}}]})",
       R"(missing field `end_index` at line 1 column 185)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":{"url":"u","url":"v"}}]})",
       R"(duplicate field `url` at line 1 column 167)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":["u","t",1]}]})",
       R"(invalid length 3, expected struct ChatCompletionsUrlCitation with 4 elements at line 1 column 157)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":["u","t",1,2,3]}]})",
       R"(invalid length 5, expected 4 elements in sequence at line 1 column 161)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":"u"}]})",
       R"(invalid type: string "u", expected struct ChatCompletionsUrlCitation at line 1 column 149)"},
      {R"({"role":"r","annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":-1,"end_index":2}}]})",
       R"(invalid value: integer `-1`, expected u64 at line 1 column 200)"},
      {R"({"role":"r","annotations":[["url_citation"]]})",
       R"(invalid length 0, expected struct variant ChatCompletionsAnnotation::UrlCitation with 1 element at line 1 column 123)"},
      {R"({"role":"r","annotations":[["url_citation",["u","t",1,2],null]]})",
       R"(invalid length 2, expected 1 element in sequence at line 1 column 142)"},
      {R"({"role":"r","annotations":[[]]})",
       R"(missing field `type` at line 1 column 108)"},
      {R"({"role":"r","annotations":["url_citation"]})",
       R"(invalid type: string "url_citation", expected internally tagged enum ChatCompletionsAnnotation at line 1 column 120)"},
  };
  // Annotation cases are wrapped as messages, so their error columns include the wrapper's length.
  check(cases, run_message);
}

// finish_reason takes one of five exact lower-case names. A single-member object whose value is
// null, such as {"stop":null}, is read as that name and written back as a plain string. A number,
// an empty object or two members fail with "expected value", and a non-null value fails as
// "expected unit". logprobs are kept and written back exactly as given, unknown members included,
// with no warning.
TEST(ChatCompletionsResponse, FinishReasonAndLogprobs) {
  const Case cases[] = {
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":"content_filter","logprobs":{"content":[{"token":"a","x":1}]}}]})",
       R"({"choices":[{"finish_reason":"content_filter","index":0,"logprobs":{"content":[{"token":"a","x":1}]},"message":{"refusal":null,"role":"r"}}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null})"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":{"stop":null}}]})",
       R"({"choices":[{"finish_reason":"stop","index":0,"logprobs":null,"message":{"refusal":null,"role":"r"}}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null})"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":"error"}]})",
       R"({"choices":[{"finish_reason":"error","index":0,"logprobs":null,"message":{"refusal":null,"role":"r"}}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null})"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":"STOP"}]})",
       R"(unknown variant `STOP`, expected one of `stop`, `length`, `tool_calls`, `content_filter`, `error` at line 1 column 114)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":1}]})",
       R"(expected value at line 1 column 109)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":{}}]})",
       R"(expected value at line 1 column 110)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":{"stop":1}}]})",
       R"(invalid type: integer `1`, expected unit at line 1 column 117)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":{"stop":null,"length":null}}]})",
       R"(expected value at line 1 column 120)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[{"index":0,"message":{"role":"r"},"finish_reason":null,"finish_reason":"stop"}]})",
       R"(duplicate field `finish_reason` at line 1 column 128)"},
  };
  // Each case is a whole response, so finish_reason is checked inside a choice.
  check(cases, run);
}

// The response, a choice, a message, an audio output, a usage and its
// details report their unknown members with their paths; tool calls,
// annotations and logprobs report nothing.
TEST(ChatCompletionsResponse, UnknownMemberPaths) {
  // A path joins member names and array indexes with dots. A "?" is added where the path steps
  // into a member that may be null, as in audio.?.extra. When the input is in array form,
  // positions stand in for names: "4.0.message.x" is choices, then choice 0. A repeated unknown
  // member such as "extra" is warned about each time and never reported as a duplicate. Details
  // records whose members were all dropped or null are still written, as {}. A failed parse
  // returns only the error, so warnings gathered before a duplicate are not reported.
  const Case cases[] = {
      {R"({"id":"i","object":"o","created":1,"model":"m","extra":1,"choices":[{"index":0,"extra":2,"message":{"role":"r","extra":3,"audio":{"id":"a","data":"d","expires_at":1,"transcript":"t","extra":4}}},{"index":1,"message":{"role":"r","x":5,"tool_calls":[{"type":"function","id":"c","function":{"name":"f","arguments":"","z":1},"y":1}],"annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":1,"end_index":2,"w":1},"v":1}]},"logprobs":{"q":1}}],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"input_tokens":4,"prompt_tokens_details":{"x":1},"completion_tokens_details":{"thinking_tokens":5}},"extra":6})",
       R"({"choices":[{"finish_reason":null,"index":0,"logprobs":null,"message":{"audio":{"data":"d","expires_at":1,"id":"a","transcript":"t"},"refusal":null,"role":"r"}},{"finish_reason":null,"index":1,"logprobs":{"q":1},"message":{"annotations":[{"type":"url_citation","url_citation":{"end_index":2,"start_index":1,"title":"t","url":"u"}}],"refusal":null,"role":"r","tool_calls":[{"function":{"arguments":"","name":"f"},"id":"c","type":"function"}]}}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null,"usage":{"completion_tokens":2,"completion_tokens_details":{},"prompt_tokens":1,"prompt_tokens_details":{},"total_tokens":3}} | extra,choices.0.extra,choices.0.message.extra,choices.0.message.audio.?.extra,choices.1.message.x,usage.?.input_tokens,usage.?.prompt_tokens_details.?.x,usage.?.completion_tokens_details.?.thinking_tokens,extra)"},
      {R"(["i","o",1,"m",[{"index":0,"message":{"role":"r","x":1}}],[1,2,3,[null,null,null],{"x":1}],null,null])",
       R"({"choices":[{"finish_reason":null,"index":0,"logprobs":null,"message":{"refusal":null,"role":"r"}}],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null,"usage":{"completion_tokens":2,"completion_tokens_details":{},"prompt_tokens":1,"prompt_tokens_details":{},"total_tokens":3}} | 4.0.message.x,5.?.4.?.x)"},
      {R"(["i","o",1,"m",[],{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":[null,null,null],"completion_tokens_details":null,"x":1},null,null])",
       R"({"choices":[],"created":1,"id":"i","model":"m","object":"o","system_fingerprint":null,"usage":{"completion_tokens":2,"prompt_tokens":1,"prompt_tokens_details":{},"total_tokens":3}} | 5.?.x)"},
      {R"({"id":"i","object":"o","created":1,"model":"m","choices":[],"extra":1,"created":2})",
       R"(duplicate field `created` at line 1 column 79)"},
  };
  // Warnings only appear in run's output, so this test uses run rather than run_message or
  // run_usage.
  check(cases, run);
}

// The usage (shown alone) and its two details records.
TEST(ChatCompletionsResponse, Usage) {
  // total_tokens is not checked against the other counts: 1 + 2 with a total of 30 is kept. Null
  // detail members are omitted, while an empty details object is still written. The usage array
  // form is [prompt, completion, total, prompt details, completion details]. Prompt details are
  // three elements, with cached_tokens then audio_tokens first, so [1,null,2] writes cached_tokens
  // 1 and audio_tokens 2. Completion details are four elements, with rejected_prediction_tokens
  // last. When several required counts are missing, prompt_tokens is named first.
  const Case cases[] = {
      {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":30})",
       R"({"completion_tokens":2,"prompt_tokens":1,"total_tokens":30})"},
      {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":null,"completion_tokens_details":{}})",
       R"({"completion_tokens":2,"completion_tokens_details":{},"prompt_tokens":1,"total_tokens":3})"},
      {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":{"cached_tokens":0,"audio_tokens":null,"cache_write_tokens":7}})",
       R"({"completion_tokens":2,"prompt_tokens":1,"prompt_tokens_details":{"cache_write_tokens":7,"cached_tokens":0},"total_tokens":3})"},
      {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"completion_tokens_details":{"reasoning_tokens":1,"audio_tokens":2,"accepted_prediction_tokens":3,"rejected_prediction_tokens":4}})",
       R"({"completion_tokens":2,"completion_tokens_details":{"accepted_prediction_tokens":3,"audio_tokens":2,"reasoning_tokens":1,"rejected_prediction_tokens":4},"prompt_tokens":1,"total_tokens":3})"},
      {R"([1,2,3,null,null])",
       R"({"completion_tokens":2,"prompt_tokens":1,"total_tokens":3})"},
      {R"([1,2,3,[1,null,2],[null,null,null,4]])",
       R"({"completion_tokens":2,"completion_tokens_details":{"rejected_prediction_tokens":4},"prompt_tokens":1,"prompt_tokens_details":{"audio_tokens":2,"cached_tokens":1},"total_tokens":3})"},
      {R"({})",
       R"(missing field `prompt_tokens` at line 1 column 70)"},
      {R"({"prompt_tokens":1,"completion_tokens":2})",
       R"(missing field `total_tokens` at line 1 column 109)"},
      {R"({"completion_tokens":2,"total_tokens":3})",
       R"(missing field `prompt_tokens` at line 1 column 108)"},
      {R"({"prompt_tokens":-1,"completion_tokens":2,"total_tokens":3})",
       R"(invalid value: integer `-1`, expected u64 at line 1 column 87)"},
      {R"({"prompt_tokens":1.5,"completion_tokens":2,"total_tokens":3})",
       R"(invalid type: floating point `1.5`, expected u64 at line 1 column 88)"},
      {R"({"prompt_tokens":"1","completion_tokens":2,"total_tokens":3})",
       R"(invalid type: string "1", expected u64 at line 1 column 88)"},
      {R"({"prompt_tokens":null,"completion_tokens":2,"total_tokens":3})",
       R"(invalid type: null, expected u64 at line 1 column 89)"},
      {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":{"cached_tokens":null,"cached_tokens":1}})",
       R"(duplicate field `cached_tokens` at line 1 column 187)"},
      {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":5})",
       R"(invalid type: integer `5`, expected struct ChatCompletionsPromptTokensDetails at line 1 column 151)"},
      {R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"completion_tokens_details":"x"})",
       R"(invalid type: string "x", expected struct ChatCompletionsCompletionTokensDetails at line 1 column 157)"},
      {R"([1,2,3,null])",
       R"(invalid length 4, expected struct ChatCompletionsUsage with 5 elements at line 1 column 80)"},
      {R"([1,2,3,null,null,null])",
       R"(trailing characters at line 1 column 86)"},
      {R"([1,2,3,[1,2],null])",
       R"(invalid length 2, expected struct ChatCompletionsPromptTokensDetails with 3 elements at line 1 column 80)"},
      {R"([1,2,3,null,[1,2,3]])",
       R"(invalid length 3, expected struct ChatCompletionsCompletionTokensDetails with 4 elements at line 1 column 87)"},
      {R"([1,2,3,null,[1,2,3,4,5]])",
       R"(trailing characters at line 1 column 90)"},
      {R"(5)",
       R"(invalid type: integer `5`, expected struct ChatCompletionsUsage at line 1 column 69)"},
  };
  // Usage cases go through run_usage, so only the usage's written form, with any warnings, is
  // compared.
  check(cases, run_usage);
}

}  // namespace
}  // namespace qx
