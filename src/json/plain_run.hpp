// The scan shared by the string reader, skipper and writer: how many bytes
// from p on need no attention (no '"', '\\' or control character), sixteen
// bytes at a time where the target has SSE2, eight elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::json::detail {

// The length of the run of plain bytes starting at p (at most end - p);
// `high` is set when the run holds a byte of 0x80 or above.
inline std::size_t plain_run(const char* p, const char* end, bool& high) {
  const char* start = p;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), below = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                   _mm_cmpeq_epi8(_mm_max_epu8(v, below), below));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    unsigned highs = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (mask) {
      unsigned n = static_cast<unsigned>(std::countr_zero(mask));
      high |= (highs & ((1u << n) - 1)) != 0;
      return static_cast<std::size_t>(p - start) + n;
    }
    high |= highs != 0;
    p += 16;
  }
#else
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    auto has_zero = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
    if ((below_space | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0) break;
    high |= (w & highs) != 0;
    p += 8;
  }
#endif
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20) break;
    high |= c >= 0x80;
    ++p;
  }
  return static_cast<std::size_t>(p - start);
}

}  // namespace qx::json::detail
