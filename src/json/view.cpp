/*
 * Answers questions about one already-checked JSON value straight from its text, with no tree
 * built. kind, describe and the is_ tests choose by the first character, and numbers and strings
 * are parsed again by a fresh Scanner each time they are asked for. Elements and Members walk a
 * list or an object with a Scanner placed past the opening bracket, and cut each value's text out
 * as a new View that carries the canonical flag on. size and find are built on these walks, so
 * each one costs a pass over the text. value_view and skip_to_view link views to the checked
 * reader.
 */
#include "json/view.hpp"

#include "json/raw_value.hpp"

namespace qx::json {

View::Kind View::kind() const {
  switch (text_[0]) {
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Boolean;
    case '"': return Kind::Text;
    case '[': return Kind::List;
    case '{': return Kind::Members;
    default: break;
  }
  // Text that opens with none of those characters is a number, since the view holds one
  // well-formed value, so the scanner's reading picks among the three number kinds.
  switch (number().kind) {
    case Number::Kind::Unsigned: return Kind::Unsigned;
    case Number::Kind::Signed: return Kind::Signed;
    case Number::Kind::Float: return Kind::Float;
  }
  return Kind::Float;
}

std::string View::describe() const {
  switch (text_[0]) {
    case 'n': return describe_null();
    case 't': return describe_bool(true);
    case 'f': return describe_bool(false);
    case '"': {
      // scratch holds the decoded text only where the string has escapes, and it lives just until
      // describe_string returns.
      std::string scratch;
      return describe_string(text(scratch));
    }
    case '[': return describe_sequence();
    case '{': return describe_map();
    default: return number().describe();
  }
}

Number View::number() const {
  Scanner sc(text_);
  auto n = sc.parse_number();
  // The text was checked before the view was made.
  return n ? *n : Number{};
}

std::string_view View::text(std::string& scratch) const {
  Scanner sc(text_);
  sc.eat();
  auto s = sc.parse_str(scratch);
  return s ? *s : std::string_view{};
}

// Anything that is neither list nor object counts as zero; a list or object is walked whole to
// count.
std::size_t View::size() const {
  std::size_t n = 0;
  if (is_list()) {
    Elements e(*this);
    View v;
    while (e.next(v)) ++n;
  } else if (is_object()) {
    Members m(*this);
    std::string_view k;
    View v;
    while (m.next(k, v)) ++n;
  }
  return n;
}

std::optional<View> View::find(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  // found is overwritten at each match, so in text such as {"a":1,"a":2} it ends at 2; canonical
  // text names each member once, so the first match ends the walk.
  std::optional<View> found;
  Members m(*this);
  std::string_view name;
  for (View value; m.next(name, value);) {
    if (name != key) continue;
    found = value;
    if (canonical_) break;
  }
  return found;
}

View::Elements::Elements(const View& v) : view_(v), sc_(v.text_) { sc_.eat(); }

bool View::Elements::next(View& out) {
  while (true) {
    auto more = sc_.next_element(first_);
    // An empty result is a scanner failure and false means the closing bracket; either one ends
    // the walk.
    if (!more || !*more) return false;
    // Blanks are skipped before start is taken, because a View must hold its value with no blanks
    // around it.
    sc_.peek_ws();
    std::size_t start = sc_.offset();
    if (!sc_.skip_value()) return false;
    out = View(view_.text_.substr(start, sc_.offset() - start), view_.canonical_);
    return true;
  }
}

View::Members::Members(const View& v) : view_(v), sc_(v.text_) { sc_.eat(); }

bool View::Members::next(std::string_view& key, View& value) {
  while (true) {
    auto more = sc_.next_key(first_);
    if (!more || !*more) return false;
    // The key is decoded into scratch_ where it has escapes, which is why it stays valid only
    // until the next step.
    auto k = sc_.parse_str(scratch_);
    if (!k || !sc_.parse_colon()) return false;
    sc_.peek_ws();
    std::size_t start = sc_.offset();
    if (!sc_.skip_value()) return false;
    key = *k;
    value = View(view_.text_.substr(start, sc_.offset() - start), view_.canonical_);
    return true;
  }
}

View value_view(const View& c, std::string& own) {
  if (c.canonical()) return c;
  auto raw = parse_raw_value(c.source());
  // The text was checked, and is no deeper than the budget it was checked
  // with.
  if (!raw) return c;
  // The returned view points into own, so own must outlive it and must not be changed while it is
  // used.
  own = raw->take_text();
  return View(own, true);
}

Result<View> skip_to_view(Scanner& sc) {
  sc.peek_ws();
  const char* start = sc.position();
  Scanner::StrictSkips strict(sc);
  if (auto st = sc.skip_value(); !st) return std::unexpected(std::move(st.error()));
  // The view is not marked canonical and points into the scanner's text, which must outlive it.
  return View(std::string_view(start, static_cast<std::size_t>(sc.position() - start)));
}

}  // namespace qx::json
