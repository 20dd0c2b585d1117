// The scans shared by the string reader, skipper and writer: how many bytes
// from p on need no attention (no '"', '\\' or control character), sixteen
// bytes at a time where the target has SSE2, eight elsewhere; and how many are
// whitespace (the indentation of pretty-printed text).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// QX_SSE2: whether the scans below take their SSE2 branches. Every
// x86-64 target has SSE2; QX_PORTABLE (the CMake option of that name) turns
// the branches off there, so that the portable code every other processor
// runs is built and tested on an x86 machine too.
#if defined(__SSE2__) && !defined(QX_PORTABLE)
#define QX_SSE2 1
#include <emmintrin.h>
#else
#define QX_SSE2 0
#endif

namespace qx::json::detail {

#if QX_SSE2
// Over the 64 bytes at p: the bytes a string reader must attend to (a '"',
// a '\\' or a control character), and the bytes of 0x80 or above. Long
// strings (message texts) are scanned a block of four at a time, one branch
// for the four.
[[gnu::always_inline]] inline void scan64(const char* p, unsigned& special, unsigned& high) {
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), below = _mm_set1_epi8(0x1f);
  __m128i s = _mm_setzero_si128(), h = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                               _mm_cmpeq_epi8(_mm_max_epu8(v, below), below));
    s = _mm_or_si128(s, hit);
    h = _mm_or_si128(h, v);
  }
  special = static_cast<unsigned>(_mm_movemask_epi8(s));
  high = static_cast<unsigned>(_mm_movemask_epi8(h));
}
#endif

// The length of the run of plain bytes starting at p (at most end - p);
// `high` is set when the run holds a byte of 0x80 or above (the writer, which
// needs no UTF-8 check, leaves it alone with TrackHigh false).
template <bool TrackHigh = true>
inline std::size_t plain_run(const char* p, const char* end, bool& high) {
  const char* start = p;
#if QX_SSE2
  bool wide = false;
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), below = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                   _mm_cmpeq_epi8(_mm_max_epu8(v, below), below));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask) {
      unsigned n = static_cast<unsigned>(std::countr_zero(mask));
      if constexpr (TrackHigh) high |= (static_cast<unsigned>(_mm_movemask_epi8(v)) & ((1u << n) - 1)) != 0;
      return static_cast<std::size_t>(p - start) + n;
    }
    if constexpr (TrackHigh) high |= _mm_movemask_epi8(v) != 0;
    p += 16;
    // Past a first plain block, a long string: four blocks at a time.
    for (unsigned special64, hi; !wide && end - p >= 64; p += 64) {
      scan64(p, special64, hi);
      if (special64) break;
      if constexpr (TrackHigh) high |= hi != 0;
    }
    wide = true;
  }
#endif
  // Eight bytes at a time (the tail of a short string where the target has
  // SSE2); a word that may hold a special byte is left to the byte loop.
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    auto has_zero = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
    if ((below_space | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0) break;
    if constexpr (TrackHigh) high |= (w & highs) != 0;
    p += 8;
  }
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20) break;
    if constexpr (TrackHigh) high |= c >= 0x80;
    ++p;
  }
  return static_cast<std::size_t>(p - start);
}

// Copies the n bytes at p to w (room for n bytes) when none is a '"', a
// '\\' or a control character (a byte the string writer must escape);
// whether it did. When it did not, w holds some of the bytes. Reads only
// those n bytes: the last block or word overlaps the one before it.
inline bool copy_plain(char* w, const char* p, std::size_t n) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  // Whether a word holds one: exact as a yes or no, not as a position.
  auto special = [](std::uint64_t x) {
    auto has_zero = [](std::uint64_t y) { return (y - ones) & ~y & highs; };
    return ((x - ones * 0x20) & ~x & highs) | has_zero(x ^ (ones * '"')) | has_zero(x ^ (ones * '\\'));
  };
  if (n >= 16) {
#if QX_SSE2
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), below = _mm_set1_epi8(0x1f);
    auto block = [&](std::size_t at) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + at), v);
      __m128i bad = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                 _mm_cmpeq_epi8(_mm_max_epu8(v, below), below));
      return _mm_movemask_epi8(bad) == 0;
    };
    for (std::size_t at = 0; at + 16 < n; at += 16)
      if (!block(at)) return false;
    return block(n - 16);
#else
    bool high = false;
    if (plain_run<false>(p, p + n, high) != n) return false;
    std::memcpy(w, p, n);
    return true;
#endif
  }
  if (n >= 8) {
    // Two words that overlap in the middle cover the 8 to 15 bytes.
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    if ((special(a) | special(b)) != 0) return false;
    std::memcpy(w, &a, 8);
    std::memcpy(w + n - 8, &b, 8);
    return true;
  }
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    if (special(static_cast<std::uint64_t>(a) << 32 | b) != 0) return false;
    std::memcpy(w, &a, 4);
    std::memcpy(w + n - 4, &b, 4);
    return true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c == '\\' || c < 0x20) return false;
    w[i] = p[i];
  }
  return true;
}

// The first '"' from p on, or end. Sixteen bytes inline where the target
// has SSE2 (most strings end there); the rest of a longer one by memchr,
// which takes wider steps than SSE2 where the machine has them.
inline const char* find_quote(const char* p, const char* end) {
#if QX_SSE2
  if (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')))))
      return p + std::countr_zero(m);
    p += 16;
  }
#endif
  if (p >= end) return end;
  const void* q = std::memchr(p, '"', static_cast<std::size_t>(end - p));
  return q ? static_cast<const char*>(q) : end;
}

// The first '"' or '\\' from p on, or end: the end of a short string
// (a member's name) where no escape comes first.
inline const char* find_quote_or_backslash(const char* p, const char* end) {
#if QX_SSE2
  for (; end - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    if (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit))) return p + std::countr_zero(m);
  }
#endif
  while (p < end && *p != '"' && *p != '\\') ++p;
  return p;
}

// The bit that plain_ascii_length sets for a string it leaves to the
// general read.
inline constexpr std::size_t kNotPlain = ~(~std::size_t{0} >> 1);

// For a string whose opening quote has been consumed: the length of its
// content when every byte up to its closing quote is plain ASCII (no
// backslash, control character or byte of 0x80 or above), so that it needs
// neither unescaping nor a UTF-8 check; otherwise kNotPlain with the number
// of bytes from p on that it found plain ASCII (the general read then
// decides from there, rather than scanning them again). Sixteen bytes at a
// time where the target has SSE2, the last bytes of the text one at a time.
[[gnu::always_inline]] inline std::size_t plain_ascii_length(const char* p, const char* end) {
#if QX_SSE2
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), below = _mm_set1_epi8(0x1f);
  const char* q = p;
  bool wide = false;
  while (end - q >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                   _mm_cmpeq_epi8(_mm_max_epu8(v, below), below));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (mask) {
      unsigned n = static_cast<unsigned>(std::countr_zero(mask));
      if (q[n] == '"' && (high & ((1u << n) - 1)) == 0) return static_cast<std::size_t>(q - p) + n;
      return kNotPlain | static_cast<std::size_t>(q - p);
    }
    if (high) return kNotPlain | static_cast<std::size_t>(q - p);
    q += 16;
    for (unsigned special64, hi; !wide && end - q >= 64; q += 64) {
      scan64(q, special64, hi);
      if (special64 | hi) break;
    }
    wide = true;
  }
#else
  const char* q = p;
#endif
  // The last bytes of the text (or every byte without SSE2), one at a time.
  for (; q < end; ++q) {
    unsigned char c = static_cast<unsigned char>(*q);
    if (c == '"') return static_cast<std::size_t>(q - p);
    if (c == '\\' || c < 0x20 || c >= 0x80) return kNotPlain | static_cast<std::size_t>(q - p);
  }
  return kNotPlain | static_cast<std::size_t>(q - p);
}

inline bool is_blank(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The length of the run of JSON whitespace (space, line feed, tab, carriage
// return) starting at p, at most end - p.
inline std::size_t blank_run(const char* p, const char* end) {
  const char* start = p;
#if QX_SSE2
  const __m128i space = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'),
                cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, lf)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)));
    unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xffffu;
    if (other) return static_cast<std::size_t>(p - start) + static_cast<unsigned>(std::countr_zero(other));
    p += 16;
  }
#endif
  while (p < end && is_blank(static_cast<unsigned char>(*p))) ++p;
  return static_cast<std::size_t>(p - start);
}

// The look-ahead's pass over an array or object (Scanner::pass_value) goes by
// its brackets and quotes alone. Where it stands between two bytes: the
// depth of brackets, whether it is inside a string, and whether the next
// byte is escaped by an odd run of backslashes.
struct BracketWalk {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
};

// Walks the bytes from p on to the one that brings the depth to zero and
// returns the byte after it; end when none does. A quote escaped by an odd
// run of backslashes does not end a string; brackets inside strings do not
// count. Every target runs it; the SSE2 pass takes it 64 bytes at a time.
inline const char* walk_brackets(const char* p, const char* end, BracketWalk& w) {
  for (; p < end; ++p) {
    char c = *p;
    if (w.in_string) {
      if (w.escaped) {
        w.escaped = false;
      } else if (c == '\\') {
        w.escaped = true;
      } else if (c == '"') {
        w.in_string = false;
      }
    } else if (c == '"') {
      w.in_string = true;
    } else if (c == '[' || c == '{') {
      ++w.depth;
    } else if ((c == ']' || c == '}') && w.depth > 0 && --w.depth == 0) {
      return p + 1;
    }
  }
  return end;
}

// The number of bits set, with shifts and adds: baseline x86-64 has no
// POPCNT instruction, and std::popcount would call into the runtime library.
inline unsigned bit_count(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
}

// Over a block of 64 bytes, bit i standing for byte i: the bytes escaped by
// an odd run of backslashes, given the backslashes of the block and
// `carry`, 1 when the block's first byte is escaped by the run that ended
// the block before; `carry` is left as that for the next block. Each run of
// backslashes escapes the byte after every second one, counted from the
// run's start: subtracting the runs' starts from the odd bit positions
// carries through each run and tells its parity at the byte after it.
inline std::uint64_t escaped_bytes(std::uint64_t backslash, std::uint64_t& carry) {
  if (backslash == 0) {
    std::uint64_t escaped = carry;
    carry = 0;
    return escaped;
  }
  constexpr std::uint64_t odd = 0xaaaaaaaaaaaaaaaaULL;
  // A backslash that is itself escaped starts no run of its own.
  std::uint64_t starts = backslash & ~carry;
  std::uint64_t ends = (((starts << 1) | odd) - starts) ^ odd;
  std::uint64_t escaped = ends ^ (backslash | carry);
  carry = (ends & backslash) >> 63;
  return escaped;
}

// Bit i set when bit i or an odd number of bits below it are set: over the
// quotes that delimit strings, the bytes from each opening quote up to its
// closing one (that one left out).
inline std::uint64_t prefix_xor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

#if QX_SSE2
// The 64 bytes at p, as four vectors.
struct Block64 {
  __m128i v[4];
};
[[gnu::always_inline]] inline Block64 load64(const char* p) {
  Block64 b;
  for (int i = 0; i < 4; ++i) b.v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  return b;
}
[[gnu::always_inline]] inline std::uint64_t bits64(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
}
// Bit i set where byte i of the block is `c`.
[[gnu::always_inline]] inline std::uint64_t equal64(const Block64& b, char c) {
  const __m128i k = _mm_set1_epi8(c);
  return bits64(_mm_cmpeq_epi8(b.v[0], k), _mm_cmpeq_epi8(b.v[1], k), _mm_cmpeq_epi8(b.v[2], k),
                _mm_cmpeq_epi8(b.v[3], k));
}
// Whether any byte of the block is `c`: one branch for the four vectors.
[[gnu::always_inline]] inline bool any64(const Block64& b, char c) {
  const __m128i k = _mm_set1_epi8(c);
  __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b.v[0], k), _mm_cmpeq_epi8(b.v[1], k)),
                             _mm_or_si128(_mm_cmpeq_epi8(b.v[2], k), _mm_cmpeq_epi8(b.v[3], k)));
  return _mm_movemask_epi8(hit) != 0;
}
// The opening brackets ('[', '{') and the closing ones (']', '}') of the
// block. Each pair differs only in bit 0x20: with it set, one comparison
// finds both.
[[gnu::always_inline]] inline void brackets64(const Block64& b, std::uint64_t& open, std::uint64_t& close) {
  const __m128i fold = _mm_set1_epi8(0x20), opening = _mm_set1_epi8('{'), closing = _mm_set1_epi8('}');
  __m128i f[4];
  for (int i = 0; i < 4; ++i) f[i] = _mm_or_si128(b.v[i], fold);
  open = bits64(_mm_cmpeq_epi8(f[0], opening), _mm_cmpeq_epi8(f[1], opening), _mm_cmpeq_epi8(f[2], opening),
                _mm_cmpeq_epi8(f[3], opening));
  close = bits64(_mm_cmpeq_epi8(f[0], closing), _mm_cmpeq_epi8(f[1], closing), _mm_cmpeq_epi8(f[2], closing),
                 _mm_cmpeq_epi8(f[3], closing));
}
#endif

// Whether two names of the same length are equal: inline, eight bytes at a
// time, where a library compare would be a call. (GCC 12 warns about wide
// reads in branches a known short length never takes.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (n >= 8) {
    for (; n > 8; n -= 8, a += 8, b += 8)
      if (word(a) != word(b)) return false;
    // The last eight bytes, overlapping those compared already.
    return word(a + n - 8) == word(b + n - 8);
  }
  if (n >= 4) {
    std::uint32_t x, y, u, v;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    std::memcpy(&u, a + n - 4, 4);
    std::memcpy(&v, b + n - 4, 4);
    return x == y && u == v;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
#pragma GCC diagnostic pop

}  // namespace qx::json::detail
