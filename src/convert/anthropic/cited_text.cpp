#include "convert/anthropic/cited_text.hpp"

#include <algorithm>
#include <cstring>

#include "convert/anthropic/suffix_array.hpp"

namespace qx {

std::uint64_t count_chars(std::string_view text) {
  // Texts are valid UTF-8 (the reader checks); every byte that is not a
  // continuation byte starts one scalar value.
  std::uint64_t n = 0;
  for (unsigned char b : text) n += (b & 0xC0) != 0x80;
  return n;
}

namespace {

// The first occurrence of `needle` in `text` at or after byte `from`, before
// byte `to`. memmem's time is linear in the text whatever the needle (long
// needles take the two-way search), where a scan for the needle's first byte
// with a compare at each hit can take the product of both lengths; on prose
// it is also the faster of the two.
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from, std::size_t to) {
  if (to > text.size()) to = text.size();
  if (from >= to) return std::string_view::npos;
  const void* found = ::memmem(text.data() + from, to - from, needle.data(), needle.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

// Bytes per entry of the table of characters before a byte.
constexpr std::size_t kCountStep = 64;

}  // namespace

std::chrono::nanoseconds CitedText::steady_clock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::chrono::nanoseconds CitedText::index_cost(std::size_t bytes) {
  // Measured on x86-64, the build takes 10 to 15 ns per byte on a text of
  // one repeated byte, 20 to 40 on prose and 45 to 70 on random letters,
  // the most cache misses; mapping and unmapping its memory, and the
  // table of characters, add some microseconds whatever the text. The
  // figure stands near the top, so that a block of random text that takes
  // the index pays at most about twice the plain road's time, and below
  // the cost of the searches on a repetitive text that make the index pay.
  constexpr std::int64_t kPerByte = 50, kFixed = 20'000;
  const auto counted = static_cast<std::int64_t>(std::min(bytes, kMaxIndexedText + 1));
  return std::chrono::nanoseconds(kFixed + kPerByte * counted);
}

CitedText::CitedText(std::string_view text, std::uint64_t chars, std::chrono::nanoseconds allowance, Clock clock)
    : text_(text),
      chars_(chars),
      allowance_(text.size() > kMaxIndexedText ? std::chrono::nanoseconds::max() : allowance),
      clock_(clock) {}

std::uint64_t CitedText::chars_at(std::size_t byte, std::optional<TextMark> near) {
  TextMark base;  // the text's start
  auto distance = [byte](const TextMark& m) { return m.bytes > byte ? m.bytes - byte : byte - m.bytes; };
  auto consider = [&](const TextMark& m) {
    if (m.bytes <= text_.size() && distance(m) < distance(base)) base = m;
  };
  if (near) consider(*near);
  consider(last_found_);
  // Both places start a character, so the bytes between them hold whole ones.
  const std::uint64_t chars = base.bytes <= byte
                                  ? base.chars + count_chars(text_.substr(base.bytes, byte - base.bytes))
                                  : base.chars - count_chars(text_.substr(byte, base.bytes - byte));
  last_found_ = {.chars = chars, .bytes = byte};
  return chars;
}

std::optional<CharSpan> CitedText::find_plain(const CitedTextQuery& query) {
  const std::string_view cited = query.cited_text;
  const std::optional<TextMark>& hint = query.start_hint;
  if (cited.empty()) return std::nullopt;
  const std::string_view t = text_;
  auto span_at = [&](std::size_t byte) {
    const std::uint64_t start = chars_at(byte, hint);
    return CharSpan{.start = start, .end = start + count_chars(cited)};
  };
  // A hint at or beyond the end of the text leaves only the search from the
  // beginning. After a search from the hint finds nothing, no occurrence
  // starts at or after it, so the search from the beginning stops there.
  std::size_t end = t.size();
  if (hint && hint->bytes < t.size()) {
    const std::size_t found = find_bytes(t, cited, hint->bytes, t.size());
    if (found != std::string_view::npos) return span_at(found);
    end = hint->bytes + cited.size() - 1;
  }
  if (auto found = find_bytes(t, cited, 0, end); found != std::string_view::npos) return span_at(found);
  return std::nullopt;
}

void CitedText::find_indexed(std::span<const CitedTextQuery> queries, std::span<std::optional<CharSpan>> out) const {
  // The search of the first occurrence at or after the hint, and of the
  // first one when that finds nothing; a hint at or beyond the end leaves the
  // second alone.
  std::vector<OccurrenceQuery> searches;
  searches.reserve(queries.size());
  for (const auto& q : queries) {
    const std::size_t from = q.start_hint && q.start_hint->bytes < text_.size() ? q.start_hint->bytes : 0;
    searches.push_back({q.cited_text, from});
  }
  const std::vector<FirstOccurrences> found = first_occurrences(text_, searches);

  // The characters before every kCountStep-th byte (built once the index is
  // gone, so that the two are never held together).
  std::vector<std::uint32_t> counts(text_.size() / kCountStep + 1);
  std::uint32_t chars = 0;
  for (std::size_t i = 0; i + 1 < counts.size(); ++i) {
    counts[i] = chars;
    chars += static_cast<std::uint32_t>(count_chars(text_.substr(i * kCountStep, kCountStep)));
  }
  counts.back() = chars;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    if (queries[i].cited_text.empty()) continue;
    const std::size_t byte = found[i].at_or_after != std::string_view::npos ? found[i].at_or_after : found[i].first;
    if (byte == std::string_view::npos) continue;
    const std::size_t step = byte / kCountStep;
    const std::uint64_t start =
        counts[step] + count_chars(text_.substr(step * kCountStep, byte - step * kCountStep));
    out[i] = CharSpan{.start = start, .end = start + count_chars(queries[i].cited_text)};
  }
}

std::vector<std::optional<CharSpan>> CitedText::find_spans(std::span<const CitedTextQuery> queries) {
  std::vector<std::optional<CharSpan>> out(queries.size());
  // The clock is read before each search but the first: the time since the
  // first began is what the plain road has spent. A lone cited text, or an
  // allowance without bound, needs no reading.
  const bool timed = queries.size() > 1 && allowance_ != std::chrono::nanoseconds::max();
  const std::chrono::nanoseconds began = timed ? clock_() : std::chrono::nanoseconds(0);
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const std::chrono::nanoseconds spent = timed && i > 0 ? clock_() - began : std::chrono::nanoseconds(0);
    if (spent >= allowance_) {
      find_indexed(queries.subspan(i), std::span(out).subspan(i));
      break;
    }
    out[i] = find_plain(queries[i]);
  }
  return out;
}

}  // namespace qx
