// The JSON text reader's structure: positions, words, array and object
// walks, skipping, invalid-type descriptions and whole values. Strings and
// numbers are in lexemes.cpp, the look-ahead's passes in pass.cpp.
#include "json/scanner.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace qx::json {

namespace {

Error positioned_at(std::string msg, std::size_t i) {
  Error e{std::move(msg)};
  e.set_offset(i);
  return e;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

Error Scanner::error(std::string msg) const {
  if (!positions_) return Error{std::move(msg)};
  return positioned_at(std::move(msg), offset());
}

Error Scanner::peek_error(std::string msg) const {
  if (!positions_) return Error{std::move(msg)};
  std::size_t i = offset() + 1;
  std::size_t len = static_cast<std::size_t>(end_ - begin_);
  return positioned_at(std::move(msg), i < len ? i : len);
}

int Scanner::peek_past_blanks() {
  // Mostly a line break and the spaces of an indentation: sixteen bytes
  // looked at once for the first byte that is neither. Any other run (tabs,
  // carriage returns, a longer one, the last bytes of the text) goes on by
  // the general scan from where that stopped.
#if QX_SSE2
  if (end_ - p_ >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
    __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    if (unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xffffu) {
      p_ += std::countr_zero(other);
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c > ' ') return c;
    } else {
      p_ += 16;
    }
  }
#else
  if (std::endian::native == std::endian::little && end_ - p_ >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p_, 8);
    if (std::uint64_t other = w ^ 0x2020202020202020ULL) {
      p_ += std::countr_zero(other) / 8;
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c > ' ') return c;
    } else {
      p_ += 8;
    }
  }
#endif
  p_ += detail::blank_run(p_, end_);
  return p_ < end_ ? static_cast<unsigned char>(*p_) : -1;
}

Status Scanner::parse_ident_rest(std::string_view rest) {
  for (char expected : rest) {
    if (p_ >= end_) return fail_here("EOF while parsing a value");
    char c = *p_++;
    if (c != expected) return fail_here("expected ident");
  }
  return {};
}

Result<bool> Scanner::next_element_rest(bool& first) {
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

Result<bool> Scanner::next_key_rest(bool& first) {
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

Status Scanner::parse_colon_rest() {
  int c = peek_ws();
  if (c == ':') {
    eat();
    return {};
  }
  if (c < 0) return fail_peek("EOF while parsing an object");
  return fail_peek("expected `:`");
}

Status Scanner::end_seq_rest() {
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

Status Scanner::end_map_rest() {
  int c = peek_ws();
  if (c == '}') {
    eat();
    return {};
  }
  if (c == ',') return fail_peek("trailing comma");
  if (c < 0) return fail_peek("EOF while parsing an object");
  return fail_peek("trailing characters");
}

namespace {
// read_any building nothing: the strict skip.
struct SkipBuild {
  struct Out {};
  using List = Out;
  using Map = Out;
  static void null(Out&) {}
  static void boolean(Out&, bool) {}
  static void text(Out&, std::string_view) {}
  static void number(Out&, const Number&) {}
  static Out& push(List& l) { return l; }
  static Out& add(Map& m, std::string_view) { return m; }
  static void finish_list(Out&, List&&) {}
  static void finish(Out&, Map&&) {}
};
}  // namespace

Status Scanner::skip_value() {
  if (strict_skips_) {
    SkipBuild::Out out;
    return read_any<SkipBuild>(out);
  }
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
  return error(invalid_type(found, expected).take_msg());
}

namespace {

// How read_any builds each kind of value, in place: a JSON value (objects
// keyed, a later member replacing an earlier one). An entry of a list or object is
// added first and then read into, so that no value is moved up a level.
struct ValueBuild {
  using Out = Value;
  using List = Array;
  using Map = std::vector<Member>;
  static void null(Out& o) { o = Value(); }
  static void boolean(Out& o, bool b) { o = Value(b); }
  static void text(Out& o, std::string_view s) { o.storage().emplace<std::string>(s); }
  static void number(Out& o, const Number& n) { o = n.to_value(); }
  static Out& push(List& l) { return l.emplace_back(); }
  // Members are gathered in text order and sorted once at the end (a later
  // member replacing an earlier one), so that any key order reads in
  // O(n log n).
  static Out& add(Map& m, std::string_view key) { return m.emplace_back(Member{std::string(key), Value()}).value; }
  static void finish_list(Out& o, List&& l) { o.storage().emplace<Array>(std::move(l)); }
  static void finish(Out& o, Map&& m) { o.storage().emplace<Object>(Object::from_members(std::move(m))); }
};

}  // namespace

// A container read into a vector grows it by doubling, which at the moment
// of each growth holds the old and the new block, for up to twice or three
// times the memory of its entries (72 bytes a member for a few bytes of
// text). A container that reaches this many entries is counted to its end
// once, and its vector sized to the exact count.
constexpr std::size_t kCountFrom = 1024;

// The number of entries that follow in the container being read, from just
// after an entry: each `,` and the entry after it skipped (without nesting
// budget, the skip keeping its own stack), the scanner left where it was.
// Malformed text ends the count early: the count is only a size hint, and the
// read that follows reports the error itself. The work is linear in the
// rest of the container and done once per container that reaches
// kCountFrom, so at most once per nesting level for any byte of the text.
std::size_t Scanner::count_rest(bool members) {
  const Mark start = mark();
  StrictSkips lenient(*this, false);
  std::size_t n = 0;
  while (peek_ws() == ',') {
    eat();
    if (members) {
      if (peek_ws() != '"') break;
      eat();
      if (!skip_str() || !parse_colon()) break;
    }
    if (!skip_value()) break;
    ++n;
  }
  reset(start);
  return n;
}

template <class List>
void Scanner::reserve_rest(List& list, bool members) {
  if constexpr (requires { list.reserve(std::size_t{}); }) {
    if (list.size() == kCountFrom) list.reserve(list.size() + count_rest(members));
  }
}

template <class B>
Status Scanner::read_any(typename B::Out& out) {
  int c = peek_ws();
  if (c < 0) return fail_peek("EOF while parsing a value");
  switch (c) {
    case 'n': eat(); if (auto s = parse_ident("ull"); !s) return s; B::null(out); return {};
    case 't': eat(); if (auto s = parse_ident("rue"); !s) return s; B::boolean(out, true); return {};
    case 'f': eat(); if (auto s = parse_ident("alse"); !s) return s; B::boolean(out, false); return {};
    case '"': {
      eat();
      std::string scratch;
      auto s = parse_str(scratch);
      if (!s) return std::unexpected(s.error());
      B::text(out, *s);
      return {};
    }
    case '[': {
      if (auto s = enter(); !s) return s;
      eat();
      typename B::List list;
      bool first = true;
      Status st;
      while (true) {
        auto more = next_element(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        if (st = read_any<B>(B::push(list)); !st) break;
        reserve_rest(list, false);
      }
      leave();
      auto end = end_seq();
      if (!st) return std::unexpected(fix(st.error()));
      if (!end) return end;
      B::finish_list(out, std::move(list));
      return {};
    }
    case '{': {
      if (auto s = enter(); !s) return s;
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
        // The key views the text or this frame's scratch, which nested reads leave alone.
        std::string_view key = *k;
        if (st = parse_colon(); !st) break;
        if (st = read_any<B>(B::add(map, key)); !st) break;
        reserve_rest(map, true);
      }
      leave();
      auto end = end_map();
      if (!st) return std::unexpected(fix(st.error()));
      if (!end) return end;
      B::finish(out, std::move(map));
      return {};
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto n = parse_number();
        if (!n) return std::unexpected(n.error());
        B::number(out, *n);
        return {};
      }
      return fail_peek("expected value");
  }
}

Result<Value> Scanner::read_value() {
  Value v;
  if (auto st = read_any<ValueBuild>(v); !st) return std::unexpected(std::move(st.error()));
  return v;
}
Result<Value> parse_value(std::string_view text) {
  Scanner sc(text);
  auto v = sc.read_value();
  if (!v) return std::unexpected(sc.located(std::move(v.error())));
  if (sc.peek_ws() >= 0) return std::unexpected(sc.located(sc.peek_error("trailing characters")));
  return v;
}

}  // namespace qx::json
