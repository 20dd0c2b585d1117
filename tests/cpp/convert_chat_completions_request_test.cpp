// Chat Completions requests to Open Responses and back: whole written output
// and the whole warning list per case.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/request.hpp"
#include "convert/chat_completions/request_from_open_responses.hpp"
#include "convert/chat_completions/request_to_open_responses.hpp"
#include "json/write.hpp"
#include "open_responses/request.hpp"

namespace qx {
namespace {

// One line per warning: "field action: message".
std::string warning_lines(const std::vector<ConversionWarning>& warnings) {
  // Renders each warning as one line of field, action name and message, each ending in a newline,
  // so an empty vector gives an empty string and matches the R"()" rows. Example: field stop, a
  // dropped action and the message "not supported in Open Responses" give "stop dropped: not
  // supported in Open Responses\n".
  std::string out;
  // Warnings keep the order in which the converter emitted them, so the comparison in run_cases
  // checks their order as well as their text.
  for (auto& w : warnings) {
    out += w.field;
    out += ' ';
    out += action_name(w.action);
    out += ": ";
    out += w.message;
    out += '\n';
  }
  return out;
}

// Result of one conversion as two strings, so a whole case is checked by two equality tests. A
// default-constructed value, with both strings empty, is what the converters return after a parse
// failure.
struct Converted {
  // Compact JSON text of the converted request, as produced by json::to_string.
  std::string value;
  // All warning lines joined, as built by warning_lines.
  std::string warnings;
};

// Parses Chat Completions JSON, converts it to an Open Responses request and writes that back to
// text, returning the text together with the conversion warnings.
Converted to_open_responses(std::string_view text) {
  auto parsed = parse_chat_completions_request(text);
  // On a parse error the case is marked failed and an empty result is returned. ADD_FAILURE is
  // non-fatal, so run_cases still compares the empty strings against the expectations and then
  // goes on to the next case.
  if (!parsed) {
    ADD_FAILURE() << parsed.error().message << " in " << text;
    return {};
  }
  // Parser warnings must be empty, so every warning line a case expects comes from the conversion
  // step alone. The check is non-fatal, and conversion still runs.
  EXPECT_TRUE(parsed->warnings.empty()) << text;
  // The parsed request is moved into the converter, and parsed is not read afterwards.
  auto out = chat_completions_request_to_open_responses(std::move(parsed->value));
  // Output is compared as exact text, so member order and number form matter: the expectations
  // list members alphabetically and write numbers like 0 or 1 as 0.0 or 1.0 where the field is a
  // float.
  return {json::to_string(write_open_responses_request(out.value)), warning_lines(out.warnings)};
}

// Mirror of to_open_responses for the other direction: parses an Open Responses request, converts
// it to Chat Completions and writes that back to text, with the same failure and warning handling.
Converted to_chat_completions(std::string_view text) {
  auto parsed = parse_open_responses_request(text);
  if (!parsed) {
    ADD_FAILURE() << parsed.error().message << " in " << text;
    return {};
  }
  // As in the other direction, input must parse without warnings, so the expected warnings come
  // only from conversion.
  EXPECT_TRUE(parsed->warnings.empty()) << text;
  auto out = open_responses_request_to_chat_completions(std::move(parsed->value));
  // In this direction the written request carries messages in place of input, as every expectation
  // below shows.
  return {json::to_string(write_chat_completions_request(out.value)), warning_lines(out.warnings)};
}

// One table row: a name used only to label failures, a fragment of request members, and the exact
// written output and warning text expected.
struct Case {
  std::string_view name;
  // Holds neither the opening nor the closing brace; run_cases supplies both.
  std::string_view input;     // the members after "model"
  std::string_view value;     // the written result
  // Empty when no warnings are expected; otherwise every line, the last one included, ends in a
  // newline.
  std::string_view warnings;  // one line per warning
};

// Runs each case through the given conversion and compares both strings, tagging every failure
// with the case name. Failures are non-fatal, so all rows of a table run even after one fails.
void run_cases(std::span<const Case> cases, Converted (*convert)(std::string_view), std::string_view head) {
  for (auto& c : cases) {
    // Builds the full request as head, fragment and closing brace. Example: the head {"model":"m",
    // plus "messages":[] gives {"model":"m","messages":[]}. Because the head already ends with a
    // comma, each fragment starts directly with a member and holds at least one.
    auto got = convert(std::string(head) + std::string(c.input) + "}");
    EXPECT_EQ(got.value, c.value) << c.name;
    EXPECT_EQ(got.warnings, c.warnings) << c.name;
  }
}

// Opening of every Chat Completions request in these tests; its model "m" is the one that appears
// in every expected output.
constexpr std::string_view kChatHead = R"({"model":"m",)";
// Same text as kChatHead; the Open Responses tests pass this one to run_cases.
constexpr std::string_view kHubHead = R"({"model":"m",)";

// ---------------------------------------------------------------- Chat Completions to Open Responses

TEST(ChatCompletionsRequestToOpenResponses, TopLevelSettings) {
  // Unsupported fields warn whatever their value, even n 1, seed 0 or an empty stop list, while
  // prediction null gives nothing. Warnings follow the converter's order, not the input's: n is
  // read before stop, yet stop is warned first. Conflicting limits keep max_completion_tokens (100
  // over 50), logprobs false with top_logprobs still adds the logprobs include, service_tier scale
  // becomes priority, and tiers are matched case-sensitively, so "Scale" is dropped and quoted as
  // read.
  const Case cases[] = {
      {"only model and no messages", R"("messages":[])",
       R"({"input":[],"model":"m"})",
       R"()"},
      {"dropped fields whatever their value, settings copied",
       R"("messages":[],"n":1,"seed":0,"stop":[],"logit_bias":{},"modalities":["text"],"audio":{},"prediction":null,"cache_control":{"type":"ephemeral"},"temperature":0.5,"top_p":1,"frequency_penalty":-1.5,"presence_penalty":0,"stream":true,"parallel_tool_calls":false,"store":true,"safety_identifier":"s","prompt_cache_key":"k","prompt_cache_retention":"24h")",
       R"({"frequency_penalty":-1.5,"input":[],"model":"m","parallel_tool_calls":false,"presence_penalty":0.0,"prompt_cache_key":"k","prompt_cache_retention":"24h","safety_identifier":"s","store":true,"stream":true,"temperature":0.5,"top_p":1.0})",
       R"(stop dropped: not supported in Open Responses
n dropped: not supported in Open Responses
seed dropped: not supported in Open Responses
logit_bias dropped: not supported in Open Responses
modalities dropped: not supported in Open Responses
audio dropped: not supported in Open Responses
cache_control dropped: not supported in Open Responses
)"},
      {"warning order: logprobs, max_tokens, service tier, unsupported, include_usage last",
       R"("messages":[],"stop":"x","max_completion_tokens":100,"max_tokens":50,"logprobs":false,"top_logprobs":0,"service_tier":"scale","stream_options":{"include_usage":false})",
       R"({"include":["message.output_text.logprobs"],"input":[],"max_output_tokens":100,"model":"m","service_tier":"priority","stream_options":{},"top_logprobs":0})",
       R"(logprobs changed: logprobs=false with top_logprobs set; normalized to include logprobs
max_tokens changed: both max_completion_tokens and max_tokens are set with different values; max_completion_tokens was used
service_tier changed: service_tier=scale is not available in Open Responses and was mapped to priority
stop dropped: not supported in Open Responses
stream_options.include_usage dropped: not supported in Open Responses request (usage included by default)
)"},
      {"equal token limits, logprobs true", R"("messages":[],"max_completion_tokens":100,"max_tokens":100,"logprobs":true)",
       R"({"include":["message.output_text.logprobs"],"input":[],"max_output_tokens":100,"model":"m"})",
       R"()"},
      {"max_tokens alone, top_logprobs alone", R"("messages":[],"max_tokens":7,"top_logprobs":3)",
       R"({"include":["message.output_text.logprobs"],"input":[],"max_output_tokens":7,"model":"m","top_logprobs":3})",
       R"()"},
      {"logprobs false alone, empty stream options", R"("messages":[],"logprobs":false,"stream_options":{})",
       R"({"input":[],"model":"m","stream_options":{}})",
       R"()"},
      {"stream options keep include_obfuscation",
       R"("messages":[],"stream_options":{"include_usage":true,"include_obfuscation":false})",
       R"({"input":[],"model":"m","stream_options":{"include_obfuscation":false}})",
       R"(stream_options.include_usage dropped: not supported in Open Responses request (usage included by default)
)"},
      {"unknown service tier quoted as read", R"("messages":[],"service_tier":"Scale")",
       R"({"input":[],"model":"m"})",
       R"(service_tier dropped: unknown service_tier 'Scale'
)"},
      {"known service tier", R"("messages":[],"service_tier":"flex")",
       R"({"input":[],"model":"m","service_tier":"flex"})",
       R"()"},
  };
  // Every row here runs from Chat Completions to Open Responses.
  run_cases(cases, to_open_responses, kChatHead);
}

TEST(ChatCompletionsRequestToOpenResponses, ReasoningAndText) {
  // A false reasoning flag forces effort none and silently overrides reasoning_effort; a true flag
  // is dropped with a warning and adds nothing by itself. An object's own effort beats
  // reasoning_effort (high over low, with a warning), while an object without effort takes
  // reasoning_effort. An empty object yields no reasoning. Response format and verbosity share one
  // text object, and a json_schema format is flattened into text.format with its schema members
  // sorted and 2.50 written as 2.5.
  const Case cases[] = {
      {"reasoning_effort alone", R"("messages":[],"reasoning_effort":"xhigh")",
       R"({"input":[],"model":"m","reasoning":{"effort":"xhigh"}})",
       R"()"},
      {"reasoning false wins over reasoning_effort", R"("messages":[],"reasoning":false,"reasoning_effort":"high")",
       R"({"input":[],"model":"m","reasoning":{"effort":"none"}})",
       R"()"},
      {"reasoning true alone", R"("messages":[],"reasoning":true)",
       R"({"input":[],"model":"m"})",
       R"(reasoning dropped: boolean reasoning is not representable in Open Responses request
)"},
      {"reasoning true with reasoning_effort", R"("messages":[],"reasoning":true,"reasoning_effort":"low")",
       R"({"input":[],"model":"m","reasoning":{"effort":"low"}})",
       R"(reasoning dropped: boolean reasoning is not representable in Open Responses request
)"},
      {"config effort differs from reasoning_effort",
       R"("messages":[],"reasoning":{"effort":"high","summary":"detailed"},"reasoning_effort":"low")",
       R"({"input":[],"model":"m","reasoning":{"effort":"high","summary":"detailed"}})",
       R"(reasoning_effort changed: both reasoning.effort and reasoning_effort are set with different values; reasoning.effort was used
)"},
      {"config without effort takes reasoning_effort",
       R"("messages":[],"reasoning":{"summary":"concise"},"reasoning_effort":"minimal")",
       R"({"input":[],"model":"m","reasoning":{"effort":"minimal","summary":"concise"}})",
       R"()"},
      {"summary only", R"("messages":[],"reasoning":{"summary":"auto"})",
       R"({"input":[],"model":"m","reasoning":{"summary":"auto"}})",
       R"()"},
      {"empty config", R"("messages":[],"reasoning":{})",
       R"({"input":[],"model":"m"})",
       R"()"},
      {"verbosity without response format", R"("messages":[],"verbosity":"low")",
       R"({"input":[],"model":"m","text":{"verbosity":"low"}})",
       R"()"},
      {"text format", R"("messages":[],"response_format":{"type":"text"})",
       R"({"input":[],"model":"m","text":{"format":{"type":"text"}}})",
       R"()"},
      {"json_object format with verbosity", R"("messages":[],"response_format":{"type":"json_object"},"verbosity":"high")",
       R"({"input":[],"model":"m","text":{"format":{"type":"json_object"},"verbosity":"high"}})",
       R"()"},
      {"json_schema format moved unchanged",
       R"("messages":[],"response_format":{"type":"json_schema","json_schema":{"name":"n","description":"d","schema":{"b":1,"a":[2.50]},"strict":false}})",
       R"({"input":[],"model":"m","text":{"format":{"description":"d","name":"n","schema":{"a":[2.5],"b":1},"strict":false,"type":"json_schema"}}})",
       R"()"},
      {"json_schema format with only a name", R"("messages":[],"response_format":{"type":"json_schema","json_schema":{"name":"n"}})",
       R"({"input":[],"model":"m","text":{"format":{"name":"n","type":"json_schema"}}})",
       R"()"},
  };
  // Reasoning and text rows, Chat Completions to Open Responses.
  run_cases(cases, to_open_responses, kChatHead);
}

TEST(ChatCompletionsRequestToOpenResponses, MetadataAndUser) {
  // Each non-string metadata value is dropped with its own identical warning, so a:1 and c:null
  // give two lines, and the top-level user is written into metadata as user. When both carry a
  // user and the values differ, the top-level one wins with a warning; equal values pass silently.
  // An empty object disappears, and an array is dropped with a warning.
  const Case cases[] = {
      {"non-text members dropped one by one, user added",
       R"("messages":[],"metadata":{"b":"x","a":1,"c":null},"user":"u")",
       R"({"input":[],"metadata":{"b":"x","user":"u"},"model":"m"})",
       R"(metadata dropped: non-string metadata value dropped (Open Responses metadata values must be strings)
metadata dropped: non-string metadata value dropped (Open Responses metadata values must be strings)
)"},
      {"user conflicts with metadata.user", R"("messages":[],"metadata":{"user":"x"},"user":"y")",
       R"({"input":[],"metadata":{"user":"y"},"model":"m"})",
       R"(user changed: user conflicts with metadata.user; user field takes precedence
)"},
      {"same user in both", R"("messages":[],"metadata":{"user":"x"},"user":"x")",
       R"({"input":[],"metadata":{"user":"x"},"model":"m"})",
       R"()"},
      {"empty object", R"("messages":[],"metadata":{})",
       R"({"input":[],"model":"m"})",
       R"()"},
      {"not an object", R"("messages":[],"metadata":[])",
       R"({"input":[],"model":"m"})",
       R"(metadata dropped: metadata must be an object
)"},
  };
  // Metadata rows, Chat Completions to Open Responses.
  run_cases(cases, to_open_responses, kChatHead);
}

// One assistant message expands into separate items in the order content, refusal as assistant
// text with a changed warning, reasoning_content as a reasoning summary, then each call; one
// without content yields nothing, and list content becomes output_text with empty annotations and
// logprobs. Tool messages become function_call_output items: string content is kept even when
// empty, but an empty part list drops the message with a warning.
TEST(ChatCompletionsRequestToOpenResponses, Messages) {
  // System, developer and user messages keep their role and content shape while names vanish
  // without a warning. An emptied part list yields no item, and warning paths keep the original
  // indexes, so dropped messages still count. A file part with only file_id is removed; with
  // file_data too, only the id goes. An unknown image detail such as "ultra" loses the detail but
  // keeps the image.
  const Case cases[] = {
      {"roles carry over, names go silently",
       R"("messages":[{"role":"system","content":"s","name":"n"},{"role":"developer","content":[{"type":"text","text":"d"}]},{"role":"user","content":""}])",
       R"({"input":[{"content":"s","role":"system","type":"message"},{"content":[{"text":"d","type":"input_text"}],"role":"developer","type":"message"},{"content":"","role":"user","type":"message"}],"model":"m"})",
       R"()"},
      {"user parts: image detail, audio, file ids; an emptied list yields nothing",
       R"("messages":[{"role":"user","content":[]},{"role":"user","content":[{"type":"input_audio","input_audio":{"data":"a","format":"wav"}}]},{"role":"user","content":[{"type":"text","text":"t","cache_control":{"type":"ephemeral"}},{"type":"image_url","image_url":{"url":"u","detail":"ultra"}},{"type":"image_url","image_url":{"url":"v","detail":"high"}},{"type":"file","file":{"file_id":"f"}},{"type":"file","file":{"file_id":"f","file_data":"d","filename":"x.pdf"}},{"type":"file","file":{"filename":"y"}}]}])",
       R"({"input":[{"content":[{"text":"t","type":"input_text"},{"image_url":"u","type":"input_image"},{"detail":"high","image_url":"v","type":"input_image"},{"file_data":"d","filename":"x.pdf","type":"input_file"},{"filename":"y","type":"input_file"}],"role":"user","type":"message"}],"model":"m"})",
       R"(messages[1].content[0].input_audio dropped: audio input content is not supported in Open Responses request
messages[2].content[1].image_url.detail dropped: unknown image detail 'ultra'
messages[2].content[3].file.file_id dropped: file_id has no Open Responses request equivalent; part dropped
messages[2].content[4].file.file_id dropped: file_id has no Open Responses request equivalent
)"},
      {"assistant: content, refusal, reasoning, calls in this order",
       R"("messages":[{"role":"assistant","content":"A","refusal":"B","reasoning_content":"C","name":"bot","tool_calls":[{"id":"c1","type":"function","function":{"name":"f","arguments":"{}"}},{"id":"","type":"custom","custom":{"name":"g","input":"raw"}}]},{"role":"assistant","content":[{"type":"text","text":"o"}]},{"role":"assistant"},{"role":"assistant","content":"","reasoning_content":""}])",
       R"({"input":[{"content":"A","role":"assistant","type":"message"},{"content":"B","role":"assistant","type":"message"},{"summary":[{"text":"C","type":"summary_text"}],"type":"reasoning"},{"arguments":"{}","call_id":"c1","name":"f","type":"function_call"},{"call_id":"","input":"raw","name":"g","type":"custom_tool_call"},{"content":[{"annotations":[],"logprobs":[],"text":"o","type":"output_text"}],"role":"assistant","type":"message"},{"content":"","role":"assistant","type":"message"},{"summary":[{"text":"","type":"summary_text"}],"type":"reasoning"}],"model":"m"})",
       R"(messages[0].messages.assistant.refusal changed: refusal has no dedicated Open Responses input type and was converted to assistant text
)"},
      {"tool messages: text, list, emptied list; positions count dropped messages",
       R"("messages":[{"role":"tool","tool_call_id":"c1","content":""},{"role":"tool","tool_call_id":"c2","content":[{"type":"text","text":"r"}]},{"role":"tool","tool_call_id":"c3","content":[]},{"role":"user","content":[{"type":"input_audio","input_audio":{"data":"a","format":"mp3"}}]}])",
       R"({"input":[{"call_id":"c1","output":"","type":"function_call_output"},{"call_id":"c2","output":[{"text":"r","type":"input_text"}],"type":"function_call_output"}],"model":"m"})",
       R"(messages[2].tool dropped: tool message had no representable output content
messages[3].content[0].input_audio dropped: audio input content is not supported in Open Responses request
)"},
  };
  // Message rows, Chat Completions to Open Responses.
  run_cases(cases, to_open_responses, kChatHead);
}

// In every row here web_search_options adds one web_search tool after any listed tools, even when
// it is not an object or a web_search tool is already listed, which then gives two. Inside it,
// user_location.approximate supplies the city, non-string values there are dropped, unknown
// members are warned in alphabetical order, and a null search_context_size is ignored without a
// warning.
TEST(ChatCompletionsRequestToOpenResponses, Tools) {
  // Function and custom tools are flattened unchanged, and web_search_preview becomes web_search.
  // Unknown web search members are warned alphabetically (alpha before zeta, though zeta comes
  // first), non-string domains are dropped one by one with their index, and a location type other
  // than approximate is normalized. filters.allowed_domains wins over domains unless it is empty.
  // search_context_size is accepted as a known lowercase name or as a one-key map with a null
  // value, and the error texts are compared exactly.
  const Case cases[] = {
      {"empty tools list", R"("messages":[],"tools":[])",
       R"({"input":[],"model":"m"})",
       R"()"},
      {"function and custom tools moved",
       R"("messages":[],"tools":[{"type":"function","function":{"name":"f","description":"d","parameters":{"type":"object"},"strict":true}},{"type":"custom","custom":{"name":"g","format":{"type":"text"}}}])",
       R"({"input":[],"model":"m","tools":[{"description":"d","name":"f","parameters":{"type":"object"},"strict":true,"type":"function"},{"format":{"type":"text"},"name":"g","type":"custom"}]})",
       R"()"},
      {"web search tool: content types, unknown members, domains with a non-text",
       R"("messages":[],"tools":[{"type":"function","function":{"name":"f"}},{"type":"web_search_preview","search_content_types":["text"],"zeta":1,"alpha":true,"domains":["a.com",7],"search_context_size":"low","user_location":{"type":"city","city":"Paris","country":3,"extra":1}}])",
       R"({"input":[],"model":"m","tools":[{"name":"f","type":"function"},{"filters":{"allowed_domains":["a.com"]},"search_context_size":"low","type":"web_search","user_location":{"city":"Paris","type":"approximate"}}]})",
       R"(tools[1].search_content_types dropped: not supported in Open Responses web_search tools
tools[1].alpha dropped: unsupported web_search field
tools[1].zeta dropped: unsupported web_search field
tools[1].domains[1] dropped: expected string
tools[1].user_location.type dropped: expected approximate; normalized to approximate
tools[1].user_location.country dropped: expected string
)"},
      {"filters win over domains",
       R"("messages":[],"tools":[{"type":"web_search","filters":{"allowed_domains":["a.com"],"blocked":["b.com"]},"domains":["c.com"]}])",
       R"({"input":[],"model":"m","tools":[{"filters":{"allowed_domains":["a.com"]},"type":"web_search"}]})",
       R"(tools[0].filters.blocked dropped: unsupported web_search filter field
tools[0].domains dropped: ignored because filters.allowed_domains was also provided
)"},
      {"empty allowed_domains falls back to domains",
       R"("messages":[],"tools":[{"type":"web_search","filters":{"allowed_domains":[]},"domains":["c.com"]}])",
       R"({"input":[],"model":"m","tools":[{"filters":{"allowed_domains":["c.com"]},"type":"web_search"}]})",
       R"()"},
      {"malformed filters and domains",
       R"("messages":[],"tools":[{"type":"web_search","filters":"x","domains":"y"},{"type":"web_search","filters":{"allowed_domains":"a"}},{"type":"web_search","user_location":[],"domains":[]}])",
       R"({"input":[],"model":"m","tools":[{"type":"web_search"},{"type":"web_search"},{"type":"web_search"}]})",
       R"(tools[0].filters dropped: expected object
tools[0].domains dropped: expected array of strings
tools[1].filters.allowed_domains dropped: expected array of strings
tools[2].user_location dropped: expected object
)"},
      {"search context sizes",
       R"("messages":[],"tools":[{"type":"web_search","search_context_size":"HIGH"},{"type":"web_search","search_context_size":{"high":null}},{"type":"web_search","search_context_size":5},{"type":"web_search","search_context_size":{}},{"type":"web_search","search_context_size":{"low":null,"high":null}},{"type":"web_search","search_context_size":{"medium":1}},{"type":"web_search","search_context_size":{"huge":null}}])",
       R"({"input":[],"model":"m","tools":[{"type":"web_search"},{"search_context_size":"high","type":"web_search"},{"type":"web_search"},{"type":"web_search"},{"type":"web_search"},{"type":"web_search"},{"type":"web_search"}]})",
       R"(tools[0].search_context_size dropped: invalid search_context_size value: unknown variant `HIGH`, expected one of `low`, `medium`, `high`
tools[2].search_context_size dropped: invalid search_context_size value: invalid type: integer `5`, expected string or map
tools[3].search_context_size dropped: invalid search_context_size value: invalid value: map, expected map with a single key
tools[4].search_context_size dropped: invalid search_context_size value: invalid value: map, expected map with a single key
tools[5].search_context_size dropped: invalid search_context_size value: invalid type: integer `1`, expected unit
tools[6].search_context_size dropped: invalid search_context_size value: unknown variant `huge`, expected one of `low`, `medium`, `high`
)"},
      {"web_search_options as an empty object", R"("messages":[],"web_search_options":{})",
       R"({"input":[],"model":"m","tools":[{"type":"web_search"}]})",
       R"()"},
      {"web_search_options not an object, after the tools",
       R"("messages":[],"tools":[{"type":"custom","custom":{"name":"g"}}],"web_search_options":"x")",
       R"({"input":[],"model":"m","tools":[{"name":"g","type":"custom"},{"type":"web_search"}]})",
       R"(web_search_options dropped: expected object; emitted default web_search tool
)"},
      {"web_search_options members",
       R"("messages":[],"web_search_options":{"search_context_size":"medium","user_location":{"type":"city","approximate":{"type":5,"city":"Oslo","region":false}},"b":1,"a":null})",
       R"({"input":[],"model":"m","tools":[{"search_context_size":"medium","type":"web_search","user_location":{"city":"Oslo","type":"approximate"}}]})",
       R"(web_search_options.user_location.type changed: expected approximate; normalized to approximate
web_search_options.user_location.approximate.type dropped: expected string
web_search_options.user_location.approximate.region dropped: expected string
web_search_options.a dropped: unsupported web_search_options field
web_search_options.b dropped: unsupported web_search_options field
)"},
      {"web_search_options location without approximate, bad size",
       R"("messages":[],"tools":[{"type":"web_search"}],"web_search_options":{"search_context_size":"max","user_location":{"type":"approximate"}})",
       R"({"input":[],"model":"m","tools":[{"type":"web_search"},{"type":"web_search"}]})",
       R"(web_search_options.search_context_size dropped: invalid search_context_size value: unknown variant `max`, expected one of `low`, `medium`, `high`
)"},
      {"web_search_options location not an object",
       R"("messages":[],"web_search_options":{"user_location":"Oslo","search_context_size":null})",
       R"({"input":[],"model":"m","tools":[{"type":"web_search"}]})",
       R"(web_search_options.user_location dropped: expected object
)"},
  };
  // Tool rows, Chat Completions to Open Responses.
  run_cases(cases, to_open_responses, kChatHead);
}

TEST(ChatCompletionsRequestToOpenResponses, ToolChoice) {
  // String modes are matched exactly, so "Auto" is dropped. An object with a function member
  // becomes a named function choice whatever its type text, and an object with allowed_tools is
  // read as allowed tools even when its type is "x". Bad allowed entries are dropped one warning
  // each, with their index; mode none and an unknown mode both fall back to auto under different
  // messages, and the choice survives even when every entry is dropped.
  const Case cases[] = {
      {"modes", R"("messages":[],"tool_choice":"required")",
       R"({"input":[],"model":"m","tool_choice":"required"})",
       R"()"},
      {"unknown mode", R"("messages":[],"tool_choice":"Auto")",
       R"({"input":[],"model":"m"})",
       R"(tool_choice dropped: unknown tool_choice mode
)"},
      {"named function whatever its type text",
       R"("messages":[],"tool_choice":{"type":"fn","function":{"name":"f"}})",
       R"({"input":[],"model":"m","tool_choice":{"name":"f","type":"function"}})",
       R"()"},
      {"named custom", R"("messages":[],"tool_choice":{"type":"custom","custom":{"name":"g"}})",
       R"({"input":[],"model":"m","tool_choice":{"name":"g","type":"custom"}})",
       R"()"},
      {"allowed tools: entries dropped one by one, mode none",
       R"("messages":[],"tool_choice":{"type":"allowed_tools","allowed_tools":{"mode":"none","tools":[{"type":"function","function":{"name":"f"}},{"type":"function"},5,{"type":"custom","custom":{"name":7}},{"type":"custom","custom":{"name":"g"}}]}})",
       R"({"input":[],"model":"m","tool_choice":{"mode":"auto","tools":[{"name":"f","type":"function"},{"name":"g","type":"custom"}],"type":"allowed_tools"}})",
       R"(tool_choice.allowed_tools dropped: allowed_tools entry at index 1 is missing function name
tool_choice.allowed_tools dropped: allowed_tools entry at index 2 has unsupported type
tool_choice.allowed_tools dropped: allowed_tools entry at index 3 is missing custom tool name
tool_choice.allowed_tools.mode changed: mode=none is not valid for allowed_tools in Open Responses; defaulted to auto
)"},
      {"allowed tools: all dropped, unknown mode",
       R"("messages":[],"tool_choice":{"type":"x","allowed_tools":{"mode":"any","tools":[{"type":"hosted"}]}})",
       R"({"input":[],"model":"m","tool_choice":{"mode":"auto","tools":[],"type":"allowed_tools"}})",
       R"(tool_choice.allowed_tools dropped: allowed_tools entry at index 0 has unsupported type
tool_choice.allowed_tools.mode changed: unknown allowed_tools.mode, defaulted to auto
)"},
      {"allowed tools: required", R"("messages":[],"tool_choice":{"type":"allowed_tools","allowed_tools":{"mode":"required","tools":[{"type":"custom","custom":{"name":"g"}}]}})",
       R"({"input":[],"model":"m","tool_choice":{"mode":"required","tools":[{"name":"g","type":"custom"}],"type":"allowed_tools"}})",
       R"()"},
  };
  // Tool choice rows, Chat Completions to Open Responses.
  run_cases(cases, to_open_responses, kChatHead);
}

// ---------------------------------------------------------------- Open Responses to Chat Completions

TEST(OpenResponsesRequestToChatCompletions, TopLevelSettings) {
  // String input becomes one user message, and instructions become a system message placed first.
  // Unsupported fields warn in the converter's order, here the reverse of the input's. The
  // logprobs include may sit anywhere in the list and sets logprobs true; other include values
  // warn in list order, top_logprobs of 300 is clamped to 255, and top_logprobs without the
  // include is dropped. metadata.user moves to the top-level user, matched case-sensitively, and
  // metadata left empty vanishes. stream true or any stream_options adds include_usage true.
  const Case cases[] = {
      {"string input only", R"("input":"hi")",
       R"({"messages":[{"content":"hi","role":"user"}],"model":"m"})",
       R"()"},
      {"instructions first, settings copied",
       R"("input":"hi","instructions":"be brief","temperature":0.25,"top_p":1.0,"presence_penalty":0,"frequency_penalty":-2,"max_output_tokens":1000,"parallel_tool_calls":true,"store":false,"service_tier":"priority","safety_identifier":"s","prompt_cache_key":"k","prompt_cache_retention":"in-memory")",
       R"({"frequency_penalty":-2.0,"max_completion_tokens":1000,"messages":[{"content":"be brief","role":"system"},{"content":"hi","role":"user"}],"model":"m","parallel_tool_calls":true,"presence_penalty":0.0,"prompt_cache_key":"k","prompt_cache_retention":"in-memory","safety_identifier":"s","service_tier":"priority","store":false,"temperature":0.25,"top_p":1.0})",
       R"()"},
      {"unsupported fields whatever their value, in their order",
       R"("input":[],"background":false,"truncation":"disabled","max_tool_calls":3,"previous_response_id":"r")",
       R"({"messages":[],"model":"m"})",
       R"(previous_response_id dropped: not supported in Chat Completions
max_tool_calls dropped: not supported in Chat Completions
truncation dropped: not supported in Chat Completions
background dropped: not supported in Chat Completions
)"},
      {"logprobs requested, top_logprobs clamped",
       R"("input":[],"include":["message.output_text.logprobs"],"top_logprobs":300)",
       R"({"logprobs":true,"messages":[],"model":"m","top_logprobs":255})",
       R"(top_logprobs changed: top_logprobs exceeds Chat Completions type range and was clamped
)"},
      {"logprobs requested anywhere in the list, other includes warned in order",
       R"("input":[],"include":["reasoning.encrypted_content","file_search_call.results","message.output_text.logprobs"],"top_logprobs":20)",
       R"({"logprobs":true,"messages":[],"model":"m","top_logprobs":20})",
       R"(include dropped: include value 'reasoning.encrypted_content' is not supported in Chat Completions request
include dropped: include value 'file_search_call.results' is not supported in Chat Completions request
)"},
      {"top_logprobs without include", R"("input":[],"top_logprobs":5)",
       R"({"messages":[],"model":"m"})",
       R"(top_logprobs dropped: top_logprobs requires include=message.output_text.logprobs in Open Responses; dropped
)"},
      {"metadata user taken out", R"("input":[],"metadata":{"user":"u","User":"v"})",
       R"({"messages":[],"metadata":{"User":"v"},"model":"m","user":"u"})",
       R"()"},
      {"metadata with only user", R"("input":[],"metadata":{"user":"u"})",
       R"({"messages":[],"model":"m","user":"u"})",
       R"()"},
      {"empty metadata", R"("input":[],"metadata":{})",
       R"({"messages":[],"model":"m"})",
       R"()"},
      {"stream asks for usage", R"("input":[],"stream":true)",
       R"({"messages":[],"model":"m","stream":true,"stream_options":{"include_usage":true}})",
       R"()"},
      {"stream options alone", R"("input":[],"stream_options":{"include_obfuscation":false})",
       R"({"messages":[],"model":"m","stream_options":{"include_obfuscation":false,"include_usage":true}})",
       R"()"},
      {"stream false without options", R"("input":[],"stream":false)",
       R"({"messages":[],"model":"m","stream":false})",
       R"()"},
  };
  // Every row here runs from Open Responses to Chat Completions.
  run_cases(cases, to_chat_completions, kHubHead);
}

TEST(OpenResponsesRequestToChatCompletions, ReasoningAndText) {
  // Effort alone becomes reasoning_effort, but with a summary both stay inside a reasoning object
  // and no reasoning_effort is written. An empty reasoning object vanishes silently, while an
  // empty text object gives a warning. Verbosity moves to the top level, and a json_schema format
  // nests name, schema and strict under json_schema.
  const Case cases[] = {
      {"effort alone", R"("input":[],"reasoning":{"effort":"high"})",
       R"({"messages":[],"model":"m","reasoning_effort":"high"})",
       R"()"},
      {"summary alone", R"("input":[],"reasoning":{"summary":"auto"})",
       R"({"messages":[],"model":"m","reasoning":{"summary":"auto"}})",
       R"()"},
      {"effort and summary", R"("input":[],"reasoning":{"effort":"none","summary":"concise"})",
       R"({"messages":[],"model":"m","reasoning":{"effort":"none","summary":"concise"}})",
       R"()"},
      {"empty reasoning", R"("input":[],"reasoning":{})",
       R"({"messages":[],"model":"m"})",
       R"()"},
      {"empty text config", R"("input":[],"text":{})",
       R"({"messages":[],"model":"m"})",
       R"(text dropped: empty text config
)"},
      {"verbosity alone", R"("input":[],"text":{"verbosity":"low"})",
       R"({"messages":[],"model":"m","verbosity":"low"})",
       R"()"},
      {"json_schema format",
       R"("input":[],"text":{"format":{"type":"json_schema","name":"n","schema":{"type":"object"},"strict":true},"verbosity":"medium"})",
       R"({"messages":[],"model":"m","response_format":{"json_schema":{"name":"n","schema":{"type":"object"},"strict":true},"type":"json_schema"},"verbosity":"medium"})",
       R"()"},
      {"json_object format", R"("input":[],"text":{"format":{"type":"json_object"}})",
       R"({"messages":[],"model":"m","response_format":{"type":"json_object"}})",
       R"()"},
  };
  // Reasoning and text rows, Open Responses to Chat Completions.
  run_cases(cases, to_chat_completions, kHubHead);
}

// In content parts, output_text becomes text with its annotations and logprobs warned, and an
// image without image_url is dropped. file_url is dropped: a file with file_data keeps that, and
// one with only file_url yields no part. A tool output whose single part is dropped yields no tool
// message, only the part's warning.
TEST(OpenResponsesRequestToChatCompletions, Input) {
  // Consecutive function and custom calls gather into one assistant message with tool_calls, and
  // their outputs follow as tool messages. Items that produce nothing, such as dropped hosted
  // calls, empty reasoning or an empty user message, do not end a run, but an item_reference does
  // even though it is dropped too. An assistant message is not merged with the calls after it.
  // Reasoning summaries join with newlines, so two empty texts give "\n", and an empty summary
  // warns.
  const Case cases[] = {
      {"calls gathered, outputs follow",
       R"("input":[{"type":"function_call","call_id":"A","name":"f","arguments":"{}"},{"type":"custom_tool_call","call_id":"B","name":"g","input":"x"},{"type":"function_call_output","call_id":"A","output":"1"},{"type":"custom_tool_call_output","call_id":"B","output":[{"type":"input_text","text":"2"}]}])",
       R"({"messages":[{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"},{"custom":{"input":"x","name":"g"},"id":"B","type":"custom"}]},{"content":"1","role":"tool","tool_call_id":"A"},{"content":[{"text":"2","type":"text"}],"role":"tool","tool_call_id":"B"}],"model":"m"})",
       R"()"},
      {"a call at the end", R"("input":[{"role":"user","content":"q"},{"type":"function_call","call_id":"A","name":"f","arguments":"{}"}])",
       R"({"messages":[{"content":"q","role":"user"},{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"}]}],"model":"m"})",
       R"()"},
      {"items that yield nothing do not end a run",
       R"("input":[{"type":"function_call","call_id":"A","name":"f","arguments":"{}"},{"type":"web_search_call","id":"ws","status":"completed"},{"type":"tool_search_call","arguments":null},{"type":"tool_search_output","tools":[]},{"type":"reasoning","summary":[]},{"type":"message","role":"user","content":[]},{"type":"function_call","call_id":"B","name":"f","arguments":"{}"}])",
       R"({"messages":[{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"},{"function":{"arguments":"{}","name":"f"},"id":"B","type":"function"}]}],"model":"m"})",
       R"(input[1].web_search_call dropped: web_search_call is not supported in Chat Completions request
input[2].tool_search_call dropped: tool_search_call is not supported in Chat Completions request
input[3].tool_search_output dropped: tool_search_output is not supported in Chat Completions request
input[4].reasoning dropped: empty reasoning item
)"},
      {"an item reference ends a run",
       R"("input":[{"type":"function_call","call_id":"A","name":"f","arguments":"{}"},{"type":"item_reference","id":"x"},{"type":"function_call","call_id":"B","name":"f","arguments":"{}"}])",
       R"({"messages":[{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"}]},{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"B","type":"function"}]}],"model":"m"})",
       R"(input[1].item_reference dropped: item_reference is not supported in Chat Completions request
)"},
      {"an assistant message is not merged with calls; ids and statuses warned",
       R"("input":[{"type":"message","role":"assistant","content":"a","id":"m1","status":"completed"},{"type":"function_call","call_id":"A","name":"f","arguments":"{}","id":"fc1","status":"completed"},{"type":"function_call_output","call_id":"A","output":"","id":"o1","status":"incomplete"}])",
       R"({"messages":[{"content":"a","role":"assistant"},{"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"}]},{"content":"","role":"tool","tool_call_id":"A"}],"model":"m"})",
       R"(input[0].id dropped: not supported in Chat Completions request
input[0].status dropped: not supported in Chat Completions request
input[1].id dropped: not supported in Chat Completions request
input[1].status dropped: not supported in Chat Completions request
input[2].id dropped: not supported in Chat Completions request
input[2].status dropped: not supported in Chat Completions request
)"},
      {"reasoning items",
       R"("input":[{"type":"reasoning","id":"rs","encrypted_content":"e","summary":[{"type":"summary_text","text":"a"},{"type":"summary_text","text":"b"}]},{"type":"reasoning","summary":[{"type":"summary_text","text":""},{"type":"summary_text","text":""}]},{"type":"reasoning","id":"rs2","summary":[]}])",
       R"({"messages":[{"content":"","reasoning_content":"a\nb","role":"assistant"},{"content":"","reasoning_content":"\n","role":"assistant"}],"model":"m"})",
       R"(input[0].id dropped: not supported in Chat Completions request
input[0].encrypted_content dropped: not supported in Chat Completions request
input[2].id dropped: not supported in Chat Completions request
input[2].reasoning dropped: empty reasoning item
)"},
      {"content parts",
       R"("input":[{"role":"system","content":"s"},{"role":"developer","content":"d"},{"role":"user","content":[{"type":"input_text","text":"t"},{"type":"output_text","text":"o","annotations":[{"type":"url_citation","url":"u","title":"t","start_index":0,"end_index":1}],"logprobs":[{"token":"a","logprob":-0.5,"bytes":[97],"top_logprobs":[]}]},{"type":"input_image","detail":"low"},{"type":"input_image","image_url":"https://i","detail":"high"},{"type":"input_image","image_url":"https://j"},{"type":"input_file","file_data":"d","file_url":"https://f"},{"type":"input_file","file_url":"https://g"},{"type":"input_file","filename":"only.pdf"}]},{"type":"function_call_output","call_id":"c","output":[{"type":"input_image"}]}])",
       R"({"messages":[{"content":"s","role":"system"},{"content":"d","role":"developer"},{"content":[{"text":"t","type":"text"},{"text":"o","type":"text"},{"image_url":{"detail":"high","url":"https://i"},"type":"image_url"},{"image_url":{"url":"https://j"},"type":"image_url"},{"file":{"file_data":"d"},"type":"file"},{"file":{"filename":"only.pdf"},"type":"file"}],"role":"user"}],"model":"m"})",
       R"(input[2].content[1].output_text.annotations dropped: annotations are not representable in Chat Completions
input[2].content[1].output_text.logprobs dropped: logprobs are not representable in Chat Completions
input[2].content[2].image_url dropped: missing image_url, content part dropped
input[2].content[5].file_url dropped: file_url is not representable in Chat Completions file content part
input[2].content[6].file_url dropped: file_url is not representable in Chat Completions file content part
input[3].output[0].image_url dropped: missing image_url, content part dropped
)"},
  };
  // Input rows, Open Responses to Chat Completions.
  run_cases(cases, to_chat_completions, kHubHead);
}

TEST(OpenResponsesRequestToChatCompletions, ToolsAndToolChoice) {
  // With no tools member at all, tool_choice is kept; an empty tools list drops it, and when every
  // tool is dropped the choice goes unconverted, so a nameless function choice gives no
  // missing-name warning. Hosted tools warn by index, and defer_loading is removed silently.
  // Allowed-tools choices accept the type "allowed", default a missing mode to auto silently, turn
  // none into auto with a warning, and are dropped whole when no entry survives.
  const Case cases[] = {
      {"no tools, a mode", R"("input":[],"tool_choice":"required")",
       R"({"messages":[],"model":"m","tool_choice":"required"})",
       R"()"},
      {"empty tools drop the choice", R"("input":[],"tools":[],"tool_choice":"auto")",
       R"({"messages":[],"model":"m"})",
       R"(tool_choice dropped: dropped because no representable tools remain after conversion
)"},
      {"no tool carried drops the choice unconverted",
       R"("input":[],"tools":[{"type":"web_search"}],"tool_choice":{"type":"function"})",
       R"({"messages":[],"model":"m"})",
       R"(tools[0] dropped: web_search is not supported in Chat Completions request
tool_choice dropped: dropped because no representable tools remain after conversion
)"},
      {"hosted tools dropped, defer_loading goes silently",
       R"("input":[],"tools":[{"type":"web_search_preview"},{"type":"function","name":"f","description":"d","parameters":{"type":"object"},"strict":false,"defer_loading":true},{"type":"tool_search"},{"type":"custom","name":"g","format":{"type":"text"},"defer_loading":false}],"tool_choice":{"type":"custom","name":"g"})",
       R"({"messages":[],"model":"m","tool_choice":{"custom":{"name":"g"},"type":"custom"},"tools":[{"function":{"description":"d","name":"f","parameters":{"type":"object"},"strict":false},"type":"function"},{"custom":{"format":{"type":"text"},"name":"g"},"type":"custom"}]})",
       R"(tools[0] dropped: web_search is not supported in Chat Completions request
tools[2] dropped: tool_search is not supported in Chat Completions request
)"},
      {"function choice without a name", R"("input":[],"tools":[{"type":"function","name":"f"}],"tool_choice":{"type":"function"})",
       R"({"messages":[],"model":"m","tools":[{"function":{"name":"f"},"type":"function"}]})",
       R"(tool_choice dropped: specific function tool choice is missing name; tool_choice dropped
)"},
      {"function choice with a name", R"("input":[],"tool_choice":{"type":"function","name":"f"})",
       R"({"messages":[],"model":"m","tool_choice":{"function":{"name":"f"},"type":"function"}})",
       R"()"},
      {"allowed tools, mode none",
       R"("input":[],"tool_choice":{"type":"allowed","mode":"none","tools":[{"type":"function","name":"f"},{"type":"function"},{"type":"custom","name":"g"}]})",
       R"({"messages":[],"model":"m","tool_choice":{"allowed_tools":{"mode":"auto","tools":[{"function":{"name":"f"},"type":"function"},{"custom":{"name":"g"},"type":"custom"}]},"type":"allowed_tools"}})",
       R"(tool_choice.allowed_tools[1] dropped: function tool is missing name
tool_choice.allowed_tools.mode changed: mode=none is not valid for Chat Completions allowed_tools; defaulted to auto
)"},
      {"allowed tools without a mode", R"("input":[],"tool_choice":{"type":"allowed_tools","tools":[{"type":"function","name":"f"}]})",
       R"({"messages":[],"model":"m","tool_choice":{"allowed_tools":{"mode":"auto","tools":[{"function":{"name":"f"},"type":"function"}]},"type":"allowed_tools"}})",
       R"()"},
      {"allowed tools, required", R"("input":[],"tool_choice":{"type":"allowed_tools","mode":"required","tools":[{"type":"custom","name":"g"}]})",
       R"({"messages":[],"model":"m","tool_choice":{"allowed_tools":{"mode":"required","tools":[{"custom":{"name":"g"},"type":"custom"}]},"type":"allowed_tools"}})",
       R"()"},
      {"allowed tools, none carried",
       R"("input":[],"tool_choice":{"type":"allowed_tools","mode":"auto","tools":[{"type":"function"},{"type":"function"}]})",
       R"({"messages":[],"model":"m"})",
       R"(tool_choice.allowed_tools[0] dropped: function tool is missing name
tool_choice.allowed_tools[1] dropped: function tool is missing name
tool_choice.allowed_tools dropped: no representable tools remain; tool_choice dropped
)"},
  };
  // Tool and tool choice rows, Open Responses to Chat Completions.
  run_cases(cases, to_chat_completions, kHubHead);
}

}  // namespace
}  // namespace qx
