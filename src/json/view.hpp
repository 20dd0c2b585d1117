// A view of one JSON value in text that a strict skip has already checked:
// what a union reads its variant from, and what the readers' content roads
// take. Reading through it gives what reading a copy of the value would
// give (members in text order, repeats included; numbers and strings as the
// reader classifies and decodes them), without the copy: each question is
// answered from the text when it is asked.
//
// A view made from a value's canonical text (members sorted by name, each
// once) says so, and so do the views of its parts: readers that need the
// value's content as a JSON value holds it use it as it is rather than
// making it again.
//
// A view may leave out part of its value: the members of one name (a
// union's tag member) or the elements before a position (those before a
// union's variant); its walks and its count skip those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/scanner.hpp"

namespace qx::json {

class View {
public:
  enum class Kind : std::uint8_t { Boolean, Unsigned, Signed, Float, Text, Null, List, Members };

  View() : text_("null") {}
  // `text` holds one well-formed value and nothing else (no blanks around it).
  explicit View(std::string_view text, bool canonical = false) : text_(text), canonical_(canonical) {}

  Kind kind() const;
  bool is_null() const { return text_[0] == 'n'; }
  bool is_bool() const { return text_[0] == 't' || text_[0] == 'f'; }
  bool is_text() const { return text_[0] == '"'; }
  bool is_list() const { return text_[0] == '['; }
  bool is_object() const { return text_[0] == '{'; }
  bool is_number() const { return text_[0] == '-' || (text_[0] >= '0' && text_[0] <= '9'); }

  // How error texts name this value ("string \"x\"", "map", ...).
  std::string describe() const;

  // Of a boolean, its value.
  bool boolean() const { return text_[0] == 't'; }
  // Of a number, as the reader classifies it.
  Number number() const;
  // Of a string, its decoded text: a view of the source where it has no
  // escapes, else of `scratch`.
  std::string_view text(std::string& scratch) const;
  std::string string() const {
    std::string scratch;
    std::string_view s = text(scratch);
    if (s.data() == scratch.data()) return scratch;
    return std::string(s);
  }

  // The value's text (the whole value, members or elements left out
  // included).
  std::string_view source() const { return text_; }
  // The text of the value as the view holds it: its source, or where it
  // leaves members or elements out, the others' texts joined in `own`.
  std::string_view held_text(std::string& own) const;
  bool canonical() const { return canonical_; }

  // The same object less its members named `key` (a name that outlives the
  // view), besides those it leaves out already.
  View without(std::string_view key) const {
    View v = *this;
    if (v.skip_key_.empty() || v.skip_key_ == key) v.skip_key_ = key;
    else v.skip_key2_ = key;
    return v;
  }
  // The same array less its first `n` elements, besides those it leaves out
  // already.
  View from(std::size_t n) const {
    View v = *this;
    v.first_ += n;
    return v;
  }
  bool whole() const { return skip_key_.empty() && first_ == 0; }
  // The names of the members it leaves out (empty where none), and the
  // number of elements.
  std::string_view left_out(int i) const { return i == 0 ? skip_key_ : skip_key2_; }
  std::size_t elements_left_out() const { return first_; }

  // Walks an array's elements (those the view leaves out skipped).
  class Elements;
  // Walks an object's members in text order (those the view leaves out
  // skipped); each name is decoded, valid until the next step.
  class Members;
  Elements elements() const;
  Members members() const;
  // The number of elements or members in the view.
  std::size_t size() const;
  // Of an object, its member named `key`: none for a missing member or a
  // value that is no object. Canonical text names each member once; of any
  // other text the last member of that name stands, as the value reader
  // keeps it.
  std::optional<View> find(std::string_view key) const;

private:
  std::string_view text_;
  bool canonical_ = false;
  std::string_view skip_key_;
  std::string_view skip_key2_;
  std::size_t first_ = 0;
  bool skipped(std::string_view key) const {
    return !skip_key_.empty() && (key == skip_key_ || (!skip_key2_.empty() && key == skip_key2_));
  }
};

class View::Elements {
public:
  explicit Elements(const View& v);
  bool next(View& out);

private:
  View view_;
  Scanner sc_;
  bool first_ = true;
  std::size_t skip_;
};

class View::Members {
public:
  explicit Members(const View& v);
  bool next(std::string_view& key, View& value);

private:
  View view_;
  Scanner sc_;
  bool first_ = true;
  std::string scratch_;
};

inline View::Elements View::elements() const { return Elements(*this); }
inline View::Members View::members() const { return Members(*this); }

// The view as its JSON value holds it (at every level members sorted by
// name, of a repeated name the last): the view itself where it is of
// canonical text already, else a view of the canonical text made in `own`.
View value_view(const View& c, std::string& own);

// Checks the value at the scanner by a strict skip (the errors, texts and
// positions of reading it whole) and views its text.
Result<View> skip_to_view(Scanner& sc);

}  // namespace qx::json
