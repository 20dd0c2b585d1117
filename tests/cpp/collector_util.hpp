// Shared helpers of the collector tests: an event text fed to a collector,
// its failures named by kind, and the finalized response as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/collector.hpp"
#include "core/format.hpp"
#include "core/warning.hpp"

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
  auto r = c.feed(text);
  if (r) return "";
  return failure_kind_text(r.error().kind, kind_suffix) + ": " + r.error().message;
}

// A finalized collection: the response's text and the warnings.
struct Collected {
  std::string response;
  std::vector<ConversionWarning> warnings;
};
inline Outcome<Collected> finalize_collector(ResponseCollector& c) {
  Collected out;
  auto warnings = c.finalize(out.response);
  if (!warnings) return failure(std::move(warnings.error()));
  out.warnings = std::move(*warnings);
  return out;
}

// {"value":...,"warnings":[...]} as the binding writes it, else the failure's
// kind and message.
inline std::string finalize_envelope(ResponseCollector& c, std::string_view kind_suffix = "") {
  auto r = finalize_collector(c);
  if (!r) return failure_kind_text(r.error().kind, kind_suffix) + ": " + r.error().message;
  std::string s = "{\"value\":" + r->response + ",\"warnings\":";
  append_warnings(s, std::move(r->warnings));
  return s + "}";
}

}  // namespace qx::testdata
