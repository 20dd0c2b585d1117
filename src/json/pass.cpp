// The look-ahead's steps: passing a value on the strength of its quotes and
// brackets alone (the text is read again with every check afterwards), and
// walking an object's members to a name.
#include <bit>
#include <cstring>

#include "json/scanner.hpp"

namespace qx::json {

namespace {
// Past the closing quote of the string whose opening quote is at open, on
// the strength of its quotes alone: a quote that an odd run of backslashes
// escapes is inside the string. Nullptr without a closing quote.
const char* past_string(const char* open, const char* end) {
  const char* q = open + 1;
  while (true) {
    q = detail::find_quote(q, end);
    if (q == end) return nullptr;
    const char* b = q;
    while (b > open + 1 && b[-1] == '\\') --b;
    if (((q - b) & 1) == 0) return q + 1;
    ++q;
  }
}

#if QX_SSE2
// One block of 64 bytes of the pass over a container (see pass_container):
// the index of the byte that brings the depth to zero, or -1 with the walk's
// state carried to the next block.
[[gnu::always_inline]] inline int pass_block(const char* p, std::uint64_t& in_string, std::uint64_t& carry,
                                             std::size_t& depth) {
  detail::Block64 b = detail::load64(p);
  std::uint64_t quote = detail::equal64(b, '"');
  // Inside a string with no quote in sight (a long text): nothing counts
  // but whether a run of backslashes escapes the next block's first byte.
  if (in_string && quote == 0) {
    if (p[63] != '\\') {
      carry = 0;
    } else {
      detail::escaped_bytes(detail::equal64(b, '\\'), carry);
    }
    return -1;
  }
  // Most blocks hold no backslash: one test for the four vectors.
  quote &= ~detail::escaped_bytes(detail::any64(b, '\\') ? detail::equal64(b, '\\') : 0, carry);
  std::uint64_t string = detail::prefix_xor(quote) ^ in_string;
  in_string = static_cast<std::uint64_t>(static_cast<std::int64_t>(string) >> 63);
  std::uint64_t open, close;
  detail::brackets64(b, open, close);
  open &= ~string;
  close &= ~string;
  // A block with fewer closing brackets than the depth cannot end the
  // value: it only adds its balance. At a depth of one or two, counting the
  // closes costs about what walking the brackets does, and most such
  // blocks end the value: they are walked.
  if (close == 0) {
    depth += detail::bit_count(open);
    return -1;
  }
  if (depth > 2) {
    if (std::size_t closes = detail::bit_count(close); closes < depth) {
      depth += detail::bit_count(open);
      depth -= closes;
      return -1;
    }
  }
  for (std::uint64_t bits = open | close; bits; bits &= bits - 1) {
    int i = std::countr_zero(bits);
    if ((open >> i) & 1) {
      ++depth;
    } else if (--depth == 0) {
      return i;
    }
  }
  return -1;
}
#endif

// Past the array or object whose opening bracket is at p, on the strength
// of its brackets and quotes alone; end when it does not close. Where the
// target has SSE2, 64 bytes at a time: the quotes that delimit strings (not
// escaped by an odd run of backslashes) mark the bytes inside strings, and
// the brackets outside them are counted, and walked one by one in a block
// that may bring the depth to zero. The last bytes of the text, fewer than
// a block, are copied into a block of their own, so that no read passes the
// text's end.
const char* pass_container(const char* p, const char* end) {
#if QX_SSE2
  std::uint64_t in_string = 0, carry = 0;
  std::size_t depth = 0;
  for (; end - p >= 64; p += 64)
    if (int i = pass_block(p, in_string, carry, depth); i >= 0) return p + i + 1;
  if (p == end) return end;
  // The rest of the text, followed by bytes that are neither quotes nor
  // brackets.
  alignas(16) char last[64] = {};
  std::memcpy(last, p, static_cast<std::size_t>(end - p));
  if (int i = pass_block(last, in_string, carry, depth); i >= 0) return p + i + 1;
  return end;
#else
  detail::BracketWalk walk;
  return detail::walk_brackets(p, end, walk);
#endif
}
}  // namespace

void Scanner::pass_value() {
  if (p_ < end_ && (*p_ == '[' || *p_ == '{')) {
    p_ = pass_container(p_, end_);
    return;
  }
  if (p_ < end_ && *p_ == '"') {
    const char* q = past_string(p_, end_);
    p_ = q ? q : end_;
    return;
  }
  // A word or number (or a stray byte): up to a blank, a comma or a
  // closing bracket.
  while (p_ < end_) {
    char c = *p_;
    if (c == ',' || c == ']' || c == '}' || detail::is_blank(static_cast<unsigned char>(c))) return;
    if (c == '"' || c == '[' || c == '{') {
      pass_value();
      return;
    }
    ++p_;
  }
}

Scanner::Seek Scanner::seek_member(std::string_view key, std::size_t& passed) {
  std::string scratch;
  while (true) {
    int c = peek_ws();
    if (c == '}') return Seek::Absent;
    if (c == ',' && passed > 0) {
      ++p_;
      c = peek_ws();
    }
    if (c != '"') return Seek::Irregular;
    ++p_;
    // The name: to its closing quote where no backslash comes first (the
    // name spelled plainly, which is all the comparison needs); else read
    // whole.
    std::string_view name;
    if (const char* q = detail::find_quote_or_backslash(p_, end_); q < end_ && *q == '"') {
      name = std::string_view(p_, static_cast<std::size_t>(q - p_));
      p_ = q + 1;
    } else {
      auto s = parse_str(scratch);
      if (!s) return Seek::Irregular;
      name = *s;
    }
    if (peek_ws() != ':') return Seek::Irregular;
    ++p_;
    if (peek_ws() < 0) return Seek::Irregular;
    // Most names differ from the key in length or first byte; the key is
    // short (a tag's name), compared in line.
    if (name.size() == key.size() && (key.empty() || name[0] == key[0])) {
      std::size_t i = 1;
      while (i < key.size() && name[i] == key[i]) ++i;
      if (i >= key.size()) return Seek::Found;
    }
    ++passed;
    if (*p_ == '"') {
      // A short string (most values) ends within sixteen bytes at a quote
      // that no backslash precedes; anything else by past_string.
      const char* q = detail::find_quote(p_ + 1, end_);
      if (q < end_ && q[-1] != '\\') {
        p_ = q + 1;
        continue;
      }
      q = past_string(p_, end_);
      if (!q) return Seek::Irregular;
      p_ = q;
    } else {
      pass_value();
    }
  }
}

}  // namespace qx::json
