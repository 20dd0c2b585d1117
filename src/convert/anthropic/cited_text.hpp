// Where cited texts lie in the text block that cites them, in characters
// (Unicode scalar values): the search and count behind every web search
// citation's annotation span.
#pragma once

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
// Most blocks take the plain road: each cited text is searched with memmem
// (from its hint, then from the start), and the byte where it is found turns
// into characters by counting from the nearest place whose both offsets are
// known (the text's start, the hint, the place found last). Each search and
// count reads up to the whole text, so the bytes they read are added up, and
// once they pass the plain road's allowance (a few dozen times the text) the
// block's remaining cited texts are placed together through an index of the
// text (convert/anthropic/suffix_array.hpp), with characters counted from a
// table of the characters before every 64th byte. A block of n bytes thus
// costs O((n + cited bytes) log n) whatever its citations, and a block whose
// cited texts are found near where their search starts builds nothing.
class CitedText {
 public:
  // The plain road's allowance for a text of `bytes` bytes, in bytes read.
  static std::size_t default_plain_work(std::size_t bytes);

  CitedText(std::string_view text, std::uint64_t chars) : CitedText(text, chars, default_plain_work(text.size())) {}
  explicit CitedText(std::string_view text) : CitedText(text, count_chars(text)) {}
  // With the plain road's allowance given (0: every cited text through the
  // index).
  CitedText(std::string_view text, std::uint64_t chars, std::size_t plain_work);

  std::string_view text() const { return text_; }
  std::uint64_t chars() const { return chars_; }

  // The span of each cited text, as find_cited_text_span gives it. A
  // block's cited texts are placed in one call: the index is built for the
  // rest of the call's queries and not kept.
  std::vector<std::optional<CharSpan>> find_spans(std::span<const CitedTextQuery> queries);

 private:
  std::optional<CharSpan> find_plain(const CitedTextQuery& query);
  void find_indexed(std::span<const CitedTextQuery> queries, std::span<std::optional<CharSpan>> out) const;
  std::uint64_t chars_at(std::size_t byte, std::optional<TextMark> near);

  std::string_view text_;
  std::uint64_t chars_;
  TextMark last_found_;
  std::size_t work_ = 0;  // bytes read on the plain road
  std::size_t plain_work_;
};

// Where the cited text first occurs in the text (exact bytes), searching from
// the place `start_hint` when given and before the text's end, then from the
// beginning. An empty cited text is never found. The hint is a place of the
// text or any place beyond its end.
std::optional<CharSpan> find_cited_text_span(std::string_view cited_text, CitedText& text,
                                             std::optional<TextMark> start_hint);

}  // namespace qx
