// A free-form JSON value kept as its canonical text: exactly the text that
// write_value(read_value(x)) gives (members sorted by key in ascending byte
// order, of a repeated key the last one standing, numbers spelt as the writer
// spells their kind, strings escaped as the writer escapes them, no
// whitespace). Free-form members (schemas, tool inputs, raw blocks) are
// carried whole and written back unchanged, so they are kept as text: one
// string for the whole value instead of a tree of nodes, read in one pass
// and written with one append.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/error.hpp"
#include "json/value.hpp"

namespace qx::json {

class Scanner;

class RawValue {
public:
  // null
  RawValue() : text_("null") {}
  // A value moved from is null (never an empty text, which is no JSON).
  RawValue(const RawValue&) = default;
  RawValue& operator=(const RawValue&) = default;
  RawValue(RawValue&& o) noexcept : text_(std::move(o.text_)) { o.text_ = "null"; }
  RawValue& operator=(RawValue&& o) noexcept {
    if (this != &o) {
      text_ = std::move(o.text_);
      o.text_ = "null";
    }
    return *this;
  }
  // The canonical text of a JSON value. Implicit, so that a record member
  // can be given a value (or anything a Value is made from) as before.
  RawValue(const Value& v);
  template <class T>
    requires(std::is_constructible_v<Value, T &&> && !std::is_same_v<std::remove_cvref_t<T>, Value> &&
             !std::is_same_v<std::remove_cvref_t<T>, RawValue>)
  RawValue(T&& v) : RawValue(Value(std::forward<T>(v))) {}

  // Takes text that is already canonical (the caller vouches for it).
  static RawValue from_canonical(std::string text) {
    RawValue r;
    r.text_ = std::move(text);
    return r;
  }

  const std::string& text() const { return text_; }
  // Takes the text out, leaving null.
  std::string take_text() {
    std::string t = std::move(text_);
    text_ = "null";
    return t;
  }
  // The value as a tree (parsed from the text).
  Value value() const;
  // Of an object, the member named `key` (canonical text holds each name
  // once); nothing for a missing member or a value that is no object.
  std::optional<RawValue> find(std::string_view key) const;
  // The same as a view of the member's text (valid while this value is).
  std::optional<std::string_view> find_text(std::string_view key) const;

  // The kind of the value, from its first byte.
  bool is_null() const { return text_[0] == 'n'; }
  bool is_object() const { return text_[0] == '{'; }
  bool is_array() const { return text_[0] == '['; }
  bool is_string() const { return text_[0] == '"'; }
  // {} (an object without members).
  bool is_empty_object() const { return text_ == "{}"; }

  // Of an array, calls f(RawValue) with each element in order (one at a
  // time: the array is never held as a tree or as a list of texts).
  template <class F>
  void for_each_element(F&& f) const {
    if (!is_array()) return;
    const std::size_t close = text_.size() - 1;
    for (std::size_t i = 1; i < close;) {
      std::size_t end = element_end(i);
      f(from_canonical(text_.substr(i, end - i)));
      i = end + 1;
    }
  }

  // Of an object, calls f(std::string& name, std::string_view text) with
  // each member in order (ascending names, each once): the name decoded,
  // the value's canonical text viewed in place.
  template <class F>
  void for_each_member(F&& f) const {
    if (!is_object()) return;
    const std::size_t close = text_.size() - 1;
    std::string name;
    for (std::size_t i = 1; i < close;) {
      std::size_t start = member_name(i, name);
      std::size_t end = element_end(start);
      f(name, std::string_view(text_).substr(start, end - start));
      i = end + 1;
    }
  }

  // Equal exactly when the canonical texts are.
  bool operator==(const RawValue& o) const { return text_ == o.text_; }

private:
  // Past the end of the element (or member) starting at i: the index of the
  // `,` that ends it, or of the closing bracket.
  std::size_t element_end(std::size_t i) const;
  // Decodes into `name` the member name whose opening quote is at i;
  // returns the index of its value (past the colon).
  std::size_t member_name(std::size_t i, std::string& name) const;

  std::string text_;
};

// Reads one value of any kind at the scanner's position as canonical text
// into `out` (appended). Errors, texts and positions are those of
// Scanner::read_value on the same text.
Status read_canonical(Scanner& sc, std::string& out);
// Reads one value at the scanner's position as a RawValue.
Result<RawValue> read_raw_value(Scanner& sc);
// Reads a whole text as one value (whitespace only after it), as
// parse_value does.
Result<RawValue> parse_raw_value(std::string_view text);

}  // namespace qx::json
