// The lexemes of JSON text: strings (escapes, surrogate pairs, UTF-8
// checks) and numbers (classified as unsigned, negative or floating point),
// read or skipped.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "json/plain_run.hpp"
#include "json/scanner.hpp"

namespace qx::json {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Writes the UTF-8 of cp at w (up to four bytes), w moved past it.
void put_utf8(char*& w, std::uint32_t cp) {
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | (cp >> 6));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (cp >> 12));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (cp >> 18));
    *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// What each escape of one byte after the backslash stands for; 0 for the
// others (`u` and the invalid ones).
constexpr auto kShortEscapes = [] {
  std::array<char, 256> t{};
  t['"'] = '"';
  t['\\'] = '\\';
  t['/'] = '/';
  t['b'] = '\b';
  t['f'] = '\f';
  t['n'] = '\n';
  t['r'] = '\r';
  t['t'] = '\t';
  return t;
}();

// Text from a Python string is always valid UTF-8; text handed to the
// library from elsewhere may not be, and is refused rather than passed on.
bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    // ASCII eight bytes at a time.
    while (e - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if ((w & 0x8080808080808080ULL) != 0) break;
      p += 8;
    }
    if (p >= e) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (e - p <= n) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += n + 1;
  }
  return true;
}

int hex_val(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Number::describe() const {
  switch (kind) {
    case Kind::Unsigned: return describe_unsigned(u);
    case Kind::Signed: return describe_signed(i);
    case Kind::Float: return describe_float(f);
  }
  return {};
}

Value Number::to_value() const {
  switch (kind) {
    case Kind::Unsigned: return Value(u);
    case Kind::Signed: return Value(i);
    case Kind::Float: return Value(f);
  }
  return {};
}

Result<std::uint16_t> Scanner::decode_hex() {
  if (end_ - p_ < 4) {
    p_ = end_;
    return fail_here("EOF while parsing a string");
  }
  int v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    int h = hex_val(p_[k]);
    if (h < 0) ok = false;
    v = v * 16 + (h < 0 ? 0 : h);
  }
  p_ += 4;
  if (!ok) return fail_here("invalid escape");
  return static_cast<std::uint16_t>(v);
}

Status Scanner::parse_escape(char*& w) {
  if (p_ >= end_) return fail_here("EOF while parsing a string");
  char c = *p_++;
  if (c != 'u') {
    if (char d = kShortEscapes[static_cast<unsigned char>(c)]) {
      *w++ = d;
      return {};
    }
    return fail_here("invalid escape");
  }
  auto n = decode_hex();
  if (!n) return std::unexpected(n.error());
  std::uint32_t cp = *n;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (cp < 0xD800 || cp > 0xDBFF) {
    put_utf8(w, cp);
    return {};
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  if (p_ >= end_) return fail_here("EOF while parsing a string");
  if (*p_ != '\\') {
    ++p_;
    return fail_here("unexpected end of hex escape");
  }
  ++p_;
  if (p_ >= end_) return fail_here("EOF while parsing a string");
  if (*p_ != 'u') {
    ++p_;
    return fail_here("unexpected end of hex escape");
  }
  ++p_;
  auto n2 = decode_hex();
  if (!n2) return std::unexpected(n2.error());
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  put_utf8(w, (((cp - 0xD800) << 10) | (*n2 - 0xDC00u)) + 0x10000);
  return {};
}

namespace {

// Past this many decoded bytes an escaped string is sized from its text.
constexpr std::size_t kLookAheadFrom = 64;
// The most plain bytes one step of decoding a string copies: one SSE2
// block, or as many bytes one at a time where there is none.
constexpr std::size_t kDecodeBlock = 16;
// The room made sure of before each step: a block of plain bytes, and the
// longest escape's UTF-8 after it.
constexpr std::size_t kDecodeRoom = kDecodeBlock + 4;

// The closing quote of a string whose text from `p` on holds no part of an
// escape begun before it: the first quote after an even number of
// backslashes, or `end`.
const char* closing_quote(const char* p, const char* end) {
  for (const char* q = p;; ++q) {
    q = detail::find_quote(q, end);
    if (q == end) return end;
    std::ptrdiff_t backslashes = 0;
    while (q - backslashes > p && q[-1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return q;
  }
}

// Makes s at least n bytes long, keeping its bytes; the bytes added are
// left as they are, to be written.
void grow_to(std::string& s, std::size_t n) {
  s.resize_and_overwrite(n, [](char*, std::size_t size) { return size; });
}

}  // namespace

Result<std::string_view> Scanner::parse_str_rest(std::string& scratch, std::size_t plain) {
  const char* start = p_;
  bool high = false;
  // Fast path: no escapes.
  p_ += plain;
  p_ += detail::plain_run(p_, end_, high);
  while (p_ < end_) {
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      std::string_view s(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      if (high && !valid_utf8(s)) return fail_here("invalid unicode code point");
      return s;
    }
    high |= c >= 0x80;
    if (c == '\\') break;
    if (c < 0x20) {
      ++p_;
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++p_;
  }
  if (p_ >= end_) return fail_here("EOF while parsing a string");
  // An escape: the string is decoded into scratch through a write pointer,
  // with scratch's size as the room to write in (cut to what was written at
  // the end). Plain bytes are copied a block at a time as they are checked
  // (a block's bytes past the run are written too, and written over next).
  // A string that grows past a few dozen bytes gets room for the rest of its
  // text at once (an escape is never shorter than what it decodes to, so
  // that is enough), rather than being grown again and again; a short one
  // grows as any string does, which costs less than looking ahead.
  const std::size_t prefix = static_cast<std::size_t>(p_ - start);
  scratch.clear();
  grow_to(scratch, prefix + kDecodeRoom);
  std::memcpy(scratch.data(), start, prefix);
  char* w = scratch.data() + prefix;
  char* limit = scratch.data() + scratch.size();
  bool sized = false;
  while (true) {
    if (static_cast<std::size_t>(limit - w) < kDecodeRoom) {
      const std::size_t at = static_cast<std::size_t>(w - scratch.data());
      std::size_t want = std::max(at + kDecodeRoom, 2 * scratch.size());
      if (!sized && at + kDecodeRoom > kLookAheadFrom) {
        sized = true;
        want = at + static_cast<std::size_t>(closing_quote(p_, end_) - p_) + kDecodeRoom;
      }
      grow_to(scratch, want);
      w = scratch.data() + at;
      limit = scratch.data() + scratch.size();
    }
#if QX_SSE2
    static_assert(kDecodeBlock == 16);
    if (end_ - p_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
      const __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                       _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1f)), _mm_set1_epi8(0x1f)));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
      const unsigned hi = static_cast<unsigned>(_mm_movemask_epi8(v));
      if (mask == 0) {
        high |= hi != 0;
        p_ += 16;
        w += 16;
        continue;
      }
      const unsigned n = static_cast<unsigned>(std::countr_zero(mask));
      high |= (hi & ((1u << n) - 1)) != 0;
      p_ += n;
      w += n;
    } else
#endif
    {
      // Up to a block's bytes one at a time (the last bytes of the text, or
      // every byte without SSE2). No more than a block: an escape may follow
      // them, and the room holds a block and one escape.
      const char* stop = p_ + std::min<std::ptrdiff_t>(end_ - p_, static_cast<std::ptrdiff_t>(kDecodeBlock));
      for (; p_ < stop; ++p_) {
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        high |= c >= 0x80;
        *w++ = static_cast<char>(c);
      }
      if (p_ == stop && p_ < end_) continue;
    }
    if (p_ >= end_) return fail_here("EOF while parsing a string");
    char c = *p_;
    if (c == '"') {
      ++p_;
      scratch.resize(static_cast<std::size_t>(w - scratch.data()));
      // Escapes decode to valid UTF-8, so only bytes of the text itself
      // (0x80 and above) can make the string invalid.
      if (high && !valid_utf8(scratch)) return fail_here("invalid unicode code point");
      return std::string_view(scratch);
    }
    if (c == '\\') {
      ++p_;
      // The escapes of one byte in line; `u` and errors by parse_escape.
      if (p_ < end_) {
        if (char d = kShortEscapes[static_cast<unsigned char>(*p_)]) {
          *w++ = d;
          ++p_;
          continue;
        }
      }
      if (auto st = parse_escape(w); !st) return std::unexpected(st.error());
      continue;
    }
    ++p_;
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

Result<Number> Scanner::parse_number_rest() {
  const char* start = p_;
  bool positive = true;
  if (p_ < end_ && *p_ == '-') {
    ++p_;
    positive = false;
  }
  if (p_ >= end_) return fail_here("EOF while parsing a value");
  char first = *p_++;
  std::uint64_t sig = 0;
  bool overflow = false;
  if (first == '0') {
    if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
  } else if (first >= '1' && first <= '9') {
    sig = static_cast<std::uint64_t>(first - '0');
    while (p_ < end_ && is_digit(*p_)) {
      std::uint64_t d = static_cast<std::uint64_t>(*p_ - '0');
      if (!overflow && (sig > (UINT64_MAX - d) / 10)) overflow = true;
      if (!overflow) sig = sig * 10 + d;
      ++p_;
    }
  } else {
    return fail_here("invalid number");
  }
  bool is_float = overflow;
  if (p_ < end_ && *p_ == '.') {
    is_float = true;
    ++p_;
    bool digit = false;
    while (p_ < end_ && is_digit(*p_)) {
      ++p_;
      digit = true;
    }
    if (!digit) {
      if (p_ < end_) return fail_peek("invalid number");
      return fail_peek("EOF while parsing a value");
    }
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    is_float = true;
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ >= end_) return fail_here("EOF while parsing a value");
    if (!is_digit(*p_++)) return fail_here("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  Number n;
  if (!is_float) {
    if (positive) {
      n.kind = Number::Kind::Unsigned;
      n.u = sig;
      return n;
    }
    if (sig == 0) {
      n.kind = Number::Kind::Float;
      n.f = -0.0;
      return n;
    }
    if (sig <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      n.kind = Number::Kind::Signed;
      n.i = static_cast<std::int64_t>(0 - sig);
      return n;
    }
    n.kind = Number::Kind::Float;
    n.f = -static_cast<double>(sig);
    return n;
  }
  double d = 0;
  auto r = std::from_chars(start, p_, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is out of range.
    std::string text(start, p_);
    double v = std::strtod(text.c_str(), nullptr);
    if (std::isinf(v)) return fail_here("number out of range");
    d = v;
  } else if (std::isinf(d)) {
    return fail_here("number out of range");
  }
  n.kind = Number::Kind::Float;
  n.f = d;
  return n;
}

Status Scanner::skip_str() {
  while (true) {
    bool high = false;  // not needed: a skip does not check the bytes' UTF-8
    p_ += detail::plain_run<false>(p_, end_, high);
    if (p_ >= end_) return fail_here("EOF while parsing a string");
    char c = *p_;
    if (c == '"') {
      ++p_;
      return {};
    }
    if (c == '\\') {
      ++p_;
      if (p_ >= end_) return fail_here("EOF while parsing a string");
      char e = *p_++;
      switch (e) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': {
          auto h = decode_hex();
          if (!h) return std::unexpected(h.error());
          break;
        }
        default: return fail_here("invalid escape");
      }
      continue;
    }
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

Status Scanner::skip_number() {
  // Called with the optional '-' consumed.
  int c = p_ < end_ ? static_cast<unsigned char>(*p_++) : 0;
  if (c == '0') {
    if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
  } else if (c >= '1' && c <= '9') {
    while (p_ < end_ && is_digit(*p_)) ++p_;
  } else {
    return fail_here("invalid number");
  }
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    bool digit = false;
    while (p_ < end_ && is_digit(*p_)) {
      ++p_;
      digit = true;
    }
    if (!digit) return fail_peek("invalid number");
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    int d = p_ < end_ ? static_cast<unsigned char>(*p_++) : 0;
    if (!is_digit(d)) return fail_here("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  return {};
}

}  // namespace qx::json
