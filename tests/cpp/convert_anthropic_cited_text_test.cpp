// The index behind placing many cited texts in one text: the suffix array
// against a sort of the suffixes, first occurrences against a search per
// needle, and every span of a block's cited texts the same on the plain
// road, through the index, and switching from one to the other midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/anthropic/cited_text.hpp"
#include "convert/anthropic/suffix_array.hpp"

namespace qx {
namespace {

using namespace std::literals;

std::vector<std::uint32_t> sorted_suffixes(std::string_view text) {
  std::vector<std::uint32_t> sa(text.size());
  std::iota(sa.begin(), sa.end(), 0u);
  std::sort(sa.begin(), sa.end(), [&](std::uint32_t a, std::uint32_t b) { return text.substr(a) < text.substr(b); });
  return sa;
}

// Texts of `len` bytes drawn from `alphabet`.
std::string random_text(std::mt19937& rng, std::string_view alphabet, std::size_t len) {
  std::string s(len, '\0');
  for (auto& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

// Every byte value, runs, periods, and random texts over small and large
// alphabets (the small ones reduce to texts whose names repeat, several
// levels deep).
std::vector<std::string> texts() {
  std::vector<std::string> out = {"", "a", "ab", "ba", "aa", "aaaaaaaa", "abababab", "banana", "mississippi",
                                  "abracadabra", "\xff\x00\xff\x00\x01"s, "zyxwvutsrq", "aab aab aab aab"};
  std::string all;
  for (int c = 255; c >= 0; --c) all += static_cast<char>(c);
  out.push_back(all + all);
  std::string fib_a = "a", fib_b = "ab";
  while (fib_b.size() < 3000) fib_a = std::exchange(fib_b, fib_b + fib_a);
  out.push_back(fib_b);
  std::mt19937 rng(7);
  // LMS places every other byte, named by the byte between: a reduced text
  // of half the length whose sort finds no room for its buckets.
  std::string alternating;
  for (int i = 0; i < 3000; ++i) alternating += {'a', static_cast<char>('b' + rng() % 200)};
  out.push_back(alternating);
  for (std::string_view alphabet : {"a"sv, "ab"sv, "abc"sv, "ab\xc3\xa9"sv, "\x00\x01\xfe\xff"sv})
    for (std::size_t len : {2u, 3u, 5u, 17u, 64u, 300u, 2000u}) out.push_back(random_text(rng, alphabet, len));
  return out;
}

TEST(SuffixArray, SortsEverySuffix) {
  for (const auto& t : texts()) {
    const SuffixArray sa(t);
    EXPECT_EQ(std::vector(sa.starts().begin(), sa.starts().end()), sorted_suffixes(t)) << t.size() << " bytes: " << t;
  }
}

// Needles cut from the text and made up, searched from every kind of place.
TEST(SuffixArray, FirstOccurrencesAsASearchPerNeedle) {
  std::mt19937 rng(11);
  for (const auto& t : texts()) {
    if (t.empty()) continue;
    std::vector<std::string> needles;
    std::vector<OccurrenceQuery> queries;
    for (int i = 0; i < 60; ++i) {
      const std::size_t at = rng() % t.size(), len = 1 + rng() % 6;
      needles.push_back(i % 4 == 3 ? random_text(rng, "abz", len) : t.substr(at, len));
    }
    for (std::size_t i = 0; i < needles.size(); ++i)
      queries.push_back({needles[i], i % 5 == 0 ? 0 : i % 7 == 0 ? t.size() + i : rng() % (t.size() + 1)});
    const auto found = first_occurrences(t, queries);
    ASSERT_EQ(found.size(), queries.size());
    for (std::size_t i = 0; i < queries.size(); ++i) {
      const std::string_view text = t;
      const FirstOccurrences want{
          .at_or_after = queries[i].from < t.size() ? text.find(queries[i].needle, queries[i].from) : text.npos,
          .first = text.find(queries[i].needle)};
      EXPECT_EQ(found[i], want) << t << " needle " << needles[i] << " from " << queries[i].from;
    }
  }
}

// A clock that moves on by 1 ns at each reading, and its readings.
std::int64_t tick_count = 0;
std::chrono::nanoseconds ticks() { return std::chrono::nanoseconds(++tick_count); }

// The rule itself: the place of the hint's character found by walking the
// text, searches by std::string_view::find, characters counted from the start.
std::optional<CharSpan> rule_span(std::string_view text, std::string_view cited, std::optional<std::uint64_t> hint) {
  if (cited.empty()) return std::nullopt;
  auto span = [&](std::size_t byte) -> std::optional<CharSpan> {
    if (byte == text.npos) return std::nullopt;
    const std::uint64_t start = count_chars(text.substr(0, byte));
    return CharSpan{start, start + count_chars(cited)};
  };
  if (hint && *hint != count_chars(text)) {
    std::size_t byte = 0;
    for (std::uint64_t c = 0; c < *hint && byte < text.size(); ++c)
      do ++byte;
      while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80);
    if (*hint <= count_chars(text))
      if (auto found = span(text.find(cited, byte))) return found;
  }
  return span(text.find(cited));
}

TextMark mark_of(std::string_view text, std::uint64_t chars) {
  TextMark m{.chars = chars, .bytes = 0};
  for (std::uint64_t c = 0; c < chars; ++c) {
    if (m.bytes >= text.size()) return {.chars = chars, .bytes = text.size() + 1 + chars};
    do ++m.bytes;
    while (m.bytes < text.size() && (static_cast<unsigned char>(text[m.bytes]) & 0xC0) == 0x80);
  }
  return m;
}

// A long text of multi-byte words, and cited texts absent, found before and
// after their hints, found at both ends, repeated, across word boundaries,
// empty; each road gives the rule's spans, and so does a block that leaves
// the plain road after a few.
TEST(CitedText, EveryRoadGivesTheRulesSpans) {
  std::string text;
  std::vector<std::string> words;
  for (int i = 0; i < 300; ++i) {
    words.push_back("<" + std::to_string(i) + (i % 3 ? "é€😀>" : "ab>"));
    text += words.back() + (i % 2 ? "ü " : " ");
  }
  text += words[5];  // a second occurrence
  const std::uint64_t chars = count_chars(text);
  std::mt19937 rng(3);
  std::vector<std::string> cited;
  std::vector<std::optional<std::uint64_t>> hints;
  for (int i = 0; i < 400; ++i) {
    switch (i % 6) {
      case 0: cited.push_back("<absent " + std::to_string(i) + ">"); break;
      case 1: cited.push_back(words[i % 2 ? words.size() - 1 - i / 6 : i / 6]); break;
      case 2: cited.push_back(words[5]); break;
      case 3: cited.push_back(i % 4 ? "" : "😀>"); break;
      default: {
        const std::size_t at = rng() % (text.size() - 12);
        std::size_t from = at;
        while ((static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
        cited.push_back(text.substr(from, 1 + rng() % 10));
        while (!cited.back().empty() && (static_cast<unsigned char>(cited.back().back()) & 0xC0) >= 0x80)
          cited.back().pop_back();
      }
    }
    const std::uint64_t h = rng() % (chars + 3);
    hints.push_back(i % 5 == 0 ? std::nullopt : std::optional(i % 11 == 0 ? chars : h));
  }
  std::vector<CitedTextQuery> queries;
  std::vector<std::optional<CharSpan>> want;
  for (std::size_t i = 0; i < cited.size(); ++i) {
    queries.push_back({cited[i], hints[i] ? std::optional(mark_of(text, *hints[i])) : std::nullopt});
    want.push_back(rule_span(text, cited[i], hints[i]));
  }
  for (auto allowance : {std::chrono::nanoseconds::max(), std::chrono::nanoseconds(0), 150ns}) {
    CitedText block(text, chars, allowance, ticks);
    EXPECT_EQ(block.find_spans(queries), want) << "plain road's allowance " << allowance.count();
  }
}

// The plain road spends its allowance, measured by the clock, and the index
// takes the rest: here every reading of the clock moves it on by 1 ns, and
// the plain road reads it before each search but a call's first, the index
// never.
TEST(CitedText, LeavesThePlainRoadOnceItsTimeReachesTheAllowance) {
  const std::string text = "one two three four five six seven eight nine ten";
  const std::vector<CitedTextQuery> queries(10, CitedTextQuery{"four", std::nullopt});
  const std::vector<std::optional<CharSpan>> want(10, CharSpan{14, 18});
  struct Case {
    const char* name;
    std::chrono::nanoseconds allowance;
    std::vector<std::size_t> calls;  // the queries of each call
    std::int64_t readings;
  };
  const Case cases[] = {
      {"no allowance: the index at once", 0ns, {10}, 1},
      {"an allowance without bound, never timed", std::chrono::nanoseconds::max(), {10, 10}, 0},
      {"spent after four searches", 4ns, {10}, 5},
      {"each call with the whole allowance", 4ns, {4, 10}, 4 + 5},
      {"a lone cited text, never timed", 4ns, {1, 1}, 0},
  };
  for (const auto& c : cases) {
    tick_count = 0;
    CitedText block(text, count_chars(text), c.allowance, ticks);
    for (std::size_t n : c.calls)
      EXPECT_EQ(block.find_spans(std::span(queries).first(n)), std::vector(want.begin(), want.begin() + n)) << c.name;
    EXPECT_EQ(tick_count, c.readings) << c.name;
  }
}

TEST(SuffixArray, RefusesATextLongerThanItsLimit) {
  EXPECT_EQ(SuffixArray("abcd", 4).starts().size(), 4u);
  EXPECT_THROW(SuffixArray("abcde", 4), std::length_error);
}

}  // namespace
}  // namespace qx
