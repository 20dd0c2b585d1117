// Shared helpers of the collector tests: an event text fed to a collector,
// and its failures named by kind.
#pragma once

#include <string>
#include <string_view>

#include "core/collector.hpp"
#include "core/format.hpp"
#include "json/scanner.hpp"

namespace qx::testdata {

// The failure kinds as the C++ tests name them; `suffix` gives the binding's
// exception names ("Error").
inline std::string failure_kind_text(ConversionFailure::Kind k, std::string_view suffix = "") {
  switch (k) {
    case ConversionFailure::Kind::InvalidInput: return "InvalidInput" + std::string(suffix);
    case ConversionFailure::Kind::UnsupportedConversion: return "UnsupportedConversion" + std::string(suffix);
    case ConversionFailure::Kind::SchemaValidation: return "SchemaValidation" + std::string(suffix);
    case ConversionFailure::Kind::Internal: return "Internal";
  }
  return "?";
}

// "" when the event text was fed, else the failure's kind and message.
inline std::string feed_event(ResponseCollector& c, std::string_view text, std::string_view kind_suffix = "") {
  auto v = json::parse_value(text);
  if (!v) return "bad test input: " + v.error().text();
  auto r = c.feed(*v);
  if (r) return "";
  return failure_kind_text(r.error().kind, kind_suffix) + ": " + r.error().message;
}

}  // namespace qx::testdata
