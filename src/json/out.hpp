// The text a writer appends to: a std::string written through pointers.
//
// std::string's own appends are calls out of line (each checks capacity and
// sets the length and the terminating null), and a written event or payload
// makes hundreds of them. An Out takes the string's spare capacity once,
// appends with a bounds check and a copy made in line, grows the string by
// doubling when the room runs out, and gives the string its written length
// when it goes (also when a writer throws). While an Out is writing a
// string, nothing else may use that string.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qx::json {

class Out {
 public:
  explicit Out(std::string& s) : s_(s) { take(s.size(), 0); }
  ~Out() { s_.resize(size()); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  std::size_t size() const { return static_cast<std::size_t>(p_ - begin_); }
  bool empty() const { return p_ == begin_; }
  char back() const { return p_[-1]; }
  // The text written so far (valid until the next append).
  std::string_view view() const { return {begin_, size()}; }

  void push_back(char c) {
    if (p_ == end_) [[unlikely]] grow(1);
    *p_++ = c;
  }
  void append(const char* s, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]] grow(n);
    if (n != 0) std::memcpy(p_, s, n);  // s may be null when n is 0
    p_ += n;
  }
  // Appends n copies of c.
  void append(std::size_t n, char c) {
    if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]] grow(n);
    std::memset(p_, c, n);
    p_ += n;
  }
  Out& operator+=(char c) {
    push_back(c);
    return *this;
  }
  Out& operator+=(std::string_view s) {
    append(s.data(), s.size());
    return *this;
  }
  Out& operator+=(const char* s) { return *this += std::string_view(s); }

  // The text written so far, to be rewritten in place.
  char* data() { return begin_; }
  // Keeps the first n bytes written (n at most size()).
  void truncate(std::size_t n) { p_ = begin_ + n; }

  // Room for n more bytes: the place to write them, committed with
  // commit(the place after the last byte written).
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]] grow(n);
    return p_;
  }
  void commit(char* end) { p_ = end; }

 private:
  // Makes the string's whole capacity (at least `at + more` bytes, at least
  // twice the size when it grows) writable, the written text kept.
  void take(std::size_t at, std::size_t more);
  void grow(std::size_t n);

  std::string& s_;
  char* begin_ = nullptr;
  char* p_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace qx::json
