// The JSON text reader. It walks one text from front to back and offers the
// primitive steps that the record readers are built from: whitespace, words,
// strings, numbers, array and object walks, skipping a whole value, and the
// nesting budget. Errors carry the standard texts and the byte offset where
// they arose; their line and column are counted only when one is reported
// (see located).
//
// Positions: the line and 1-based column of the last byte consumed (error),
// or of the byte looked at but not consumed (peek_error). An error made
// without a position (by a record or union reader) is positioned later, by
// the container reader that encloses it, at the offset reached when that
// container's read has ended.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "json/error.hpp"
#include "json/plain_run.hpp"
#include "json/value.hpp"

namespace qx::json {

struct Number {
  enum class Kind : std::uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string describe() const;
  Value to_value() const;
};

class Scanner {
public:
  static constexpr int kDepthBudget = 128;

  explicit Scanner(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}
  // With another nesting budget: for text this library wrote itself, whose
  // depth is that of values it read within the budget plus the records
  // around them.
  Scanner(std::string_view text, int depth_budget) : Scanner(text) { depth_ = depth_budget; }

  // Errors without a position: for a read whose failure only sends the
  // caller to another road, so that no failure counts lines.
  void drop_positions() { positions_ = false; }

  // Skips spaces, tabs, line feeds and carriage returns; returns the next
  // byte without consuming it, or -1 at the end of the text.
  [[gnu::always_inline]] int peek_ws() {
    // The end of the text, no whitespace, or one space (after `:` and `,`
    // of spaced text): in line, where every byte above a space is no
    // whitespace. Anything else (a line break and its indentation) out of
    // line.
    if (p_ >= end_) return -1;
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c > ' ') return c;
    if (c == ' ' && end_ - p_ > 1) {
      unsigned char d = static_cast<unsigned char>(p_[1]);
      if (d > ' ') {
        ++p_;
        return d;
      }
    }
    return peek_past_blanks();
  }
  int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
  void eat() { ++p_; }
  // After a name's opening quote: when the name is `name` (no escapes) and
  // its colon follows at once, steps past both.
  [[gnu::always_inline]] bool take_name(std::string_view name) {
    if (remaining() < name.size() + 2) return false;
    if (p_[name.size()] != '"' || p_[name.size() + 1] != ':' || !detail::same_bytes(p_, name.data(), name.size()))
      return false;
    p_ += name.size() + 2;
    return true;
  }
  bool at_end() const { return p_ >= end_; }
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
  const char* position() const { return p_; }
  // The bytes not yet read.
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

  // A point to come back to: a reader that tries a fast road first returns
  // here to take the general road when the fast one fails.
  struct Mark {
    const char* p;
    int depth;
  };
  Mark mark() const { return Mark{p_, depth_}; }
  void reset(Mark m) {
    p_ = m.p;
    depth_ = m.depth;
  }
  // Steps forward to `to`, a later point of this text up to which an earlier
  // read (a union's look-ahead for its tag) checked every byte: from a tag's
  // value to its end, or from just inside an object or array whose tag is
  // its first member or element 0 past that whole member (blanks, name,
  // colon and value) or element. What it passes opens no object or array,
  // so the nesting budget stays as it was.
  void skip_to(const char* to) { p_ = to; }

  Error error(std::string msg) const;       // at the last consumed byte
  Error peek_error(std::string msg) const;  // at the byte looked at
  // Gives a position-less error the current position.
  Error fix(Error e) const {
    if (!e.positioned()) return error(e.take_msg());
    return e;
  }
  // An error as it leaves the reader of this text: positioned as fix does,
  // with its line and column counted from this text.
  Error located(Error e) const {
    e = fix(std::move(e));
    e.locate(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)));
    return e;
  }
  std::unexpected<Error> fail_here(std::string msg) const { return std::unexpected<Error>(error(std::move(msg))); }
  std::unexpected<Error> fail_peek(std::string msg) const { return std::unexpected<Error>(peek_error(std::move(msg))); }

  // The rest of a word whose first byte has been consumed ("ull" of null).
  Status parse_ident(std::string_view rest) {
    if (static_cast<std::size_t>(end_ - p_) >= rest.size() && std::memcmp(p_, rest.data(), rest.size()) == 0) {
      p_ += rest.size();
      return {};
    }
    return parse_ident_rest(rest);
  }

  // Reads a string whose opening quote has been consumed. The result views
  // the text when the string has no escapes, else `scratch`. A short ASCII
  // string without escapes (most keys and values) is read inline.
  [[gnu::always_inline]] Result<std::string_view> parse_str(std::string& scratch) {
    std::size_t n = detail::plain_ascii_length(p_, end_);
    if (!(n & detail::kNotPlain)) {
      std::string_view s(p_, n);
      p_ += n + 1;
      return s;
    }
    return parse_str_rest(scratch, n & ~detail::kNotPlain);
  }
  // A number starting at the current byte ('-' or a digit). A plain
  // unsigned integer of up to 18 digits (counts, indexes, times) is read
  // inline.
  Result<Number> parse_number() {
    Number n;
    if (parse_plain_unsigned(n.u)) {
      n.kind = Number::Kind::Unsigned;
      return n;
    }
    return parse_number_rest();
  }
  // The plain unsigned integer of up to 18 digits at the current byte (no
  // sign, fraction or exponent; no leading zero before another digit):
  // consumed into `v`, true; anything else is left unread, false.
  [[gnu::always_inline]] bool parse_plain_unsigned(std::uint64_t& v) {
    const char* q = p_;
    if (q < end_ && *q >= '0' && *q <= '9') {
      std::uint64_t x = static_cast<std::uint64_t>(*q++ - '0');
      if (x != 0)
        while (q < end_ && *q >= '0' && *q <= '9' && q - p_ < 18) x = x * 10 + static_cast<std::uint64_t>(*q++ - '0');
      if (q >= end_ || !((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E')) {
        p_ = q;
        v = x;
        return true;
      }
    }
    return false;
  }

  // Nesting budget: call before consuming '[' or '{'; release after the
  // container's read.
  Status enter() {
    if (--depth_ == 0) {
      ++depth_;
      return fail_peek("recursion limit exceeded");
    }
    return {};
  }
  void leave() { ++depth_; }

  // Array walk: true when another element follows. `first` is cleared by the
  // first element.
  [[gnu::always_inline]] Result<bool> next_element(bool& first) {
    // The usual cases inline; anything else (errors included) out of line,
    // from where the inline part started or from the comma it looked past.
    int c = peek_ws();
    if (c == ']') return false;
    if (first && c >= 0) {
      first = false;
      return true;
    }
    if (c == ',' && !first) {
      const char* comma = p_;
      ++p_;
      int d = peek_ws();
      if (d >= 0 && d != ']') return true;
      p_ = comma;
    }
    return next_element_rest(first);
  }
  // Object walk: true when another member follows; the opening quote of its
  // name is then consumed.
  [[gnu::always_inline]] Result<bool> next_key(bool& first) {
    int c = peek_ws();
    if (c == '}') return false;
    if (c == '"' && first) {
      first = false;
      ++p_;
      return true;
    }
    if (c == ',' && !first) {
      const char* comma = p_;
      ++p_;
      if (peek_ws() == '"') {
        ++p_;
        return true;
      }
      p_ = comma;
    }
    return next_key_rest(first);
  }
  [[gnu::always_inline]] Status parse_colon() {
    if (p_ < end_ && *p_ == ':') {
      ++p_;
      return {};
    }
    return parse_colon_rest();
  }
  // Closing checks after a container's content has been read.
  Status end_seq() {
    if (peek_ws() == ']') {
      ++p_;
      return {};
    }
    return end_seq_rest();
  }
  Status end_map() {
    if (peek_ws() == '}') {
      ++p_;
      return {};
    }
    return end_map_rest();
  }

  // Skips one whole value of any kind, validating its syntax, with its own
  // stack and outside the nesting budget. While skips are strict, it accepts
  // and refuses exactly what read_value does (string escapes and UTF-8,
  // numbers, the nesting budget), so that a reader that skips what it does
  // not need matches one that reads the value whole.
  Status skip_value();
  // Steps past the value at the current position on the strength of its
  // brackets and quotes alone, checking nothing else: for a look-ahead whose
  // text is read again with every check. On malformed text it stops
  // anywhere up to the text's end.
  void pass_value();
  // Where a look-ahead for a member stopped.
  enum class Seek { Found, Absent, Irregular };
  // Walks the members of an object (from just inside its opening brace, or
  // from just after a member's value) to the next one named `key`, passing
  // the others on the strength of their quotes and brackets alone: Found
  // with the scanner at that member's value, Absent at the closing brace,
  // Irregular where the text is not what the walk expects. `passed` counts
  // the members passed, and tells the first member from a later one. For a
  // look-ahead whose text is read again with every check.
  Seek seek_member(std::string_view key, std::size_t& passed);
  bool strict_skips() const { return strict_skips_; }
  // Makes skips strict (or not) for its lifetime.
  class StrictSkips {
  public:
    explicit StrictSkips(Scanner& sc, bool strict = true) : sc_(sc), saved_(sc.strict_skips_) {
      sc.strict_skips_ = strict;
    }
    ~StrictSkips() { sc_.strict_skips_ = saved_; }
    StrictSkips(const StrictSkips&) = delete;
    StrictSkips& operator=(const StrictSkips&) = delete;

  private:
    Scanner& sc_;
    bool saved_;
  };

  // The invalid-type error for the value at the current position, read whole
  // to describe it (strings, numbers, words); arrays and objects are not
  // consumed.
  Error peek_invalid_type(std::string_view expected);

  // A buffer that the canonical reader of free values reuses from one value
  // to the next in this text: a value is read into it, then copied out once
  // at its size (rather than grown into its own string by doubling).
  std::string& canonical_buffer() {
    if (canonical_buffer_.capacity() < kCanonicalReserve)
      canonical_buffer_.reserve(std::min<std::size_t>(static_cast<std::size_t>(end_ - begin_), kCanonicalReserve));
    canonical_buffer_.clear();
    return canonical_buffer_;
  }

  // Reads any value into a JSON value (objects: later members replace
  // earlier ones of the same name).
  Result<Value> read_value();

private:
  // Reads any value into `out` (see ValueBuild and SkipBuild).
  template <class Build>
  Status read_any(typename Build::Out& out);
  // Sizes a list or member list that has just reached kCountFrom entries
  // to the exact count of its container (see count_rest).
  template <class List>
  void reserve_rest(List& list, bool members);
  std::size_t count_rest(bool members);
  // peek_ws past a run of whitespace (a line break and the indentation of
  // pretty-printed text sixteen bytes at a time), out of line.
  int peek_past_blanks();
  // The whole steps, for what their inline parts leave.
  Status parse_ident_rest(std::string_view rest);
  Result<Number> parse_number_rest();
  // The string read on from `plain` bytes past the current position, which
  // the inline part found to be plain ASCII.
  Result<std::string_view> parse_str_rest(std::string& scratch, std::size_t plain);
  Result<bool> next_element_rest(bool& first);
  Result<bool> next_key_rest(bool& first);
  Status parse_colon_rest();
  Status end_seq_rest();
  Status end_map_rest();
  Status skip_str();
  Status skip_number();
  // The escape after a backslash, decoded to UTF-8 at w (room for four
  // bytes), w moved past it.
  Status parse_escape(char*& w);
  Result<std::uint16_t> decode_hex();

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = kDepthBudget;
  bool strict_skips_ = false;
  bool positions_ = true;
  // Small enough that the allocator serves it from its per-thread cache of
  // small blocks; a larger value grows the buffer once, for the rest of the
  // text.
  static constexpr std::size_t kCanonicalReserve = 1000;
  std::string canonical_buffer_;
};

// Reads a whole text as one JSON value, whitespace only after it.
Result<Value> parse_value(std::string_view text);

}  // namespace qx::json
