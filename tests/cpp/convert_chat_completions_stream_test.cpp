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
#include "convert/chat_completions/stream_adapters.hpp"
#include "convert/chat_completions/tool_call_accum.hpp"
#include "convert/open_responses_id.hpp"
#include "fixtures.hpp"
#include "stream_util.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "open_responses/collect.hpp"
#include "open_responses/decompose.hpp"

namespace qx {
namespace {

// Drives both Chat Completions stream converters, and the tool-call accumulator that sits between
// them, through tables of whole streams. Each run's output and warnings are compared as text
// against expected texts built by small builder functions. overlay re-serializes through the JSON
// writer, so built texts take the same form as the converters' output. with_ids swaps @kind
// index:extra@ tokens for IDs derived from the response id "c". The runners append "--" after each
// transform and "-- flush" (or "-- finish") before each flush, so every output line is tied to the
// input step that produced it. parse records a test failure on text that does not parse and then
// returns a default json::Value.
json::Value parse(std::string_view text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text << ": " << (v ? "" : v.error().text());
  // On failure the EXPECT above has already failed the test; a default json::Value is returned so
  // the caller can carry on and report further mismatches.
  return v ? std::move(*v) : json::Value();
}

// `base` with the members of the object `overlay` added or replaced.
std::string overlay(std::string_view base, std::string_view over) {
  // Both texts must parse to objects, since both are read with as_object. The members of `over`
  // are inserted one by one, and the merged object is serialized again, so even an `over` of {}
  // yields the writer's form of `base`.
  json::Value b = parse(base);
  json::Value o = parse(over);
  for (auto& m : o.as_object()) b.as_object().insert(m.key, m.value);
  return json::to_string(b);
}

// Item IDs in expected texts: "@msg0@", "@rs1@", "@fc2:call_a@", "@ctc0@"
// stand for the IDs derived from the response id "c" with that kind, output
// index and extra.
std::string with_ids(std::string s) {
  // Scans for an opening '@', takes the text up to the next '@' as the token, and restarts the
  // search just past the replacement. For "@fc2:call_a@" the token is "fc2:call_a": digits is 2,
  // so the prefix is "fc", the colon is at 3, the counter is stoull("2") = 2 and the extra is
  // "call_a". For "@msg0@" there is no colon, so substr runs to the end of the token and the
  // counter is 0.
  for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at)) {
    std::size_t end = s.find('@', at + 1);
    std::string token = s.substr(at + 1, end - at - 1);
    std::size_t digits = token.find_first_of("0123456789");
    std::string prefix = token.substr(0, digits);
    std::size_t colon = token.find(':');
    std::uint64_t counter = std::stoull(token.substr(digits, colon - digits));
    // Only "msg", "rs" and "fc" are matched; every other prefix, such as "ctc", falls through to
    // CustomToolCall.
    ItemIdKind kind = prefix == "msg"  ? ItemIdKind::Message
                      : prefix == "rs" ? ItemIdKind::Reasoning
                      : prefix == "fc" ? ItemIdKind::FunctionCall
                                       : ItemIdKind::CustomToolCall;
    // extra is a view into extra_text, which lives until derive_item_id has used it. A token
    // without a colon passes no extra, as in "@fc3@" for a call that never had an id.
    std::optional<std::string_view> extra;
    std::string extra_text;
    if (colon != std::string::npos) extra = extra_text = token.substr(colon + 1);
    std::string id = derive_item_id("c", kind, counter, extra);
    // Replaces end - at + 1 characters, which covers both '@' signs and the token between them.
    s.replace(at, end - at + 1, id);
    // Moving past the inserted ID keeps its own characters from being read as the start of another
    // token.
    at += id.size();
  }
  return s;
}

// Expected texts: one line per element (an element may hold several lines),
// each ending in a newline; item ID tokens replaced.
std::string lines(const std::vector<std::string>& ls) {
  // Each element gets a trailing newline, matching the runners, which end every event, marker and
  // warning with one. with_ids then runs once over the whole assembled text.
  std::string s;
  for (auto& l : ls) s += l + "\n";
  return with_ids(s);
}
// Separates elements with a newline but adds none after the last. A joined group placed into
// lines() therefore becomes several lines sharing that element's single trailing newline. An empty
// list gives an empty string.
std::string join(const std::vector<std::string>& ls) {
  std::string s;
  for (auto& l : ls) s += (s.empty() ? "" : "\n") + l;
  return s;
}

// ------------------------------------------------ Chat Completions -> Open Responses

// A chunk of the stream "c" with one choice; `extra` adds or replaces members
// of the chunk.
std::string chunk(std::string_view delta, std::string_view finish = "null", std::string_view extra = "{}") {
  // delta and finish are spliced in as raw JSON, so a finish reason is passed with its quotes, as
  // R"("stop")", and the default "null" is the JSON literal. The chunk id is always "c", the id
  // with_ids derives expected item IDs from.
  std::string base =
      R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":)" +
      std::string(delta) + R"(,"finish_reason":)" + std::string(finish) + "}]}";
  // The overlay works at the top level only. An extra of {"usage":...} adds usage beside the
  // choices. One that names "choices" replaces the whole array, which is how two_choices is
  // applied.
  return overlay(base, extra);
}
// A chunk with an empty choices array and a usage member. The tables place it both after and
// before the finish-reason chunk.
std::string usage_chunk(std::string_view usage) {
  return R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[],"usage":)" +
         std::string(usage) + "}";
}

// The response of every event, with members overlaid.
std::string response(std::string_view over = "{}") {
  // Every response object in the expected events starts from these members, with id "c", model "m"
  // and created_at 1 matching the chunk builder. Terminal events overlay status, output, usage,
  // error and incomplete_details on top.
  return overlay(R"({"created_at":1,"error":null,"id":"c","incomplete_details":null,"instructions":null,)"
                 R"("metadata":null,"model":"m","object":"response","output":[],"previous_response_id":null,)"
                 R"("status":"in_progress","temperature":null,"top_p":null})",
                 over);
}
// The created and in_progress pair, each carrying the in_progress response with empty output. The
// tables expect it exactly once, from the first chunk of the stream.
std::string header_events() {
  return join({R"({"response":)" + response() + R"(,"type":"response.created"})",
               R"({"response":)" + response() + R"(,"type":"response.in_progress"})"});
}
// A terminal event such as response.completed whose response is the base response with `over`
// overlaid.
std::string terminal(std::string_view type, std::string_view over) {
  return R"({"response":)" + response(over) + R"(,"type":")" + std::string(type) + "\"}";
}

// events holds each emitted event or chunk on its own line, interleaved with the step markers;
// warnings holds one warning object per line.
struct StreamRun {
  std::string events;
  std::string warnings;
};

// Serializes the warnings in the order taken, one per line with a trailing newline, so a run
// without warnings yields the empty string the cases write as "".
std::string warnings_text(std::vector<ConversionWarning>&& ws) {
  std::string s;
  for (auto& w : ws) s += json::to_string(write_conversion_warning(w)) + "\n";
  return s;
}

// Drives the converter through the text interface. Every event's
// sequence number must be its position in the whole stream; it is then left
// out of the text so the tables need not spell it.
StreamRun run_to_open_responses(const std::vector<std::string>& chunks, int flushes = 1) {
  // A fresh converter per run, so no state from one case reaches the next.
  auto conv = make_chat_completions_to_open_responses_stream_converter();
  StreamRun run;
  // One counter across all transforms and flushes, because numbering must continue over the whole
  // stream rather than restart per call.
  std::uint64_t seq = 0;
  // A failed transform or flush records a test failure and adds no lines, though the step marker
  // is still appended.
  auto take = [&](Outcome<json::Array> out) {
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    if (!out) return;
    for (auto& e : *out) {
      // Copied so that sequence_number can be erased without changing the returned array.
      json::Value ev = e;
      EXPECT_EQ(ev.as_object().find("sequence_number")->as_u64(), seq++) << json::to_string(e);
      ev.as_object().erase("sequence_number");
      run.events += json::to_string(ev) + "\n";
    }
  };
  for (auto& c : chunks) {
    // Each chunk goes in as text; the result is an Outcome holding the array of events that chunk
    // produced.
    take(testdata::transform_values(*conv, c));
    // The marker comes after a chunk's events, so the lines above each "--" are what that chunk
    // produced.
    run.events += "--\n";
  }
  for (int i = 0; i < flushes; ++i) {
    // Here the marker comes first, so the lines below "-- flush" are what that flush produced; a
    // flush that emits nothing leaves the marker on its own.
    run.events += "-- flush\n";
    take(testdata::flush_values(*conv));
  }
  // Warnings are taken once, after the last flush, so each expected list covers the whole stream
  // in emission order.
  run.warnings = warnings_text(conv->take_warnings());
  return run;
}

// An expected warning object; action is "dropped", "changed" or "added" in the tables, and field
// is the path the warning refers to.
std::string w(std::string_view field, std::string_view action, std::string_view message) {
  return R"({"action":")" + std::string(action) + R"(","field":")" + std::string(field) + R"(","message":")" +
         std::string(message) + "\"}";
}

// Frequent expected events.
std::string msg_added(std::string_view id, int oi) {
  // The added event of an assistant message with no content parts yet; id is usually an @msg…@
  // token that lines() resolves.
  return R"({"item":{"content":[],"id":")" + std::string(id) +
         R"(","role":"assistant","status":"in_progress","type":"message"},"output_index":)" + std::to_string(oi) +
         R"(,"type":"response.output_item.added"})";
}
// An output_text part with empty annotations and logprobs. With text "" it is the part that
// content_part.added carries.
std::string text_part(std::string_view text) {
  return R"({"annotations":[],"logprobs":[],"text":")" + std::string(text) + R"(","type":"output_text"})";
}
// ci is the content index within the message. It is 1 when a refusal part already holds index 0,
// as in the refusal case.
std::string text_part_added(std::string_view id, int oi, int ci) {
  return R"({"content_index":)" + std::to_string(ci) + R"(,"item_id":")" + std::string(id) + R"(","output_index":)" +
         std::to_string(oi) + R"(,"part":)" + text_part("") + R"(,"type":"response.content_part.added"})";
}
// One output_text.delta; logprobs is an empty array in every expected delta.
std::string text_delta(std::string_view id, int oi, int ci, std::string_view delta) {
  return R"({"content_index":)" + std::to_string(ci) + R"(,"delta":")" + std::string(delta) + R"(","item_id":")" +
         std::string(id) + R"(","logprobs":[],"output_index":)" + std::to_string(oi) +
         R"(,"type":"response.output_text.delta"})";
}
// The whole message with a single text part; status is "completed", or "incomplete" after the
// length finish reason.
std::string text_message(std::string_view id, std::string_view text, std::string_view status) {
  return R"({"content":[)" + text_part(text) + R"(],"id":")" + std::string(id) + R"(","role":"assistant","status":")" +
         std::string(status) + R"(","type":"message"})";
}
// The done events of a message holding one text part at content index 0.
std::string text_message_done(std::string_view id, int oi, std::string_view text, std::string_view status) {
  // The order is fixed: text done, then content part done, then item done, each with the final
  // accumulated text, for example "AB" after deltas "A" and "B".
  return join({R"({"content_index":0,"item_id":")" + std::string(id) + R"(","logprobs":[],"output_index":)" +
                   std::to_string(oi) + R"(,"text":")" + std::string(text) + R"(","type":"response.output_text.done"})",
               R"({"content_index":0,"item_id":")" + std::string(id) + R"(","output_index":)" + std::to_string(oi) +
                   R"(,"part":)" + text_part(text) + R"(,"type":"response.content_part.done"})",
               R"({"item":)" + text_message(id, text, status) + R"(,"output_index":)" + std::to_string(oi) +
                   R"(,"type":"response.output_item.done"})"});
}

// Usage without details. The expected output below maps prompt_tokens 3 to input_tokens,
// completion_tokens 2 to output_tokens, and total_tokens 5 to total_tokens.
constexpr std::string_view kUsage = R"({"prompt_tokens":3,"completion_tokens":2,"total_tokens":5})";
// Even with no details in the input, cached_tokens and reasoning_tokens appear in the output, both
// 0.
constexpr std::string_view kUsageOut =
    R"({"input_tokens":3,"input_tokens_details":{"cached_tokens":0},"output_tokens":2,)"
    R"("output_tokens_details":{"reasoning_tokens":0},"total_tokens":5})";

// flushes is how many times flush is called after the last chunk. With 0 the stream is never
// flushed, which the content_filter and error cases use because their terminal event arrives with
// the chunk.
struct ToOpenResponsesCase {
  const char* name;
  std::vector<std::string> chunks;
  int flushes;
  std::string events;    // "--" closes each transform, "-- flush" opens each flush
  std::string warnings;  // one warning object per line
};

// Each case runs a whole stream of chunks through a fresh converter, then compares every emitted
// event, step markers included, and the warning list.
TEST(ChatCompletionsToOpenResponsesStream, WholeStreams) {
  // Overlaid on a finish chunk, so usage arrives in the same chunk as the finish reason.
  const std::string fin_usage = R"({"usage":)" + std::string(kUsage) + "}";
  // With details: cached_tokens 2 and reasoning_tokens 4 carry over. audio_tokens 1 has no place
  // in the output and draws a dropped warning. accepted_prediction_tokens 0 is left out without a
  // warning, as the tool-call case expects.
  const std::string usage_details =
      R"({"prompt_tokens":3,"completion_tokens":2,"total_tokens":5,"prompt_tokens_details":{"cached_tokens":2,)"
      R"("audio_tokens":1},"completion_tokens_details":{"reasoning_tokens":4,"accepted_prediction_tokens":0}})";
  const std::string usage_details_out =
      R"({"input_tokens":3,"input_tokens_details":{"cached_tokens":2},"output_tokens":2,)"
      R"("output_tokens_details":{"reasoning_tokens":4},"total_tokens":5})";
  // The refusal part added at content index 0, opened by the first chunk's refusal in the refusal
  // case.
  const std::string refusal_added =
      R"({"content_index":0,"item_id":"@msg0@","output_index":0,"part":{"refusal":"","type":"refusal"},)"
      R"("type":"response.content_part.added"})";
  const std::string rs_added = R"({"item":{"id":"@rs0@","summary":[],"type":"reasoning"},"output_index":0,)"
                               R"("type":"response.output_item.added"})";
  // Closing events of a reasoning item whose summary holds one text: summary text done, summary
  // part done, then item done. The ID token uses the output index as its counter, so reasoning at
  // output index 2 gets "@rs2@".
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
  // Opening events of a reasoning item: item added with an empty summary, summary part added at
  // index 0, then the first delta. The chunk carrying the first reasoning_content emits all three.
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
  // The finished reasoning item as it appears in the terminal response's output list.
  auto rs_item = [](int oi, std::string_view text) {
    return R"({"id":"@rs)" + std::to_string(oi) + R"(@","summary":[{"text":")" + std::string(text) +
           R"(","type":"summary_text"}],"type":"reasoning"})";
  };
  // The parameters come in id, call, name, args order while the JSON lists arguments first. call
  // is "" for a call that never had an id, as with "@fc3@".
  auto fc_item = [](std::string_view id, std::string_view call, std::string_view name, std::string_view args,
                    std::string_view status) {
    return R"({"arguments":")" + std::string(args) + R"(","call_id":")" + std::string(call) + R"(","id":")" +
           std::string(id) + R"(","name":")" + std::string(name) + R"(","status":")" + std::string(status) +
           R"(","type":"function_call"})";
  };
  // type is "added" or "done" and is appended to "response.output_item.".
  auto item_event = [](std::string_view type, int oi, const std::string& item) {
    return R"({"item":)" + item + R"(,"output_index":)" + std::to_string(oi) + R"(,"type":"response.output_item.)" +
           std::string(type) + "\"}";
  };
  // In the tool-call case a call is added only once it has both an id and a name. call_b is
  // announced when "g" arrives, already holding arguments {"x":1}, and its type "Function" draws a
  // changed warning. All done events come with the finish reason, in output order. Index 2, which
  // never got an id, is announced at that point with an empty call_id. Index 3, never named, is
  // dropped with a warning.
  auto fc_done = [&](std::string_view id, int oi, std::string_view call, std::string_view name, std::string_view args) {
    return join({R"({"arguments":")" + std::string(args) + R"(","item_id":")" + std::string(id) +
                     R"(","output_index":)" + std::to_string(oi) +
                     R"(,"type":"response.function_call_arguments.done"})",
                 item_event("done", oi, fc_item(id, call, name, args, "completed"))});
  };
  // The finished message lists the text part before the refusal part, although the refusal opened
  // first at content index 0. The done events in the refusal case likewise close the text at index
  // 1 before the refusal at index 0.
  const std::string refusal_msg = R"({"content":[)" + text_part("A") +
                                  R"(,{"refusal":"No","type":"refusal"}],"id":"@msg0@","role":"assistant",)"
                                  R"("status":"completed","type":"message"})";
  const std::string two_choices =
      R"({"choices":[{"index":0,"delta":{"role":"user"},"logprobs":{"content":[]},"finish_reason":null},)"
      R"({"index":1,"delta":{"content":"X"},"finish_reason":null}]})";

  // Header events come with the first chunk, even one with empty choices, but a message is added
  // only when content arrives, so an empty content string opens nothing. Closing events and the
  // terminal event wait until both the finish reason and the usage have arrived, in either order.
  // A finish reason without usage is closed by the flush, with no usage in the response. With no
  // finish reason at all, the first flush emits response.incomplete with reason stream_ended and a
  // second flush adds nothing. Chunks after a terminal event start new items that keep counting,
  // such as @msg1@ at index 1.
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
       lines(
           {header_events(), msg_added("@msg0@", 0), refusal_added,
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
       lines(
           {header_events(), rs_open(0, "R"), "--", rs_events(0, "R"), msg_added("@msg1@", 1),
            text_part_added("@msg1@", 1, 0), text_delta("@msg1@", 1, 0, "A"), "--",
            text_message_done("@msg1@", 1, "A", "completed"), rs_open(2, "S"), "--", "-- flush", rs_events(2, "S"),
            terminal("response.incomplete", R"({"status":"incomplete","incomplete_details":{"reason":"stream_ended"},)"
                                            R"("output":[)" +
                                                rs_item(0, "R") + "," + text_message("@msg1@", "A", "completed") + "," +
                                                rs_item(2, "S") + "]}"),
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
       lines({header_events(),
              msg_added("@msg0@", 0),
              text_part_added("@msg0@", 0, 0),
              text_delta("@msg0@", 0, 0, "Hi"),
              "--",
              text_message_done("@msg0@", 0, "Hi", "completed"),
              item_event("added", 1, fc_item("@fc1:call_a@", "call_a", "f", "", "in_progress")),
              "--",
              "--",
              R"({"delta":"{}","item_id":"@fc1:call_a@","output_index":1,)"
              R"("type":"response.function_call_arguments.delta"})",
              item_event("added", 2, fc_item("@fc2:call_b@", "call_b", "g", R"({\"x\":1})", "in_progress")),
              "--",
              "--",
              "--",
              fc_done("@fc1:call_a@", 1, "call_a", "f", "{}"),
              fc_done("@fc2:call_b@", 2, "call_b", "g", R"({\"x\":1})"),
              item_event("added", 3, fc_item("@fc3@", "", "h", "", "in_progress")),
              fc_done("@fc3@", 3, "", "h", ""),
              terminal("response.completed",
                       R"({"status":"completed","output":[)" + text_message("@msg0@", "Hi", "completed") + "," +
                           fc_item("@fc1:call_a@", "call_a", "f", "{}", "completed") + "," +
                           fc_item("@fc2:call_b@", "call_b", "g", R"({\"x\":1})", "completed") + "," +
                           fc_item("@fc3@", "", "h", "", "completed") + R"(],"usage":)" + usage_details_out + "}"),
              "--",
              "-- flush"}),
       lines({w("choices[0].delta.tool_calls[1].type", "changed",
                "unsupported tool call type 'Function', inferred from payload when possible"),
              w("tool_calls[3].function.name", "dropped", "tool call finalized without a function name"),
              w("usage.prompt_tokens_details.audio_tokens", "dropped", "not supported in Open Responses usage")})},
      {"usage before the finish reason; length leaves the message incomplete",
       {chunk(R"({"content":"A"})"), usage_chunk(kUsage), chunk("{}", R"("length")")},
       1,
       lines({header_events(), msg_added("@msg0@", 0), text_part_added("@msg0@", 0, 0), text_delta("@msg0@", 0, 0, "A"),
              "--", "--", text_message_done("@msg0@", 0, "A", "incomplete"),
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
                                          R"("usage":)" +
                                              std::string(kUsageOut) + "}"),
              "--"}),
       ""},
      {"per-chunk warnings each time, once-per-stream warnings once",
       {chunk("{}", "null", R"({"system_fingerprint":"fp"})"), overlay(chunk("{}"), two_choices),
        overlay(chunk("{}"),
                overlay(two_choices, R"({"system_fingerprint":"fp","service_tier":"default","obfuscation":"o"})"))},
       1,
       lines({header_events(), "--", "--", "--", "-- flush",
              terminal("response.incomplete",
                       R"({"status":"incomplete","incomplete_details":{"reason":"stream_ended"}})")}),
       lines(
           {w("system_fingerprint", "dropped", "not supported in Open Responses streaming"),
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
       lines({header_events(), msg_added("@msg0@", 0), text_part_added("@msg0@", 0, 0), text_delta("@msg0@", 0, 0, "A"),
              "--", text_message_done("@msg0@", 0, "A", "completed"), "--",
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
  // SCOPED_TRACE labels any failure with the case name. Events and warnings are compared
  // separately, so a mismatch shows which of the two differs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamRun run = run_to_open_responses(c.chunks, c.flushes);
    EXPECT_EQ(run.events, c.events);
    EXPECT_EQ(run.warnings, c.warnings);
  }
}

// ------------------------------------------------ tool-call accumulation

// One tool-call delta, read as the stream chunk reader reads it.
ChatCompletionsStreamToolCall tool_call_delta(std::string_view json) {
  // Wraps the delta in a one-choice chunk's tool_calls list and reads it with the stream chunk
  // reader, so index, id, type, function and custom are parsed as they are during conversion. If
  // reading fails it records a test failure and returns a default tool call.
  auto c = read_chat_completions_stream_chunk(parse(chunk(R"({"tool_calls":[)" + std::string(json) + "]}")));
  EXPECT_TRUE(c) << (c ? "" : c.error().message);
  // The only tool call of the only choice.
  return c ? (*c->choices[0].delta.tool_calls)[0] : ChatCompletionsStreamToolCall{};
}

// Builds either item kind in the member order of the text it is compared with: a function call
// leads with arguments, while a custom tool call puts input between id and name. For example,
// custom_tool_call with id "@ctc0:k@", call "k", name "t" and text "q" gives call_id, id, input
// "q", name, status, then type.
std::string tool_item(std::string_view type, std::string_view id, std::string_view call, std::string_view name,
                      std::string_view text, std::string_view status) {
  const bool custom = type == "custom_tool_call";
  return std::string(custom ? "{" : R"({"arguments":")" + std::string(text) + R"(",)") + R"("call_id":")" +
         std::string(call) + R"(","id":")" + std::string(id) + (custom ? R"(","input":")" + std::string(text) : "") +
         R"(","name":")" + std::string(name) + R"(","status":")" + std::string(status) + R"(","type":")" +
         std::string(type) + "\"}";
}
// Wraps an item in output_item.added at output index oi.
std::string added(int oi, const std::string& item) {
  return R"({"item":)" + item + R"(,"output_index":)" + std::to_string(oi) + R"(,"type":"response.output_item.added"})";
}
// Wraps an item in output_item.done at output index oi; it is also used with -1 below, to compare
// finished items on their own.
std::string item_done(int oi, const std::string& item) {
  return R"({"item":)" + item + R"(,"output_index":)" + std::to_string(oi) + R"(,"type":"response.output_item.done"})";
}
// An arguments delta for a function call item.
std::string fc_delta(std::string_view id, int oi, std::string_view d) {
  return R"({"delta":")" + std::string(d) + R"(","item_id":")" + std::string(id) + R"(","output_index":)" +
         std::to_string(oi) + R"(,"type":"response.function_call_arguments.delta"})";
}
// An input delta for a custom tool call item. A function-style arguments piece sent to a custom
// call comes out as this event, as the first accumulation case shows.
std::string ctc_delta(std::string_view id, int oi, std::string_view d) {
  return R"({"delta":")" + std::string(d) + R"(","item_id":")" + std::string(id) + R"(","output_index":)" +
         std::to_string(oi) + R"(,"type":"response.custom_tool_call_input.delta"})";
}
// The done events of a finished function call or custom tool call.
std::string fc_finished(std::string_view id, int oi, std::string_view call, std::string_view name,
                        std::string_view args) {
  // Done events of a finished function call: arguments done with the full text, then item done
  // with status completed.
  return join({R"({"arguments":")" + std::string(args) + R"(","item_id":")" + std::string(id) + R"(","output_index":)" +
                   std::to_string(oi) + R"(,"type":"response.function_call_arguments.done"})",
               item_done(oi, tool_item("function_call", id, call, name, args, "completed"))});
}
// Done events of a finished custom tool call: input done with the full input, then item done with
// status completed.
std::string ctc_finished(std::string_view id, int oi, std::string_view call, std::string_view name,
                         std::string_view input) {
  return join({R"({"input":")" + std::string(input) + R"(","item_id":")" + std::string(id) + R"(","output_index":)" +
                   std::to_string(oi) + R"(,"type":"response.custom_tool_call_input.done"})",
               item_done(oi, tool_item("custom_tool_call", id, call, name, input, "completed"))});
}

// deltas are tool-call objects as they appear inside a chunk's tool_calls list, each fed to the
// accumulator in a separate step.
struct AccumulationCase {
  const char* name;
  std::vector<std::string> deltas;
  std::string events;  // "--" closes each delta, "-- finish" opens the finish
  std::string warnings;
};

// Feeds tool-call deltas straight into the accumulator. It checks which item kind each call
// becomes, the name and call id it ends with, the output order, and the warnings for conflicting
// types or payloads.
TEST(ChatCompletionsToolCallAccumulation, KindsNamesAndOrder) {
  // Raised when a function-typed delta carries only a custom payload; the call is then treated as
  // a custom tool call.
  const std::string inferred_custom =
      w("type", "changed", "tool call type=function carried only custom payload; inferred custom tool call");
  // Raised when a delta's type differs from the kind already fixed for that index; the first kind
  // stays.
  const std::string kept = w("type", "changed", "tool call type changed mid-stream; kept original type");
  // Raised when one delta carries both payloads; the function payload is used.
  const std::string both =
      w("tool_call", "changed",
        "tool call delta contained both function and custom payloads; defaulted to function payload");
  // Added items carry status in_progress; fc_finished and ctc_finished build the finished items
  // with status completed.
  auto fc = [](std::string_view id, std::string_view call, std::string_view name, std::string_view args) {
    return tool_item("function_call", id, call, name, args, "in_progress");
  };
  auto ctc = [](std::string_view id, std::string_view call, std::string_view name, std::string_view input) {
    return tool_item("custom_tool_call", id, call, name, input, "in_progress");
  };
  // An item is added only once its index has both an id and a name, so an id-only delta emits
  // nothing until the name arrives. Name pieces after the announcement are appended, "f" then "g"
  // giving "fg". A later id replaces the call_id ("k2") while the item ID keeps the first id "k".
  // Calls still unnamed at finish are dropped with a warning naming their index. A call never
  // given an id is announced at finish, after all the others.
  const std::vector<AccumulationCase> cases = {
      {"custom first, then untyped function arguments stream as custom input",
       {R"({"index":0,"id":"k","type":"custom","custom":{"name":"t"}})",
        R"({"index":0,"function":{"arguments":"ab"}})"},
       lines({added(0, ctc("@ctc0:k@", "k", "t", "")), "--", ctc_delta("@ctc0:k@", 0, "ab"), "--", "-- finish",
              ctc_finished("@ctc0:k@", 0, "k", "t", "ab")}),
       ""},
      {"custom type with only a function payload takes name and input from it",
       {R"({"index":0,"id":"k","type":"custom","function":{"name":"t","arguments":"q"}})"},
       lines({added(0, ctc("@ctc0:k@", "k", "t", "q")), "--", "-- finish", ctc_finished("@ctc0:k@", 0, "k", "t", "q")}),
       ""},
      {"function type with only a custom payload is a custom call",
       {R"({"index":0,"id":"k","type":"function","custom":{"name":"t","input":"q"}})"},
       lines({added(0, ctc("@ctc0:k@", "k", "t", "q")), "--", "-- finish", ctc_finished("@ctc0:k@", 0, "k", "t", "q")}),
       lines({inferred_custom})},
      {"that delta on a custom call: both warnings, its custom payload used",
       {R"({"index":0,"id":"k","type":"custom","custom":{"name":"t"}})",
        R"({"index":0,"type":"function","custom":{"input":"q"}})"},
       lines({added(0, ctc("@ctc0:k@", "k", "t", "")), "--", ctc_delta("@ctc0:k@", 0, "q"), "--", "-- finish",
              ctc_finished("@ctc0:k@", 0, "k", "t", "q")}),
       lines({inferred_custom, kept})},
      {"that delta on a function call: one warning, its custom payload unused",
       {R"({"index":0,"id":"k","type":"function","function":{"name":"f"}})",
        R"({"index":0,"type":"function","custom":{"input":"q"}})"},
       lines({added(0, fc("@fc0:k@", "k", "f", "")), "--", "--", "-- finish", fc_finished("@fc0:k@", 0, "k", "f", "")}),
       lines({inferred_custom})},
      {"function first, then a custom-typed delta: the kind stays",
       {R"({"index":0,"id":"k","type":"function","function":{"name":"f"}})",
        R"({"index":0,"type":"custom","custom":{"input":"q"}})"},
       lines({added(0, fc("@fc0:k@", "k", "f", "")), "--", "--", "-- finish", fc_finished("@fc0:k@", 0, "k", "f", "")}),
       lines({kept})},
      {"an unsupported type is inferred from the payload",
       {R"({"index":0,"id":"k","type":"Function","function":{"name":"f","arguments":"1"}})"},
       lines({added(0, fc("@fc0:k@", "k", "f", "1")), "--", "-- finish", fc_finished("@fc0:k@", 0, "k", "f", "1")}),
       lines({w("type", "changed", "unsupported tool call type 'Function', inferred from payload when possible")})},
      {"both payloads without a type default to the function payload",
       {R"({"index":0,"id":"k","function":{"name":"f"},"custom":{"name":"t"}})"},
       lines({added(0, fc("@fc0:k@", "k", "f", "")), "--", "-- finish", fc_finished("@fc0:k@", 0, "k", "f", "")}),
       lines({both})},
      {"an unsupported type with both payloads warns twice",
       {R"({"index":0,"id":"k","type":"x","function":{"name":"f"},"custom":{"name":"t"}})"},
       lines({added(0, fc("@fc0:k@", "k", "f", "")), "--", "-- finish", fc_finished("@fc0:k@", 0, "k", "f", "")}),
       lines({w("type", "changed", "unsupported tool call type 'x', inferred from payload when possible"), both})},
      {"an index with only an id keeps the id for the later name",
       {R"({"index":0,"id":"k"})", R"({"index":0,"function":{"name":"f"}})"},
       lines({"--", added(0, fc("@fc0:k@", "k", "f", "")), "--", "-- finish", fc_finished("@fc0:k@", 0, "k", "f", "")}),
       ""},
      {"a later id changes the call id but not the item ID; name pieces after the announcement",
       {R"({"index":0,"id":"k","function":{"name":"f","arguments":"{"}})",
        R"({"index":0,"id":"k2","function":{"name":"g","arguments":"}"}})"},
       lines({added(0, fc("@fc0:k@", "k", "f", "{")), "--", fc_delta("@fc0:k@", 0, "}"), "--", "-- finish",
              fc_finished("@fc0:k@", 0, "k2", "fg", "{}")}),
       ""},
      {"unnamed calls are dropped at finish",
       {R"({"index":0,"id":"k","type":"custom","custom":{"input":"1"}})", R"({"index":1,"id":"k2"})"},
       lines({"--", "--", "-- finish"}),
       lines({w("tool_calls[0].custom.name", "dropped", "tool call finalized without a custom tool name"),
              w("tool_calls[1].function.name", "dropped", "tool call finalized without a function name")})},
      {"output order follows first announcement; a call never given an id is announced at finish, last",
       {R"({"index":0,"function":{"name":"h"}})", R"({"index":2,"id":"b","function":{"name":"g"}})",
        R"({"index":1,"id":"a","function":{"name":"f"}})"},
       lines({"--", added(0, fc("@fc0:b@", "b", "g", "")), "--", added(1, fc("@fc1:a@", "a", "f", "")), "--",
              "-- finish", fc_finished("@fc0:b@", 0, "b", "g", ""), fc_finished("@fc1:a@", 1, "a", "f", ""),
              added(2, fc("@fc2@", "", "h", "")), fc_finished("@fc2@", 2, "", "h", "")}),
       ""},
  };
  // Each case gets fresh accumulators, counters, completed list and warnings, all handed to the
  // context below.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChatCompletionsToolCallAccumulators accumulators;
    // output_index starts at 0, so the first announced call gets index 0 and later calls follow in
    // announcement order.
    std::uint64_t seq = 0, output_index = 0;
    // The same response id that with_ids uses, so @fc0:k@ tokens resolve to the IDs the
    // accumulator derives.
    const std::string seed = "c";
    std::vector<OutputItem> completed;
    WarningContext warnings;
    // completed, warnings and accumulators are read back after finish through these same
    // variables.
    ChatCompletionsToolCallContext ctx{accumulators, seq, output_index, seed, completed, warnings};
    std::vector<OpenResponsesStreamEvent> events;
    std::string text;
    // Serializes the events produced so far without sequence_number, then clears the vector so the
    // next step appends only its own events.
    auto drain = [&] {
      for (auto& e : events) {
        json::Value v = write_open_responses_stream_event(e);
        v.as_object().erase("sequence_number");
        text += json::to_string(v) + "\n";
      }
      events.clear();
    };
    for (auto& d : c.deltas) {
      // Each delta's events are written before its "--" marker, so the lines above each marker
      // belong to that delta.
      accumulate_tool_call_delta(ctx, tool_call_delta(d), events);
      drain();
      text += "--\n";
    }
    text += "-- finish\n";
    // Finish closes every call still open with the given status, so every finished item in the
    // tables is completed.
    finish_tool_call_accumulators(ctx, ItemStatus::Completed, events);
    drain();
    EXPECT_EQ(text, c.events);
    std::string ws;
    for (auto& x : warnings.take_warnings()) ws += json::to_string(write_conversion_warning(x)) + "\n";
    EXPECT_EQ(ws, c.warnings);
    // Finishing leaves no accumulator behind, including for calls dropped for lacking a name.
    EXPECT_TRUE(accumulators.empty());
    // The finished items, in the order their done events came.
    std::string done_items;
    // Both sides are wrapped with item_done at index -1, so this comparison checks only the
    // finished items and their order against the done events in the expected text.
    for (auto& item : completed) done_items += item_done(-1, json::to_string(write_output_item(item)));
    std::string expected_done;
    // Walks every line of the expected text that begins an item event and keeps only the done
    // events. In the unnamed-calls case there are none, so completed must stay empty as well.
    for (std::size_t at = 0; (at = c.events.find(R"({"item":)", at)) != std::string::npos; ++at) {
      std::size_t end = c.events.find('\n', at);
      std::string line = c.events.substr(at, end - at);
      if (line.ends_with(R"("type":"response.output_item.done"})")) {
        json::Value v = parse(line);
        // Re-serializes only the item member, so it takes the same form as write_output_item's
        // output after serialization.
        expected_done += item_done(-1, json::to_string(*v.as_object().find("item")));
      }
    }
    EXPECT_EQ(done_items, expected_done);
  }
}

// ------------------------------------------------ Open Responses -> Chat Completions

std::string or_event(std::string_view json) { return overlay(json, R"({"sequence_number":0})"); }
std::string or_response(std::string_view over = "{}") {
  return overlay(R"({"id":"r","object":"response","created_at":1,"status":"in_progress","model":"m","output":[]})",
                 over);
}
std::string or_lifecycle(std::string_view type, std::string_view over = "{}") {
  return or_event(R"({"type":")" + std::string(type) + R"(","response":)" + or_response(over) + "}");
}

// An expected chunk of the stream "r"; `over` adds or replaces members.
std::string cc(std::string_view over) {
  return overlay(R"({"choices":[],"created":1,"id":"r","model":"m","object":"chat.completion.chunk"})", over);
}
std::string cc_delta(std::string_view delta, std::string_view finish = "null", std::string_view over = "{}") {
  return cc(overlay(R"({"choices":[{"delta":)" + std::string(delta) + R"(,"finish_reason":)" + std::string(finish) +
                        R"(,"index":0}]})",
                    over));
}
std::string role_chunk(std::string_view over = "{}") { return cc_delta(R"({"role":"assistant"})", "null", over); }

// The same marker scheme as the opposite direction, but each chunk is compared whole, with no
// member removed first.
StreamRun run_to_chat_completions(const std::vector<std::string>& events, int flushes = 1) {
  auto conv = make_open_responses_to_chat_completions_stream_converter();
  StreamRun run;
  auto take = [&](Outcome<json::Array> out) {
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    if (!out) return;
    for (auto& c : *out) run.events += json::to_string(c) + "\n";
  };
  for (auto& e : events) {
    take(testdata::transform_values(*conv, e));
    run.events += "--\n";
  }
  for (int i = 0; i < flushes; ++i) {
    run.events += "-- flush\n";
    take(testdata::flush_values(*conv));
  }
  run.warnings = warnings_text(conv->take_warnings());
  return run;
}

// chunks is the expected output: one Chat Completions chunk per line, between the step markers.
struct ToChatCompletionsCase {
  const char* name;
  std::vector<std::string> events;
  int flushes;
  std::string chunks;  // "--" closes each transform, "-- flush" opens each flush
  std::string warnings;
};

// Runs whole Open Responses event streams into Chat Completions chunks and checks both the chunks
// and the warnings.
TEST(OpenResponsesToChatCompletionsStream, WholeStreams) {
  // A single token logprob, attached to a text delta and a done event whose logprobs the converter
  // drops with warnings.
  const std::string logprob = R"({"token":"a","logprob":-0.5,"bytes":[97],"top_logprobs":[]})";
  // A function call prelude at output index 0 with inline arguments. In the prelude-order case
  // these are weighed against deltas already streamed for the item. A custom prelude "abcd" after
  // "ab" sends only "cd". "zz" after "xy" sends no arguments and warns of the conflict. "ab" after
  // "abc" sends none, without a warning.
  auto fc_added = [](std::string_view id, std::string_view call, std::string_view name, std::string_view args) {
    return or_event(R"({"type":"response.output_item.added","output_index":0,"item":{"type":"function_call","id":")" +
                    std::string(id) + R"(","call_id":")" + std::string(call) + R"(","name":")" + std::string(name) +
                    R"(","arguments":")" + std::string(args) + R"(","status":"in_progress"}})");
  };
  // The custom tool call prelude; its input plays the part that arguments play for a function
  // call.
  auto ctc_added = [](std::string_view id, std::string_view call, std::string_view name, std::string_view input) {
    return or_event(
        R"({"type":"response.output_item.added","output_index":0,"item":{"type":"custom_tool_call","id":")" +
        std::string(id) + R"(","call_id":")" + std::string(call) + R"(","name":")" + std::string(name) +
        R"(","input":")" + std::string(input) + R"(","status":"in_progress"}})");
  };
  auto args_delta = [](std::string_view type, std::string_view id, std::string_view d, std::string_view extra = "{}") {
    return or_event(overlay(R"({"type":"response.)" + std::string(type) + R"(.delta","item_id":")" + std::string(id) +
                                R"(","output_index":0,"delta":")" + std::string(d) + R"("})",
                            extra));
  };
  // A content part added to message m1 at content index 0. In the tables these events emit no
  // chunk.
  auto part_added = [](std::string_view part) {
    return or_event(
        R"({"type":"response.content_part.added","item_id":"m1","output_index":0,"content_index":0,"part":)" +
        std::string(part) + "}");
  };
  // An output item added at output index 0; the tables use it for message items and for items the
  // converter drops.
  auto item_added = [](std::string_view item) {
    return or_event(R"({"type":"response.output_item.added","output_index":0,"item":)" + std::string(item) + "}");
  };
  // An expected chunk whose delta holds one tool call. The tables number tool-call indexes in the
  // order calls are first seen, with function and custom calls sharing one count.
  auto tool_chunk = [](std::string_view call, std::string_view over = "{}") {
    return cc_delta(R"({"tool_calls":[)" + std::string(call) + "]}", "null", over);
  };
  // The warning for a delta whose item has not been announced yet; the converter then gives that
  // item its own tool-call index.
  auto before_prelude = [](bool custom) {
    return custom ? w("custom_tool_call_input.item_id", "added",
                      "custom tool call input delta arrived before tool-call prelude; synthesized tool-call index")
                  : w("function_call_arguments.item_id", "added",
                      "function call arguments delta arrived before tool-call prelude; synthesized tool-call index");
  };
  // Raised once, on the first chunk emitted before any header event; such chunks carry the values
  // in unset.
  const std::string no_header =
      w("response", "dropped",
        "emitting Chat Completions stream chunk before response header was observed; id/model/created may be unset");
  // Raised on each flush of a stream that never saw a terminal event, as the case flushed twice
  // shows.
  const std::string no_terminal =
      w("response", "dropped",
        "stream ended without terminal Open Responses event; final Chat Completions finish_reason was not emitted");
  // The header members of chunks emitted before any header: empty id and model, and created 0.
  const std::string unset = R"({"id":"","model":"","created":0})";
  const std::string dflt = R"({"service_tier":"default"})";
  const std::string flex = R"({"service_tier":"flex"})";
  // Open Responses usage in. The expected chunk maps input_tokens 3 to prompt_tokens and
  // output_tokens 2 to completion_tokens. It keeps cached_tokens 1, cache_write_tokens 2 and
  // reasoning_tokens 1, and adds audio_tokens 0 to both detail objects.
  const std::string usage =
      R"({"input_tokens":3,"input_tokens_details":{"cached_tokens":1,"cache_write_tokens":2},"output_tokens":2,)"
      R"("output_tokens_details":{"reasoning_tokens":1},"total_tokens":5})";
  const std::string usage_out =
      R"({"completion_tokens":2,"completion_tokens_details":{"audio_tokens":0,"reasoning_tokens":1},)"
      R"("prompt_tokens":3,"prompt_tokens_details":{"audio_tokens":0,"cache_write_tokens":2,"cached_tokens":1},)"
      R"("total_tokens":5})";

  // In the first case, lifecycle, item and part events emit nothing; the role chunk goes out just
  // before the first content. The id "other" on in_progress is ignored because the header is taken
  // only once, while service_tier follows the latest event and becomes "flex" on the terminal one.
  // An empty text delta still yields a chunk and output_text.done yields none. Usage follows the
  // finish chunk in a separate chunk with empty choices.
  const std::vector<ToChatCompletionsCase> cases = {
      {"text, refusal and reasoning deltas; the header taken once, the tier from the latest; usage",
       {or_lifecycle("response.created", R"({"service_tier":"auto"})"),
        or_lifecycle("response.in_progress", R"({"id":"other","service_tier":"default"})"),
        item_added(R"({"type":"message","id":"m1","status":"in_progress","role":"assistant","content":[]})"),
        part_added(R"({"type":"output_text","text":"","annotations":[],"logprobs":[]})"),
        or_event(R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,)"
                 R"("delta":"A","obfuscation":"x"})"),
        or_event(
            R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,"delta":""})"),
        or_event(R"({"type":"response.refusal.delta","item_id":"m1","output_index":0,"content_index":1,"delta":"N"})"),
        or_event(R"({"type":"response.reasoning_summary_text.delta","item_id":"r1","output_index":1,)"
                 R"("summary_index":0,"delta":"R","obfuscation":"y"})"),
        or_event(
            R"({"type":"response.reasoning.delta","item_id":"r1","output_index":1,"content_index":0,"delta":"T"})"),
        or_event(
            R"({"type":"response.output_text.done","item_id":"m1","output_index":0,"content_index":0,"text":"A"})"),
        or_lifecycle("response.completed", R"({"status":"completed","service_tier":"flex","usage":)" + usage + "}")},
       1,
       lines({"--",
              "--",
              "--",
              "--",
              role_chunk(dflt),
              cc_delta(R"({"content":"A"})", "null", overlay(dflt, R"({"obfuscation":"x"})")),
              "--",
              cc_delta(R"({"content":""})", "null", dflt),
              "--",
              cc_delta(R"({"refusal":"N"})", "null", dflt),
              "--",
              cc_delta(R"({"reasoning_content":"R"})", "null", overlay(dflt, R"({"obfuscation":"y"})")),
              "--",
              cc_delta(R"({"reasoning_content":"T"})", "null", dflt),
              "--",
              "--",
              cc_delta("{}", R"("stop")", flex),
              cc(overlay(flex, R"({"usage":)" + usage_out + "}")),
              "--",
              "-- flush"}),
       ""},
      {"tool-call preludes and deltas, function and custom sharing the count",
       {or_lifecycle("response.created"), fc_added("fc_1", "call_1", "f", ""),
        args_delta("function_call_arguments", "fc_1", "{}"), ctc_added("ct_1", "call_2", "t", ""),
        args_delta("custom_tool_call_input", "ct_1", "x", R"({"obfuscation":"o"})"), fc_added("fc_2", "", "", ""),
        or_event(
            R"({"type":"response.function_call_arguments.done","item_id":"fc_1","output_index":0,"arguments":"{}"})"),
        or_lifecycle("response.completed", R"({"status":"completed"})")},
       0,
       lines({"--", role_chunk(),
              tool_chunk(R"({"function":{"arguments":"","name":"f"},"id":"call_1","index":0,"type":"function"})"), "--",
              tool_chunk(R"({"function":{"arguments":"{}"},"index":0})"), "--",
              tool_chunk(R"({"custom":{"input":"","name":"t"},"id":"call_2","index":1,"type":"custom"})"), "--",
              tool_chunk(R"({"custom":{"input":"x"},"index":1})", R"({"obfuscation":"o"})"), "--",
              tool_chunk(R"({"function":{"arguments":""},"index":2,"type":"function"})"), "--", "--",
              cc_delta("{}", R"("tool_calls")"), "--"}),
       ""},
      {"deltas before their prelude: the prelude sends only what was not streamed",
       {or_lifecycle("response.created"), args_delta("function_call_arguments", "fc_a", "ab"),
        fc_added("fc_a", "call_a", "f", "ab"), args_delta("custom_tool_call_input", "ct_b", "ab"),
        ctc_added("ct_b", "call_b", "t", "abcd"), args_delta("function_call_arguments", "fc_c", "xy"),
        fc_added("fc_c", "call_c", "g", "zz"), args_delta("function_call_arguments", "fc_e", "abc"),
        fc_added("fc_e", "call_e", "h", "ab"), or_lifecycle("response.completed", R"({"status":"completed"})")},
       0,
       lines({"--",
              role_chunk(),
              tool_chunk(R"({"function":{"arguments":"ab"},"index":0})"),
              "--",
              tool_chunk(R"({"function":{"name":"f"},"id":"call_a","index":0,"type":"function"})"),
              "--",
              tool_chunk(R"({"custom":{"input":"ab"},"index":1})"),
              "--",
              tool_chunk(R"({"custom":{"input":"cd","name":"t"},"id":"call_b","index":1,"type":"custom"})"),
              "--",
              tool_chunk(R"({"function":{"arguments":"xy"},"index":2})"),
              "--",
              tool_chunk(R"({"function":{"name":"g"},"id":"call_c","index":2,"type":"function"})"),
              "--",
              tool_chunk(R"({"function":{"arguments":"abc"},"index":3})"),
              "--",
              tool_chunk(R"({"function":{"name":"h"},"id":"call_e","index":3,"type":"function"})"),
              "--",
              cc_delta("{}", R"("tool_calls")"),
              "--"}),
       lines({before_prelude(false), before_prelude(true), before_prelude(false),
              w("function_call.arguments", "dropped",
                "inline tool call arguments conflicted with previously emitted argument deltas"),
              before_prelude(false)})},
      {"argument deltas without a prelude or a tool call in the output finish with stop",
       {or_lifecycle("response.created"), args_delta("function_call_arguments", "fc_x", "1"),
        or_lifecycle("response.completed", R"({"status":"completed"})")},
       0,
       lines({"--", role_chunk(), tool_chunk(R"({"function":{"arguments":"1"},"index":0})"), "--",
              cc_delta("{}", R"("stop")"), "--"}),
       lines({before_prelude(false)})},
      {"an error event first: warned, then the missing header",
       {or_event(R"({"type":"error","message":"say \"no\""})")},
       2,
       lines({role_chunk(unset), cc_delta("{}", R"("error")", unset), "--", "-- flush", "-- flush"}),
       lines({w("error", "changed",
                R"(Open Responses error event (unknown) surfaced as finish_reason=\"error\": say \"no\")"),
              no_header})},
      {"content before the header; a stream without a terminal event warns on each flush",
       {or_event(
            R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,"delta":"A"})"),
        or_lifecycle("response.created"),
        or_event(
            R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,"delta":"B"})")},
       2,
       lines({role_chunk(unset), cc_delta(R"({"content":"A"})", "null", unset), "--", "--",
              cc_delta(R"({"content":"B"})"), "--", "-- flush", "-- flush"}),
       lines({no_header, no_terminal, no_terminal})},
      {"only unknown events",
       {or_event(R"({"type":"response.new_thing"})"), or_event(R"({"type":"Unknown"})")},
       1,
       lines({"--", "--", "-- flush"}),
       lines({w("type", "dropped", "unknown Open Responses stream event dropped"),
              w("type", "dropped", "unknown Open Responses stream event dropped")})},
      {"items, parts, logprobs and annotations that Chat Completions cannot carry",
       {or_lifecycle("response.created"),
        item_added(R"({"type":"message","id":"m1","status":"in_progress","role":"user","content":[]})"),
        item_added(R"({"type":"function_call_output","id":"o1","call_id":"c","output":"x","status":"completed"})"),
        item_added(R"({"type":"custom_tool_call_output","id":"o2","call_id":"c","output":"x","status":"completed"})"),
        item_added(R"({"type":"reasoning","id":"r1","summary":[]})"),
        item_added(R"({"type":"web_search_call","id":"w1","status":"completed"})"),
        item_added(R"({"type":"tool_search_call","id":"t1","arguments":{},"status":"completed"})"),
        item_added(R"({"type":"tool_search_output","id":"t2","tools":[],"status":"completed"})"),
        item_added(R"({"type":"shell_call","id":"s1"})"),
        part_added(R"({"type":"text","text":""})"),
        part_added(R"({"type":"summary_text","text":""})"),
        part_added(R"({"type":"reasoning_text","text":""})"),
        part_added(R"({"type":"input_text","text":""})"),
        part_added(R"({"type":"input_image"})"),
        part_added(R"({"type":"input_file"})"),
        part_added(R"({"type":"refusal","refusal":""})"),
        or_event(R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,)"
                 R"("delta":"A","logprobs":[)" +
                 logprob + "]}"),
        or_event(R"({"type":"response.output_text.done","item_id":"m1","output_index":0,"content_index":0,)"
                 R"("text":"A","logprobs":[)" +
                 logprob + "]}"),
        or_event(R"({"type":"response.output_text.annotation.added","item_id":"m1","output_index":0,)"
                 R"("content_index":0,"annotation_index":0,"annotation":{"type":"url_citation","url":"u",)"
                 R"("title":"t","start_index":0,"end_index":1}})"),
        or_event(R"({"type":"response.output_text.annotation.added","item_id":"m1","output_index":0,)"
                 R"("content_index":0,"annotation_index":1,"annotation":null})"),
        or_lifecycle("response.incomplete", R"({"status":"incomplete"})")},
       0,
       lines({"--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              "--",
              role_chunk(),
              cc_delta(R"({"content":"A"})"),
              "--",
              "--",
              "--",
              "--",
              cc_delta("{}", R"("length")"),
              "--"}),
       lines({w("role", "dropped", "non-assistant output message role is not valid in Chat Completions streaming"),
              w("function_call_output", "dropped", "not valid in Chat Completions streaming output"),
              w("custom_tool_call_output", "dropped", "not valid in Chat Completions streaming output"),
              w("web_search_call", "dropped", "not supported in Chat Completions streaming"),
              w("tool_search_call", "dropped", "not supported in Chat Completions streaming"),
              w("tool_search_output", "dropped", "not supported in Chat Completions streaming"),
              w("output_item.type", "dropped", "unknown Open Responses output item dropped"),
              w("content_part", "dropped",
                "non-output content part in output message is not representable in Chat Completions streaming"),
              w("content_part", "dropped",
                "non-output content part in output message is not representable in Chat Completions streaming"),
              w("content_part", "dropped",
                "non-output content part in output message is not representable in Chat Completions streaming"),
              w("content_part", "dropped", "input-type content in output"),
              w("content_part", "dropped", "input-type content in output"),
              w("content_part", "dropped", "input-type content in output"),
              w("output_text.logprobs", "dropped", "not supported in Chat Completions streaming"),
              w("output_text.logprobs", "dropped", "not supported in Chat Completions streaming"),
              w("annotation", "dropped", "not supported in Chat Completions streaming")})},
  };
  // In the error-first case, the error event produces the role chunk and an error finish with
  // unset header values, and its two flushes add neither chunks nor a missing-terminal warning.
  // When content comes before the header, the warning is raised once, and later chunks carry the
  // header's id "r".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamRun run = run_to_chat_completions(c.events, c.flushes);
    EXPECT_EQ(run.events, c.chunks);
    EXPECT_EQ(run.warnings, c.warnings);
  }
}

// The finish reason by the terminal response's status, whichever event carries it.
TEST(OpenResponsesToChatCompletionsStream, FinishReasonFromTerminalStatus) {
  // A completed function call; its presence in the output turns a completed status into the
  // tool_calls finish reason.
  const std::string call =
      R"({"type":"function_call","id":"f","call_id":"c","name":"n","arguments":"","status":"completed"})";
  // The status inside the response decides, not the event type: response.incomplete with status
  // completed gives stop, and response.completed with status failed gives error. in_progress and
  // queued also give stop. The error code is matched exactly, so "Content_filter" gives error
  // rather than content_filter.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {or_lifecycle("response.completed", R"({"status":"completed","output":[)" + call + "]}"), "tool_calls"},
      {or_lifecycle("response.completed", R"({"status":"completed"})"), "stop"},
      {or_lifecycle("response.completed", R"({"status":"in_progress"})"), "stop"},
      {or_lifecycle("response.completed", R"({"status":"queued"})"), "stop"},
      {or_lifecycle("response.completed", R"({"status":"failed"})"), "error"},
      {or_lifecycle("response.failed", R"({"status":"failed","error":{"code":"content_filter","message":"x"}})"),
       "content_filter"},
      {or_lifecycle("response.failed", R"({"status":"failed","error":{"code":"Content_filter","message":"x"}})"),
       "error"},
      {or_lifecycle("response.incomplete", R"({"status":"incomplete"})"), "length"},
      {or_lifecycle("response.incomplete", R"({"status":"completed"})"), "stop"},
  };
  // Each terminal event runs alone and is never flushed. The expected output is the role chunk and
  // then one finish chunk, both carrying the header from that terminal event, with no warnings.
  for (const auto& [event, reason] : cases) {
    SCOPED_TRACE(event);
    StreamRun run = run_to_chat_completions({event}, 0);
    EXPECT_EQ(run.events, lines({role_chunk(), cc_delta("{}", "\"" + reason + "\""), "--"}));
    EXPECT_EQ(run.warnings, "");
  }
}

}  // namespace
}  // namespace qx
