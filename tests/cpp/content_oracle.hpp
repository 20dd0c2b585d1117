// The tests' oracle for views of checked text (json/view.hpp): content, an
// untyped copy of one JSON value that keeps the members of an object in text
// order, repeats included, as union readers once copied values before
// reading their variant. A view must answer every question as the content
// read from the same text does.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/error.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "json/value.hpp"

namespace qx::json {

struct Content;
struct ContentMember;
using ContentList = std::vector<Content>;
using ContentMembers = std::vector<ContentMember>;

struct Content {
  using Storage = std::variant<bool, std::uint64_t, std::int64_t, double, std::string, Null, ContentList, ContentMembers>;
  enum class Kind : std::uint8_t { Boolean, Unsigned, Signed, Float, Text, Null, List, Members };
  Storage v;

  Kind kind() const { return static_cast<Kind>(v.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  const std::string* if_text() const { return std::get_if<std::string>(&v); }
  const ContentList* if_list() const { return std::get_if<ContentList>(&v); }
  const ContentMembers* if_members() const { return std::get_if<ContentMembers>(&v); }

  // How error texts name this value ("string \"x\"", "map", ...).
  std::string describe() const;
};

struct ContentMember {
  std::string key;
  Content value;
};

// A JSON value as content; members come in the value's key order.
Content content_from_value(const Value& v);
Content content_from_value(Value&& v);
// Content as a JSON value; a later member replaces an earlier one of the same name.
Value value_from_content(const Content& c);
// The content as a JSON value holds it, still as content: at every level the
// members sorted by name, a later member replacing an earlier one of the same
// name. The same as content_from_value(value_from_content(c)), in one copy.
Content content_as_value(const Content& c);
// The canonical text of the content's JSON value.
RawValue raw_from_content(const Content& c);
// Reads one value of any kind at the scanner into content, with the
// reader's errors and positions (a copy of what the scanner's value reader
// does, kept apart from it so that the oracle is no view).
Result<Content> read_content(Scanner& sc);

}  // namespace qx::json
