// The canonical reader: one pass over the text that writes the canonical
// text straight into a string, with the Scanner's own primitives (so that
// every error has the text and position the value reader gives), and no tree.
// An object whose keys already ascend strictly is copied as read; otherwise
// its members' spans are sorted once and the object's region rewritten.
#include "json/raw_value.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "json/scanner.hpp"
#include "json/write.hpp"

namespace qx::json {

namespace {

int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The next byte of a key's name in canonical text (escapes decoded), or -1
// at its closing quote. `p` is past the opening quote.
int key_byte(const char*& p) {
  char c = *p;
  if (c == '"') return -1;
  ++p;
  if (c != '\\') return static_cast<unsigned char>(c);
  char e = *p++;
  switch (e) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'u': {
      // The writer escapes only control characters this way: \u00XX.
      int v = hex_digit(p[2]) * 16 + hex_digit(p[3]);
      p += 4;
      return v;
    }
    default: return static_cast<unsigned char>(e);  // " and backslash
  }
}

// Compares two keys of canonical text by their names' bytes (what the
// value's object orders by); a and b point at the opening quotes.
int compare_keys(const char* a, const char* b) {
  ++a;
  ++b;
  // Equal bytes outside escapes are equal name bytes.
  while (*a == *b && *a != '"' && *a != '\\') {
    ++a;
    ++b;
  }
  while (true) {
    int x = key_byte(a);
    int y = key_byte(b);
    if (x != y) return x < y ? -1 : 1;
    if (x < 0) return 0;
  }
}

// Past the end of the member (or element) of canonical text starting at i:
// the index of the `,` that ends it at its own level, or n.
std::size_t member_end(const char* s, std::size_t i, std::size_t n) {
  int depth = 0;
  while (i < n) {
    char c = s[i];
    if (c == '"') {
      ++i;
      while (s[i] != '"') i += s[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
    ++i;
  }
  return i;
}

// Sorts the members of the object whose region (its canonical members,
// between the braces) starts at `begin` and runs to the end of `out`: once,
// by name, of a repeated name the last standing (as the value's object
// keeps it). `starts` holds where each member starts in the region, in text
// order, as the reader wrote them; a member ends at the comma before the next
// one (the last at the region's end), so no member is scanned for its end.
template <class Index>
void sort_region(Out& out, std::size_t begin, const std::size_t* starts, std::size_t count) {
  const char* s = out.data() + begin;
  const std::size_t n = out.size() - begin;
  auto end_of = [&](Index k) { return k + 1 < count ? starts[k + 1] - 1 : n; };
  // The members' places in text order, sorted by name, then by place: the
  // last of a run of one name is the one that stands. A small object's
  // places stay on the stack.
  constexpr std::size_t kInline = 32;
  Index inline_order[kInline]{};
  std::vector<Index> heap_order;
  Index* order = inline_order;
  if (count > kInline) {
    heap_order.resize(count);
    order = heap_order.data();
  }
  for (std::size_t k = 0; k < count; ++k) order[k] = static_cast<Index>(k);
  std::sort(order, order + count, [&](Index a, Index b) {
    int c = compare_keys(s + starts[a], s + starts[b]);
    return c < 0 || (c == 0 && a < b);
  });
  // The members that stand, in order.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (k + 1 < count && compare_keys(s + starts[order[k]], s + starts[order[k + 1]]) == 0) continue;
    order[kept++] = order[k];
  }
  auto size_of = [&](std::size_t k) { return end_of(order[k]) - starts[order[k]]; };
  // The region is rewritten in place: every member but the largest is set
  // aside, the largest is moved to its place, the others written around
  // it. So a large member is never copied whole, and what is set aside is
  // the rest of the object.
  std::size_t largest = 0;
  for (std::size_t k = 1; k < kept; ++k)
    if (size_of(k) > size_of(largest)) largest = k;
  std::string aside;
  aside.reserve(n - size_of(largest));
  std::size_t largest_at = 0;  // its place in the sorted region
  for (std::size_t k = 0; k < kept; ++k) {
    if (k < largest) largest_at += size_of(k) + 1;
    if (k != largest) aside.append(s + starts[order[k]], size_of(k));
  }
  char* region = out.data() + begin;
  std::memmove(region + largest_at, region + starts[order[largest]], size_of(largest));
  std::size_t at = 0;
  std::size_t from = 0;
  for (std::size_t k = 0; k < kept; ++k) {
    if (k > 0) region[at++] = ',';
    const std::size_t size = size_of(k);
    if (k != largest) {
      std::memcpy(region + at, aside.data() + from, size);
      from += size;
    }
    at += size;
  }
  out.truncate(begin + at);
}

// The stack of member starts of the objects being read (see read_into): the
// first entries in place, so that reading a small value allocates nothing
// for them; past those, all of them on the heap.
class MemberStarts {
public:
  std::size_t size() const { return size_; }
  const std::size_t* data() const { return heap_.empty() ? fixed_ : heap_.data(); }
  void push(std::size_t start) {
    if (heap_.empty()) {
      if (size_ < kFixed) {
        fixed_[size_++] = start;
        return;
      }
      heap_.assign(fixed_, fixed_ + size_);
    }
    heap_.push_back(start);
    ++size_;
  }
  // Drops the entries from `n` on.
  void truncate(std::size_t n) {
    size_ = n;
    if (!heap_.empty()) heap_.resize(n);
  }

private:
  static constexpr std::size_t kFixed = 64;
  std::size_t fixed_[kFixed];
  std::size_t size_ = 0;
  std::vector<std::size_t> heap_;
};

// Appends the canonical text of a string read by parse_str: as read when it
// viewed the text (no escapes there, so none needed), re-escaped otherwise.
void append_string(Out& out, std::string_view s, const std::string& scratch) {
  if (s.data() != scratch.data()) {
    out += '"';
    out += s;
    out += '"';
  } else {
    write_string(out, s);
  }
}

void append_number(Out& out, const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: write_u64(out, n.u); return;
    case Number::Kind::Signed: write_i64(out, n.i); return;
    case Number::Kind::Float: write_f64(out, n.f); return;
  }
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The same walk as Scanner::read_any, step for step, writing text.
// `starts` is the stack of member starts of the objects being read: each
// object pushes its own above those of the objects around it and pops them
// when it ends.
Status read_into(Scanner& sc, Out& out, std::string& scratch, MemberStarts& starts) {
  int c = sc.peek_ws();
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  switch (c) {
    case 'n': sc.eat(); if (auto s = sc.parse_ident("ull"); !s) return s; out += "null"; return {};
    case 't': sc.eat(); if (auto s = sc.parse_ident("rue"); !s) return s; out += "true"; return {};
    case 'f': sc.eat(); if (auto s = sc.parse_ident("alse"); !s) return s; out += "false"; return {};
    case '"': {
      sc.eat();
      auto s = sc.parse_str(scratch);
      if (!s) return std::unexpected(s.error());
      append_string(out, *s, scratch);
      return {};
    }
    case '[': {
      if (auto s = sc.enter(); !s) return s;
      sc.eat();
      const std::size_t open = out.size() + 1;
      out += '[';
      bool first = true;
      Status st;
      while (true) {
        auto more = sc.next_element(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        if (out.size() > open) out += ',';
        if (st = read_into(sc, out, scratch, starts); !st) break;
      }
      sc.leave();
      auto end = sc.end_seq();
      if (!st) return std::unexpected(sc.fix(st.error()));
      if (!end) return end;
      out += ']';
      return {};
    }
    case '{': {
      if (auto s = sc.enter(); !s) return s;
      sc.eat();
      const std::size_t region = out.size() + 1;
      out += '{';
      bool first = true;
      bool ascending = true;
      std::size_t previous = 0;  // the previous key's opening quote in out
      const std::size_t own = starts.size();
      Status st;
      while (true) {
        auto more = sc.next_key(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        auto k = sc.parse_str(scratch);
        if (!k) { st = std::unexpected(k.error()); break; }
        if (out.size() > region) out += ',';
        const std::size_t key = out.size();
        starts.push(key - region);
        append_string(out, *k, scratch);
        if (ascending && previous && compare_keys(out.data() + previous, out.data() + key) >= 0) ascending = false;
        previous = key;
        if (st = sc.parse_colon(); !st) break;
        out += ':';
        if (st = read_into(sc, out, scratch, starts); !st) break;
      }
      sc.leave();
      auto end = sc.end_map();
      if (!st) return std::unexpected(sc.fix(st.error()));
      if (!end) return end;
      if (!ascending) {
        const std::size_t count = starts.size() - own;
        if (count <= UINT32_MAX) sort_region<std::uint32_t>(out, region, starts.data() + own, count);
        else sort_region<std::size_t>(out, region, starts.data() + own, count);
      }
      starts.truncate(own);
      out += '}';
      return {};
    }
    default:
      if (c == '-' || is_digit(c)) {
        auto n = sc.parse_number();
        if (!n) return std::unexpected(n.error());
        append_number(out, *n);
        return {};
      }
      return sc.fail_peek("expected value");
  }
}

}  // namespace

RawValue::RawValue(const Value& v) : text_(to_string(v)) {}

Value RawValue::value() const {
  auto v = parse_value(text_);
  return v ? std::move(*v) : Value();
}

namespace {

// Past the end of the string whose opening quote is at i.
std::size_t string_end(const std::string& s, std::size_t i) {
  ++i;
  while (s[i] != '"') i += s[i] == '\\' ? 2 : 1;
  return i + 1;
}

// Whether the key whose opening quote is at p names `key`.
bool key_is(const char* p, std::string_view key) {
  ++p;
  for (char k : key)
    if (key_byte(p) != static_cast<unsigned char>(k)) return false;
  return key_byte(p) < 0;
}

}  // namespace

std::size_t RawValue::element_end(std::size_t i) const { return member_end(text_.data(), i, text_.size() - 1); }

std::size_t RawValue::member_name(std::size_t i, std::string& name) const {
  name.clear();
  const char* p = text_.data() + i + 1;
  for (int b; (b = key_byte(p)) >= 0;) name += static_cast<char>(b);
  return string_end(text_, i) + 1;
}

std::optional<RawValue> RawValue::find(std::string_view key) const {
  auto text = find_text(key);
  if (!text) return std::nullopt;
  return from_canonical(std::string(*text));
}

std::optional<std::string_view> RawValue::find_text(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  const std::size_t close = text_.size() - 1;
  for (std::size_t i = 1; i < close;) {
    std::size_t start = string_end(text_, i) + 1;  // past the colon
    std::size_t end = member_end(text_.data(), start, close);
    if (key_is(text_.data() + i, key)) return std::string_view(text_).substr(start, end - start);
    i = end + 1;
  }
  return std::nullopt;
}

Status read_canonical(Scanner& sc, std::string& text) {
  std::string scratch;
  MemberStarts starts;
  Out out(text);
  return read_into(sc, out, scratch, starts);
}

// Past this capacity the reused buffer is released after its value.
constexpr std::size_t kLargeCanonical = 64 * 1024;

namespace {

// The extent in the text of the value at the scanner, when it is a string,
// an array or an object longer than kLargeCanonical (the scanner left where
// it was); else 0. A value the skip refuses counts as short: its read gives
// the error.
std::size_t large_extent(Scanner& sc) {
  if (sc.remaining() <= kLargeCanonical) return 0;
  int c = sc.peek_ws();
  if (c != '"' && c != '[' && c != '{') return 0;
  auto start = sc.mark();
  const std::size_t from = sc.offset();
  bool skipped;
  {
    Scanner::StrictSkips loose(sc, false);
    skipped = static_cast<bool>(sc.skip_value());
  }
  const std::size_t extent = sc.offset() - from;
  sc.reset(start);
  return skipped && extent > kLargeCanonical ? extent : 0;
}

}  // namespace

Result<RawValue> read_raw_value(Scanner& sc) {
  // A large value is read into a text of its own sized from its extent in
  // the source (its canonical text is seldom longer): it is neither grown by
  // doubling nor copied out, so it is held once, at about its size.
  if (std::size_t extent = large_extent(sc)) {
    std::string text;
    text.reserve(extent);
    if (auto st = read_canonical(sc, text); !st) return std::unexpected(std::move(st.error()));
    return RawValue::from_canonical(std::move(text));
  }
  // Read into the scanner's reused buffer, then copied out at its size: one
  // allocation for the value (none for a short one), where a string of its
  // own would grow by doubling.
  std::string& text = sc.canonical_buffer();
  if (auto st = read_canonical(sc, text); !st) return std::unexpected(std::move(st.error()));
  RawValue value = RawValue::from_canonical(std::string(text));
  // A buffer grown for a large value is let go at once, so that the parse
  // holds each large value once.
  if (text.capacity() > kLargeCanonical) std::string().swap(text);
  return value;
}

Result<RawValue> parse_raw_value(std::string_view text) {
  Scanner sc(text);
  auto v = read_raw_value(sc);
  if (!v) return std::unexpected(sc.located(std::move(v.error())));
  if (sc.peek_ws() >= 0) return std::unexpected(sc.located(sc.peek_error("trailing characters")));
  return v;
}

}  // namespace qx::json
