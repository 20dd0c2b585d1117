/*
 * Error keeps its message and position in a heap block reached through d_, and a null d_ means no
 * message and no position. set_offset marks an error positioned. locate then turns that byte
 * offset into a line and a column against the source text, once. text() appends them to the
 * message. The describe_ functions and the builders below only compose message texts.
 */
#include "json/error.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

#include "json/write.hpp"

namespace qx::json {

Error::Error(std::string msg) : d_(new Data{std::move(msg)}) {}
// The copy gets a block of its own, and a null block stays null.
Error::Error(const Error& o) : d_(o.d_ ? new Data(*o.d_) : nullptr) {}
Error& Error::operator=(const Error& o) {
  // The copy is built before this error is touched, so a std::bad_alloc while copying leaves it as
  // it was.
  if (this != &o) *this = Error(o);
  return *this;
}
void Error::release() { delete d_; }

const std::string& Error::msg() const {
  static const std::string none;
  return d_ ? d_->msg : none;
}
// An error with no block yields an empty text.
std::string Error::take_msg() { return d_ ? std::move(d_->msg) : std::string(); }
void Error::set_offset(std::size_t offset) {
  // An error made without a message gets a block here. Setting a new offset clears located, so
  // that locate counts again.
  if (!d_) d_ = new Data;
  d_->positioned = true;
  d_->located = false;
  d_->offset = offset;
}

void Error::locate(std::string_view text) {
  if (!positioned() || d_->located) return;
  // The line and column of byte i: lines counted with a scan the compiler
  // vectorises; the column runs from the last line break.
  const char* begin = text.data();
  // An offset past the end is clamped to the text's end. For example, with text "ab\ncd" and
  // offset 4, there is one '\n' before byte 4, so the line is 2. The loop walks back to byte 3, so
  // the column is 1. Columns count from 0 and lines from 1.
  const std::size_t i = std::min(d_->offset, text.size());
  d_->line = 1 + static_cast<std::size_t>(std::count(begin, begin + i, '\n'));
  std::size_t start_of_line = i;
  while (start_of_line > 0 && begin[start_of_line - 1] != '\n') --start_of_line;
  d_->column = i - start_of_line;
  d_->located = true;
}

std::string Error::text() const {
  // A positioned error is printed once its reader has counted its line and
  // column (Scanner::located); one that was not would print without its
  // position, which only a missed located() on the way out leaves.
  assert(!positioned() || d_->located);
  // A build without asserts prints an unlocated error as its bare message.
  if (!positioned() || !d_->located) return msg();
  return msg() + " at line " + std::to_string(d_->line) + " column " + std::to_string(d_->column);
}

std::string describe_null() { return "null"; }
std::string describe_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }
std::string describe_unsigned(std::uint64_t u) { return "integer `" + std::to_string(u) + "`"; }
std::string describe_signed(std::int64_t i) { return "integer `" + std::to_string(i) + "`"; }
std::string describe_float(double d) { return "floating point `" + format_f64(d) + "`"; }
std::string describe_sequence() { return "sequence"; }
std::string describe_map() { return "map"; }

std::string describe_string(std::string_view s) {
  // The text in double quotes, with quotes, backslashes and control
  // characters escaped the way a debug rendering shows them.
  std::string out = "string \"";
  // The reserve adds 9 for the 8 bytes of the prefix and the closing quote. Escapes may still grow
  // the text.
  out.reserve(s.size() + 9);
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          static const char* hex = "0123456789abcdef";
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 15];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

Error missing_field(std::string_view name) { return Error{"missing field `" + std::string(name) + "`"}; }
Error duplicate_field(std::string_view name) { return Error{"duplicate field `" + std::string(name) + "`"}; }

Error unknown_variant(std::string_view value, std::span<const std::string_view> expected) {
  std::string m = "unknown variant `";
  m.append(value);
  m.append("`, expected ");
  auto quoted = [&m](std::string_view n) {
    m.push_back('`');
    m.append(n);
    m.push_back('`');
  };
  // The wording follows the count: no variants, one name, "`a` or `b`", or "one of `a`, `b`, `c`".
  if (expected.empty()) {
    m.append("there are no variants");
  } else if (expected.size() == 1) {
    quoted(expected[0]);
  } else if (expected.size() == 2) {
    quoted(expected[0]);
    m.append(" or ");
    quoted(expected[1]);
  } else {
    m.append("one of ");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i) m.append(", ");
      quoted(expected[i]);
    }
  }
  return Error{std::move(m)};
}

Error unknown_variant(std::string_view value, std::initializer_list<std::string_view> expected) {
  // Gives the list to the span form unchanged, so both forms write the same text.
  return unknown_variant(value, std::span<const std::string_view>(expected.begin(), expected.size()));
}

Error invalid_type(std::string_view found, std::string_view expected) {
  return Error{"invalid type: " + std::string(found) + ", expected " + std::string(expected)};
}
Error invalid_value(std::string_view found, std::string_view expected) {
  return Error{"invalid value: " + std::string(found) + ", expected " + std::string(expected)};
}
Error invalid_length(std::size_t len, std::string_view expected) {
  return Error{"invalid length " + std::to_string(len) + ", expected " + std::string(expected)};
}
Error untagged_mismatch(std::string_view type_name) {
  return Error{"data did not match any variant of untagged enum " + std::string(type_name)};
}
Error internal_error(std::string_view what) { return Error{"internal error: " + std::string(what)}; }

}  // namespace qx::json
