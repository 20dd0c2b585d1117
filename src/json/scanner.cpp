#include "json/scanner.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace qx::json {

namespace {

Error positioned_at(std::string msg, const char* begin, std::size_t i) {
  std::size_t start_of_line = 0;
  std::size_t line = 1;
  for (std::size_t k = 0; k < i; ++k) {
    if (begin[k] == '\n') {
      ++line;
      start_of_line = k + 1;
    }
  }
  Error e{std::move(msg)};
  e.positioned = true;
  e.line = line;
  e.column = i - start_of_line;
  return e;
}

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

// Whether any of eight bytes ends or escapes a string or is a control
// character.
inline bool word_has_special(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
  return (below_space | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0;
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

Error Scanner::error(std::string msg) const { return positioned_at(std::move(msg), begin_, offset()); }

Error Scanner::peek_error(std::string msg) const {
  std::size_t i = offset() + 1;
  std::size_t len = static_cast<std::size_t>(end_ - begin_);
  return positioned_at(std::move(msg), begin_, i < len ? i : len);
}

Status Scanner::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (p_ >= end_) return fail_here("EOF while parsing a value");
    char c = *p_++;
    if (c != expected) return fail_here("expected ident");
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

Result<std::string_view> Scanner::parse_str(std::string& scratch) {
  const char* start = p_;
  bool high = false;
  // Fast path: no escapes; eight plain bytes at a time where it can.
  while (end_ - p_ >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p_, 8);
    if (word_has_special(w)) break;
    high |= (w & 0x8080808080808080ULL) != 0;
    p_ += 8;
  }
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
  scratch.assign(start, p_);
  while (true) {
    const char* run = p_;
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++p_;
    }
    scratch.append(run, p_);
    if (p_ >= end_) return fail_here("EOF while parsing a string");
    char c = *p_;
    if (c == '"') {
      ++p_;
      if (!valid_utf8(scratch)) return fail_here("invalid unicode code point");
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

Result<Number> Scanner::parse_number() {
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

Result<bool> Scanner::next_element(bool& first) {
  int c = peek_ws();
  if (c == ']') return false;
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (c >= 0) {
    if (first) {
      first = false;
    } else {
      return fail_peek("expected `,` or `]`");
    }
  } else {
    return fail_peek("EOF while parsing a list");
  }
  if (c == ']') return fail_peek("trailing comma");
  if (c < 0) return fail_peek("EOF while parsing a value");
  return true;
}

Result<bool> Scanner::next_key(bool& first) {
  int c = peek_ws();
  if (c == '}') return false;
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (c >= 0) {
    if (first) {
      first = false;
    } else {
      return fail_peek("expected `,` or `}`");
    }
  } else {
    return fail_peek("EOF while parsing an object");
  }
  if (c == '"') {
    eat();
    return true;
  }
  if (c == '}') return fail_peek("trailing comma");
  if (c < 0) return fail_peek("EOF while parsing a value");
  return fail_peek("key must be a string");
}

Status Scanner::parse_colon() {
  int c = peek_ws();
  if (c == ':') {
    eat();
    return {};
  }
  if (c < 0) return fail_peek("EOF while parsing an object");
  return fail_peek("expected `:`");
}

Status Scanner::end_seq() {
  int c = peek_ws();
  if (c == ']') {
    eat();
    return {};
  }
  if (c == ',') {
    eat();
    if (peek_ws() == ']') return fail_peek("trailing comma");
    return fail_peek("trailing characters");
  }
  if (c < 0) return fail_peek("EOF while parsing a list");
  return fail_peek("trailing characters");
}

Status Scanner::end_map() {
  int c = peek_ws();
  if (c == '}') {
    eat();
    return {};
  }
  if (c == ',') return fail_peek("trailing comma");
  if (c < 0) return fail_peek("EOF while parsing an object");
  return fail_peek("trailing characters");
}

Status Scanner::skip_str() {
  while (true) {
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++p_;
    }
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

Status Scanner::skip_value() {
  std::vector<char> stack;
  char enclosing = 0;
  while (true) {
    int c = peek_ws();
    if (c < 0) return fail_peek("EOF while parsing a value");
    char frame = 0;
    switch (c) {
      case 'n': eat(); if (auto s = parse_ident("ull"); !s) return s; break;
      case 't': eat(); if (auto s = parse_ident("rue"); !s) return s; break;
      case 'f': eat(); if (auto s = parse_ident("alse"); !s) return s; break;
      case '-': eat(); if (auto s = skip_number(); !s) return s; break;
      case '"': eat(); if (auto s = skip_str(); !s) return s; break;
      case '[': case '{':
        if (enclosing) stack.push_back(enclosing);
        enclosing = 0;
        eat();
        frame = static_cast<char>(c);
        break;
      default:
        if (is_digit(c)) {
          if (auto s = skip_number(); !s) return s;
          break;
        }
        return fail_peek("expected value");
    }
    bool accept_comma;
    if (frame) {
      accept_comma = false;
    } else if (enclosing) {
      accept_comma = true;
      frame = enclosing;
      enclosing = 0;
    } else if (!stack.empty()) {
      accept_comma = true;
      frame = stack.back();
      stack.pop_back();
    } else {
      return {};
    }
    while (true) {
      int d = peek_ws();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        if (stack.empty()) return {};
        frame = stack.back();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (d >= 0) {
        if (accept_comma) return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        break;
      }
      return fail_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
    }
    if (frame == '{') {
      int d = peek_ws();
      if (d == '"') {
        eat();
      } else if (d >= 0) {
        return fail_peek("key must be a string");
      } else {
        return fail_peek("EOF while parsing an object");
      }
      if (auto s = skip_str(); !s) return s;
      d = peek_ws();
      if (d == ':') {
        eat();
      } else if (d >= 0) {
        return fail_peek("expected `:`");
      } else {
        return fail_peek("EOF while parsing an object");
      }
    }
    enclosing = frame;
  }
}

Error Scanner::peek_invalid_type(std::string_view expected) {
  int c = peek();
  std::string found;
  switch (c) {
    case 'n': {
      eat();
      if (auto s = parse_ident("ull"); !s) return s.error();
      found = describe_null();
      break;
    }
    case 't': {
      eat();
      if (auto s = parse_ident("rue"); !s) return s.error();
      found = describe_bool(true);
      break;
    }
    case 'f': {
      eat();
      if (auto s = parse_ident("alse"); !s) return s.error();
      found = describe_bool(false);
      break;
    }
    case '"': {
      eat();
      std::string scratch;
      auto s = parse_str(scratch);
      if (!s) return s.error();
      found = describe_string(*s);
      break;
    }
    case '[': found = describe_sequence(); break;
    case '{': found = describe_map(); break;
    default:
      if (c == '-' || is_digit(c)) {
        auto n = parse_number();
        if (!n) return n.error();
        found = n->describe();
        break;
      }
      return peek_error("expected value");
  }
  return error(invalid_type(found, expected).msg);
}

namespace {

// How read_any builds each kind of value: a JSON value (objects keyed, a later
// member replacing an earlier one) or buffered content (members in text
// order, repeats kept).
struct ValueBuild {
  using Out = Value;
  using List = Array;
  using Map = Object;
  static Out null() { return Value(); }
  static Out boolean(bool b) { return Value(b); }
  static Out text(std::string_view s) { return Value(std::string(s)); }
  static Out number(const Number& n) { return n.to_value(); }
  static void add(Map& m, std::string&& key, Out&& v) { m.insert(std::move(key), std::move(v)); }
};

struct ContentBuild {
  using Out = Content;
  using List = ContentList;
  using Map = ContentMembers;
  static Out null() { return Content{Null{}}; }
  static Out boolean(bool b) { return Content{b}; }
  static Out text(std::string_view s) { return Content{std::string(s)}; }
  static Out number(const Number& n) {
    switch (n.kind) {
      case Number::Kind::Unsigned: return Content{n.u};
      case Number::Kind::Signed: return Content{n.i};
      case Number::Kind::Float: break;
    }
    return Content{n.f};
  }
  static void add(Map& m, std::string&& key, Out&& v) { m.push_back(ContentMember{std::move(key), std::move(v)}); }
};

}  // namespace

template <class B>
Result<typename B::Out> Scanner::read_any() {
  using Out = typename B::Out;
  int c = peek_ws();
  if (c < 0) return fail_peek("EOF while parsing a value");
  switch (c) {
    case 'n': eat(); if (auto s = parse_ident("ull"); !s) return std::unexpected(s.error()); return B::null();
    case 't': eat(); if (auto s = parse_ident("rue"); !s) return std::unexpected(s.error()); return B::boolean(true);
    case 'f': eat(); if (auto s = parse_ident("alse"); !s) return std::unexpected(s.error()); return B::boolean(false);
    case '"': {
      eat();
      std::string scratch;
      auto s = parse_str(scratch);
      if (!s) return std::unexpected(s.error());
      return B::text(*s);
    }
    case '[': {
      if (auto s = enter(); !s) return std::unexpected(s.error());
      eat();
      typename B::List list;
      bool first = true;
      Status st;
      while (true) {
        auto more = next_element(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        auto v = read_any<B>();
        if (!v) { st = std::unexpected(v.error()); break; }
        list.push_back(std::move(*v));
      }
      leave();
      auto end = end_seq();
      if (!st) return std::unexpected(fix(st.error()));
      if (!end) return std::unexpected(end.error());
      return Out{std::move(list)};
    }
    case '{': {
      if (auto s = enter(); !s) return std::unexpected(s.error());
      eat();
      typename B::Map map;
      bool first = true;
      Status st;
      std::string scratch;
      while (true) {
        auto more = next_key(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        auto k = parse_str(scratch);
        if (!k) { st = std::unexpected(k.error()); break; }
        std::string key(*k);
        if (auto s = parse_colon(); !s) { st = s; break; }
        auto v = read_any<B>();
        if (!v) { st = std::unexpected(v.error()); break; }
        B::add(map, std::move(key), std::move(*v));
      }
      leave();
      auto end = end_map();
      if (!st) return std::unexpected(fix(st.error()));
      if (!end) return std::unexpected(end.error());
      return Out{std::move(map)};
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto n = parse_number();
        if (!n) return std::unexpected(n.error());
        return B::number(*n);
      }
      return fail_peek("expected value");
  }
}

Result<Value> Scanner::read_value() { return read_any<ValueBuild>(); }
Result<Content> Scanner::read_content() { return read_any<ContentBuild>(); }

Result<Value> parse_value(std::string_view text) {
  Scanner sc(text);
  auto v = sc.read_value();
  if (!v) return v;
  if (sc.peek_ws() >= 0) return sc.fail_peek("trailing characters");
  return v;
}

}  // namespace qx::json
