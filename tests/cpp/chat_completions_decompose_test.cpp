// The Chat Completions decomposer: the exact chunk list and warnings per
// message shape, and decompose then collect over the recorded responses,
// which gives the response back up to what neither a delta nor the collector
// carries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/collect.hpp"
#include "chat_completions_openai/decompose.hpp"
#include "json/write.hpp"
#include "collector_util.hpp"
#include "fixtures.hpp"

namespace qx {
namespace {

// One written chunk per line, then one warning per line; or the failure.
std::string decompose(std::string_view payload) {
  // Parse failures are marked "parse:" so they cannot be taken for a decompose failure, which must
  // be of kind InvalidInput.
  auto parsed = parse_chat_completions_response(payload);
  if (!parsed) return "parse: " + parsed.error().message;
  auto out = decompose_chat_completions_response_to_stream(std::move(parsed->value));
  if (!out) {
    EXPECT_EQ(out.error().kind, ConversionFailure::Kind::InvalidInput);
    return "InvalidInput: " + out.error().message;
  }
  std::string s;
  // Chunks are written first and warnings after, each with a trailing newline, so every expected
  // text except a failure ends with a newline.
  for (auto& c : out->value) {
    s += json::to_string(write_chat_completions_stream_chunk(c));
    s += '\n';
  }
  for (auto& w : out->warnings) {
    s += json::to_string(write_conversion_warning(w));
    s += '\n';
  }
  return s;
}

// The header is fixed at id "r", created 5 and model "m". extra is inserted before "choices", so
// it must end with a comma; it relies on the parser accepting members in any order.
std::string response(std::string_view choices, std::string_view extra = "") {
  return std::string(R"({"id":"r","object":"chat.completion","created":5,"model":"m",)") + std::string(extra) +
         R"("choices":[)" + std::string(choices) + "]}";
}

// A written chunk of response "r" with one choice (index `index`) holding
// the delta and finish reason.
std::string delta_chunk(std::string_view delta, std::string_view finish = "null", std::string_view index = "0",
                        std::string_view extra = "") {
  // The written chunk lists members in sorted key order (choices, created, id, model, object). So
  // extra goes last, must start with a comma, and may hold only members that sort after "object",
  // such as service_tier or system_fingerprint. finish defaults to the JSON literal null and index
  // to 0.
  return R"({"choices":[{"delta":)" + std::string(delta) + R"(,"finish_reason":)" + std::string(finish) +
         R"(,"index":)" + std::string(index) + R"(}],"created":5,"id":"r","model":"m","object":"chat.completion.chunk")" +
         std::string(extra) + "}\n";
}

// The cases pin the chunk sequence. It opens with a chunk holding the role and empty content, then
// one chunk per non-empty text in reasoning, content, refusal order, then the tool calls. A
// closing chunk carries an empty delta and the finish reason, and usage comes alone in a chunk
// with no choices. The choice index is copied (2 in the second case), and the header members
// repeat on every chunk.
TEST(ChatCompletionsDecompose, ChunksPerMessageShape) {
  // Fourth case: what a delta cannot carry does not stop the chunks. Extra choices are warned
  // about first with their count, then annotations with their count (2), then audio and logprobs,
  // each once. Fifth case: a response with no choices is a failure even when usage is present.
  struct Case {
    const char* name;
    std::string payload;
    std::string expected;
  } cases[] = {
      {"content only, with usage",
       response(R"({"index":0,"message":{"role":"assistant","content":"hi"},"finish_reason":"stop"})",
                R"("usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3},)"),
       delta_chunk(R"({"content":"","role":"assistant"})") + delta_chunk(R"({"content":"hi"})") +
           delta_chunk("{}", R"("stop")") +
           R"({"choices":[],"created":5,"id":"r","model":"m","object":"chat.completion.chunk","usage":{"completion_tokens":2,"prompt_tokens":1,"total_tokens":3}})"
           "\n"},
      {"reasoning, content, refusal in that order; the header members on every chunk",
       response(R"({"index":2,"message":{"role":"assistant","content":"c","refusal":"no","reasoning_content":"r"}})",
                R"("system_fingerprint":"fp","service_tier":"flex",)"),
       delta_chunk(R"({"content":"","role":"assistant"})", "null", "2", R"(,"service_tier":"flex","system_fingerprint":"fp")") +
           delta_chunk(R"({"reasoning_content":"r"})", "null", "2", R"(,"service_tier":"flex","system_fingerprint":"fp")") +
           delta_chunk(R"({"content":"c"})", "null", "2", R"(,"service_tier":"flex","system_fingerprint":"fp")") +
           delta_chunk(R"({"refusal":"no"})", "null", "2", R"(,"service_tier":"flex","system_fingerprint":"fp")") +
           delta_chunk("{}", "null", "2", R"(,"service_tier":"flex","system_fingerprint":"fp")")},
      {"empty texts give no chunk; tool calls by position",
       response(R"({"index":0,"message":{"role":"assistant","content":"","refusal":"","reasoning_content":"","tool_calls":[)"
                R"({"id":"z","type":"function","function":{"name":"f","arguments":""}},)"
                R"({"id":"y","type":"function","function":{"name":"f","arguments":"{}"}},)"
                R"({"id":"x","type":"custom","custom":{"name":"g","input":""}},)"
                R"({"id":"","type":"custom","custom":{"name":"g","input":"raw"}}]},"finish_reason":"tool_calls"})"),
       delta_chunk(R"({"content":"","role":"assistant"})") +
           delta_chunk(R"({"tool_calls":[{"function":{"arguments":"","name":"f"},"id":"z","index":0,"type":"function"}]})") +
           delta_chunk(R"({"tool_calls":[{"function":{"arguments":"","name":"f"},"id":"y","index":1,"type":"function"}]})") +
           delta_chunk(R"({"tool_calls":[{"function":{"arguments":"{}"},"index":1}]})") +
           delta_chunk(R"({"tool_calls":[{"custom":{"input":"","name":"g"},"id":"x","index":2,"type":"custom"}]})") +
           delta_chunk(R"({"tool_calls":[{"custom":{"input":"","name":"g"},"id":"","index":3,"type":"custom"}]})") +
           delta_chunk(R"({"tool_calls":[{"custom":{"input":"raw"},"index":3}]})") +
           delta_chunk("{}", R"("tool_calls")")},
      {"what a delta cannot carry is warned about, extra choices first",
       response(R"({"index":0,"message":{"role":"assistant","annotations":[)"
                R"({"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":0,"end_index":1}},)"
                R"({"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":0,"end_index":1}}],)"
                R"("audio":{"id":"a","data":"","expires_at":1,"transcript":""}},"logprobs":{"content":[]},"finish_reason":"length"},)"
                R"({"index":1,"message":{"role":"assistant","content":"b"}},{"index":2,"message":{"role":"assistant"}})"),
       delta_chunk(R"({"content":"","role":"assistant"})") + delta_chunk("{}", R"("length")") +
           R"({"action":"changed","field":"choices","message":"response has 3 choices; only the first is decomposed, rest dropped"})"
           "\n"
           R"({"action":"dropped","field":"annotations","message":"2 annotation(s) dropped; annotations have no stream delta representation"})"
           "\n"
           R"({"action":"dropped","field":"audio","message":"audio output dropped; audio has no stream delta representation"})"
           "\n"
           R"({"action":"dropped","field":"logprobs","message":"logprobs dropped; per-token logprobs have no stream delta representation"})"
           "\n"},
      {"no choices", response("", R"("usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3},)"),
       "InvalidInput: cannot decompose response with no choices"},
  };
  // Third case: each tool call gets an opening chunk at its list position with its id, type, name
  // and empty text. A second chunk with the text follows only when that text is non-empty, so "z"
  // and "x" get one chunk each, while "y" and the id-less custom call get two.
  for (auto& c : cases) EXPECT_EQ(decompose(c.payload), c.expected) << c.name;
}

// What neither a delta nor the collector carries: choices after the first,
// the choice's index and logprobs, the message's annotations and audio, the
// object text, and empty texts (which come back absent).
ChatCompletionsOpenAiResponse without_what_a_stream_drops(ChatCompletionsOpenAiResponse r) {
  // The collected response carries object "chat.completion", so the expected one is set to match.
  r.object = "chat.completion";
  // Only the first choice survives. Every payload here has at least one choice, since decompose
  // refuses a response with none and resize would otherwise add a default choice.
  r.choices.resize(1);
  auto& choice = r.choices.front();
  // The collected choice is reported at index 0, so the built-in payload's index 3 is reset.
  choice.index = 0;
  choice.logprobs.reset();
  auto& m = choice.message;
  m.annotations.clear();
  m.audio.reset();
  // A text that is present but empty yields no delta, so it comes back absent; the built-in
  // payload's refusal "" exercises this.
  for (auto* text : {&m.content, &m.refusal, &m.reasoning_content})
    if (*text && (*text)->empty()) text->reset();
  return r;
}

// The built-in payload carries one of each dropped thing plus a second choice, along with usage
// details and a service tier that must survive. The fixture loop adds every chat-response- file,
// and the size check requires at least one.
TEST(ChatCompletionsDecompose, DecomposeThenCollectGivesTheResponseBack) {
  std::vector<std::string> payloads = {
      response(R"({"index":3,"message":{"role":"assistant","content":"c","refusal":"","reasoning_content":"r","tool_calls":[)"
               R"({"id":"a","type":"function","function":{"name":"f","arguments":""}},)"
               R"({"id":"b","type":"custom","custom":{"name":"g","input":"x"}}],)"
               R"("annotations":[{"type":"url_citation","url_citation":{"url":"u","title":"t","start_index":0,"end_index":1}}]},)"
               R"("logprobs":{"content":[]},"finish_reason":"tool_calls"},{"index":0,"message":{"role":"assistant"}})",
               R"("usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":{"audio_tokens":0}},)"
               R"("system_fingerprint":"fp","service_tier":"any",)"),
  };
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("chat-response-")) payloads.push_back(testdata::fixture(name));
  }
  ASSERT_GT(payloads.size(), 1u);
  for (auto& payload : payloads) {
    auto parsed = parse_chat_completions_response(payload);
    ASSERT_TRUE(parsed) << parsed.error().message;
    auto chunks = decompose_chat_completions_response_to_stream(parsed->value);
    ASSERT_TRUE(chunks) << chunks.error().message;
    auto collector = make_chat_completions_collector();
    for (auto& c : chunks->value)
      ASSERT_TRUE(collector->feed(json::to_string(write_chat_completions_stream_chunk(c))));
    auto collected = testdata::finalize_collector(*collector);
    ASSERT_TRUE(collected) << collected.error().message;
    // The collected text must equal the reduced source written the same way, byte for byte. Only
    // the collector's warnings are checked, not the decomposer's own.
    EXPECT_EQ(collected->response,
              json::to_string(write_chat_completions_response(without_what_a_stream_drops(parsed->value))))
        << payload;
    EXPECT_TRUE(collected->warnings.empty())
        << json::to_string(json::Value(warnings_to_json(std::move(collected->warnings))));
  }
}

}  // namespace
}  // namespace qx
