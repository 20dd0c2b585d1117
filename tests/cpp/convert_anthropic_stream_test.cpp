#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api.hpp"
#include "convert/anthropic/stream_from_anthropic.hpp"
#include "convert/anthropic/stream_to_anthropic.hpp"
#include "convert/open_responses_id.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "stream/dynamic.hpp"

namespace {

using qx::json::Value;

// Derived item IDs in the output, written back as kind(seed,counter[,extra])
// so that the expected texts stay readable while the IDs stay checked.
std::string name_ids(std::string text) {
  const char* seeds[] = {"msg_1", "msg_2"};
  const char* extras[] = {"toolu_1", "toolu_2"};
  struct Kind {
    qx::ItemIdKind kind;
    const char* name;
  };
  const Kind kinds[] = {{qx::ItemIdKind::Message, "msg"},
                        {qx::ItemIdKind::Reasoning, "rs"},
                        {qx::ItemIdKind::FunctionCall, "fc"}};
  auto replace = [&](const std::string& id, const std::string& token) {
    for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id, at))
      text.replace(at, id.size(), token);
  };
  for (const char* seed : seeds)
    for (const auto& k : kinds)
      for (std::uint64_t n = 0; n < 12; ++n) {
        std::string base = std::string(k.name) + "(" + seed + "," + std::to_string(n);
        replace(qx::derive_item_id(seed, k.kind, n), base + ")");
        if (k.kind == qx::ItemIdKind::FunctionCall)
          for (const char* extra : extras) replace(qx::derive_item_id(seed, k.kind, n, extra), base + "," + extra + ")");
      }
  return text;
}

// Every produced event on its own line, then "flush:" and what flush gave;
// a failed call shows as "error <kind>: <message>".
std::string drive(qx::StreamConverter& c, const std::vector<std::string>& events, bool flush = true) {
  std::string out;
  auto add = [&](const qx::Outcome<qx::json::Array>& r) {
    if (!r) {
      out += "error " + std::to_string(static_cast<int>(r.error().kind)) + ": " + r.error().message + "\n";
      return;
    }
    for (const auto& e : *r) out += qx::json::to_string(e) + "\n";
  };
  for (const auto& text : events) {
    auto value = qx::json::parse_value(text);
    EXPECT_TRUE(value) << text;
    if (value) add(c.transform(*value));
  }
  if (flush) {
    out += "flush:\n";
    add(c.flush());
  }
  return name_ids(std::move(out));
}

std::string warnings(qx::StreamConverter& c) { return qx::json::to_string(Value(c.take_warnings())); }

std::unique_ptr<qx::StreamConverter> from_anthropic() {
  return std::make_unique<qx::SingleStageStreamConverter<qx::AnthropicToOpenResponsesStreamConverter>>();
}
std::unique_ptr<qx::StreamConverter> to_anthropic() {
  return std::make_unique<qx::SingleStageStreamConverter<qx::OpenResponsesToAnthropicStreamConverter>>();
}

struct StreamCase {
  const char* name;
  std::vector<std::string> events;
  std::string expected;
  std::string expected_warnings;
};

}  // namespace

namespace {

// Anthropic events used by several streams.
const std::string kStart1 =
    R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"claude-x","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":10,"output_tokens":1,"cache_read_input_tokens":3,"cache_creation_input_tokens":2},"service_tier":"standard"}})";
const std::string kStart2 =
    R"({"type":"message_start","message":{"id":"msg_2","type":"message","role":"assistant","model":"claude-x","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":1,"output_tokens":0}}})";
const std::string kTextStart = R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})";
const std::string kStop = R"({"type":"content_block_stop","index":0})";
const std::string kEndTurn =
    R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"input_tokens":10,"output_tokens":7}})";
const std::string kMessageStop = R"({"type":"message_stop"})";


// Prints the actual text in paste-ready form when it differs.
void expect_text(const std::string& actual, const std::string& expected, const char* what) {
  EXPECT_EQ(actual, expected) << what << " was:\nR\"js(" << actual << ")js\"";
}

class FromAnthropic : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FromAnthropic, WholeStream) {
  const auto& p = GetParam();
  auto c = from_anthropic();
  expect_text(drive(*c, p.events), p.expected, "events");
  expect_text(warnings(*c), p.expected_warnings, "warnings");
}

std::string delta(std::string_view d) {
  return R"({"type":"content_block_delta","index":0,"delta":)" + std::string(d) + "}";
}
std::string block(std::string_view b) {
  return R"({"type":"content_block_start","index":0,"content_block":)" + std::string(b) + "}";
}
std::string stop_reason(std::string_view reason) {
  return R"({"type":"message_delta","delta":{"stop_reason":")" + std::string(reason) +
         R"(","stop_sequence":null},"usage":{"input_tokens":10,"output_tokens":7}})";
}

const std::string kHello = delta(R"({"type":"text_delta","text":"Hello"})");
const std::string kWorld = delta(R"({"type":"text_delta","text":" world"})");
const std::string kToolUse1 = block(R"({"type":"tool_use","id":"toolu_1","name":"get_weather","input":{}})");
const std::string kToolUse2 = block(R"({"type":"tool_use","id":"toolu_2","name":"get_time","input":{}})");
const std::string kThinking = block(R"({"type":"thinking","thinking":"","signature":""})");
const std::string kWebSearch = block(R"({"type":"server_tool_use","id":"srvtoolu_1","name":"web_search","input":{}})");
const std::string kWebSearchWithQuery =
    block(R"({"type":"server_tool_use","id":"srvtoolu_2","name":"web_search","input":{"query":"tides"}})");
const std::string kWebResult = block(
    R"({"type":"web_search_tool_result","tool_use_id":"srvtoolu_1","content":[{"type":"web_search_result","url":"https://a.example/","title":"A","encrypted_content":"","page_age":null},{"type":"web_search_result","url":"https://b.example/","title":"","encrypted_content":"enc"}]})");
const std::string kWebResult2 = block(
    R"({"type":"web_search_tool_result","tool_use_id":"srvtoolu_2","content":[{"type":"web_search_result","url":"https://c.example/","title":"","encrypted_content":""}]})");
const std::string kQueryDelta = delta(R"({"type":"input_json_delta","partial_json":"{\"query\":"})");
const std::string kQueryDelta2 = delta(R"({"type":"input_json_delta","partial_json":"\"weather\"}"})");

INSTANTIATE_TEST_SUITE_P(
    Streams, FromAnthropic,
    ::testing::Values(
        StreamCase{"text",
                   {kStart1, kTextStart, R"({"type":"ping"})", kHello, kWorld, kStop, kEndTurn, kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"sequence_number":4,"type":"keepalive"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"type":"response.output_text.delta"}
{"content_index":0,"delta":" world","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":6,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":7,"text":"Hello world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello world","type":"output_text"},"sequence_number":8,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello world","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":9,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello world","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":10,"type":"response.completed"}
flush:
)js",
                   R"js([])js"},
        StreamCase{"parallel_tool_use",
                   {kStart1, kTextStart, kHello, kStop, kToolUse1,
                    delta(R"({"type":"input_json_delta","partial_json":"{\"city\":"})"),
                    delta(R"({"type":"input_json_delta","partial_json":"\"Paris\"}"})"), kStop, kToolUse2,
                    delta(R"({"type":"input_json_delta","partial_json":""})"), kStop, stop_reason("tool_use"),
                    kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"arguments":"","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"in_progress","type":"function_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"delta":"{\"city\":","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":9,"type":"response.function_call_arguments.delta"}
{"delta":"\"Paris\"}","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":10,"type":"response.function_call_arguments.delta"}
{"arguments":"{\"city\":\"Paris\"}","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":11,"type":"response.function_call_arguments.done"}
{"item":{"arguments":"{\"city\":\"Paris\"}","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},"output_index":1,"sequence_number":12,"type":"response.output_item.done"}
{"item":{"arguments":"","call_id":"toolu_2","id":"fc(msg_1,2,toolu_2)","name":"get_time","status":"in_progress","type":"function_call"},"output_index":2,"sequence_number":13,"type":"response.output_item.added"}
{"delta":"","item_id":"fc(msg_1,2,toolu_2)","output_index":2,"sequence_number":14,"type":"response.function_call_arguments.delta"}
{"arguments":"","item_id":"fc(msg_1,2,toolu_2)","output_index":2,"sequence_number":15,"type":"response.function_call_arguments.done"}
{"item":{"arguments":"","call_id":"toolu_2","id":"fc(msg_1,2,toolu_2)","name":"get_time","status":"completed","type":"function_call"},"output_index":2,"sequence_number":16,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"arguments":"{\"city\":\"Paris\"}","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},{"arguments":"","call_id":"toolu_2","id":"fc(msg_1,2,toolu_2)","name":"get_time","status":"completed","type":"function_call"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":17,"type":"response.completed"}
flush:
)js",
                   R"js([])js"},
        StreamCase{"thinking_with_signature",
                   {kStart1, kThinking, delta(R"({"type":"thinking_delta","thinking":"Let me "})"),
                    delta(R"({"type":"thinking_delta","thinking":"think."})"),
                    delta(R"({"type":"citations_delta","citation":{"type":"char_location","cited_text":"x","document_index":0,"document_title":"d","start_char_index":0,"end_char_index":1}})"),
                    delta(R"({"type":"signature_delta","signature":"sig"})"),
                    delta(R"({"type":"signature_delta","signature":"42"})"), kStop, kTextStart, kHello, kStop,
                    kEndTurn, kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"id":"rs(msg_1,0)","summary":[],"type":"reasoning"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"item_id":"rs(msg_1,0)","output_index":0,"part":{"text":"","type":"summary_text"},"sequence_number":3,"summary_index":0,"type":"response.reasoning_summary_part.added"}
{"delta":"Let me ","item_id":"rs(msg_1,0)","output_index":0,"sequence_number":4,"summary_index":0,"type":"response.reasoning_summary_text.delta"}
{"delta":"think.","item_id":"rs(msg_1,0)","output_index":0,"sequence_number":5,"summary_index":0,"type":"response.reasoning_summary_text.delta"}
{"item_id":"rs(msg_1,0)","output_index":0,"sequence_number":6,"summary_index":0,"text":"Let me think.","type":"response.reasoning_summary_text.done"}
{"item_id":"rs(msg_1,0)","output_index":0,"part":{"text":"Let me think.","type":"summary_text"},"sequence_number":7,"summary_index":0,"type":"response.reasoning_summary_part.done"}
{"item":{"encrypted_content":"sig42","id":"rs(msg_1,0)","summary":[{"text":"Let me think.","type":"summary_text"}],"type":"reasoning"},"output_index":0,"sequence_number":8,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_1,1)","role":"assistant","status":"in_progress","type":"message"},"output_index":1,"sequence_number":9,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":10,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,1)","logprobs":[],"output_index":1,"sequence_number":11,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,1)","logprobs":[],"output_index":1,"sequence_number":12,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":13,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,1)","role":"assistant","status":"completed","type":"message"},"output_index":1,"sequence_number":14,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"encrypted_content":"sig42","id":"rs(msg_1,0)","summary":[{"text":"Let me think.","type":"summary_text"}],"type":"reasoning"},{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,1)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":15,"type":"response.completed"}
flush:
)js",
                   R"js([{"action":"dropped","field":"content_block_delta","message":"citations_delta (char_location) received for non-text block (thinking), dropped"}])js"},
        StreamCase{"redacted_thinking",
                   {kStart2, block(R"({"type":"redacted_thinking","data":"opaque"})"), kStop, kTextStart, kHello,
                    kStop, kEndTurn, kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"encrypted_content":"opaque","id":"rs(msg_2,0)","summary":[],"type":"reasoning"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"item":{"encrypted_content":"opaque","id":"rs(msg_2,0)","summary":[],"type":"reasoning"},"output_index":0,"sequence_number":3,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_2,1)","role":"assistant","status":"in_progress","type":"message"},"output_index":1,"sequence_number":4,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_2,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":5,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_2,1)","logprobs":[],"output_index":1,"sequence_number":6,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_2,1)","logprobs":[],"output_index":1,"sequence_number":7,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_2,1)","output_index":1,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":8,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_2,1)","role":"assistant","status":"completed","type":"message"},"output_index":1,"sequence_number":9,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"encrypted_content":"opaque","id":"rs(msg_2,0)","summary":[],"type":"reasoning"},{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_2,1)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":10,"type":"response.completed"}
flush:
)js",
                   R"js([])js"},
        StreamCase{"web_search_with_results_and_citations",
                   {kStart1, kTextStart, kHello, kStop, kWebSearch, kQueryDelta, kQueryDelta2, kStop, kWebResult,
                    kStop, kTextStart, kWorld,
                    delta(R"({"type":"citations_delta","citation":{"type":"web_search_result_location","cited_text":"world","encrypted_index":"e","title":"A","url":"https://a.example/"}})"),
                    delta(R"({"type":"citations_delta","citation":{"type":"char_location","cited_text":"x","document_index":0,"document_title":"d","start_char_index":0,"end_char_index":1}})"),
                    kStop, kEndTurn, kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"id":"srvtoolu_1","status":"in_progress","type":"web_search_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":9,"type":"response.web_search_call.in_progress"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":10,"type":"response.web_search_call.searching"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":11,"type":"response.web_search_call.completed"}
{"item":{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"},"output_index":1,"sequence_number":12,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_1,2)","role":"assistant","status":"in_progress","type":"message"},"output_index":2,"sequence_number":13,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":14,"type":"response.content_part.added"}
{"content_index":0,"delta":" world","item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":15,"type":"response.output_text.delta"}
{"annotation":{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"},"annotation_index":0,"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"sequence_number":16,"type":"response.output_text.annotation.added"}
{"content_index":0,"item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":17,"text":" world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"}],"logprobs":[],"text":" world","type":"output_text"},"sequence_number":18,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"}],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"completed","type":"message"},"output_index":2,"sequence_number":19,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"},{"content":[{"annotations":[{"end_index":6,"start_index":1,"title":"A","type":"url_citation","url":"https://a.example/"}],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":20,"type":"response.completed"}
flush:
)js",
                   R"js([{"action":"dropped","field":"web_search_result.title","message":"not supported in Open Responses"},{"action":"dropped","field":"web_search_result.encrypted_content","message":"not supported in Open Responses"},{"action":"dropped","field":"citation","message":"non-URL citation type or no generated text span available"}])js"},
        StreamCase{"tool_search",
                   {kStart1, kTextStart, kHello, kStop,
                    block(R"({"type":"server_tool_use","id":"srvtoolu_3","name":"tool_search_tool_bm25","input":{}})"),
                    kQueryDelta, kQueryDelta2, kStop,
                    block(R"({"type":"tool_search_tool_result","tool_use_id":"srvtoolu_3","content":{"type":"tool_search_tool_search_result","tool_references":[{"type":"tool_reference","tool_name":"get_weather"}]}})"),
                    kStop,
                    block(R"({"type":"tool_search_tool_result","tool_use_id":"srvtoolu_4","content":{"type":"tool_search_tool_result_error","error_code":"too_many_requests"}})"),
                    kStop, kEndTurn, kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"arguments":{"query":"weather"},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":1,"sequence_number":7,"type":"response.output_item.added"}
{"item":{"arguments":{"query":"weather"},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.done"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[{"name":"get_weather","type":"function"}],"type":"tool_search_output"},"output_index":2,"sequence_number":9,"type":"response.output_item.added"}
{"item":{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[{"name":"get_weather","type":"function"}],"type":"tool_search_output"},"output_index":2,"sequence_number":10,"type":"response.output_item.done"}
{"item":{"arguments":{},"execution":"server","id":"srvtoolu_4","status":"incomplete","type":"tool_search_call"},"output_index":3,"sequence_number":11,"type":"response.output_item.added"}
{"item":{"arguments":{},"execution":"server","id":"srvtoolu_4","status":"incomplete","type":"tool_search_call"},"output_index":3,"sequence_number":12,"type":"response.output_item.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":13,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"arguments":{"query":"weather"},"execution":"server","id":"srvtoolu_3","status":"completed","type":"tool_search_call"},{"call_id":"srvtoolu_3","execution":"server","id":"srvtoolu_3_output","status":"completed","tools":[{"name":"get_weather","type":"function"}],"type":"tool_search_output"},{"arguments":{},"execution":"server","id":"srvtoolu_4","status":"incomplete","type":"tool_search_call"},{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":14,"type":"response.completed"}
flush:
)js",
                   R"js([{"action":"changed","field":"tool_search_tool_result","message":"tool_search_tool_result error: too_many_requests"}])js"},
        StreamCase{"max_tokens_stop",
                   {kStart1, kTextStart, kHello, kStop, kToolUse1,
                    delta(R"({"type":"input_json_delta","partial_json":"{\"ci"})"), kStop, kTextStart, kWorld, kStop,
                    stop_reason("max_tokens"), kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"arguments":"","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"in_progress","type":"function_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"delta":"{\"ci","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":9,"type":"response.function_call_arguments.delta"}
{"arguments":"{\"ci","item_id":"fc(msg_1,1,toolu_1)","output_index":1,"sequence_number":10,"type":"response.function_call_arguments.done"}
{"item":{"arguments":"{\"ci","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},"output_index":1,"sequence_number":11,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_1,2)","role":"assistant","status":"in_progress","type":"message"},"output_index":2,"sequence_number":12,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":13,"type":"response.content_part.added"}
{"content_index":0,"delta":" world","item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":14,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,2)","logprobs":[],"output_index":2,"sequence_number":15,"text":" world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,2)","output_index":2,"part":{"annotations":[],"logprobs":[],"text":" world","type":"output_text"},"sequence_number":16,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"incomplete","type":"message"},"output_index":2,"sequence_number":17,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":{"reason":"max_output_tokens"},"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"arguments":"{\"ci","call_id":"toolu_1","id":"fc(msg_1,1,toolu_1)","name":"get_weather","status":"completed","type":"function_call"},{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_1,2)","role":"assistant","status":"incomplete","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"incomplete","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":18,"type":"response.incomplete"}
flush:
)js",
                   R"js([])js"},
        StreamCase{"error_before_and_after_message_start",
                   {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", kStart1,
                    kTextStart, kHello,
                    R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"},
                   R"js(error 0: Anthropic error before response started: Overloaded
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":5,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":{"code":"overloaded_error","message":"Overloaded"},"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"failed","temperature":null,"top_p":null},"sequence_number":6,"type":"response.failed"}
flush:
)js",
                   R"js([])js"},
        StreamCase{"flush_without_terminal_event", {kStart1, kTextStart, kHello}, R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
flush:
)js", R"js([])js"},
        StreamCase{"two_messages_with_web_search",
                   {kStart1, kTextStart, kHello, kStop, kWebSearch, kQueryDelta, kQueryDelta2, kStop, kWebResult,
                    kStop, kEndTurn, kMessageStop, kStart2, kWebSearchWithQuery, kStop, kWebResult2, kStop,
                    kTextStart, kWorld, kStop, kEndTurn, kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"delta":"Hello","item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":5,"text":"Hello","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"},"sequence_number":6,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":7,"type":"response.output_item.done"}
{"item":{"id":"srvtoolu_1","status":"in_progress","type":"web_search_call"},"output_index":1,"sequence_number":8,"type":"response.output_item.added"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":9,"type":"response.web_search_call.in_progress"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":10,"type":"response.web_search_call.searching"}
{"item_id":"srvtoolu_1","output_index":1,"sequence_number":11,"type":"response.web_search_call.completed"}
{"item":{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"},"output_index":1,"sequence_number":12,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"Hello","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},{"action":{"query":"weather","sources":[{"type":"url","url":"https://a.example/"},{"type":"url","url":"https://b.example/"}],"type":"search"},"id":"srvtoolu_1","status":"completed","type":"web_search_call"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":13,"type":"response.completed"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":14,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":1}},"sequence_number":15,"type":"response.in_progress"}
{"item":{"id":"srvtoolu_2","status":"in_progress","type":"web_search_call"},"output_index":2,"sequence_number":16,"type":"response.output_item.added"}
{"item_id":"srvtoolu_2","output_index":2,"sequence_number":17,"type":"response.web_search_call.in_progress"}
{"item_id":"srvtoolu_2","output_index":2,"sequence_number":18,"type":"response.web_search_call.searching"}
{"item_id":"srvtoolu_2","output_index":2,"sequence_number":19,"type":"response.web_search_call.completed"}
{"item":{"action":{"query":"tides","sources":[{"type":"url","url":"https://c.example/"}],"type":"search"},"id":"srvtoolu_2","status":"completed","type":"web_search_call"},"output_index":2,"sequence_number":20,"type":"response.output_item.done"}
{"item":{"content":[],"id":"msg(msg_2,3)","role":"assistant","status":"in_progress","type":"message"},"output_index":3,"sequence_number":21,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_2,3)","output_index":3,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":22,"type":"response.content_part.added"}
{"content_index":0,"delta":" world","item_id":"msg(msg_2,3)","logprobs":[],"output_index":3,"sequence_number":23,"type":"response.output_text.delta"}
{"content_index":0,"item_id":"msg(msg_2,3)","logprobs":[],"output_index":3,"sequence_number":24,"text":" world","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_2,3)","output_index":3,"part":{"annotations":[],"logprobs":[],"text":" world","type":"output_text"},"sequence_number":25,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_2,3)","role":"assistant","status":"completed","type":"message"},"output_index":3,"sequence_number":26,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_2","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"action":{"query":"tides","sources":[{"type":"url","url":"https://c.example/"}],"type":"search"},"id":"srvtoolu_2","status":"completed","type":"web_search_call"},{"content":[{"annotations":[],"logprobs":[],"text":" world","type":"output_text"}],"id":"msg(msg_2,3)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"status":"completed","temperature":null,"top_p":null,"usage":{"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":7,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":17}},"sequence_number":27,"type":"response.completed"}
flush:
)js",
                   R"js([{"action":"dropped","field":"web_search_result.title","message":"not supported in Open Responses"},{"action":"dropped","field":"web_search_result.encrypted_content","message":"not supported in Open Responses"}])js"},
        StreamCase{"dropped_input",
                   {kStart1, R"({"type":"content_block_start","index":0,"content_block":{"type":"mystery"}})",
                    block(R"({"type":"server_tool_use","id":"s","name":"code_execution","input":{}})"),
                    delta(R"({"type":"mystery_delta"})"), R"({"type":"mystery_event"})", kTextStart,
                    delta(R"({"type":"input_json_delta","partial_json":"{}"})"),
                    delta(R"({"type":"thinking_delta","thinking":"lost"})"), kStop, kStop, kMessageStop},
                   R"js({"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":0,"type":"response.created"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[],"previous_response_id":null,"service_tier":"default","status":"in_progress","temperature":null,"top_p":null,"usage":{"input_tokens":15,"input_tokens_details":{"cache_write_tokens":2,"cached_tokens":3},"output_tokens":1,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":16}},"sequence_number":1,"type":"response.in_progress"}
{"item":{"content":[],"id":"msg(msg_1,0)","role":"assistant","status":"in_progress","type":"message"},"output_index":0,"sequence_number":2,"type":"response.output_item.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":3,"type":"response.content_part.added"}
{"content_index":0,"item_id":"msg(msg_1,0)","logprobs":[],"output_index":0,"sequence_number":4,"text":"","type":"response.output_text.done"}
{"content_index":0,"item_id":"msg(msg_1,0)","output_index":0,"part":{"annotations":[],"logprobs":[],"text":"","type":"output_text"},"sequence_number":5,"type":"response.content_part.done"}
{"item":{"content":[{"annotations":[],"logprobs":[],"text":"","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"},"output_index":0,"sequence_number":6,"type":"response.output_item.done"}
{"response":{"created_at":0,"error":null,"id":"msg_1","incomplete_details":null,"instructions":null,"metadata":null,"model":"claude-x","object":"response","output":[{"content":[{"annotations":[],"logprobs":[],"text":"","type":"output_text"}],"id":"msg(msg_1,0)","role":"assistant","status":"completed","type":"message"}],"previous_response_id":null,"service_tier":"default","status":"completed","temperature":null,"top_p":null},"sequence_number":7,"type":"response.completed"}
flush:
)js",
                   R"js([{"action":"dropped","field":"content_block","message":"unknown content block type"},{"action":"dropped","field":"server_tool_use","message":"unsupported server tool 'code_execution'"},{"action":"dropped","field":"content_block_delta.delta.type","message":"unknown Anthropic Messages stream delta dropped"},{"action":"dropped","field":"type","message":"unknown Anthropic Messages stream event dropped"}])js"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
