// The Chat Completions stream collector, driven through the JSON-value
// interface as the binding drives it: the finished-state failures, the
// whole collected response and warnings of streams that exercise every
// rule, and the recorded streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "chat_completions_openai/collect.hpp"
#include "chat_completions_openai/response.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "fixtures.hpp"

#include "collector_util.hpp"

namespace qx {
namespace {

// Turns a failure kind into the word that prefixes each expected failure below, such as
// SchemaValidation or InvalidInput.
std::string kind_text(ConversionFailure::Kind k) { return testdata::failure_kind_text(k); }

// "" when fed, else the failure's kind and message.
std::string feed(ResponseCollector& c, std::string_view text) { return testdata::feed_event(c, text); }

// The response, then one warning per line; or the failure.
std::string finalize(ResponseCollector& c) {
  // On failure the kind and message are joined, so one string comparison checks both.
  auto r = testdata::finalize_collector(c);
  if (!r) return kind_text(r.error().kind) + ": " + r.error().message;
  // The collected response is already JSON text. Each warning is written as its own JSON object on
  // a following line, in the order the collector recorded them, so a case with no warnings expects
  // the bare response.
  std::string s = r->response;
  for (auto& w : r->warnings) {
    s += '\n';
    s += json::to_string(write_conversion_warning(w));
  }
  return s;
}

// A chunk with the given choices and members after "choices".
std::string chunk(std::string_view choices, std::string_view extra = "", std::string_view id = "c") {
  // The header is fixed at created 3 and model "m" with the given id. extra is spliced after the
  // closing bracket of choices, so it must start with a comma. chunk("") yields a chunk whose
  // choices array is empty, the form that carries usage.
  return R"({"id":")" + std::string(id) + R"(","object":"chat.completion.chunk","created":3,"model":"m","choices":[)" +
         std::string(choices) + "]" + std::string(extra) + "}";
}

// A choice with a delta and members after it.
std::string choice(std::string_view delta, std::string_view extra = "") {
  // Every choice built here has index 0. extra lands inside the choice after the delta, so it also
  // starts with a comma, as with a finish_reason or logprobs member.
  return R"({"index":0,"delta":)" + std::string(delta) + std::string(extra) + "}";
}

TEST(ChatCompletionsCollector, FinishedStateAndUnreadableChunks) {
  auto c = make_chat_completions_collector();
  // A chunk that fails to read is not counted: after two schema failures, finalize still reports
  // that no events were received.
  EXPECT_EQ(feed(*c, R"({"object":"chat.completion.chunk","created":3,"model":"m","choices":[]})"),
            "SchemaValidation: missing field `id`");
  // An array is read as the positional form of a chunk, which needs all 9 elements, so an empty
  // one fails on length.
  EXPECT_EQ(feed(*c, "[]"),
            "SchemaValidation: invalid length 0, expected struct ChatCompletionsStreamChunk with 9 elements");
  // A failed finalize still finishes the collector, as the next call shows.
  EXPECT_EQ(finalize(*c), "InvalidInput: cannot collect stream: no events received");
  EXPECT_EQ(finalize(*c), "InvalidInput: collector has already been finalized");
  // After finalize a well-formed chunk is refused as InvalidInput, while "{}" is still reported as
  // a schema failure, so a chunk is read before the finished state is checked.
  EXPECT_EQ(feed(*c, chunk("")), "InvalidInput: cannot feed events after finalize");
  EXPECT_EQ(feed(*c, "{}"), "SchemaValidation: missing field `id`");

  // A successful finalize finishes the collector too.
  c = make_chat_completions_collector();
  // A chunk with no choices is enough to finalize: the response gets one assistant choice at index
  // 0 with a null finish_reason, plus a warning that no finish_reason arrived.
  EXPECT_EQ(feed(*c, chunk("")), "");
  EXPECT_EQ(finalize(*c),
            R"({"choices":[{"finish_reason":null,"index":0,"logprobs":null,"message":{"refusal":null,"role":"assistant"}}],)"
            R"("created":3,"id":"c","model":"m","object":"chat.completion","system_fingerprint":null})"
            "\n"
            R"({"action":"changed","field":"finish_reason","message":"stream ended without a finish_reason chunk"})");
  EXPECT_EQ(finalize(*c), "InvalidInput: collector has already been finalized");
  EXPECT_EQ(feed(*c, chunk("")), "InvalidInput: cannot feed events after finalize");
}

// Each case feeds its chunks in order and compares the finalized text. In the first case the
// header comes from the first chunk, so id "other", fingerprint "other" and tier "scale" are
// ignored, and role "user" loses to the first role. Content, reasoning and refusal are
// concatenated ("Hel"+"lo", "th"+"ink", ""+"no"), and the last finish_reason "stop" replaces
// "length". Usage 9/9/18 on a chunk with a choice is ignored, and the last choice-less usage,
// 4/5/9, wins.
TEST(ChatCompletionsCollector, CollectsTheFirstChoice) {
  // In the tool-call case the entry for an index is made by the delta that brings an id. Later
  // deltas for that index only append to the text of the entry's own type, so "ignored", the later
  // type "custom", the name "n" and the custom input "no" are dropped. That gives arguments
  // "{\"x\":1}" with an empty name, and "ra"+"w" gives "raw". Entries are written in index order,
  // "a" before "b".
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    const char* expected;
  } cases[] = {
      {"header from the first chunk; texts concatenated; first role kept; usage only from choice-less chunks",
       {chunk(choice(R"({"role":"assistant","content":"Hel"})"), R"(,"system_fingerprint":"fp","service_tier":"flex")"),
        chunk(choice(R"({"role":"user","content":"lo","reasoning_content":"th","refusal":""})"),
              R"(,"system_fingerprint":"other","service_tier":"scale")", "other"),
        chunk(choice(R"({"reasoning_content":"ink","refusal":"no"})", R"(,"finish_reason":"length")"),
              R"(,"usage":{"prompt_tokens":9,"completion_tokens":9,"total_tokens":18})"),
        chunk(choice(R"({"content":""})", R"(,"finish_reason":"stop")")),
        chunk("", R"(,"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3})"),
        chunk("", R"(,"usage":{"prompt_tokens":4,"completion_tokens":5,"total_tokens":9})"),
        chunk("")},
       R"({"choices":[{"finish_reason":"stop","index":0,"logprobs":null,"message":{"content":"Hello",)"
       R"("reasoning_content":"think","refusal":"no","role":"assistant"}}],"created":3,"id":"c","model":"m",)"
       R"("object":"chat.completion","service_tier":"flex","system_fingerprint":"fp",)"
       R"("usage":{"completion_tokens":5,"prompt_tokens":4,"total_tokens":9}})"},
      {"empty deltas give no content",
       {chunk(choice(R"({"role":"assistant","content":""})")), chunk(choice(R"({"content":""})", R"(,"finish_reason":"stop")"))},
       R"({"choices":[{"finish_reason":"stop","index":0,"logprobs":null,"message":{"refusal":null,"role":"assistant"}}],)"
       R"("created":3,"id":"c","model":"m","object":"chat.completion","system_fingerprint":null})"},
      {"tool calls gathered by index, in index order",
       {chunk(choice(R"({"tool_calls":[{"index":1,"id":"b","type":"custom","custom":{"name":"g","input":"ra"}},)"
                     R"({"index":0,"id":"a","function":{"arguments":"{\"x\""}}]})")),
        chunk(choice(R"({"tool_calls":[{"index":0,"id":"ignored","type":"custom","function":{"name":"n","arguments":":1}"},"custom":{"input":"no"}},)"
                     R"({"index":1,"function":{"arguments":"no"},"custom":{"input":"w"}}]})")),
        chunk(choice(R"({"tool_calls":[]})", R"(,"finish_reason":"tool_calls")"))},
       R"({"choices":[{"finish_reason":"tool_calls","index":0,"logprobs":null,"message":{"refusal":null,"role":"assistant",)"
       R"("tool_calls":[{"function":{"arguments":"{\"x\":1}","name":""},"id":"a","type":"function"},)"
       R"({"custom":{"input":"raw","name":"g"},"id":"b","type":"custom"}]}}],)"
       R"("created":3,"id":"c","model":"m","object":"chat.completion","system_fingerprint":null})"},
      {"unusable tool-call deltas, several choices and logprobs are warned about once each",
       {chunk(choice(R"({"tool_calls":[{"index":0,"id":"w","type":"web_search"},{"index":1,"function":{"arguments":"x"}}]})") +
                  "," + choice("{}") + "," + choice("{}"),
              ""),
        chunk(choice(R"({"tool_calls":[{"index":0,"function":{"arguments":"x"}}]})", R"(,"logprobs":{"content":[]})") + "," +
              choice("{}")),
        chunk(choice("{}", R"(,"logprobs":{"content":[]},"finish_reason":"content_filter")"))},
       R"({"choices":[{"finish_reason":"content_filter","index":0,"logprobs":null,"message":{"refusal":null,"role":"assistant"}}],)"
       R"("created":3,"id":"c","model":"m","object":"chat.completion","system_fingerprint":null})"
       "\n"
       R"({"action":"changed","field":"choices","message":"stream chunk has 3 choices; only the first is collected, rest dropped"})"
       "\n"
       R"({"action":"dropped","field":"tool_calls","message":"unknown tool_call type 'web_search' at index 0, dropped"})"
       "\n"
       R"({"action":"dropped","field":"tool_calls","message":"tool_call delta at index 1 has no id and no existing entry, dropped"})"
       "\n"
       R"({"action":"dropped","field":"logprobs","message":"per-token logprobs dropped; not collected into the response"})"
       "\n"
       R"({"action":"dropped","field":"tool_calls","message":"tool_call delta at index 0 has no id and no existing entry, dropped"})"},
  };
  // A fresh collector per case keeps state from leaking between cases. Every chunk must feed with
  // an empty result before the finalize text is compared.
  for (auto& c : cases) {
    auto collector = make_chat_completions_collector();
    for (auto& ch : c.chunks) EXPECT_EQ(feed(*collector, ch), "") << c.name << ": " << ch;
    // In the last case the three-choice and two-choice chunks yield one choices warning naming 3,
    // and logprobs on two chunks yield one warning. The web_search entry is dropped, which leaves
    // the later id-less delta at index 0 with no entry to join, so it is warned about too.
    EXPECT_EQ(finalize(*collector), c.expected) << c.name;
  }
}

// Every fixture whose name starts with chat-stream- is fed line by line. Each must collect with no
// warnings and read back as a response with no warnings and at least one choice.
TEST(ChatCompletionsCollector, RecordedStreams) {
  int streams = 0;
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("chat-stream-")) continue;
    ++streams;
    auto c = make_chat_completions_collector();
    for (auto& line : testdata::fixture_lines(name)) ASSERT_EQ(feed(*c, line), "") << name;
    auto r = testdata::finalize_collector(*c);
    ASSERT_TRUE(r) << name << ": " << r.error().message;
    EXPECT_TRUE(r->warnings.empty()) << name << ": "
                                     << json::to_string(json::Value(warnings_to_json(std::move(r->warnings))));
    auto back = parse_chat_completions_response(r->response);
    ASSERT_TRUE(back) << name << ": " << back.error().message;
    EXPECT_TRUE(back->warnings.empty()) << name;
    EXPECT_FALSE(back->value.choices.empty()) << name;
  }
  // Counting the matched fixtures makes the test fail when none are found, instead of passing with
  // an empty loop.
  EXPECT_GT(streams, 0);
}

}  // namespace
}  // namespace qx
