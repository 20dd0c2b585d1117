// The Chat Completions stream chunk read from a JSON value and written back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/stream_chunk.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "fixtures.hpp"
#include "round_trip.hpp"

namespace qx {
namespace {

using testdata::fixture_lines;

// The written chunk, or the error text.
std::string run(std::string_view text) {
  // The reader lambda passed here returns the outcome unchanged, success or failure, so the helper
  // can turn it into written text or error text; the writer lambda is used only for a chunk that
  // was read.
  return testdata::value_round_trip(
      text,
      [&](const json::Value& v) {
        auto r = read_chat_completions_stream_chunk(v);
        if (!r) {
          // Every failure must be a schema-validation failure, so each error case in
          // ReadAndWritten also checks the kind of failure. A wrong kind is reported with the
          // input text, and the message is still compared.
          EXPECT_EQ(r.error().kind, ConversionFailure::Kind::SchemaValidation) << text;
        }
        return r;
      },
      [](const ChatCompletionsStreamChunk& c) { return write_chat_completions_stream_chunk(c); });
}

// Each line of each recording must parse, read into a chunk, write back to the recorded JSON, and
// read again to an equal chunk. The two full expected texts at the end pin the exact written form
// of two chunks.
TEST(ChatCompletionsStreamChunk, RecordedStreamsRoundTrip) {
  // These are JSON Lines recordings, one chunk per line, covering token-limit stops, parallel tool
  // calls, refusals, structured output and usage chunks.
  const char* files[] = {"chat-stream-length-max-tokens.jsonl",   "chat-stream-parallel-tool-calls.jsonl",
                         "chat-stream-refusal.jsonl",             "chat-stream-structured-output.jsonl",
                         "chat-stream-text-include-usage.jsonl", "chat-stream-tool-call-include-usage.jsonl"};
  for (auto* f : files) {
    auto lines = fixture_lines(f);
    // EXPECT rather than ASSERT, so an empty or unreadable file is reported and the other files
    // are still checked.
    EXPECT_FALSE(lines.empty()) << f;
    for (auto& line : lines) {
      auto v = json::parse_value(line);
      // Stops the test here, because dereferencing a failed parse below would be undefined.
      ASSERT_TRUE(v.has_value()) << f;
      auto chunk = read_chat_completions_stream_chunk(*v);
      // The streamed message is evaluated only when the assertion fails, so chunk.error() is never
      // touched on success.
      ASSERT_TRUE(chunk.has_value()) << f << ": " << chunk.error().message;
      json::Value written = write_chat_completions_stream_chunk(*chunk);
      // Both sides are compared as serialized text, with keys in sorted order. The expected side
      // is the recorded value after without_nulls keeps finish_reason. This matches the writer,
      // which drops null members but always writes finish_reason (see ReadAndWritten).
      EXPECT_EQ(json::to_string(written), json::to_string(testdata::without_nulls(*v, "finish_reason"))) << f << ": " << line;
      // What was written reads back to an equal chunk.
      auto again = read_chat_completions_stream_chunk(written);
      ASSERT_TRUE(again.has_value()) << f;
      // Reading the written value must give back the same chunk, so nothing is lost or changed in
      // a write-then-read cycle.
      EXPECT_EQ(*again, *chunk) << f;
    }
  }
  // Two whole chunks as written: the first of a modern stream and its usage chunk.
  auto text = fixture_lines("chat-stream-text-include-usage.jsonl");
  // front() and back() below are undefined on an empty vector, hence the guard.
  ASSERT_GE(text.size(), 1u);
  // The first chunk of the stream keeps an empty content string and a null finish_reason, and its
  // keys come out alphabetically rather than in recorded order.
  EXPECT_EQ(run(text.front()),
            R"({"choices":[{"delta":{"content":"","role":"assistant"},"finish_reason":null,"index":0}],"created":1782955818,)"
            R"("id":"chatcmpl-Dx0Xq5Xx9rHB2ehcHZCRDsnuymUXc","model":"gpt-4o-mini-2024-07-18","obfuscation":"HM7mrUsjk",)"
            R"("object":"chat.completion.chunk","service_tier":"default","system_fingerprint":"fp_d0469e1700"})");
  // The last chunk carries usage with an empty choices array. Nested detail objects are also
  // written with sorted keys, and their zero counts are kept.
  EXPECT_EQ(run(text.back()),
            R"({"choices":[],"created":1782955818,"id":"chatcmpl-Dx0Xq5Xx9rHB2ehcHZCRDsnuymUXc","model":"gpt-4o-mini-2024-07-18",)"
            R"("obfuscation":"dhWUdLZO659","object":"chat.completion.chunk","service_tier":"default",)"
            R"("system_fingerprint":"fp_d0469e1700","usage":{"completion_tokens":9,"completion_tokens_details":)"
            R"({"accepted_prediction_tokens":0,"audio_tokens":0,"reasoning_tokens":0,"rejected_prediction_tokens":0},)"
            R"("prompt_tokens":78,"prompt_tokens_details":{"audio_tokens":0,"cached_tokens":0},"total_tokens":87}})");
}

// A chunk read into the buffers of the one read before it is the chunk read
// afresh, whatever the one before held: every recorded chunk after every
// other (members and choices there and gone, ids long and short), and
// texts that fail.
TEST(ChatCompletionsStreamChunk, ReadIntoAnEarlierChunk) {
  // The pool mixes every line of three recordings with three hand-written texts, so each pair pits
  // different member and choice shapes against each other.
  std::vector<std::string> texts;
  for (auto* f : {"chat-stream-parallel-tool-calls.jsonl", "chat-stream-text-include-usage.jsonl",
                  "chat-stream-refusal.jsonl"})
    for (auto& line : fixture_lines(f)) texts.push_back(line);
  // This is a minimal chunk with no choices and no usage, so any usage or choices left over from
  // an earlier chunk must not survive.
  texts.push_back(R"({"id":"c","object":"o","created":1,"model":"m","choices":[]})");
  // This text fails with missing field `prompt_tokens`. As the text to read, it tests that a
  // failed read into an old chunk gives the same error. As the earlier text, it is skipped.
  texts.push_back(R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":{}})");
  // The repeated "id" key puts a second, much longer id into one object. Whatever the reader does
  // with repeats, a reused chunk must end up holding exactly what a fresh read holds.
  texts.push_back(R"({"id":"c","id":"a much longer id than the chunk before had","object":"o","created":1,)"
                  R"("model":"m","choices":[]})");
  // Turns success and failure into one string, the written JSON or the error message, so a single
  // EXPECT_EQ compares both kinds of outcome.
  auto outcome = [](const Outcome<ChatCompletionsStreamChunk>& r) {
    return r ? json::to_string(write_chat_completions_stream_chunk(*r)) : r.error().message;
  };
  // Every ordered pair is tried, each text after itself included, so there are n squared reads
  // into a used chunk.
  for (auto& before : texts) {
    for (auto& text : texts) {
      // The earlier chunk is read afresh for each pair, because it is moved into the call below.
      // Reading it once outside the inner loop would hand a moved-from chunk to later iterations.
      auto used = read_chat_completions_stream_chunk_text(before);
      // An earlier text that fails to read leaves no chunk to reuse, so that pair is skipped.
      if (!used) continue;
      // The two-argument overload reads into the moved-in earlier chunk. Its outcome must match a
      // read into nothing.
      EXPECT_EQ(outcome(read_chat_completions_stream_chunk_text(text, std::move(*used))),
                outcome(read_chat_completions_stream_chunk_text(text)))
          << before << "\nthen " << text;
    }
  }
}

// Members are taken in key order (so the first failing member in that order
// is reported), unknown ones are dropped silently, errors carry no position,
// and a choice always writes finish_reason.
TEST(ChatCompletionsStreamChunk, ReadAndWritten) {
  // One table row pairs an input text with what run returns for it: the written chunk for good
  // input, or the exact error message otherwise.
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  // Objects and positional arrays are both accepted. A chunk array has nine slots, a choice four,
  // a delta five, usage five, and a function or custom delta two. A short array reports the length
  // expected, and a long one reports expected fewer elements. For example, usage [1,2,3,null,null]
  // becomes prompt 1, completion 2, total 3. finish_reason also accepts a single-key map with a
  // null value, so {"length":null} is written as "length". Variant names are case-sensitive, so
  // "STOP" fails.
  const Case cases[] = {
      {R"({"id":"c","object":"x","created":1,"model":"m","choices":[]})",
       R"({"choices":[],"created":1,"id":"c","model":"m","object":"x"})"},
      {R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[],"usage":null,"system_fingerprint":null,"service_tier":null,"obfuscation":null})",
       R"({"choices":[],"created":1,"id":"c","model":"m","object":"chat.completion.chunk"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{}}],"extra":1})",
       R"({"choices":[{"delta":{},"finish_reason":null,"index":0}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"role":"assistant","content":"","refusal":"","reasoning_content":"r","tool_calls":[]},"finish_reason":"tool_calls","logprobs":{"content":[]}}]})",
       R"({"choices":[{"delta":{"content":"","reasoning_content":"r","refusal":"","role":"assistant","tool_calls":[]},"finish_reason":"tool_calls","index":0,"logprobs":{"content":[]}}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":null,"x":1},"finish_reason":null,"logprobs":null}]})",
       R"({"choices":[{"delta":{},"finish_reason":null,"index":0}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"index":2},{"index":0,"id":"t","type":"anything","function":{},"custom":{"name":"n","input":"i"}},{"index":1,"function":{"name":"f","arguments":"{"},"x":1}]}}]})",
       R"({"choices":[{"delta":{"tool_calls":[{"index":2},{"custom":{"input":"i","name":"n"},"function":{},"id":"t","index":0,"type":"anything"},{"function":{"arguments":"{","name":"f"},"index":1}]},"finish_reason":null,"index":0}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":{"length":null}}]})",
       R"({"choices":[{"delta":{},"finish_reason":"length","index":0}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"(["c","chat.completion.chunk",1,"m",[],null,null,null,null])",
       R"({"choices":[],"created":1,"id":"c","model":"m","object":"chat.completion.chunk"})"},
      {R"(["c","o",1,"m",[[0,{},null,null]],[1,2,3,null,null],null,null,"ob"])",
       R"({"choices":[{"delta":{},"finish_reason":null,"index":0}],"created":1,"id":"c","model":"m","obfuscation":"ob","object":"o","usage":{"completion_tokens":2,"prompt_tokens":1,"total_tokens":3}})"},
      {R"(["c","o",1,"m",[[0,[null,"hi",[[0,null,null,[null,"{}"],null]],null,null],"stop",null]],null,null,null,null])",
       R"({"choices":[{"delta":{"content":"hi","tool_calls":[{"function":{"arguments":"{}"},"index":0}]},"finish_reason":"stop","index":0}],"created":1,"id":"c","model":"m","object":"o"})"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"input_tokens":4,"completion_tokens_details":{"thinking_tokens":1}}})",
       R"({"choices":[],"created":1,"id":"c","model":"m","object":"o","usage":{"completion_tokens":2,"completion_tokens_details":{},"prompt_tokens":1,"total_tokens":3}})"},
      {R"("x")",
       R"(invalid type: string "x", expected struct ChatCompletionsStreamChunk)"},
      {R"(5)",
       R"(invalid type: integer `5`, expected struct ChatCompletionsStreamChunk)"},
      {R"(null)",
       R"(invalid type: null, expected struct ChatCompletionsStreamChunk)"},
      {R"({})",
       R"(missing field `id`)"},
      {R"({"id":"c","object":"o"})",
       R"(missing field `created`)"},
      {R"({"choices":5})",
       R"(invalid type: integer `5`, expected a sequence)"},
      {R"({"id":"c","object":"o","created":-1,"model":"m","choices":[]})",
       R"(invalid value: integer `-1`, expected u64)"},
      {R"({"id":"c","object":"o","created":1.0,"model":"m","choices":[]})",
       R"(invalid type: floating point `1.0`, expected u64)"},
      {R"({"id":"c","object":"o","created":1,"model":5,"choices":[]})",
       R"(invalid type: integer `5`, expected a string)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"obfuscation":1})",
       R"(invalid type: integer `1`, expected a string)"},
      {R"(["c","chat.completion.chunk",1,"m",[],null,null,null])",
       R"(invalid length 8, expected struct ChatCompletionsStreamChunk with 9 elements)"},
      {R"(["c","chat.completion.chunk",1,"m",[],null,null,null,null,null])",
       R"(invalid length 10, expected fewer elements in array)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0}]})",
       R"(missing field `delta`)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{}]})",
       R"(missing field `index`)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":null}]})",
       R"(invalid type: null, expected struct ChatCompletionsStreamDelta)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[[0,{}]]})",
       R"(invalid length 2, expected struct ChatCompletionsStreamChoice with 4 elements)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[[0,{},null,null,1]]})",
       R"(invalid length 5, expected fewer elements in array)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":4294967296,"delta":{}}]})",
       R"(invalid value: integer `4294967296`, expected u32)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"index":4294967296}]}}]})",
       R"(invalid value: integer `4294967296`, expected u32)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"id":"t"}]}}]})",
       R"(missing field `index`)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":{}}}]})",
       R"(invalid type: map, expected a sequence)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":"f"}]}}]})",
       R"(invalid type: string "f", expected struct ChatCompletionsStreamFunctionDelta)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"custom":["n"]}]}}]})",
       R"(invalid length 1, expected struct ChatCompletionsStreamCustomDelta with 2 elements)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":[null,null,null,null]}]})",
       R"(invalid length 4, expected struct ChatCompletionsStreamDelta with 5 elements)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{"content":1}}]})",
       R"(invalid type: integer `1`, expected a string)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":"STOP"}]})",
       R"(unknown variant `STOP`, expected one of `stop`, `length`, `tool_calls`, `content_filter`, `error`)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":1}]})",
       R"(invalid type: integer `1`, expected string or map)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":{"stop":null,"length":null}}]})",
       R"(invalid value: map, expected map with a single key)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":{}}]})",
       R"(invalid value: map, expected map with a single key)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":{"stop":{}}}]})",
       R"(invalid type: map, expected unit)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":{"stop":1}}]})",
       R"(invalid type: integer `1`, expected unit)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":{}})",
       R"(missing field `prompt_tokens`)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":5})",
       R"(invalid type: integer `5`, expected struct ChatCompletionsUsage)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":[1,2,3,null,null,null]})",
       R"(invalid length 6, expected fewer elements in array)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":[1,2,3,null]})",
       R"(invalid length 4, expected struct ChatCompletionsUsage with 5 elements)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":-3}})",
       R"(invalid value: integer `-3`, expected u64)"},
      {R"({"id":"c","object":"o","created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3,"prompt_tokens_details":[1,2,3,4]}})",
       R"(invalid length 4, expected fewer elements in array)"},
      {R"({"model":5,"created":-1,"id":"c"})",
       R"(invalid value: integer `-1`, expected u64)"},
  };
  // The cases fix the error order. A bad present member is reported before missing ones, so
  // {"choices":5} names choices, not the missing id. Present members are checked alphabetically,
  // so {"model":5,"created":-1,"id":"c"} reports created before model. Missing members go id,
  // object, created: {} gives id, and id plus object gives created. Unknown keys such as
  // thinking_tokens are dropped, which leaves completion_tokens_details written as {}.
  for (auto& c : cases) EXPECT_EQ(run(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace qx
