#include "json/write.hpp"

#include "json/plain_run.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qx::json {

namespace {

// Appends the shortest round-trip spelling of a finite, non-zero double.
void append_f64(Out& out, double d) {
  // Shortest round-trip digits in scientific form: d.ddde[+-]x.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, r.ptr - buf);
  bool neg = sci[0] == '-';
  if (neg) sci.remove_prefix(1);
  auto epos = sci.find('e');
  char digit_buf[32];
  int n = 0;
  for (char c : sci.substr(0, epos))
    if (c != '.') digit_buf[n++] = c;
  std::string_view digits(digit_buf, static_cast<std::size_t>(n));
  int exp10 = 0;
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), exp10);
  // digits d1 d2 ... dn represent d1.d2...dn * 10^exp10; kk is the position
  // of the decimal point counted from the first digit.
  int kk = exp10 + 1;
  if (neg) out += '-';
  if (kk >= n && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(kk - n), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    char e[16];
    auto er = std::to_chars(e, e + sizeof e, kk - 1);
    out.append(e, static_cast<std::size_t>(er.ptr - e));
  }
}

}  // namespace

std::string format_f64(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  if (d == 0) return std::signbit(d) ? "-0.0" : "0.0";
  std::string text;
  {
    Out out(text);
    append_f64(out, d);
  }
  return text;
}

void write_f64(Out& out, double d) {
  if (!std::isfinite(d)) out += "null";
  else if (d == 0) out += std::signbit(d) ? "-0.0" : "0.0";
  else append_f64(out, d);
}

void write_string(Out& out, std::string_view s) {
  // Most strings: the quotes and the bytes as they stand, copied while
  // they are checked.
  char* w = out.room(s.size() + 2);
  if (detail::copy_plain(w + 1, s.data(), s.size())) {
    *w = '"';
    w[s.size() + 1] = '"';
    out.commit(w + s.size() + 2);
    return;
  }
  // Strings with bytes to escape: each run of plain bytes copied, then its
  // escape, with room made for both at each step (one pass over the bytes).
  static const char* hex = "0123456789abcdef";
  const char* q = s.data();
  const char* const end = q + s.size();
  bool high = false;
  *w = '"';
  out.commit(w + 1);
  while (true) {
    std::size_t n = detail::plain_run<false>(q, end, high);
    w = out.room(n + 7);  // the run, an escape of up to six bytes, the closing quote
    std::memcpy(w, q, n);
    w += n;
    q += n;
    if (q >= end) break;
    unsigned char c = static_cast<unsigned char>(*q++);
    *w++ = '\\';
    switch (c) {
      case '"': *w++ = '"'; break;
      case '\\': *w++ = '\\'; break;
      case '\n': *w++ = 'n'; break;
      case '\r': *w++ = 'r'; break;
      case '\t': *w++ = 't'; break;
      case '\b': *w++ = 'b'; break;
      case '\f': *w++ = 'f'; break;
      default:
        std::memcpy(w, "u00", 3);
        w[3] = hex[c >> 4];
        w[4] = hex[c & 15];
        w += 5;
    }
    out.commit(w);
  }
  *w++ = '"';
  out.commit(w);
}

void write_u64(Out& out, std::uint64_t u) {
  // Most integers written are indexes and counts of one digit.
  if (u < 10) {
    out += static_cast<char>('0' + u);
    return;
  }
  char* w = out.room(20);
  out.commit(std::to_chars(w, w + 20, u).ptr);
}
void write_i64(Out& out, std::int64_t i) {
  char* w = out.room(20);
  out.commit(std::to_chars(w, w + 20, i).ptr);
}

void write_value(Out& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Value::Kind::Unsigned: write_u64(out, v.as_u64()); break;
    case Value::Kind::Signed: write_i64(out, v.as_i64()); break;
    case Value::Kind::Float: write_f64(out, v.as_f64()); break;
    case Value::Kind::String: write_string(out, v.as_string()); break;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (auto& e : v.as_array()) {
        if (!first) out += ',';
        first = false;
        write_value(out, e);
      }
      out += ']';
      break;
    }
    case Value::Kind::Object: {
      out += '{';
      bool first = true;
      for (auto& m : v.as_object()) {
        if (!first) out += ',';
        first = false;
        write_string(out, m.key);
        out += ':';
        write_value(out, m.value);
      }
      out += '}';
      break;
    }
  }
}

std::string to_string(const Value& v) {
  std::string text;
  write_value(text, v);
  return text;
}

}  // namespace qx::json
