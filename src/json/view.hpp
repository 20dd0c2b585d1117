// A view of one JSON value in text that a strict skip has already checked:
// how conversions look into a free value kept as text (tool schemas, web
// search settings, tool inputs). Reading through it gives what reading a
// copy of the value would give (members in text order, repeats included;
// numbers and strings as the reader classifies and decodes them), without
// the copy: each question is answered from the text when it is asked.
//
// A view made from a value's canonical text (members sorted by name, each
// once) says so, and so do the views of its parts: a member is then found
// at its first match, and the value's canonical text is the view itself.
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
  bool canonical() const { return canonical_; }

  // Walks an array's elements.
  class Elements;
  // Walks an object's members in text order; each name is decoded, valid
  // until the next step.
  class Members;
  Elements elements() const;
  Members members() const;
  // The number of elements or members.
  std::size_t size() const;
  // Of an object, its member named `key`: none for a missing member or a
  // value that is no object. Canonical text names each member once; of any
  // other text the last member of that name stands, as the value reader
  // keeps it.
  std::optional<View> find(std::string_view key) const;

private:
  std::string_view text_;
  bool canonical_ = false;
};

class View::Elements {
public:
  explicit Elements(const View& v);
  bool next(View& out);

private:
  View view_;
  Scanner sc_;
  bool first_ = true;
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
