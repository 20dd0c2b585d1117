#include "convert/anthropic/suffix_array.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

namespace qx {

namespace {

constexpr std::uint32_t kEmpty = UINT32_MAX;

// 32-bit words mapped from the system (zeroed pages) and unmapped whole.
std::uint32_t* map_words(std::size_t n) {
  if (n == 0) return nullptr;
  void* p = ::mmap(nullptr, n * sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::uint32_t*>(p);
}
void unmap_words(std::uint32_t* p, std::size_t n) {
  if (p) ::munmap(p, n * sizeof(std::uint32_t));
}

// Words for a sort's buckets: the caller's spare room when it suffices, else
// mapped for the while.
class Buckets {
 public:
  Buckets(std::span<std::uint32_t> spare, std::uint32_t k)
      : data_(spare.size() >= k ? spare.data() : map_words(k)), mapped_(spare.size() < k ? k : 0) {}
  ~Buckets() { unmap_words(mapped_ ? data_ : nullptr, mapped_); }
  Buckets(const Buckets&) = delete;
  Buckets& operator=(const Buckets&) = delete;
  std::uint32_t* data() const { return data_; }

 private:
  std::uint32_t* data_;
  std::size_t mapped_;
};

// One bit per place of a text: set for an S-type suffix (smaller than the
// suffix after it), clear for an L-type one.
class SuffixTypes {
 public:
  explicit SuffixTypes(std::uint32_t n) : words_((n + 63) / 64) {}
  bool s(std::uint32_t i) const { return words_[i >> 6] >> (i & 63) & 1; }
  void set_s(std::uint32_t i) { words_[i >> 6] |= std::uint64_t{1} << (i & 63); }
  // The leftmost of a run of S-type suffixes: where the reduced text's
  // characters start.
  bool lms(std::uint32_t i) const { return i > 0 && s(i) && !s(i - 1); }

 private:
  std::vector<std::uint64_t> words_;
};

// The number of places of each character, or none where there is no room to
// keep them (then each bucket_bounds counts them again).
template <class Char>
const std::uint32_t* count_characters(const Char* t, std::uint32_t n, std::uint32_t k, std::uint32_t* room) {
  if (!room) return nullptr;
  std::fill(room, room + k, 0);
  for (std::uint32_t i = 0; i < n; ++i) ++room[t[i]];
  return room;
}

// The start (or with `ends` the end) of each character's bucket of suffixes.
template <class Char>
void bucket_bounds(const Char* t, std::uint32_t n, std::uint32_t k, const std::uint32_t* counts, std::uint32_t* b,
                   bool ends) {
  if (counts) {
    std::copy(counts, counts + k, b);
  } else {
    std::fill(b, b + k, 0);
    for (std::uint32_t i = 0; i < n; ++i) ++b[t[i]];
  }
  std::uint32_t sum = 0;
  for (std::uint32_t c = 0; c < k; ++c) {
    sum += b[c];
    b[c] = ends ? sum : sum - b[c];
  }
}

// From the sorted LMS suffixes placed at their buckets' ends, the L-type
// suffixes left to right, then the S-type ones right to left. The text ends
// in a sentinel smaller than every character, left out: the suffix after it
// is the smallest, so the last place's suffix (L-type) comes first.
template <class Char>
void induce(const Char* t, std::uint32_t n, std::uint32_t k, std::uint32_t* sa, const SuffixTypes& types,
            const std::uint32_t* counts, std::uint32_t* b) {
  bucket_bounds(t, n, k, counts, b, false);
  sa[b[t[n - 1]]++] = n - 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = sa[i];
    if (j != kEmpty && j > 0 && !types.s(j - 1)) sa[b[t[j - 1]]++] = j - 1;
  }
  bucket_bounds(t, n, k, counts, b, true);
  for (std::uint32_t i = n; i-- > 0;) {
    const std::uint32_t j = sa[i];
    if (j != kEmpty && j > 0 && types.s(j - 1)) sa[--b[t[j - 1]]] = j - 1;
  }
}

// Whether the LMS substrings (from an LMS place to the next, both included)
// at a and b are equal, in characters and types; the one that reaches the
// sentinel equals no other.
template <class Char>
bool same_lms_substring(const Char* t, std::uint32_t n, const SuffixTypes& types, std::uint32_t a, std::uint32_t b) {
  for (std::uint32_t d = 0;; ++d) {
    if (a + d == n || b + d == n) return false;
    if (t[a + d] != t[b + d] || types.s(a + d) != types.s(b + d)) return false;
    // Equal types here and before: both LMS or neither.
    if (d > 0 && types.lms(a + d)) return true;
  }
}

// The suffix array of t (n characters below k) into sa[0, n). `spare` is
// memory the caller does not use meanwhile, taken for the buckets when
// large enough. The reduced text of the LMS substrings' names sorts in
// sa[0, m) while the names sit in sa[n - m, n) (m <= n / 2), and the
// buckets of that sort take the room between when it suffices.
template <class Char>
void sais(const Char* t, std::uint32_t n, std::uint32_t k, std::uint32_t* sa, std::span<std::uint32_t> spare) {
  if (n == 0) return;
  if (n == 1) {
    sa[0] = 0;
    return;
  }
  SuffixTypes types(n);
  for (std::uint32_t i = n - 1; i-- > 0;)
    if (t[i] < t[i + 1] || (t[i] == t[i + 1] && types.s(i + 1))) types.set_s(i);

  // The characters' counts, kept for the bucket bounds where they fit: for
  // bytes, and beside the buckets in the caller's spare room.
  std::uint32_t byte_counts[256];
  std::uint32_t* room = sizeof(Char) == 1 ? byte_counts : spare.size() >= 2 * std::size_t{k} ? &spare[k] : nullptr;
  const std::uint32_t* counts = count_characters(t, n, k, room);
  auto buckets = std::make_optional<Buckets>(spare.first(std::min<std::size_t>(spare.size(), k)), k);
  std::uint32_t* b = buckets->data();

  // Sort the LMS substrings: LMS suffixes at their buckets' ends, induced.
  std::fill(sa, sa + n, kEmpty);
  bucket_bounds(t, n, k, counts, b, true);
  for (std::uint32_t i = n - 1; i > 0; --i)
    if (types.lms(i)) sa[--b[t[i]]] = i;
  induce(t, n, k, sa, types, counts, b);

  // The LMS places in that order to sa[0, m); their names, numbered in that
  // order with equal substrings named alike, to sa[m + place / 2] (LMS places
  // are at least two apart), then packed in text order at the end.
  std::uint32_t m = 0;
  for (std::uint32_t i = 0; i < n; ++i)
    if (types.lms(sa[i])) sa[m++] = sa[i];
  std::fill(sa + m, sa + n, kEmpty);
  std::uint32_t names = 0;
  for (std::uint32_t i = 0; i < m; ++i) {
    const std::uint32_t place = sa[i];
    if (i == 0 || !same_lms_substring(t, n, types, sa[i - 1], place)) ++names;
    sa[m + place / 2] = names - 1;
  }
  for (std::uint32_t i = n, j = n; i-- > m;)
    if (sa[i] != kEmpty) sa[--j] = sa[i];
  std::uint32_t* reduced = sa + n - m;

  // The order of the LMS suffixes: the reduced text's suffix array, at once
  // when every name is distinct.
  buckets.reset();
  if (names < m)
    sais(reduced, m, names, sa, std::span(sa + m, n - 2 * m));
  else
    for (std::uint32_t i = 0; i < m; ++i) sa[reduced[i]] = i;

  // Back to places: the LMS places in text order replace the names.
  for (std::uint32_t i = 1, j = 0; i < n; ++i)
    if (types.lms(i)) reduced[j++] = i;
  for (std::uint32_t i = 0; i < m; ++i) sa[i] = reduced[sa[i]];

  // The sorted LMS suffixes at their buckets' ends (the last first: each
  // lands at or after its own slot), then every suffix induced from them.
  buckets.emplace(spare.first(std::min<std::size_t>(spare.size(), k)), k);
  b = buckets->data();
  bucket_bounds(t, n, k, counts, b, true);
  std::fill(sa + m, sa + n, kEmpty);
  for (std::uint32_t i = m; i-- > 0;) {
    const std::uint32_t j = sa[i];
    sa[i] = kEmpty;
    sa[--b[t[j]]] = j;
  }
  induce(t, n, k, sa, types, counts, b);
}

// Whether the suffix at `place` is below, starts with, or is above `needle`
// (-1, 0, 1); a suffix shorter than the needle that it begins is below.
int compare_suffix(std::string_view text, std::uint32_t place, std::string_view needle) {
  const std::size_t len = std::min(needle.size(), text.size() - place);
  if (int c = std::memcmp(text.data() + place, needle.data(), len)) return c < 0 ? -1 : 1;
  return len < needle.size() ? -1 : 0;
}

// The range of ranks whose suffixes start with `needle`.
std::pair<std::uint32_t, std::uint32_t> rank_range(std::string_view text, std::span<const std::uint32_t> sa,
                                                   std::string_view needle) {
  auto lo = std::partition_point(sa.begin(), sa.end(),
                                 [&](std::uint32_t p) { return compare_suffix(text, p, needle) < 0; });
  auto hi = std::partition_point(lo, sa.end(), [&](std::uint32_t p) { return compare_suffix(text, p, needle) == 0; });
  return {static_cast<std::uint32_t>(lo - sa.begin()), static_cast<std::uint32_t>(hi - sa.begin())};
}

// For each block of kBlock places of a text, the highest rank (plus one) of
// the suffixes starting there among the ranks recorded so far, with the
// maxima of every 64 entries above it, level by level: ranks recorded in
// ascending order make each record a write per level, and the first block
// at or after a given one holding a rank at or above a bound is found by
// scanning at most 64 entries per level up and down.
class LatestRanks {
 public:
  static constexpr std::size_t kBlock = 64;

  explicit LatestRanks(std::size_t places) {
    std::size_t size = places / kBlock + 1;
    levels_.emplace_back(size);
    while (size > 64) {
      size = (size + 63) / 64;
      levels_.emplace_back(size);
    }
  }
  // Records rank `rank` (above every rank recorded before) at `place`.
  void record(std::size_t place, std::uint32_t rank) {
    std::size_t i = place / kBlock;
    for (auto& level : levels_) {
      level[i] = rank + 1;
      i /= 64;
    }
  }
  // The first block at or after `block` holding a recorded rank at or above
  // `rank`; npos when none does.
  std::size_t first_at_least(std::size_t block, std::uint32_t rank) const {
    const std::uint32_t want = rank + 1;
    std::size_t i = block, k = 0;
    for (;; ++k) {
      if (k == levels_.size()) return std::string_view::npos;
      const auto& level = levels_[k];
      const std::size_t next_group = i / 64 + 1, end = std::min(level.size(), next_group * 64);
      for (; i < end; ++i)
        if (level[i] >= want) break;
      if (i < end) break;
      i = next_group;
    }
    while (k-- > 0) {
      i *= 64;
      while (levels_[k][i] < want) ++i;
    }
    return i;
  }

 private:
  std::vector<std::vector<std::uint32_t>> levels_;
};

}  // namespace

SuffixArray::SuffixArray(std::string_view text, std::size_t max_text) : size_(text.size()) {
  if (size_ > std::min(max_text, kMaxIndexedText)) throw std::length_error("a text too long for its suffix array");
  data_ = map_words(size_);
  std::uint32_t buckets[256];
  try {
    sais(reinterpret_cast<const unsigned char*>(text.data()), static_cast<std::uint32_t>(size_), 256, data_,
         std::span(buckets));
  } catch (...) {
    unmap_words(data_, size_);
    throw;
  }
}

SuffixArray::~SuffixArray() { unmap_words(data_, size_); }

std::vector<FirstOccurrences> first_occurrences(std::string_view text, std::span<const OccurrenceQuery> queries) {
  std::vector<FirstOccurrences> out(queries.size());
  const std::size_t n = text.size();
  const SuffixArray index(text);
  const std::span<const std::uint32_t> sa = index.starts();

  // A search: the range of ranks whose suffixes start with its query's
  // needle, and its start, the text's start (for the first occurrence) or
  // the query's place (for the first at or after it).
  struct Search {
    std::uint32_t lo, hi;
    std::size_t from;
    std::uint32_t query;
  };
  std::vector<Search> searches;
  searches.reserve(2 * queries.size());
  for (std::uint32_t q = 0; q < queries.size(); ++q) {
    if (queries[q].needle.empty()) continue;
    auto [lo, hi] = rank_range(text, sa, queries[q].needle);
    if (lo == hi) continue;
    searches.push_back({lo, hi, 0, q});
    if (queries[q].from > 0 && queries[q].from < n) searches.push_back({lo, hi, queries[q].from, q});
  }

  // Ranks recorded in ascending order up to each search's range's end: a
  // block of places whose latest rank is in the range holds an occurrence,
  // and memmem finds the first in it. Only the block holding the search's
  // start may have none at or after it; the next one found then has.
  std::sort(searches.begin(), searches.end(), [](const Search& a, const Search& b) { return a.hi < b.hi; });
  LatestRanks latest(n);
  std::uint32_t recorded = 0;
  for (const auto& s : searches) {
    for (; recorded < s.hi; ++recorded) latest.record(sa[recorded], recorded);
    const std::string_view needle = queries[s.query].needle;
    std::size_t found = std::string_view::npos;
    for (std::size_t block = latest.first_at_least(s.from / LatestRanks::kBlock, s.lo);
         block != std::string_view::npos && found == std::string_view::npos;
         block = latest.first_at_least(block + 1, s.lo)) {
      const std::size_t start = std::max(s.from, block * LatestRanks::kBlock);
      const std::size_t stop = std::min(n, (block + 1) * LatestRanks::kBlock + needle.size() - 1);
      if (start < stop)
        if (const void* at = ::memmem(text.data() + start, stop - start, needle.data(), needle.size()))
          found = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    }
    auto& o = out[s.query];
    if (s.from == 0) o.first = found;
    if (s.from == queries[s.query].from) o.at_or_after = found;
  }
  return out;
}

}  // namespace qx
