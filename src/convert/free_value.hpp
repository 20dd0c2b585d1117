// How a conversion looks into a free-form member. Free-form members (tool
// schemas, tool inputs, web search settings, metadata, raw server tools) are
// kept as canonical text (json::RawValue); a conversion that must look into
// one reads it through a json::View of that text and the few helpers below,
// never by walking text itself and never by building a tree: a large member
// costs no memory beyond its text, whatever its depth.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/raw_value.hpp"
#include "json/view.hpp"

namespace qx {

// A view of the kept value's canonical text (valid while the value is).
inline json::View view_of(const json::RawValue& value) { return json::View(value.text(), true); }

// Of an object, its member named `key` (json::View::find).
std::optional<json::View> member_of(const json::View& object, std::string_view key);
// The same, none also for a member that is null.
std::optional<json::View> present_member_of(const json::View& object, std::string_view key);
// The decoded text of a string; none for none or a value of another kind.
std::optional<std::string> string_of(const std::optional<json::View>& value);
// Of an array, its elements that are strings, decoded, in order; none for
// none or a value that is no array.
std::optional<std::vector<std::string>> string_elements_of(const std::optional<json::View>& array);

// JSON text that arrives inside a string (a streamed tool input), checked as
// parse_value reads it (one value, blanks around it, the nesting limit) and
// viewed without building it: none when it is not one JSON value.
std::optional<json::View> view_of_text(std::string_view text);

}  // namespace qx
