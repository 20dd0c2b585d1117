// The canonical reader: one pass over the text that writes the canonical
// text straight into a string, with the Scanner's own primitives (so that
// every error has the text and position the value reader gives), and no tree.
// An object whose keys already ascend strictly is copied as read; otherwise
// its members' spans are sorted once and the object's region rewritten.
#include "json/raw_value.hpp"

#include <algorithm>
#include <cstdint>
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
// keeps it).
template <class Index>
void sort_region(std::string& out, std::size_t begin) {
  const char* s = out.data() + begin;
  const std::size_t n = out.size() - begin;
  std::vector<Index> starts;
  for (std::size_t i = 0; i < n;) {
    starts.push_back(static_cast<Index>(i));
    i = member_end(s, i, n) + 1;
  }
  // By name, then by place in the text: the last of a run of one name is
  // the one that stands.
  std::sort(starts.begin(), starts.end(), [s](Index a, Index b) {
    int c = compare_keys(s + a, s + b);
    return c < 0 || (c == 0 && a < b);
  });
  std::string sorted;
  sorted.reserve(n);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    if (k + 1 < starts.size() && compare_keys(s + starts[k], s + starts[k + 1]) == 0) continue;
    std::size_t from = starts[k];
    if (!sorted.empty()) sorted += ',';
    sorted.append(s + from, member_end(s, from, n) - from);
  }
  out.replace(begin, n, sorted);
}

// Appends the canonical text of a string read by parse_str: as read when it
// viewed the text (no escapes there, so none needed), re-escaped otherwise.
void append_string(std::string& out, std::string_view s, const std::string& scratch) {
  if (s.data() != scratch.data()) {
    out += '"';
    out += s;
    out += '"';
  } else {
    write_string(out, s);
  }
}

void append_number(std::string& out, const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: write_u64(out, n.u); return;
    case Number::Kind::Signed: write_i64(out, n.i); return;
    case Number::Kind::Float: write_f64(out, n.f); return;
  }
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The same walk as Scanner::read_any, step for step, writing text.
Status read_into(Scanner& sc, std::string& out, std::string& scratch) {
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
        if (st = read_into(sc, out, scratch); !st) break;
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
      Status st;
      while (true) {
        auto more = sc.next_key(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        auto k = sc.parse_str(scratch);
        if (!k) { st = std::unexpected(k.error()); break; }
        if (out.size() > region) out += ',';
        const std::size_t key = out.size();
        append_string(out, *k, scratch);
        if (ascending && previous && compare_keys(out.data() + previous, out.data() + key) >= 0) ascending = false;
        previous = key;
        if (st = sc.parse_colon(); !st) break;
        out += ':';
        if (st = read_into(sc, out, scratch); !st) break;
      }
      sc.leave();
      auto end = sc.end_map();
      if (!st) return std::unexpected(sc.fix(st.error()));
      if (!end) return end;
      if (!ascending) {
        if (out.size() - region <= UINT32_MAX) sort_region<std::uint32_t>(out, region);
        else sort_region<std::size_t>(out, region);
      }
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

// Members of buffered content in the value's order: by name, of a repeated
// name the last (the positions into `members`).
std::vector<std::uint32_t> value_order(const ContentMembers& members) {
  std::vector<std::uint32_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    int c = members[a].key.compare(members[b].key);
    return c < 0 || (c == 0 && a < b);
  });
  std::vector<std::uint32_t> kept;
  kept.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 1 < order.size() && members[order[k]].key == members[order[k + 1]].key) continue;
    kept.push_back(order[k]);
  }
  return kept;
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

// Past the end of the container whose opening bracket is at i.
std::size_t container_end(const std::string& s, std::size_t i) {
  int depth = 0;
  while (true) {
    char c = s[i];
    if (c == '"') {
      i = string_end(s, i);
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    else if ((c == ']' || c == '}') && --depth == 0) return i + 1;
    ++i;
  }
}

// Whether the key whose opening quote is at p names `key`.
bool key_is(const char* p, std::string_view key) {
  ++p;
  for (char k : key)
    if (key_byte(p) != static_cast<unsigned char>(k)) return false;
  return key_byte(p) < 0;
}

}  // namespace

Value RawValue::shallow(unsigned levels) const {
  std::string cut;
  cut.reserve(text_.size());
  unsigned depth = 0;
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text_.size();) {
    char c = text_[i];
    if (c == '"') {
      i = string_end(text_, i);
    } else if (c == '[' || c == '{') {
      if (depth == levels) {
        cut.append(text_, run, i - run);
        cut += c;
        cut += c == '[' ? ']' : '}';
        i = run = container_end(text_, i);
      } else {
        ++depth;
        ++i;
      }
    } else {
      if (c == ']' || c == '}') --depth;
      ++i;
    }
  }
  cut.append(text_, run, std::string::npos);
  auto v = parse_value(cut);
  return v ? std::move(*v) : Value();
}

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

Status read_canonical(Scanner& sc, std::string& out) {
  std::string scratch;
  return read_into(sc, out, scratch);
}

Result<RawValue> read_raw_value(Scanner& sc) {
  std::string text;
  if (auto st = read_canonical(sc, text); !st) return std::unexpected(std::move(st.error()));
  // The string grew by doubling: a large value keeps one copy, not up to two.
  if (text.size() >= 4096 && text.capacity() - text.size() > text.size() / 4) text.shrink_to_fit();
  return RawValue::from_canonical(std::move(text));
}

Result<RawValue> parse_raw_value(std::string_view text) {
  Scanner sc(text);
  auto v = read_raw_value(sc);
  if (!v) return v;
  if (sc.peek_ws() >= 0) return sc.fail_peek("trailing characters");
  return v;
}

void write_canonical(std::string& out, const Content& c) {
  switch (c.kind()) {
    case Content::Kind::Boolean: out += std::get<bool>(c.v) ? "true" : "false"; return;
    case Content::Kind::Unsigned: write_u64(out, std::get<std::uint64_t>(c.v)); return;
    case Content::Kind::Signed: write_i64(out, std::get<std::int64_t>(c.v)); return;
    case Content::Kind::Float: write_f64(out, std::get<double>(c.v)); return;
    case Content::Kind::Text: write_string(out, std::get<std::string>(c.v)); return;
    case Content::Kind::Null: out += "null"; return;
    case Content::Kind::List: {
      out += '[';
      bool first = true;
      for (auto& e : std::get<ContentList>(c.v)) {
        if (!first) out += ',';
        first = false;
        write_canonical(out, e);
      }
      out += ']';
      return;
    }
    case Content::Kind::Members: {
      auto& members = std::get<ContentMembers>(c.v);
      auto write_member = [&](const ContentMember& m, bool first) {
        if (!first) out += ',';
        write_string(out, m.key);
        out += ':';
        write_canonical(out, m.value);
      };
      out += '{';
      bool ascending = true;
      for (std::size_t i = 1; i < members.size() && ascending; ++i) ascending = members[i - 1].key < members[i].key;
      if (ascending) {
        for (std::size_t i = 0; i < members.size(); ++i) write_member(members[i], i == 0);
      } else {
        auto order = value_order(members);
        for (std::size_t i = 0; i < order.size(); ++i) write_member(members[order[i]], i == 0);
      }
      out += '}';
      return;
    }
  }
}

RawValue raw_from_content(const Content& c) {
  std::string text;
  write_canonical(text, c);
  return RawValue::from_canonical(std::move(text));
}

}  // namespace qx::json
