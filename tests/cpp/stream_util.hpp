// Shared helpers of the stream-converter tests: an event text given to a
// converter, and what it appends read back as JSON values, for tests that
// look at one produced event at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/stream_converter.hpp"
#include "json/scanner.hpp"

namespace qx::testdata {

// The array text that transform (or flush) appends, or the failure.
inline Outcome<std::string> transform_text(StreamConverter& c, std::string_view event) {
  std::string out;
  if (auto st = c.transform(event, out); !st) return failure(std::move(st.error()));
  return out;
}
inline Outcome<std::string> flush_text(StreamConverter& c) {
  std::string out;
  if (auto st = c.flush(out); !st) return failure(std::move(st.error()));
  return out;
}

// The element texts of an array the library wrote (compact): split at the
// commas of its top level, so that an element nested as deep as the reader
// allows still reads on its own.
inline std::vector<std::string> array_elements(std::string_view text) {
  std::vector<std::string> out;
  if (text.size() < 2 || text == "[]") return out;
  int depth = 0;
  bool in_string = false;
  std::size_t start = 1;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  out.emplace_back(text.substr(start, text.size() - 1 - start));
  return out;
}

// The same arrays read back as JSON values, element by element.
inline Outcome<json::Array> as_values(Outcome<std::string>&& text) {
  if (!text) return failure(std::move(text.error()));
  if (text->size() < 2 || text->front() != '[' || text->back() != ']')
    return failure(ConversionFailure::internal("not a JSON array: " + *text));
  json::Array out;
  for (auto& e : array_elements(*text)) {
    auto v = json::parse_value(e);
    if (!v) return failure(ConversionFailure::internal("an element does not read: " + v.error().text() + ": " + e));
    out.push_back(std::move(*v));
  }
  return out;
}
inline Outcome<json::Array> transform_values(StreamConverter& c, std::string_view event) {
  return as_values(transform_text(c, event));
}
inline Outcome<json::Array> flush_values(StreamConverter& c) { return as_values(flush_text(c)); }

// The warnings as their JSON values.
inline json::Array take_warning_values(StreamConverter& c) { return warnings_to_json(c.take_warnings()); }

}  // namespace qx::testdata
