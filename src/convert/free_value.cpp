/*
 * Small readers over a json::View for a conversion that looks inside a free-form member: member
 * lookup, strings, string elements, and checking text that should hold exactly one JSON value.
 */
#include "convert/free_value.hpp"

namespace qx {

std::optional<json::View> member_of(const json::View& object, std::string_view key) { return object.find(key); }

std::optional<json::View> present_member_of(const json::View& object, std::string_view key) {
  auto v = member_of(object, key);
  // A null member counts as absent here, unlike in `member_of`.
  if (v && v->is_null()) return std::nullopt;
  return v;
}

std::optional<std::string> string_of(const std::optional<json::View>& value) {
  if (!value || !value->is_text()) return std::nullopt;
  return value->string();
}

std::optional<std::vector<std::string>> string_elements_of(const std::optional<json::View>& array) {
  if (!array || !array->is_list()) return std::nullopt;
  std::vector<std::string> out;
  auto elements = array->elements();
  for (json::View e; elements.next(e);)
    if (e.is_text()) out.push_back(e.string());
  return out;
}

std::optional<json::View> view_of_text(std::string_view text) {
  json::Scanner sc(text);
  // A strict skip accepts and refuses what the value reader does.
  auto value = json::skip_to_view(sc);
  // Anything left after the value and its trailing blanks refuses the text, so `1 2` yields none.
  if (!value || sc.peek_ws() >= 0) return std::nullopt;
  return *value;
}

}  // namespace qx
