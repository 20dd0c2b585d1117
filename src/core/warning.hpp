// Warnings: what a conversion dropped, changed or added, with where.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.hpp"

namespace qx {

enum class WarningAction : std::uint8_t { Dropped, Changed, Added };

std::string_view action_name(WarningAction a);

// A warning's message. Most are fixed texts (a literal or a constant), which
// are viewed where they stand and cost no allocation or copy; a message made
// for one warning is owned. Only a constant expression can name a text of
// static storage, so the constructors of the viewed form are consteval: a
// text that could die before the warning cannot be handed to them.
class WarningMessage {
public:
  constexpr WarningMessage() = default;
  template <std::size_t N>
  consteval WarningMessage(const char (&fixed)[N]) : data_(fixed), size_(std::string_view(fixed).size()) {}
  consteval WarningMessage(std::string_view fixed) : data_(fixed.data()), size_(fixed.size()) {}
  // A made text, copied.
  WarningMessage(const std::string& text) : WarningMessage(Owned{}, text) {}
  WarningMessage(const WarningMessage& o) : data_(o.data_), size_(o.size_) {
    if (o.owned_) *this = WarningMessage(Owned{}, o.view());
  }
  WarningMessage(WarningMessage&& o) noexcept : data_(o.data_), size_(o.size_), owned_(o.owned_) {
    o.data_ = "";
    o.size_ = 0;
    o.owned_ = false;
  }
  WarningMessage& operator=(WarningMessage o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(owned_, o.owned_);
    return *this;
  }
  ~WarningMessage() {
    if (owned_) delete[] data_;
  }

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const WarningMessage& a, const WarningMessage& b) { return a.view() == b.view(); }
  friend bool operator==(const WarningMessage& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const WarningMessage& a, const char* b) { return a.view() == b; }
  friend bool operator==(const WarningMessage& a, const std::string& b) { return a.view() == b; }
  friend std::string operator+(std::string a, const WarningMessage& b) { return a.append(b.view()); }
  friend std::ostream& operator<<(std::ostream& os, const WarningMessage& m) { return os << m.view(); }

private:
  struct Owned {};
  WarningMessage(Owned, std::string_view text) : size_(text.size()), owned_(true) {
    char* p = new char[size_ == 0 ? 1 : size_];
    if (size_ != 0) std::memcpy(p, text.data(), size_);
    data_ = p;
  }

  const char* data_ = "";
  std::size_t size_ = 0;
  bool owned_ = false;
};

struct ConversionWarning {
  std::string field;
  WarningAction action;
  WarningMessage message;
  bool operator==(const ConversionWarning&) const = default;
};

// {"action","field","message"}.
json::Value write_conversion_warning(const ConversionWarning& w);
// Consumes the warnings and yields their JSON objects in order.
json::Array warnings_to_json(std::vector<ConversionWarning>&& warnings);
// Appends the warnings as the JSON array warnings_to_json would write, straight
// to text (no tree of every warning is held); the first form keeps them, the
// second releases them once written.
void append_warnings(std::string& out, const std::vector<ConversionWarning>& warnings);
void append_warnings(std::string& out, std::vector<ConversionWarning>&& warnings);

// The warnings of one conversion, plus the stack of path segments naming the
// element being converted ("input[2]", "content[0]", ...).
class WarningContext {
public:
  void push_warning_path(std::string segment) { path_.push(Segment{std::move(segment), {}, 0, false}); }
  // Element `index` of list `list`, "list[index]". Its text is made only if
  // a warning is recorded under it, so that walking a list costs no text per
  // element; `list` is viewed, and outlives the segment (a segment is popped
  // before the code that pushed it returns).
  void push_warning_path(std::string_view list, std::uint64_t index) {
    path_.push(Segment{{}, list, index, true});
  }
  void pop_warning_path() {
    if (path_.size() != 0) path_.truncate(path_.size() - 1);
  }
  // The field is prefixed with the joined path segments and ".".
  void push_warning(std::string_view field, WarningAction action, WarningMessage message) {
    push_formatted_warning(field, action, std::move(message));
  }
  void push_formatted_warning(std::string_view field, WarningAction action, WarningMessage message);

  const std::vector<ConversionWarning>& warnings() const { return warnings_; }
  std::vector<ConversionWarning> take_warnings() { return std::exchange(warnings_, {}); }

  // The lengths of the warning list and of the path stack. A call that fails
  // goes back to the mark taken at its start: within a call both only grow
  // (a segment pushed is popped before the call returns), so cutting them
  // back drops exactly what the call added.
  struct Mark {
    std::size_t warnings = 0;
    std::size_t path = 0;
  };
  Mark mark() const noexcept { return {warnings_.size(), path_.size()}; }
  void roll_back(Mark m) noexcept {
    if (warnings_.size() > m.warnings) warnings_.erase(warnings_.begin() + m.warnings, warnings_.end());
    if (path_.size() > m.path) path_.truncate(m.path);
  }

private:
  struct Segment {
    std::string text;
    std::string_view list;
    std::uint64_t index;
    bool indexed;
  };
  std::vector<ConversionWarning> warnings_;
  // The path stack: its first levels in place, since a conversion's paths
  // are a few levels deep and a context is made per conversion step (a
  // heap list would cost each step an allocation), deeper ones on the heap.
  class PathStack {
  public:
    std::size_t size() const { return size_; }
    void push(Segment&& s) {
      if (size_ < kInPlace) in_place_[size_] = std::move(s);
      else deeper_.push_back(std::move(s));
      ++size_;
    }
    void truncate(std::size_t n) {
      if (n < kInPlace && deeper_.empty()) {
        size_ = n;
        return;
      }
      deeper_.resize(n > kInPlace ? n - kInPlace : 0);
      size_ = n;
    }
    template <class F>
    void for_each(F&& f) const {
      for (std::size_t i = 0; i < size_; ++i) f(i < kInPlace ? in_place_[i] : deeper_[i - kInPlace]);
    }

  private:
    static constexpr std::size_t kInPlace = 6;
    std::array<Segment, kInPlace> in_place_{};
    std::vector<Segment> deeper_;
    std::size_t size_ = 0;
  };
  PathStack path_;
};

// Segment text for element i of list `name`: "name[i]".
std::string indexed_segment(std::string_view name, std::uint64_t i);
void append_indexed_segment(std::string& out, std::string_view name, std::uint64_t i);

template <class T>
struct ConversionOutput {
  T value;
  std::vector<ConversionWarning> warnings;

  void append_warning(std::string field, WarningAction action, WarningMessage message) {
    warnings.push_back(ConversionWarning{std::move(field), action, std::move(message)});
  }
  // One Dropped warning "not supported in <target>" per present field, in order.
  void warn_unsupported_fields(std::string_view target,
                               std::initializer_list<std::pair<std::string_view, bool>> fields) {
    for (auto& [name, present] : fields)
      if (present) append_warning(std::string(name), WarningAction::Dropped, "not supported in " + std::string(target));
  }
};

}  // namespace qx
