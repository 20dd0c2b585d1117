// Where cited texts lie in the text block that cites them, in characters
// (Unicode scalar values): the search and count behind every web search
// citation's annotation span.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qx {

// The number of Unicode scalar values of a UTF-8 text (the unit of annotation
// offsets).
std::uint64_t count_chars(std::string_view text);

// A range of characters (Unicode scalar values), end exclusive.
struct CharSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const CharSpan&) const = default;
};

// A place in a text: the characters and the bytes before it.
struct TextMark {
  std::uint64_t chars = 0;
  std::size_t bytes = 0;
  bool operator==(const TextMark&) const = default;
};

// A cited text to place, and the place its search starts when a hint gives
// one: a place of the text or any place beyond its end.
struct CitedTextQuery {
  std::string_view cited_text;
  std::optional<TextMark> start_hint;
};

// A text that citations are placed in, with its length in characters.
//
// A block's cited texts are placed on one of two roads, which give the same
// spans. The plain road searches each cited text with memmem (from its hint,
// then from the start) and turns the byte where it is found into characters
// by counting from the nearest place whose both offsets are known (the
// text's start, the hint, the place found last). The other builds an index of
// the text (convert/anthropic/suffix_array.hpp) and places the remaining
// cited texts together, with characters counted from a table of the
// characters before every 64th byte.
//
// A plain search costs from a hundredth of a nanosecond per byte of text
// (a cited text absent from prose) to several (a cited text that almost
// matches everywhere in a repetitive text), while building the index costs
// some tens of nanoseconds per byte, so the bytes a search reads say
// nothing of which road is cheaper. The plain road therefore spends, in
// time measured, what building the index for this text is reckoned to
// cost, and only then is the index built. A block thus pays about twice
// its cheaper road at most where the reckoning is close (random text), a
// few times where the index builds much faster than reckoned (a text that
// repeats itself); a block of n bytes costs O((n + cited bytes) log n)
// whatever its citations, and ordinary blocks build nothing.
class CitedText {
 public:
  // A reading of a monotonic clock, as a time since some fixed point.
  using Clock = std::chrono::nanoseconds (*)();
  static std::chrono::nanoseconds steady_clock();

  // What building the index for a text of `bytes` bytes is reckoned to
  // cost: the plain road's allowance. A text longer than the index takes
  // (kMaxIndexedText) stays on the plain road whatever its allowance.
  static std::chrono::nanoseconds index_cost(std::size_t bytes);

  CitedText(std::string_view text, std::uint64_t chars) : CitedText(text, chars, index_cost(text.size())) {}
  explicit CitedText(std::string_view text) : CitedText(text, count_chars(text)) {}
  // With the plain road's allowance given (zero: every cited text through
  // the index), and the clock that measures it.
  CitedText(std::string_view text, std::uint64_t chars, std::chrono::nanoseconds allowance, Clock clock = steady_clock);

  std::string_view text() const { return text_; }
  std::uint64_t chars() const { return chars_; }

  // The span of each cited text (exact bytes, in characters): where it
  // first occurs at or after its hint when there is one before the text's
  // end, else where it first occurs from the text's start; none for an
  // empty cited text or an absent one. A hint is a place of the text or
  // any place beyond its end. A block's cited texts are placed in one call:
  // once the plain road has spent its allowance, the index is built for the
  // rest of the call's queries and not kept. Each call has the whole
  // allowance.
  std::vector<std::optional<CharSpan>> find_spans(std::span<const CitedTextQuery> queries);

 private:
  std::optional<CharSpan> find_plain(const CitedTextQuery& query);
  void find_indexed(std::span<const CitedTextQuery> queries, std::span<std::optional<CharSpan>> out) const;
  std::uint64_t chars_at(std::size_t byte, std::optional<TextMark> near);

  std::string_view text_;
  std::uint64_t chars_;
  TextMark last_found_;
  std::chrono::nanoseconds allowance_;
  Clock clock_;
};

}  // namespace qx
