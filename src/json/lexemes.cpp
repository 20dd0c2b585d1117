// The lexemes of JSON text: strings (escapes, surrogate pairs, UTF-8
// checks) and numbers (classified as unsigned, negative or floating point),
// read or skipped.
#include <charconv>
#include <cmath>
#include <cstring>

#include "json/plain_run.hpp"
#include "json/scanner.hpp"

namespace qx::json {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void push_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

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

Status Scanner::parse_escape(std::string& out) {
  if (p_ >= end_) return fail_here("EOF while parsing a string");
  char c = *p_++;
  switch (c) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  auto n = decode_hex();
  if (!n) return std::unexpected(n.error());
  std::uint32_t cp = *n;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (cp < 0xD800 || cp > 0xDBFF) {
    push_utf8(out, cp);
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
  push_utf8(out, (((cp - 0xD800) << 10) | (*n2 - 0xDC00u)) + 0x10000);
  return {};
}

namespace {

// Past this many decoded bytes an escaped string is sized from its text.
constexpr std::size_t kLookAheadFrom = 64;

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

}  // namespace

Result<std::string_view> Scanner::parse_str_rest(std::string& scratch) {
  const char* start = p_;
  bool high = false;
  // Fast path: no escapes.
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
  // An escape: the string is decoded into scratch, run by run. A string
  // that grows past a few dozen bytes gets room for the rest of its text at
  // once (an escape is never shorter than what it decodes to, so that is
  // enough), rather than being grown again and again; a short one grows as
  // any string does, which costs less than looking ahead.
  scratch.assign(start, p_);
  bool sized = false;
  while (true) {
    const char* run = p_;
    p_ += detail::plain_run(p_, end_, high);
    if (!sized && scratch.size() + static_cast<std::size_t>(p_ - run) > kLookAheadFrom) {
      sized = true;
      scratch.reserve(scratch.size() + static_cast<std::size_t>(closing_quote(run, end_) - run));
    }
    scratch.append(run, p_);
    if (p_ >= end_) return fail_here("EOF while parsing a string");
    char c = *p_;
    if (c == '"') {
      ++p_;
      // Escapes decode to valid UTF-8, so only bytes of the text itself
      // (0x80 and above) can make the string invalid.
      if (high && !valid_utf8(scratch)) return fail_here("invalid unicode code point");
      return std::string_view(scratch);
    }
    if (c == '\\') {
      ++p_;
      if (auto st = parse_escape(scratch); !st) return std::unexpected(st.error());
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
