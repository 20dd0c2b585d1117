#include "json/out.hpp"

#include <algorithm>

namespace qx::json {

void Out::take(std::size_t at, std::size_t more) {
  std::size_t want = std::max(s_.capacity(), at + more);
  if (want > s_.capacity()) want = std::max(want, 2 * s_.capacity());
  // Every byte of the capacity becomes part of the string, unwritten: the
  // text before `at` is kept, the rest is written before it is read.
  s_.resize_and_overwrite(want, [](char*, std::size_t n) { return n; });
  begin_ = s_.data();
  p_ = begin_ + at;
  end_ = begin_ + s_.size();
}

void Out::grow(std::size_t n) { take(size(), n); }

}  // namespace qx::json
