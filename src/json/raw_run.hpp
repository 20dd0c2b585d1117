// Consecutive elements of a list, each a JSON value kept whole, held as one:
// their canonical texts joined by commas, and how many there are. A list of
// values kept whole would hold each as an element of its own, a few hundred
// bytes for what may be two bytes of text; a run holds them in about the
// bytes of their text, and a list writes it with one append.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/raw_value.hpp"

namespace qx::json {

class RawRun {
public:
  // A run holds about this many bytes of text at most (one element longer
  // than that has a run of its own): a long stretch of elements is held as
  // several runs of bounded size, each grown to its size once, not as one
  // text grown by doubling (which would hold twice its bytes while growing).
  static constexpr std::size_t kMaxBytes = 64 * 1024;

  // Whether an element of n bytes joins this run.
  bool has_room(std::size_t n) const { return count_ == 0 || joined_.size() + 1 + n <= kMaxBytes; }

  // Appends an element given as its canonical text.
  void push(std::string_view canonical) {
    const std::size_t need = joined_.size() + (count_ != 0 ? 1 : 0) + canonical.size();
    // Capacities are powers of two up to the most a run holds (a string
    // grows to at least twice its capacity, so a full run would otherwise
    // take up to twice its bytes); a single longer element, exactly its size.
    if (need > joined_.capacity())
      joined_.reserve(need > kMaxBytes ? need : std::bit_ceil(std::max<std::size_t>(need, 64)));
    if (count_ != 0) joined_ += ',';
    joined_ += canonical;
    ++count_;
  }

  std::uint64_t count() const { return count_; }
  // The elements' texts joined by commas: the text a list holds for them.
  const std::string& joined() const { return joined_; }

  // Calls f(RawValue&&) with each element in order, one at a time.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < joined_.size();) {
      std::size_t end = element_end(i);
      f(RawValue::from_canonical(joined_.substr(i, end - i)));
      i = end + 1;
    }
  }

  bool operator==(const RawRun&) const = default;

private:
  // Past the end of the element starting at i: the comma after it, or the
  // end of the text.
  std::size_t element_end(std::size_t i) const;

  std::string joined_;
  std::uint64_t count_ = 0;
};

}  // namespace qx::json
