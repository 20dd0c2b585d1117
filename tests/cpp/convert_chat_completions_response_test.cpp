// Complete responses between Chat Completions and Open Responses, both ways:
// the whole written output and the whole warning list per case, item IDs,
// status and finish reason, folding of the output list with annotation
// offsets, and every recorded response of either format.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/response.hpp"
#include "convert/chat_completions/response_from_open_responses.hpp"
#include "convert/chat_completions/response_to_open_responses.hpp"
#include "convert/open_responses_id.hpp"
#include "json/write.hpp"
#include "open_responses/response.hpp"
#include "fixtures.hpp"

namespace qx {
namespace {

// Writes one warning per line, each ending in "\n", so expected warning strings below end every
// warning with a newline.
std::string warnings_text(const std::vector<ConversionWarning>& ws) {
  std::string s;
  for (auto& w : ws) s += json::to_string(write_conversion_warning(w)) + "\n";
  return s;
}

// Replaces every {kind:counter} and {kind:counter:extra} in `text` (kind msg,
// rs, fc or ctc) with the item ID derived from `seed`.
std::string with_ids(std::string text, std::string_view seed) {
  // Visits each '{' in turn. JSON objects reach this point too: for those, the text before the
  // first colon is a quoted key such as "content", which matches no kind and is left as it is.
  for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
    std::size_t end = text.find('}', at);
    std::string token = text.substr(at + 1, end - at - 1);
    std::size_t c1 = token.find(':');
    // A brace with no colon before the next '}' is not a placeholder.
    if (c1 == std::string::npos) continue;
    std::string kind = token.substr(0, c1);
    std::optional<ItemIdKind> k = kind == "msg"   ? std::optional(ItemIdKind::Message)
                                  : kind == "rs"  ? std::optional(ItemIdKind::Reasoning)
                                  : kind == "fc"  ? std::optional(ItemIdKind::FunctionCall)
                                  : kind == "ctc" ? std::optional(ItemIdKind::CustomToolCall)
                                                  : std::nullopt;
    if (!k) continue;
    std::size_t c2 = token.find(':', c1 + 1);
    // The counter is the text between the two colons, or the rest of the token when there is no
    // second colon. For example, "fc:1:call_a" gives counter 1 and extra "call_a", and "rs:4"
    // gives counter 4 with no extra.
    std::uint64_t counter = std::stoull(token.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1));
    std::string id = c2 == std::string::npos ? derive_item_id(seed, *k, counter)
                                             : derive_item_id(seed, *k, counter, token.substr(c2 + 1));
    // The replacement covers both braces, so the placeholder disappears from the quoted JSON
    // string entirely.
    text.replace(at, end - at + 1, id);
  }
  return text;
}

// Both converters below return this shape, so success and failure compare through the same value
// field.
struct Converted {
  std::string value;     // the written target, or the failure's message
  std::string warnings;  // one warning per line
};

// The parser must add no warnings of its own, so every warning a case expects comes from the
// conversion. A failed conversion must be InvalidInput and returns no warnings.
Converted cc_to_or(std::string_view text) {
  auto parsed = parse_chat_completions_response(text);
  if (!parsed) return {"parse: " + parsed.error().message, ""};
  EXPECT_TRUE(parsed->warnings.empty()) << warnings_text(parsed->warnings);
  auto out = chat_completions_response_to_open_responses(std::move(parsed->value));
  if (!out) {
    EXPECT_EQ(out.error().kind, ConversionFailure::Kind::InvalidInput);
    return {"InvalidInput: " + out.error().message, ""};
  }
  return {json::to_string(write_open_responses_response(out->value)), warnings_text(out->warnings)};
}

// This direction has no failure path: the result carries its value and warnings directly and is
// used unchecked.
Converted or_to_cc(std::string_view text) {
  auto parsed = parse_open_responses_response(text);
  if (!parsed) return {"parse: " + parsed.error().message, ""};
  EXPECT_TRUE(parsed->warnings.empty()) << warnings_text(parsed->warnings);
  auto out = open_responses_response_to_chat_completions(std::move(parsed->value));
  return {json::to_string(write_chat_completions_response(out.value)), warnings_text(out.warnings)};
}

// A Chat Completions response "r" with the given choices and extra members.
std::string cc_payload(std::string_view choices, std::string_view extra = "") {
  // The extra members are inserted before "choices", so the extra text must end with a comma.
  return std::string(R"({"id":"r","object":"chat.completion","created":5,"model":"m",)") + std::string(extra) +
         R"("choices":[)" + std::string(choices) + "]}";
}

// One choice with a message and members after it.
std::string cc_choice(std::string_view message, std::string_view rest = R"("finish_reason":"stop")") {
  // An empty rest adds no comma, which gives a choice with no finish_reason member at all.
  return R"({"index":0,"message":)" + std::string(message) + (rest.empty() ? "" : ",") + std::string(rest) + "}";
}

// The written Open Responses response "r": status, output, and the members
// that sort after "top_p" (usage) or between "previous_response_id" and
// "status" (service_tier).
std::string or_written(std::string_view status, std::string_view output, std::string_view incomplete = "null",
                       std::string_view service_tier = "", std::string_view usage = "") {
  // The keys are laid out in the writer's alphabetical order. service_tier must end with a comma
  // and usage must start with one, because each is spliced between fixed members.
  return std::string(R"({"created_at":5,"error":null,"id":"r","incomplete_details":)") + std::string(incomplete) +
         R"(,"instructions":null,"metadata":null,"model":"m","object":"response","output":[)" + std::string(output) +
         R"(],"previous_response_id":null,)" + std::string(service_tier) + R"("status":")" + std::string(status) +
         R"(","temperature":null,"top_p":null)" + std::string(usage) + "}";
}

// The single message item for content "hi". The first output item always takes counter 0.
constexpr std::string_view kText = R"({"content":[{"annotations":[],"logprobs":[],"text":"hi","type":"output_text"}],"id":"{msg:0}","role":"assistant","status":"completed","type":"message"})";

// A missing finish_reason and an explicit null are treated alike. Both give an incomplete response
// with reason "missing_finish_reason" and one warning.
TEST(ChatCompletionsResponseToOpenResponses, FinishReasonGivesStatus) {
  struct Case {
    const char* finish;
    const char* status;
    const char* incomplete;
    const char* warnings;
  } cases[] = {
      {R"("finish_reason":"stop")", "completed", "null", ""},
      {R"("finish_reason":"tool_calls")", "completed", "null", ""},
      {R"("finish_reason":"length")", "incomplete", R"({"reason":"max_output_tokens"})", ""},
      {R"("finish_reason":"content_filter")", "failed", "null", ""},
      {R"("finish_reason":"error")", "failed", "null", ""},
      {"", "incomplete", R"({"reason":"missing_finish_reason"})",
       R"({"action":"dropped","field":"choices[0].finish_reason","message":"missing in non-streaming Chat Completions response; emitted response as incomplete"})"
       "\n"},
      {R"("finish_reason":null)", "incomplete", R"({"reason":"missing_finish_reason"})",
       R"({"action":"dropped","field":"choices[0].finish_reason","message":"missing in non-streaming Chat Completions response; emitted response as incomplete"})"
       "\n"},
  };
  for (auto& c : cases) {
    // The seed "r" is the payload's response id, and with_ids derives the expected item IDs from
    // it.
    auto out = cc_to_or(cc_payload(cc_choice(R"({"role":"assistant","content":"hi"})", c.finish)));
    EXPECT_EQ(out.value, with_ids(or_written(c.status, kText, c.incomplete), "r")) << c.finish;
    EXPECT_EQ(out.warnings, c.warnings) << c.finish;
  }
}

// Item counters run across all kinds in output order. The message is 0, the calls are 1 to 3, and
// reasoning, which comes last, is 4. A call ID becomes the extra part only when non-empty, so the
// third call gets {fc:3}.
TEST(ChatCompletionsResponseToOpenResponses, OutputItems) {
  struct Case {
    const char* name;
    const char* message;
    const char* output;
    const char* warnings;
  } cases[] = {
      {"message, parallel tool calls, reasoning last",
       R"({"role":"assistant","content":"hi","reasoning_content":"think","tool_calls":[)"
       R"({"id":"call_a","type":"function","function":{"name":"f","arguments":"{\"x\":1}"}},)"
       R"({"id":"call_b","type":"custom","custom":{"name":"g","input":"raw"}},)"
       R"({"id":"","type":"function","function":{"name":"h","arguments":""}}]})",
       R"({"content":[{"annotations":[],"logprobs":[],"text":"hi","type":"output_text"}],"id":"{msg:0}","role":"assistant","status":"completed","type":"message"},)"
       R"({"arguments":"{\"x\":1}","call_id":"call_a","id":"{fc:1:call_a}","name":"f","status":"completed","type":"function_call"},)"
       R"({"call_id":"call_b","id":"{ctc:2:call_b}","input":"raw","name":"g","status":"completed","type":"custom_tool_call"},)"
       R"({"arguments":"","call_id":"","id":"{fc:3}","name":"h","status":"completed","type":"function_call"},)"
       R"({"id":"{rs:4}","summary":[{"text":"think","type":"summary_text"}],"type":"reasoning"})",
       ""},
      {"tool calls without a message start at 0",
       R"({"role":"assistant","content":null,"tool_calls":[)"
       R"({"id":"call_a","type":"function","function":{"name":"f","arguments":"{}"}},)"
       R"({"id":"call_b","type":"function","function":{"name":"f","arguments":"{}"}}]})",
       R"({"arguments":"{}","call_id":"call_a","id":"{fc:0:call_a}","name":"f","status":"completed","type":"function_call"},)"
       R"({"arguments":"{}","call_id":"call_b","id":"{fc:1:call_b}","name":"f","status":"completed","type":"function_call"})",
       ""},
      {"empty content and a refusal make one message of two parts",
       R"({"role":"assistant","content":"","refusal":"no"})",
       R"({"content":[{"annotations":[],"logprobs":[],"text":"","type":"output_text"},{"refusal":"no","type":"refusal"}],"id":"{msg:0}","role":"assistant","status":"completed","type":"message"})",
       ""},
      {"empty refusal is still a part; empty reasoning gives no item",
       R"({"role":"assistant","refusal":"","reasoning_content":""})",
       R"({"content":[{"refusal":"","type":"refusal"}],"id":"{msg:0}","role":"assistant","status":"completed","type":"message"})",
       ""},
      {"nothing to carry gives no item", R"({"role":"assistant"})", "", ""},
      {"annotations are copied with their offsets",
       R"({"role":"assistant","content":"see a b","annotations":[)"
       R"({"type":"url_citation","url_citation":{"url":"https://a","title":"A","start_index":4,"end_index":5}},)"
       R"({"type":"url_citation","url_citation":{"url":"https://b","title":"B","start_index":6,"end_index":18446744073709551615}}]})",
       R"({"content":[{"annotations":[{"end_index":5,"start_index":4,"title":"A","type":"url_citation","url":"https://a"},)"
       R"({"end_index":18446744073709551615,"start_index":6,"title":"B","type":"url_citation","url":"https://b"}],)"
       R"("logprobs":[],"text":"see a b","type":"output_text"}],"id":"{msg:0}","role":"assistant","status":"completed","type":"message"})",
       ""},
      {"annotations without content, audio and a foreign role",
       R"({"role":"tool","refusal":"r","annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":0,"end_index":1}}],)"
       R"("audio":{"id":"a","data":"","expires_at":1,"transcript":"x"}})",
       R"({"content":[{"refusal":"r","type":"refusal"}],"id":"{msg:0}","role":"assistant","status":"completed","type":"message"})",
       R"({"action":"changed","field":"choices[0].message.role","message":"non-assistant response role is not valid for Open Responses output and was coerced to assistant"})"
       "\n"
       R"({"action":"dropped","field":"choices[0].message.annotations","message":"annotations without message content are not representable in Open Responses response"})"
       "\n"
       R"({"action":"dropped","field":"choices[0].message.audio","message":"audio output is not supported in Open Responses response"})"
       "\n"},
  };
  // Each case keeps the default "stop" finish reason, so every expected status is completed.
  for (auto& c : cases) {
    auto out = cc_to_or(cc_payload(cc_choice(c.message)));
    EXPECT_EQ(out.value, with_ids(or_written("completed", c.output), "r")) << c.name;
    EXPECT_EQ(out.warnings, c.warnings) << c.name;
  }
}

TEST(ChatCompletionsResponseToOpenResponses, UsageServiceTierAndWarningOrder) {
  // Every warning at once, in the fixed order; only the first choice counts,
  // whatever its index says.
  auto out = cc_to_or(cc_payload(
      R"({"index":1,"message":{"role":"user","content":"hi","audio":{"id":"a","data":"","expires_at":1,"transcript":""}},"logprobs":{"content":[]}},)"
      R"({"index":0,"message":{"role":"assistant","content":"other"},"finish_reason":"stop"})",
      R"("usage":{"prompt_tokens":10,"completion_tokens":4,"total_tokens":14,)"
      R"("prompt_tokens_details":{"cached_tokens":3,"cache_write_tokens":2,"audio_tokens":1},)"
      R"("completion_tokens_details":{"reasoning_tokens":2,"audio_tokens":1,"accepted_prediction_tokens":1,"rejected_prediction_tokens":1}},)"
      R"("service_tier":"Scale","system_fingerprint":"fp",)"));
  // The first listed choice is used even though its index is 1. It has role user and no
  // finish_reason, so the output is kText marked incomplete, and "other" never appears. The tier
  // "Scale" is dropped, so no service_tier member is written, and the audio counts disappear from
  // usage.
  EXPECT_EQ(out.value,
            with_ids(or_written("incomplete", kText, R"({"reason":"missing_finish_reason"})", "",
                                R"(,"usage":{"input_tokens":10,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},)"
                                R"("output_tokens":4,"output_tokens_details":{"reasoning_tokens":2},"total_tokens":14})"),
                     "r"));
  // The warnings come in this order: choices, choice logprobs, finish reason, role, audio, usage
  // details, service tier, then system_fingerprint.
  EXPECT_EQ(out.warnings,
            R"({"action":"dropped","field":"choices","message":"multiple choices are not representable in Open Responses response; only the first choice was used"})"
            "\n"
            R"({"action":"dropped","field":"choices[0].logprobs","message":"choice-level logprobs are not supported in Open Responses response"})"
            "\n"
            R"({"action":"dropped","field":"choices[0].finish_reason","message":"missing in non-streaming Chat Completions response; emitted response as incomplete"})"
            "\n"
            R"({"action":"changed","field":"choices[0].message.role","message":"non-assistant response role is not valid for Open Responses output and was coerced to assistant"})"
            "\n"
            R"({"action":"dropped","field":"choices[0].message.audio","message":"audio output is not supported in Open Responses response"})"
            "\n"
            R"({"action":"dropped","field":"usage.prompt_tokens_details.audio_tokens","message":"not supported in Open Responses usage"})"
            "\n"
            R"({"action":"dropped","field":"usage.completion_tokens_details.audio_tokens","message":"not supported in Open Responses usage"})"
            "\n"
            R"({"action":"dropped","field":"usage.completion_tokens_details.accepted_prediction_tokens","message":"not supported in Open Responses usage"})"
            "\n"
            R"({"action":"dropped","field":"usage.completion_tokens_details.rejected_prediction_tokens","message":"not supported in Open Responses usage"})"
            "\n"
            R"({"action":"dropped","field":"service_tier","message":"unknown service_tier 'Scale'"})"
            "\n"
            R"({"action":"dropped","field":"system_fingerprint","message":"not supported in Open Responses"})"
            "\n");

  // Usage without details; a known tier.
  out = cc_to_or(cc_payload(cc_choice(R"({"role":"assistant","content":"hi"})"),
                            R"("usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3},"service_tier":"flex",)"));
  // Usage without details is still written with zero-valued detail objects in both directions.
  EXPECT_EQ(out.value, with_ids(or_written("completed", kText, "null", R"("service_tier":"flex",)",
                                           R"(,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},)"
                                           R"("output_tokens":2,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":3})"),
                                "r"));
  EXPECT_EQ(out.warnings, "");
}

// No choices is an InvalidInput failure even with other members present.
TEST(ChatCompletionsResponseToOpenResponses, EmptyChoicesFail) {
  auto out = cc_to_or(cc_payload("", R"("system_fingerprint":"fp","service_tier":"bad",)"));
  EXPECT_EQ(out.value, "InvalidInput: chat completions response has no choices");
  // cc_to_or returns no warnings on failure, so this line only confirms that the failure path was
  // taken.
  EXPECT_EQ(out.warnings, "");
}

// ---------------------------------------------------------------- the other way

// An Open Responses response "r" with status, output and extra members.
std::string or_payload(std::string_view status, std::string_view output, std::string_view extra = "") {
  // The extra members go before "status" and must end with a comma.
  return std::string(R"({"id":"r","object":"response","created_at":5,"model":"m",)") + std::string(extra) +
         R"("status":")" + std::string(status) + R"(","output":[)" + std::string(output) + "]}";
}

// The written Chat Completions response "r" around one message, with the
// members that sort after "object" (service_tier) and last (usage).
std::string cc_written(std::string_view finish, std::string_view message, std::string_view service_tier = "",
                       std::string_view usage = "") {
  // finish is a raw JSON literal, either a quoted string or null. system_fingerprint is always
  // written as null.
  return std::string(R"({"choices":[{"finish_reason":)") + std::string(finish) +
         R"(,"index":0,"logprobs":null,"message":)" + std::string(message) +
         R"(}],"created":5,"id":"r","model":"m","object":"chat.completion",)" + std::string(service_tier) +
         R"("system_fingerprint":null)" + std::string(usage) + "}";
}

// Builds one "dropped" line per field under output[index]. For example, item_warnings(0, {"id",
// "status"}) gives lines for output[0].id and output[0].status.
std::string item_warnings(std::size_t index, std::initializer_list<const char*> fields) {
  std::string s;
  for (auto* f : fields)
    s += R"({"action":"dropped","field":"output[)" + std::to_string(index) + "]." + f +
         R"(","message":"not supported in Chat Completions response"})" "\n";
  return s;
}

// Both items carry id and status, which this direction drops with one warning each.
constexpr std::string_view kMsgHi =
    R"({"type":"message","id":"m1","status":"completed","role":"assistant","content":[{"type":"output_text","text":"hi","annotations":[]}]})";
constexpr std::string_view kCall =
    R"({"type":"function_call","id":"fc1","call_id":"c1","name":"f","arguments":"{}","status":"completed"})";

// Empty output gives a message holding only a null refusal and the role.
TEST(OpenResponsesResponseToChatCompletions, StatusGivesFinishReason) {
  struct Case {
    const char* status;
    const char* output;
    const char* extra;
    const char* finish;
    const char* warnings;
  } cases[] = {
      {"completed", "", "", R"("stop")", ""},
      {"incomplete", "", R"("incomplete_details":{"reason":"content_filter"},)", R"("length")",
       R"({"action":"dropped","field":"incomplete_details","message":"not supported in Chat Completions"})" "\n"},
      {"failed", "", "", R"("error")", ""},
      {"failed", "", R"("error":{"code":"content_filter","message":"blocked"},)", R"("content_filter")",
       R"({"action":"dropped","field":"error.message","message":"not supported in Chat Completions response"})" "\n"},
      {"failed", "", R"("error":{"code":"server_error","message":"boom"},)", R"("error")",
       R"({"action":"dropped","field":"error.code","message":"not supported in Chat Completions response"})" "\n"
       R"({"action":"dropped","field":"error.message","message":"not supported in Chat Completions response"})" "\n"},
      {"completed", "", R"("error":{"code":"content_filter","message":"x"},)", R"("stop")",
       R"({"action":"dropped","field":"error.code","message":"not supported in Chat Completions response"})" "\n"
       R"({"action":"dropped","field":"error.message","message":"not supported in Chat Completions response"})" "\n"},
      {"in_progress", "", "", "null",
       R"({"action":"dropped","field":"status","message":"non-terminal Open Responses status in non-streaming response; finish_reason omitted"})" "\n"},
      {"queued", "", "", "null",
       R"({"action":"dropped","field":"status","message":"non-terminal Open Responses status in non-streaming response; finish_reason omitted"})" "\n"},
  };
  for (auto& c : cases) {
    auto out = or_to_cc(or_payload(c.status, c.output, c.extra));
    EXPECT_EQ(out.value, cc_written(c.finish, R"({"refusal":null,"role":"assistant"})")) << c.status << c.extra;
    EXPECT_EQ(out.warnings, c.warnings) << c.status << c.extra;
  }

  // A tool call anywhere makes a completed response "tool_calls", text or not.
  auto out = or_to_cc(or_payload("completed", std::string(kMsgHi) + "," + std::string(kCall)));
  EXPECT_EQ(out.value, cc_written(R"("tool_calls")",
                                  R"({"content":"hi","refusal":null,"role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"c1","type":"function"}]})"));
  EXPECT_EQ(out.warnings, item_warnings(0, {"id", "status"}) + item_warnings(1, {"id", "status"}));
}

// In the first case, "Hé" takes 3 bytes in UTF-8 and the joining newline takes 1. So "world"
// starts at byte 4, and its annotation 0..5 becomes 4..9. The empty part adds no text.
TEST(OpenResponsesResponseToChatCompletions, FoldsTheOutput) {
  struct Case {
    const char* name;
    std::string output;
    const char* message;
    std::string warnings;
  } cases[] = {
      {"texts join by line; annotations move by byte offset",
       R"({"type":"message","id":"a","status":"completed","role":"assistant","content":[)"
       R"({"type":"output_text","text":"Hé","annotations":[{"type":"url_citation","url":"u1","title":"t1","start_index":0,"end_index":3}]},)"
       R"({"type":"output_text","text":"","annotations":[{"type":"url_citation","url":"u2","title":"t2","start_index":1,"end_index":1}]}]},)"
       R"({"type":"message","id":"b","status":"completed","role":"assistant","content":[)"
       R"({"type":"output_text","text":"world","annotations":[{"type":"url_citation","url":"u3","title":"t3","start_index":0,"end_index":5},)"
       R"({"type":"url_citation","url":"u4","title":"t4","start_index":18446744073709551612,"end_index":0},)"
       R"({"type":"url_citation","url":"u5","title":"t5","start_index":0,"end_index":18446744073709551611}]}]})",
       R"({"annotations":[{"type":"url_citation","url_citation":{"end_index":3,"start_index":0,"title":"t1","url":"u1"}},)"
       R"({"type":"url_citation","url_citation":{"end_index":4,"start_index":4,"title":"t2","url":"u2"}},)"
       R"({"type":"url_citation","url_citation":{"end_index":9,"start_index":4,"title":"t3","url":"u3"}},)"
       R"({"type":"url_citation","url_citation":{"end_index":18446744073709551615,"start_index":4,"title":"t5","url":"u5"}}],)"
       R"("content":"Hé\nworld","refusal":null,"role":"assistant"})",
       item_warnings(0, {"id", "status"}) + item_warnings(1, {"id", "status"}) +
           R"({"action":"dropped","field":"output[1].content[0].annotations[1]","message":"annotation offset overflow after flattening"})" "\n"},
      {"refusals, reasoning, logprobs and parts that have no place",
       R"({"type":"message","id":"a","status":"completed","role":"assistant","content":[)"
       R"({"type":"refusal","refusal":"no"},{"type":"refusal","refusal":""},{"type":"refusal","refusal":"never"},)"
       R"({"type":"input_text","text":"x"},{"type":"summary_text","text":"x"},)"
       R"({"type":"output_text","text":"t","annotations":[],"logprobs":[{"token":"t","logprob":-0.5,"bytes":[116],"top_logprobs":[]}]}]},)"
       R"({"type":"reasoning","id":"rs","encrypted_content":"enc","summary":[{"type":"summary_text","text":"one"},{"type":"summary_text","text":"two"}],)"
       R"("content":[{"type":"reasoning_text","text":"three"},{"type":"output_text","text":"u","annotations":[]},)"
       R"({"type":"refusal","refusal":"nope"},{"type":"text","text":"x"},{"type":"input_image"}]})",
       R"({"content":"t\nu","reasoning_content":"one\ntwo\nthree","refusal":"no\nnever\nnope","role":"assistant"})",
       item_warnings(0, {"id", "status"}) +
           R"({"action":"dropped","field":"output[0].content[3].content_part","message":"input-type content in output"})" "\n"
           R"({"action":"dropped","field":"output[0].content[4].content_part","message":"non-output content part in output message is not representable in Chat Completions response"})" "\n"
           R"({"action":"dropped","field":"output[0].content[5].logprobs","message":"output_text.logprobs is not supported in Chat Completions response"})" "\n" +
           item_warnings(1, {"id", "encrypted_content"}) +
           R"({"action":"dropped","field":"output[1].content[3].content_part","message":"reasoning part is not representable in Chat Completions response"})" "\n"
           R"({"action":"dropped","field":"output[1].content[4].content_part","message":"input-type content in reasoning"})" "\n"},
      {"items that have no place; a foreign role drops the whole message",
       R"({"type":"message","id":"s","status":"completed","role":"system","content":[{"type":"output_text","text":"sys","annotations":[]}]},)"
       R"({"type":"function_call_output","id":"o","call_id":"c","output":"x","status":"completed"},)"
       R"({"type":"custom_tool_call_output","id":"o","call_id":"c","output":"x","status":"completed"},)"
       R"({"type":"web_search_call","id":"w","status":"completed"},)"
       R"({"type":"tool_search_call","id":"t","arguments":null,"status":"completed"},)"
       R"({"type":"tool_search_output","id":"t","tools":[],"status":"completed"},)"
       R"({"type":"image_generation_call","id":"i"},)"
       R"({"type":"custom_tool_call","id":"ct","call_id":"c2","name":"g","input":"raw","status":"incomplete"})",
       R"({"refusal":null,"role":"assistant","tool_calls":[{"custom":{"input":"raw","name":"g"},"id":"c2","type":"custom"}]})",
       R"({"action":"dropped","field":"output[0].role","message":"non-assistant output message role is not valid in Chat Completions response"})" "\n"
       R"({"action":"dropped","field":"output[1].function_call_output","message":"not valid in Chat Completions response output"})" "\n"
       R"({"action":"dropped","field":"output[2].custom_tool_call_output","message":"not valid in Chat Completions response output"})" "\n"
       R"({"action":"dropped","field":"output[3].web_search_call","message":"not supported in Chat Completions response"})" "\n"
       R"({"action":"dropped","field":"output[4].tool_search_call","message":"not supported in Chat Completions response"})" "\n"
       R"({"action":"dropped","field":"output[5].tool_search_output","message":"not supported in Chat Completions response"})" "\n"
       R"({"action":"dropped","field":"output[6].type","message":"unknown Open Responses output item dropped"})" "\n" +
           item_warnings(7, {"id", "status"})},
  };
  for (auto& c : cases) {
    auto out = or_to_cc(or_payload("completed", c.output));
    // The finish reason expected for each case follows from whether its expected message contains
    // tool calls.
    const char* finish = std::string_view(c.message).find("tool_calls") == std::string_view::npos ? R"("stop")"
                                                                                                  : R"("tool_calls")";
    EXPECT_EQ(out.value, cc_written(finish, c.message)) << c.name;
    EXPECT_EQ(out.warnings, c.warnings) << c.name;
  }
}

// Object "resp" is changed, not rejected, and the warning comes from the conversion because
// or_to_cc requires the parse to produce none. The listed request members are dropped in the order
// they are checked here.
TEST(OpenResponsesResponseToChatCompletions, UsageTierAndDroppedFields) {
  auto out = or_to_cc(
      R"({"id":"r","object":"resp","created_at":5,"model":"m","status":"completed","output":[],"completed_at":9,"previous_response_id":"p","instructions":"i","tools":[],"tool_choice":"auto",)"
      R"("truncation":"auto","parallel_tool_calls":true,"text":{"verbosity":"low"},"top_p":1,"presence_penalty":0,)"
      R"("frequency_penalty":0,"top_logprobs":0,"temperature":1,"reasoning":{},"max_output_tokens":5,"max_tool_calls":1,)"
      R"("store":false,"background":false,"metadata":{},"safety_identifier":"s","prompt_cache_key":"k",)"
      R"("service_tier":"priority","usage":{"input_tokens":3,"output_tokens":4,"total_tokens":7,"input_tokens_details":{"cached_tokens":1}}})");
  // The tier "priority" is kept. Usage gains audio_tokens 0 in its prompt details, and there are
  // no completion details because the source has no output details.
  EXPECT_EQ(out.value,
            cc_written(R"("stop")", R"({"refusal":null,"role":"assistant"})", R"("service_tier":"priority",)",
                       R"(,"usage":{"completion_tokens":4,"prompt_tokens":3,"prompt_tokens_details":{"audio_tokens":0,"cached_tokens":1},"total_tokens":7})"));
  std::string expected =
      R"({"action":"changed","field":"object","message":"unexpected value 'resp', expected 'response'"})" "\n";
  for (const char* f : {"completed_at", "previous_response_id", "instructions", "tools", "tool_choice", "truncation",
                        "parallel_tool_calls", "text", "top_p", "presence_penalty", "frequency_penalty", "top_logprobs",
                        "temperature", "reasoning", "max_output_tokens", "max_tool_calls", "store", "background",
                        "metadata", "safety_identifier", "prompt_cache_key"})
    expected += R"({"action":"dropped","field":")" + std::string(f) +
                R"(","message":"not supported in Chat Completions"})" "\n";
  EXPECT_EQ(out.warnings, expected);
}

// ---------------------------------------------------------------- recorded payloads

TEST(ChatCompletionsResponseConversion, RecordedResponses) {
  // Counting ensures the fixture directory holds both kinds of recording. With no match, the loop
  // would otherwise pass vacuously.
  int chat = 0, responses = 0;
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("chat-response-")) {
      ++chat;
      // Each recording converts, is written, and is reparsed in the target format with no
      // warnings. Writing the reparsed value again must reproduce the same text byte for byte.
      auto parsed = parse_chat_completions_response(testdata::fixture(name));
      ASSERT_TRUE(parsed) << name << ": " << parsed.error().message;
      auto out = chat_completions_response_to_open_responses(std::move(parsed->value));
      ASSERT_TRUE(out) << name << ": " << out.error().message;
      std::string text = json::to_string(write_open_responses_response(out->value));
      auto back = parse_open_responses_response(text);
      ASSERT_TRUE(back) << name << ": " << back.error().message;
      EXPECT_TRUE(back->warnings.empty()) << name;
      EXPECT_EQ(json::to_string(write_open_responses_response(back->value)), text) << name;
    } else if (name.starts_with("responses-response-")) {
      ++responses;
      auto parsed = parse_open_responses_response(testdata::fixture(name));
      ASSERT_TRUE(parsed) << name << ": " << parsed.error().message;
      // No failure check is needed here, because this direction always yields a value.
      auto out = open_responses_response_to_chat_completions(std::move(parsed->value));
      std::string text = json::to_string(write_chat_completions_response(out.value));
      auto back = parse_chat_completions_response(text);
      ASSERT_TRUE(back) << name << ": " << back.error().message;
      EXPECT_TRUE(back->warnings.empty()) << name;
      EXPECT_EQ(json::to_string(write_chat_completions_response(back->value)), text) << name;
    }
  }
  EXPECT_GT(chat, 0);
  EXPECT_GT(responses, 0);
}

}  // namespace
}  // namespace qx
