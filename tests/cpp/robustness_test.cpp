// Damaged payloads: the recorded fixtures, randomly cut, spliced and
// corrupted, go through every payload parse and event reader. Nothing may
// crash (the sanitizer build checks memory too), and whatever reads is
// written back as text that reads again to the same text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "anthropic/events.hpp"
#include "api/api.hpp"
#include "event_text_util.hpp"
#include "fixtures.hpp"
#include "chat_completions_openai/stream_chunk.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "member_variants.hpp"
#include "open_responses/collect.hpp"
#include "open_responses/events.hpp"

namespace qx {
namespace {

struct Seed {
  std::string file;
  std::string text;
};

std::vector<Seed> load_seeds() {
  std::vector<Seed> seeds;
  for (auto& e : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    std::ifstream f(e.path());
    std::stringstream ss;
    ss << f.rdbuf();
    auto name = e.path().filename().string();
    if (name.ends_with(".jsonl")) {
      std::istringstream in(ss.str());
      for (std::string line; std::getline(in, line);) seeds.push_back({name, line});
    } else if (name.ends_with(".json")) {
      seeds.push_back({name, ss.str()});
    }
  }
  return seeds;
}

std::string damage(std::string t, std::mt19937_64& rng) {
  static const char* const pieces[] = {"{",  "}",      "[",          "]",        ",",    ":",  "\"",
                                       "null", "0",    "-1",         "1.5e3",    "\\u0000", "\\ud800",
                                       "\"type\"", "true", "18446744073709551616", "{}", "[]"};
  int n = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < n && !t.empty(); ++k) {
    std::size_t pos = rng() % t.size();
    switch (rng() % 5) {
      case 0: t.erase(pos, 1 + rng() % 8); break;
      case 1: t.insert(pos, pieces[rng() % std::size(pieces)]); break;
      case 2: t[pos] = static_cast<char>(rng() % 128); break;
      case 3: t.insert(pos, t.substr(rng() % t.size(), rng() % 64)); break;
      case 4: {
        std::size_t other = rng() % t.size();
        t.erase(std::min(other, pos), (std::max(other, pos) - std::min(other, pos)) / 2);
        break;
      }
    }
  }
  return t;
}

// The decomposer writing straight to text gives the same text, the same
// warnings and the same failure as its JSON value written.
void expect_same_decomposition(const std::string& text, const std::string& file) {
  for (auto format : {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions, WireFormat::AnthropicMessages}) {
    auto value = api::decompose_response(text, format);
    std::string direct;
    auto warnings = api::decompose_response_text(text, format, direct);
    ASSERT_EQ(value.has_value(), warnings.has_value()) << file << "\n" << text;
    if (!value) {
      EXPECT_EQ(value.error().message, warnings.error().message) << file;
      continue;
    }
    EXPECT_EQ(direct, json::to_string(value->value)) << file;
    EXPECT_EQ(*warnings, value->warnings) << file;
  }
}

TEST(Robustness, DecompositionTextMatchesItsValue) {
  auto seeds = load_seeds();
  ASSERT_FALSE(seeds.empty());
  for (auto& seed : seeds)
    if (!seed.file.ends_with(".jsonl")) expect_same_decomposition(seed.text, seed.file);
}

// Every recorded response with each of its members replaced by a value of
// each kind, or repeated: the decomposer writing each event as text once
// made gives what the list of events written as one JSON value gives. The
// cases are dealt round to eight tests, which run side by side.
constexpr int kDecompositionShards = 8;

class DecompositionHostile : public ::testing::TestWithParam<int> {};

TEST_P(DecompositionHostile, DecompositionTextMatchesItsValueWithHostileMembers) {
  std::size_t variants = 0;
  for (const auto& name : testdata::fixture_names(".json", "-response-"))
    for (const auto& text : testdata::member_variants(testdata::fixture(name), 8))
      if (variants++ % kDecompositionShards == static_cast<std::size_t>(GetParam())) expect_same_decomposition(text, name);
  EXPECT_GT(variants, static_cast<std::size_t>(kDecompositionShards));
}

INSTANTIATE_TEST_SUITE_P(Shards, DecompositionHostile, ::testing::Range(0, kDecompositionShards));

constexpr WireFormat kFormats[] = {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions,
                                   WireFormat::AnthropicMessages};

// Every conversion, between any two formats and with either config, writing
// straight to text gives the same text, the same warnings and the same
// failure as its JSON value written.
void expect_same_conversions(const std::string& text, const std::string& file) {
  for (auto source : kFormats) {
    for (auto target : kFormats) {
      for (bool strip : {false, true}) {
        ConversionConfig config{.strip_encrypted_reasoning = strip};
        auto value = api::convert_request(text, source, target, config);
        std::string direct;
        auto warnings = api::convert_request_text(text, source, target, config, direct);
        ASSERT_EQ(value.has_value(), warnings.has_value()) << file << "\n" << text;
        if (!value) {
          EXPECT_EQ(value.error().message, warnings.error().message) << file;
          continue;
        }
        EXPECT_EQ(direct, json::to_string(value->value)) << file;
        EXPECT_EQ(*warnings, value->warnings) << file;
      }
      auto value = api::convert_response(text, source, target);
      std::string direct;
      auto warnings = api::convert_response_text(text, source, target, direct);
      ASSERT_EQ(value.has_value(), warnings.has_value()) << file << "\n" << text;
      if (!value) {
        EXPECT_EQ(value.error().message, warnings.error().message) << file;
        continue;
      }
      EXPECT_EQ(direct, json::to_string(value->value)) << file;
      EXPECT_EQ(*warnings, value->warnings) << file;
    }
  }
}

TEST(Robustness, ConversionTextMatchesItsValue) {
  auto seeds = load_seeds();
  ASSERT_FALSE(seeds.empty());
  for (auto& seed : seeds)
    if (!seed.file.ends_with(".jsonl")) expect_same_conversions(seed.text, seed.file);
}

// 20000 rounds in four tests of 5000, each from its own seed, so that they
// run side by side.
class DamagedPayloads : public ::testing::TestWithParam<int> {};

TEST_P(DamagedPayloads, FailCleanlyOrRoundTrip) {
  auto seeds = load_seeds();
  ASSERT_FALSE(seeds.empty());
  std::mt19937_64 rng(20261212 + GetParam());
  for (int round = 0; round < 5000; ++round) {
    const Seed& seed = seeds[rng() % seeds.size()];
    std::string text = damage(seed.text, rng);
    if (seed.file.ends_with(".jsonl")) {
      // Read from its text, an event has the outcome of its JSON value.
      for (auto format : {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions, WireFormat::AnthropicMessages})
        ASSERT_EQ(testdata::event_from_text(format, text), testdata::event_through_value(format, text))
            << seed.file << "\n" << text;
      auto v = json::parse_value(text);
      if (!v) continue;
      if (auto e = read_open_responses_stream_event(*v)) json::to_string(write_open_responses_stream_event(*e));
      if (auto e = read_anthropic_stream_event(*v)) json::to_string(write_anthropic_stream_event(*e));
      if (auto e = read_chat_completions_stream_chunk(*v)) json::to_string(write_chat_completions_stream_chunk(*e));
      auto collector = make_open_responses_collector();
      (void)collector->feed(text);
      std::string response;
      (void)collector->finalize(response);
      continue;
    }
    for (auto format : {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions, WireFormat::AnthropicMessages}) {
      for (bool request : {true, false}) {
        auto read = [&](std::string_view t) {
          return request ? api::convert_request(t, format, format, {}) : api::convert_response(t, format, format);
        };
        auto first = read(text);
        // The entry that writes straight to text gives the same text, the
        // same warnings and the same failure.
        std::string direct;
        auto direct_warnings = request ? api::convert_request_text(text, format, format, {}, direct)
                                       : api::convert_response_text(text, format, format, direct);
        ASSERT_EQ(first.has_value(), direct_warnings.has_value()) << seed.file << "\n" << text;
        if (!first) {
          EXPECT_EQ(first.error().message, direct_warnings.error().message) << seed.file;
          continue;
        }
        std::string written = json::to_string(first->value);
        EXPECT_EQ(direct, written) << seed.file;
        EXPECT_EQ(*direct_warnings, first->warnings) << seed.file;
        auto second = read(written);
        ASSERT_TRUE(second) << seed.file << ": " << second.error().message << "\n" << written;
        // An Anthropic output block that fails to read as its type is kept as
        // raw JSON, whose repeated members collapse when written; read again
        // it may then read as its type. Every other record reads back exactly.
        if (format == WireFormat::AnthropicMessages && !request) continue;
        EXPECT_EQ(json::to_string(second->value), written) << seed.file;
      }
    }
    if (round % 8 == 0) expect_same_decomposition(text, seed.file);
    if (round % 8 == 4) expect_same_conversions(text, seed.file);
    if (auto events = api::decompose_response(text, WireFormat::OpenResponses)) {
      auto collector = make_open_responses_collector();
      for (auto& e : events->value.as_array()) ASSERT_TRUE(collector->feed(json::to_string(e)));
      std::string response;
      ASSERT_TRUE(collector->finalize(response));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, DamagedPayloads, ::testing::Range(0, 4));

}  // namespace
}  // namespace qx
