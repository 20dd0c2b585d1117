#include "core/warning.hpp"

#include <charconv>

#include "json/write.hpp"

namespace qx {

std::string_view action_name(WarningAction a) {
  switch (a) {
    case WarningAction::Dropped: return "dropped";
    case WarningAction::Changed: return "changed";
    case WarningAction::Added: return "added";
  }
  return "";
}

json::Value write_conversion_warning(const ConversionWarning& w) {
  json::Object o;
  o.reserve(3);
  o.push_sorted("action", json::Value(action_name(w.action)));
  o.push_sorted("field", json::Value(w.field));
  o.push_sorted("message", json::Value(w.message));
  return o;
}

json::Array warnings_to_json(std::vector<ConversionWarning>&& warnings) {
  json::Array out;
  out.reserve(warnings.size());
  for (auto& w : warnings) {
    json::Object o;
    o.reserve(3);
    o.push_sorted("action", json::Value(action_name(w.action)));
    o.push_sorted("field", json::Value(std::move(w.field)));
    o.push_sorted("message", json::Value(std::move(w.message)));
    out.emplace_back(std::move(o));
  }
  warnings.clear();
  return out;
}

void append_warnings(std::string& out, std::vector<ConversionWarning>&& warnings) {
  // One allocation for the whole array when nothing needs escaping.
  std::size_t size = 2;
  for (auto& w : warnings) size += w.field.size() + w.message.size() + 48;
  out.reserve(out.size() + size);
  out += '[';
  bool first = true;
  for (auto& w : warnings) {
    if (!first) out += ',';
    first = false;
    out += "{\"action\":";
    json::write_string(out, action_name(w.action));
    out += ",\"field\":";
    json::write_string(out, w.field);
    out += ",\"message\":";
    json::write_string(out, w.message);
    out += '}';
    std::string().swap(w.field);
    std::string().swap(w.message);
  }
  out += ']';
  std::vector<ConversionWarning>().swap(warnings);
}

void WarningContext::push_formatted_warning(std::string_view field, WarningAction action, std::string message) {
  std::size_t size = field.size();
  for (auto& seg : path_) size += seg.size() + 1;
  std::string f;
  f.reserve(size);
  for (auto& seg : path_) {
    f += seg;
    f += '.';
  }
  f += field;
  warnings_.push_back(ConversionWarning{.field = std::move(f), .action = action, .message = std::move(message)});
}

std::string indexed_segment(std::string_view name, std::uint64_t i) {
  // One buffer, sized once: a conversion makes one of these per element it
  // walks, warning or not.
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
  std::string s;
  s.reserve(name.size() + static_cast<std::size_t>(end - digits) + 2);
  s.append(name);
  s += '[';
  s.append(digits, end);
  s += ']';
  return s;
}

}  // namespace qx
