// An index of one text for many searches at once: its suffix array, built in
// linear time (SA-IS), and the first occurrences of many needles found from
// it together. Placing many cited texts in one long text uses it where a
// search per cited text would read the text again and again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qx {

// The longest text indexed: positions, with one bit to spare, fit 32 bits.
inline constexpr std::size_t kMaxIndexedText = (std::size_t{1} << 31) - 1;

// The starts of the suffixes of a text in ascending byte order of the
// suffixes (a suffix that is a prefix of another comes first), for a text of
// at most kMaxIndexedText bytes: four bytes per byte of text and, while it
// is built, an eighth of a byte more. Its memory is mapped from the system
// and given back whole (munmap), not taken from malloc: a large block freed
// to malloc raises the size from which malloc maps blocks itself, and the
// conversion's output, grown after the index is gone, would then grow on
// the heap by copying rather than be remapped in place.
class SuffixArray {
 public:
  // Throws std::length_error for a text longer than max_text (at most
  // kMaxIndexedText), std::bad_alloc when the memory cannot be mapped.
  explicit SuffixArray(std::string_view text, std::size_t max_text = kMaxIndexedText);
  ~SuffixArray();
  SuffixArray(const SuffixArray&) = delete;
  SuffixArray& operator=(const SuffixArray&) = delete;

  std::span<const std::uint32_t> starts() const { return {data_, size_}; }

 private:
  std::uint32_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A needle (not empty) and the place its search starts.
struct OccurrenceQuery {
  std::string_view needle;
  std::size_t from = 0;
};

// Where a needle first occurs (exact bytes): at or after its query's place,
// and anywhere; npos where it does not.
struct FirstOccurrences {
  std::size_t at_or_after = std::string_view::npos;
  std::size_t first = std::string_view::npos;
  bool operator==(const FirstOccurrences&) const = default;
};

// The first occurrences of every query's needle in `text` (at most
// kMaxIndexedText bytes, else std::length_error), in time
// O((n + total needle length) log n) for a text of n bytes whatever the
// needles: the suffix array gives each needle the range of suffixes it
// starts, then one pass over the text's places in order finds the first
// place at or after each query's start whose suffix is in its range.
std::vector<FirstOccurrences> first_occurrences(std::string_view text, std::span<const OccurrenceQuery> queries);

}  // namespace qx
