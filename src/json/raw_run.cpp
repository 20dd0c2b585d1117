#include "json/raw_run.hpp"

namespace qx::json {

// Canonical text has no whitespace, and a quote inside a string is always
// escaped, so an element ends at the first comma outside strings at its own
// level.
std::size_t detail::RawRun::element_end(std::size_t i) const {
  int depth = 0;
  const std::size_t n = joined_.size();
  for (; i < n; ++i) {
    char c = joined_[i];
    if (c == '"') {
      for (++i; joined_[i] != '"'; ++i)
        if (joined_[i] == '\\') ++i;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return n;
}

}  // namespace qx::json
