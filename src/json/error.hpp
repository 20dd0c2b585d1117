// Reading errors with the JSON reader's standard texts. Every text is built by
// one function here. An error met while reading text keeps the byte offset
// where it arose; its line and column are counted from the text only when it
// is reported, so that a failed attempt that a reader discards costs nothing
// that grows with the text read before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qx::json {

// One pointer wide: readers pass errors up through every level, so moving
// one (and a Status holding one) costs a pointer's copy, and what an error
// holds lives out of line. An empty error (no message) holds nothing.
//
// A positioned error holds the byte offset where it arose, never a pointer
// into the text, which may be gone before the error is reported: whoever
// reports it supplies the text (Scanner::located), and its line and column
// are counted then.
class Error {
public:
  Error() = default;
  Error(std::string msg);
  Error(const Error& o);
  Error& operator=(const Error& o);
  Error(Error&& o) noexcept : d_(o.d_) { o.d_ = nullptr; }
  Error& operator=(Error&& o) noexcept {
    std::swap(d_, o.d_);
    return *this;
  }
  ~Error() {
    if (d_) release();
  }

  const std::string& msg() const;
  std::string take_msg();
  bool positioned() const { return d_ && d_->positioned; }
  // Positions the error at byte `offset` of the text being read.
  void set_offset(std::size_t offset);
  // Counts the line and column of a positioned error from `text`, the text
  // its offset is in; once.
  void locate(std::string_view text);
  // Zero until located.
  std::size_t line() const { return d_ && d_->located ? d_->line : 0; }
  std::size_t column() const { return d_ && d_->located ? d_->column : 0; }

  // The message, followed by " at line L column C" when positioned. A
  // positioned error is reported once located; builds that keep asserts
  // stop on one that was not.
  std::string text() const;

private:
  struct Data {
    std::string msg;
    bool positioned = false;
    bool located = false;
    std::size_t offset = 0;
    std::size_t line = 0;
    std::size_t column = 0;
  };
  void release();
  Data* d_ = nullptr;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail(std::string msg) { return std::unexpected<Error>(Error{std::move(msg)}); }

// Descriptions of a found value, as error texts name it.
std::string describe_null();
std::string describe_bool(bool b);
std::string describe_unsigned(std::uint64_t u);
std::string describe_signed(std::int64_t i);
std::string describe_float(double d);
std::string describe_string(std::string_view s);
std::string describe_sequence();
std::string describe_map();

Error missing_field(std::string_view name);
Error duplicate_field(std::string_view name);
// "unknown variant `v`, expected " + the list of names (one: `a`; two: `a` or
// `b`; more: one of `a`, `b`, `c`; none: "there are no variants").
Error unknown_variant(std::string_view value, std::span<const std::string_view> expected);
Error unknown_variant(std::string_view value, std::initializer_list<std::string_view> expected);
Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(std::size_t len, std::string_view expected);
Error untagged_mismatch(std::string_view type_name);
// A broken invariant of the readers' own (never the input's fault alone):
// "internal error: " + what, a failure like any other, never an abort.
Error internal_error(std::string_view what);

}  // namespace qx::json
