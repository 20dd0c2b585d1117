// The Chat Completions stream converters both ways: whole streams in, the
// exact event (or chunk) list and warning list out; the tool-call
// accumulation's type inference; the JSON-value adapters; and the recorded
// streams through converter and collector.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/collect.hpp"
#include "convert/chat_completions/response_into_open_responses.hpp"
#include "convert/chat_completions/stream_adapters.hpp"
#include "convert/chat_completions/tool_call_accum.hpp"
#include "convert/open_responses_id.hpp"
#include "fixtures.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/collect.hpp"
#include "open_responses/decompose.hpp"

namespace qx {
namespace {

json::Value parse(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text << ": " << (v ? "" : v.error().text());
  return v ? std::move(*v) : json::Value();
}

// `base` with the members of the object `overlay` added or replaced.
std::string overlay(std::string_view base, std::string_view over) {
  json::Value b = parse(base);
  json::Value o = parse(over);
  for (auto& m : o.as_object()) b.as_object().insert(m.key, m.value);
  return json::to_string(b);
}

// Item IDs in expected texts: "@msg0@", "@rs1@", "@fc2:call_a@", "@ctc0@"
// stand for the IDs derived from the response id "c" with that kind, output
// index and extra.
std::string with_ids(std::string s) {
  for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at)) {
    std::size_t end = s.find('@', at + 1);
    std::string token = s.substr(at + 1, end - at - 1);
    std::size_t digits = token.find_first_of("0123456789");
    std::string prefix = token.substr(0, digits);
    std::size_t colon = token.find(':');
    std::uint64_t counter = std::stoull(token.substr(digits, colon - digits));
    ItemIdKind kind = prefix == "msg"  ? ItemIdKind::Message
                      : prefix == "rs" ? ItemIdKind::Reasoning
                      : prefix == "fc" ? ItemIdKind::FunctionCall
                                       : ItemIdKind::CustomToolCall;
    std::optional<std::string_view> extra;
    std::string extra_text;
    if (colon != std::string::npos) extra = extra_text = token.substr(colon + 1);
    std::string id = derive_item_id("c", kind, counter, extra);
    s.replace(at, end - at + 1, id);
    at += id.size();
  }
  return s;
}

// Expected texts: one line per element (an element may hold several lines),
// each ending in a newline; item ID tokens replaced.
std::string lines(const std::vector<std::string>& ls) {
  std::string s;
  for (auto& l : ls) s += l + "\n";
  return with_ids(s);
}
std::string join(const std::vector<std::string>& ls) {
  std::string s;
  for (auto& l : ls) s += (s.empty() ? "" : "\n") + l;
  return s;
}

// ------------------------------------------------ Chat Completions -> Open Responses

// A chunk of the stream "c" with one choice; `extra` adds or replaces members
// of the chunk.
std::string chunk(std::string_view delta, std::string_view finish = "null", std::string_view extra = "{}") {
  std::string base = R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":)" +
                     std::string(delta) + R"(,"finish_reason":)" + std::string(finish) + "}]}";
  return overlay(base, extra);
}
std::string usage_chunk(std::string_view usage) {
  return R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[],"usage":)" +
         std::string(usage) + "}";
}

// The response of every event, with members overlaid.
std::string response(std::string_view over = "{}") {
  return overlay(R"({"created_at":1,"error":null,"id":"c","incomplete_details":null,"instructions":null,)"
                 R"("metadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,)"
                 R"("status":"in_progress","temperature":null,"top_p":null})",
                 over);
}
std::string header_events() {
  return join({R"({"response":)" + response() + R"(,"type":"response.created"})",
               R"({"response":)" + response() + R"(,"type":"response.in_progress"})"});
}
std::string terminal(std::string_view type, std::string_view over) {
  return R"({"response":)" + response(over) + R"(,"type":")" + std::string(type) + "\"}";
}

struct StreamRun {
  std::string events;
  std::string warnings;
};

std::string warnings_text(const json::Array& ws) {
  std::string s;
  for (auto& w : ws) s += json::to_string(w) + "\n";
  return s;
}

// Drives the converter through the JSON-value interface. Every event's
// sequence number must be its position in the whole stream; it is then left
// out of the text so the tables need not spell it.
StreamRun run_to_open_responses(const std::vector<std::string>& chunks, int flushes = 1) {
  auto conv = make_chat_completions_to_open_responses_stream_converter();
  StreamRun run;
  std::uint64_t seq = 0;
  auto take = [&](Outcome<json::Array> out) {
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    if (!out) return;
    for (auto& e : *out) {
      json::Value ev = e;
      EXPECT_EQ(ev.as_object().find("sequence_number")->as_u64(), seq++) << json::to_string(e);
      ev.as_object().erase("sequence_number");
      run.events += json::to_string(ev) + "\n";
    }
  };
  for (auto& c : chunks) {
    take(conv->transform(parse(c)));
    run.events += "--\n";
  }
  for (int i = 0; i < flushes; ++i) {
    run.events += "-- flush\n";
    take(conv->flush());
  }
  run.warnings = warnings_text(conv->take_warnings());
  return run;
}

std::string w(std::string_view field, std::string_view action, std::string_view message) {
  return R"({"action":")" + std::string(action) + R"(","field":")" + std::string(field) + R"(","message":")" +
         std::string(message) + "\"}";
}

// Frequent expected events.
std::string msg_added(std::string_view id, int oi) {
  return R"({"item":{"content":[],"id":")" + std::string(id) +
         R"(","role":"assistant","status":"in_progress","type":"message"},"output_index":)" + std::to_string(oi) +
         R"(,"type":"response.output_item.added"})";
}
std::string text_part(std::string_view text) {
  return R"({"annotations":[],"logprobs":[],"text":")" + std::string(text) + R"(","type":"output_text"})";
}
std::string text_part_added(std::string_view id, int oi, int ci) {
  return R"({"content_index":)" + std::to_string(ci) + R"(,"item_id":")" + std::string(id) + R"(","output_index":)" +
         std::to_string(oi) + R"(,"part":)" + text_part("") + R"(,"type":"response.content_part.added"})";
}
std::string text_delta(std::string_view id, int oi, int ci, std::string_view delta) {
  return R"({"content_index":)" + std::to_string(ci) + R"(,"delta":")" + std::string(delta) + R"(","item_id":")" +
         std::string(id) + R"(","logprobs":[],"output_index":)" + std::to_string(oi) +
         R"(,"type":"response.output_text.delta"})";
}
std::string text_message(std::string_view id, std::string_view text, std::string_view status) {
  return R"({"content":[)" + text_part(text) + R"(],"id":")" + std::string(id) + R"(","role":"assistant","status":")" +
         std::string(status) + R"(","type":"message"})";
}
// The done events of a message holding one text part at content index 0.
std::string text_message_done(std::string_view id, int oi, std::string_view text, std::string_view status) {
  return join({R"({"content_index":0,"item_id":")" + std::string(id) + R"(","logprobs":[],"output_index":)" +
              std::to_string(oi) + R"(,"text":")" + std::string(text) + R"(","type":"response.output_text.done"})",
          R"({"content_index":0,"item_id":")" + std::string(id) + R"(","output_index":)" + std::to_string(oi) +
              R"(,"part":)" + text_part(text) + R"(,"type":"response.content_part.done"})",
          R"({"item":)" + text_message(id, text, status) + R"(,"output_index":)" + std::to_string(oi) +
              R"(,"type":"response.output_item.done"})"});
}

constexpr std::string_view kUsage = R"({"prompt_tokens":3,"completion_tokens":2,"total_tokens":5})";
constexpr std::string_view kUsageOut =
    R"({"input_tokens":3,"input_tokens_details":{"cached_tokens":0},"output_tokens":2,)"
    R"("output_tokens_details":{"reasoning_tokens":0},"total_tokens":5})";


struct ToOpenResponsesCase {
  const char* name;
  std::vector<std::string> chunks;
  int flushes;
  std::string events;    // "--" closes each transform, "-- flush" opens each flush
  std::string warnings;  // one warning object per line
};

TEST(ChatCompletionsToOpenResponsesStream, WholeStreams) {
  const std::string fin_usage = R"({"usage":)" + std::string(kUsage) + "}";
  const std::string usage_details =
      R"({"prompt_tokens":3,"completion_tokens":2,"total_tokens":5,"prompt_tokens_details":{"cached_tokens":2,)"
      R"("audio_tokens":1},"completion_tokens_details":{"reasoning_tokens":4,"accepted_prediction_tokens":0}})";
  const std::string usage_details_out =
      R"({"input_tokens":3,"input_tokens_details":{"cached_tokens":2},"output_tokens":2,)"
      R"("output_tokens_details":{"reasoning_tokens":4},"total_tokens":5})";
  const std::string refusal_added =
      R"({"content_index":0,"item_id":"@msg0@","output_index":0,"part":{"refusal":"","type":"refusal"},)"
      R"("type":"response.content_part.added"})";
  const std::string rs_added = R"({"item":{"id":"@rs0@","summary":[],"type":"reasoning"},"output_index":0,)"
                               R"("type":"response.output_item.added"})";
  auto rs_events = [](int oi, std::string_view text) {
    std::string id = "@rs" + std::to_string(oi) + "@";
    std::string o = std::to_string(oi);
    return join({R"({"item_id":")" + id + R"(","output_index":)" + o + R"(,"summary_index":0,"text":")" +
                     std::string(text) + R"(","type":"response.reasoning_summary_text.done"})",
                 R"({"item_id":")" + id + R"(","output_index":)" + o + R"(,"part":{"text":")" + std::string(text) +
                     R"(","type":"summary_text"},"summary_index":0,"type":"response.reasoning_summary_part.done"})",
                 R"({"item":{"id":")" + id + R"(","summary":[{"text":")" + std::string(text) +
                     R"(","type":"summary_text"}],"type":"reasoning"},"output_index":)" + o +
                     R"(,"type":"response.output_item.done"})"});
  };
  auto rs_open = [](int oi, std::string_view delta) {
    std::string id = "@rs" + std::to_string(oi) + "@";
    std::string o = std::to_string(oi);
    return join({R"({"item":{"id":")" + id + R"(","summary":[],"type":"reasoning"},"output_index":)" + o +
                     R"(,"type":"response.output_item.added"})",
                 R"({"item_id":")" + id + R"(","output_index":)" + o +
                     R"(,"part":{"text":"","type":"summary_text"},"summary_index":0,)"
                     R"("type":"response.reasoning_summary_part.added"})",
                 R"({"delta":")" + std::string(delta) + R"(","item_id":")" + id + R"(","output_index":)" + o +
                     R"(,"summary_index":0,"type":"response.reasoning_summary_text.delta"})"});
  };
  auto rs_item = [](int oi, std::string_view text) {
    return R"({"id":"@rs)" + std::to_string(oi) + R"(@","summary":[{"text":")" + std::string(text) +
           R"(","type":"summary_text"}],"type":"reasoning"})";
  };
  auto fc_item = [](std::string_view id, std::string_view call, std::string_view name, std::string_view args,
                    std::string_view status) {
    return R"({"arguments":")" + std::string(args) + R"(","call_id":")" + std::string(call) + R"(","id":")" +
           std::string(id) + R"(","name":")" + std::string(name) + R"(","status":")" + std::string(status) +
           R"(","type":"function_call"})";
  };
  auto item_event = [](std::string_view type, int oi, const std::string& item) {
    return R"({"item":)" + item + R"(,"output_index":)" + std::to_string(oi) + R"(,"type":"response.output_item.)" +
           std::string(type) + "\"}";
  };
  auto fc_done = [&](std::string_view id, int oi, std::string_view call, std::string_view name,
                     std::string_view args) {
    return join({R"({"arguments":")" + std::string(args) + R"(","item_id":")" + std::string(id) +
                     R"(","output_index":)" + std::to_string(oi) + R"(,"type":"response.function_call_arguments.done"})",
                 item_event("done", oi, fc_item(id, call, name, args, "completed"))});
  };
  const std::string refusal_msg = R"({"content":[)" + text_part("A") +
                                  R"(,{"refusal":"No","type":"refusal"}],"id":"@msg0@","role":"assistant",)"
                                  R"("status":"completed","type":"message"})";
  const std::string two_choices =
      R"({"choices":[{"index":0,"delta":{"role":"user"},"logprobs":{"content":[]},"finish_reason":null},)"
      R"({"index":1,"delta":{"content":"X"},"finish_reason":null}]})";

  const std::vector<ToOpenResponsesCase> cases = {
      {"plain text, usage after the finish reason",
       {chunk(R"({"role":"assistant","content":""})"), chunk(R"({"content":"A"})"), chunk(R"({"content":"B"})"),
        chunk("{}", R"("stop")"), usage_chunk(kUsage)},
       1,
       lines({header_events(), "--", msg_added("@msg0@", 0), text_part_added("@msg0@", 0, 0),
              text_delta("@msg0@", 0, 0, "A"), "--", text_delta("@msg0@", 0, 0, "B"), "--", "--",
              text_message_done("@msg0@", 0, "AB", "completed"),
              terminal("response.completed", R"({"status":"completed","output":[)" +
                                                 text_message("@msg0@", "AB", "completed") + R"(],"usage":)" +
                                                 std::string(kUsageOut) + "}"),
              "--", "-- flush"}),
       ""},
      {"refusal before text in one message; usage with the finish reason",
       {chunk(R"({"role":"assistant","refusal":"No"})"), chunk(R"({"content":"A"})"),
        chunk("{}", R"("stop")", fin_usage)},
       1,
       lines({header_events(), msg_added("@msg0@", 0), refusal_added,
              R"({"content_index":0,"delta":"No","item_id":"@msg0@","output_index":0,"type":"response.refusal.delta"})",
              "--", text_part_added("@msg0@", 0, 1), text_delta("@msg0@", 0, 1, "A"), "--",
              R"({"content_index":1,"item_id":"@msg0@","logprobs":[],"output_index":0,"text":"A",)"
              R"("type":"response.output_text.done"})",
              R"({"content_index":1,"item_id":"@msg0@","output_index":0,"part":)" + text_part("A") +
                  R"(,"type":"response.content_part.done"})",
              R"({"content_index":0,"item_id":"@msg0@","output_index":0,"refusal":"No","type":"response.refusal.done"})",
              R"({"content_index":0,"item_id":"@msg0@","output_index":0,"part":{"refusal":"No","type":"refusal"},)"
              R"("type":"response.content_part.done"})",
              item_event("done", 0, refusal_msg),
              terminal("response.completed", R"({"status":"completed","output":[)" + refusal_msg + R"(],"usage":)" +
                                                 std::string(kUsageOut) + "}"),
              "--", "-- flush"}),
       ""},
      {"reasoning, content, reasoning; flushed without a finish reason, twice",
       {chunk(R"({"reasoning_content":"R"})"), chunk(R"({"content":"A"})"), chunk(R"({"reasoning_content":"S"})")},
       2,
       lines({header_events(), rs_open(0, "R"), "--", rs_events(0, "R"), msg_added("@msg1@", 1),
              text_part_added("@msg1@", 1, 0), text_delta("@msg1@", 1, 0, "A"), "--",
              text_message_done("@msg1@", 1, "A", "completed"), rs_open(2, "S"), "--", "-- flush", rs_events(2, "S"),
              terminal("response.incomplete", R"({"status":"incomplete","incomplete_details":{"reason":"stream_ended"},)"
                                              R"("output":[)" + rs_item(0, "R") + "," +
                                                  text_message("@msg1@", "A", "completed") + "," + rs_item(2, "S") +
                                                  "]}"),
              "-- flush"}),
       lines({w("finish_reason", "dropped",
                "stream finalized without explicit terminal finish_reason; emitted response as incomplete")})},
      {"parallel tool calls interleaved by index, a name after the first argument piece, a call never named",
       {chunk(R"({"role":"assistant","content":"Hi"})"),
        chunk(R"({"tool_calls":[{"index":0,"id":"call_a","type":"function","function":{"name":"f","arguments":""}}]})"),
        chunk(R"({"tool_calls":[{"index":1,"id":"call_b","type":"function","function":{"arguments":"{\"x\""}}]})"),
        chunk(R"({"tool_calls":[{"index":0,"function":{"arguments":"{}"}},)"
              R"({"index":1,"type":"Function","function":{"name":"g","arguments":":1}"}}]})"),
        chunk(R"({"tool_calls":[{"index":2,"type":"function","function":{"name":"h"}}]})"),
        chunk(R"({"tool_calls":[{"index":3,"id":"call_d","function":{"arguments":"zz"}}]})"),
        chunk("{}", R"("tool_calls")", R"({"usage":)" + usage_details + "}")},
       1,
       lines({header_events(), msg_added("@msg0@", 0), text_part_added("@msg0@", 0, 0),
              text_delta("@msg0@", 0, 0, "Hi"), "--", text_message_done("@msg0@", 0, "Hi", "completed"),
              item_event("added", 1, fc_item("@fc1:call_a@", "call_a", "f", "", "in_progress")), "--", "--",
              R"({"delta":"{}","item_id":"@fc1:call_a@","output_index":1,)"
              R"("type":"response.function_call_arguments.delta"})",
              item_event("added", 2, fc_item("@fc2:call_b@", "call_b", "g", R"({\"x\":1})", "in_progress")), "--",
              "--", "--", fc_done("@fc1:call_a@", 1, "call_a", "f", "{}"),
              fc_done("@fc2:call_b@", 2, "call_b", "g", R"({\"x\":1})"),
              item_event("added", 3, fc_item("@fc3@", "", "h", "", "in_progress")), fc_done("@fc3@", 3, "", "h", ""),
              terminal("response.completed",
                       R"({"status":"completed","output":[)" + text_message("@msg0@", "Hi", "completed") + "," +
                           fc_item("@fc1:call_a@", "call_a", "f", "{}", "completed") + "," +
                           fc_item("@fc2:call_b@", "call_b", "g", R"({\"x\":1})", "completed") + "," +
                           fc_item("@fc3@", "", "h", "", "completed") + R"(],"usage":)" + usage_details_out + "}"),
              "--", "-- flush"}),
       lines({w("choices[0].delta.tool_calls[1].type", "changed",
                "unsupported tool call type 'Function', inferred from payload when possible"),
              w("tool_calls[3].function.name", "dropped", "tool call finalized without a function name"),
              w("usage.prompt_tokens_details.audio_tokens", "dropped", "not supported in Open Responses usage")})},
      {"usage before the finish reason; length leaves the message incomplete",
       {chunk(R"({"content":"A"})"), usage_chunk(kUsage), chunk("{}", R"("length")")},
       1,
       lines({header_events(), msg_added("@msg0@", 0), text_part_added("@msg0@", 0, 0),
              text_delta("@msg0@", 0, 0, "A"), "--", "--", text_message_done("@msg0@", 0, "A", "incomplete"),
              terminal("response.incomplete",
                       R"({"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"},"output":[)" +
                           text_message("@msg0@", "A", "incomplete") + R"(],"usage":)" + std::string(kUsageOut) + "}"),
              "--", "-- flush"}),
       ""},
      {"content_filter fails the response",
       {chunk(R"({"role":"assistant"})", R"("content_filter")", fin_usage)},
       0,
       lines({header_events(),
              terminal("response.failed", R"({"status":"failed","error":{"code":"content_filter",)"
                                          R"("message":"blocked by content filter"},"usage":)" +
                                              std::string(kUsageOut) + "}"),
              "--"}),
       ""},
      {"error fails the response",
       {chunk(R"({"role":"assistant"})", R"("error")", fin_usage)},
       0,
       lines({header_events(),
              terminal("response.failed", R"({"status":"failed","error":{"code":"error",)"
                                          R"("message":"chat completions stream ended with error finish_reason"},)"
                                          R"("usage":)" + std::string(kUsageOut) + "}"),
              "--"}),
       ""},
      {"per-chunk warnings each time, once-per-stream warnings once",
       {chunk("{}", "null", R"({"system_fingerprint":"fp"})"),
        overlay(chunk("{}"), two_choices),
        overlay(chunk("{}"),
                overlay(two_choices, R"({"system_fingerprint":"fp","service_tier":"default","obfuscation":"o"})"))},
       1,
       lines({header_events(), "--", "--", "--", "-- flush",
              terminal("response.incomplete", R"({"status":"incomplete","incomplete_details":{"reason":"stream_ended"}})")}),
       lines({w("system_fingerprint", "dropped", "not supported in Open Responses streaming"),
              w("choices", "dropped",
                "multiple stream choices are not representable in Open Responses stream; only the first choice was used"),
              w("choices[0].logprobs", "dropped", "choice-level logprobs are not supported in Open Responses stream"),
              w("choices[0].delta.role", "changed",
                "non-assistant delta role is not valid in Open Responses stream and was coerced to assistant"),
              w("service_tier", "dropped", "not supported in Open Responses streaming"),
              w("obfuscation", "dropped", "not supported in Open Responses streaming"),
              w("choices", "dropped",
                "multiple stream choices are not representable in Open Responses stream; only the first choice was used"),
              w("choices[0].logprobs", "dropped", "choice-level logprobs are not supported in Open Responses stream"),
              w("choices[0].delta.role", "changed",
                "non-assistant delta role is not valid in Open Responses stream and was coerced to assistant"),
              w("finish_reason", "dropped",
                "stream finalized without explicit terminal finish_reason; emitted response as incomplete")})},
      {"an empty tool-call list closes the message; chunks after the terminal event start new items",
       {chunk(R"({"content":"A"})"), chunk(R"({"tool_calls":[]})"), chunk("{}", R"("stop")", fin_usage),
        chunk(R"({"content":"B"})"), chunk("{}", R"("stop")")},
       2,
       lines({header_events(), msg_added("@msg0@", 0), text_part_added("@msg0@", 0, 0),
              text_delta("@msg0@", 0, 0, "A"), "--", text_message_done("@msg0@", 0, "A", "completed"), "--",
              terminal("response.completed", R"({"status":"completed","output":[)" +
                                                 text_message("@msg0@", "A", "completed") + R"(],"usage":)" +
                                                 std::string(kUsageOut) + "}"),
              "--", msg_added("@msg1@", 1), text_part_added("@msg1@", 1, 0), text_delta("@msg1@", 1, 0, "B"), "--",
              "--", "-- flush", text_message_done("@msg1@", 1, "B", "completed"),
              terminal("response.completed",
                       R"({"status":"completed","output":[)" + text_message("@msg1@", "B", "completed") + "]}"),
              "-- flush"}),
       ""},
      {"flush before any chunk", {}, 1, lines({"-- flush"}), ""},
      {"a chunk without choices or usage opens the response only",
       {R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[]})"},
       0,
       lines({header_events(), "--"}),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamRun run = run_to_open_responses(c.chunks, c.flushes);
    EXPECT_EQ(run.events, c.events);
    EXPECT_EQ(run.warnings, c.warnings);
  }
}

}  // namespace
}  // namespace qx
