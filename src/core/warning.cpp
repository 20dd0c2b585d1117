#include "core/warning.hpp"

#include <charconv>
#include <cstring>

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

void append_warnings(std::string& text, const std::vector<ConversionWarning>& warnings) {
  // One allocation for the whole array when nothing needs escaping.
  std::size_t size = 2;
  for (auto& w : warnings) size += w.field.size() + w.message.size() + 48;
  text.reserve(text.size() + size);
  json::Out out(text);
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
  }
  out += ']';
}

void append_warnings(std::string& text, std::vector<ConversionWarning>&& warnings) {
  append_warnings(text, std::as_const(warnings));
  std::vector<ConversionWarning>().swap(warnings);
}

namespace {

// The length of "name[i]".
std::size_t indexed_segment_size(std::string_view name, std::uint64_t i) {
  std::size_t digits = 1;
  for (; i >= 10; i /= 10) ++digits;
  return name.size() + digits + 2;
}

// Writes the bytes of s at p; past them.
char* put(char* p, std::string_view s) {
  if (s.empty()) return p;  // a defaulted view's data may be null
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// Writes "name[i]" at p (room for indexed_segment_size bytes); past it.
char* put_indexed_segment(char* p, std::string_view name, std::uint64_t i) {
  p = put(p, name);
  *p++ = '[';
  p = std::to_chars(p, p + 20, i).ptr;
  *p++ = ']';
  return p;
}

}  // namespace

void WarningContext::push_formatted_warning(std::string_view field, WarningAction action, WarningMessage message) {
  // The path's text is sized first, then written in place in one pass.
  std::size_t size = field.size();
  path_.for_each([&](const Segment& seg) {
    size += (seg.indexed ? indexed_segment_size(seg.list, seg.index) : seg.text.size()) + 1;
  });
  std::string f;
  // The length is the bytes written: GCC 12's library may pass the callback
  // the new capacity, not the size asked for.
  f.resize_and_overwrite(size, [&](char* const start, std::size_t) {
    char* p = start;
    path_.for_each([&](const Segment& seg) {
      p = seg.indexed ? put_indexed_segment(p, seg.list, seg.index) : put(p, seg.text);
      *p++ = '.';
    });
    p = put(p, field);
    return static_cast<std::size_t>(p - start);
  });
  // A conversion that warns mostly warns a few times: room for several at
  // once, rather than a list grown one by one.
  if (warnings_.capacity() == 0) warnings_.reserve(8);
  warnings_.push_back(ConversionWarning{.field = std::move(f), .action = action, .message = std::move(message)});
}

void append_indexed_segment(std::string& out, std::string_view name, std::uint64_t i) {
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + indexed_segment_size(name, i), [&](char* s, std::size_t) {
    return static_cast<std::size_t>(put_indexed_segment(s + at, name, i) - s);
  });
}

std::string indexed_segment(std::string_view name, std::uint64_t i) {
  std::string s;
  append_indexed_segment(s, name, i);
  return s;
}

}  // namespace qx
