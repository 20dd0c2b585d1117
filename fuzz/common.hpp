// Shared pieces of the fuzz targets: the invariants every target checks and
// the drivers that push event values through the library's collectors and
// stream converters. A broken invariant aborts with a message, which libFuzzer
// reports as a crash and keeps the input that caused it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api.hpp"
#include "core/collector.hpp"
#include "core/format.hpp"
#include "json/scanner.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "core/stream_converter.hpp"

namespace qx::fuzz {

inline constexpr std::array<WireFormat, 3> kFormats = {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions,
                                                       WireFormat::AnthropicMessages};

// Reports and aborts; the detail is cut to a readable length (libFuzzer keeps
// the whole input anyway).
[[noreturn]] inline void broken(std::string_view what, std::string_view detail = {}) {
  constexpr std::size_t kShown = 2000;
  std::fprintf(stderr, "fuzz invariant broken: %.*s\n%.*s%s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(std::min(detail.size(), kShown)), detail.data(), detail.size() > kShown ? "..." : "");
  std::abort();
}

// Two texts that must be equal: on a difference, reports both from a little
// before the first differing byte.
inline void check_same(std::string_view first, std::string_view second, std::string_view what) {
  if (first == second) return;
  std::size_t i = 0;
  while (i < first.size() && i < second.size() && first[i] == second[i]) ++i;
  std::size_t from = i > 200 ? i - 200 : 0;
  std::string detail = "first:  " + std::string(first.substr(from, 600)) + "\nsecond: " +
                       std::string(second.substr(from, 600));
  broken(what, detail);
}

inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) broken(what, detail);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A failure is an answer to bad input, except Internal, which says that an
// invariant of the library broke.
template <class T>
void check_not_internal(const Outcome<T>& r, std::string_view what) {
  if (!r && r.error().kind == ConversionFailure::Kind::Internal) broken(what, r.error().message);
}

// Every warning the library hands out is an object {action, field, message}.
inline void check_warnings(const json::Array& warnings, std::string_view what) {
  for (const auto& w : warnings) {
    const auto* o = w.if_object();
    check(o && o->size() == 3 && o->find("action") && o->find("field") && o->find("message"), what,
          json::to_string(w));
  }
}

enum class Kind { Request, Response };

// A payload the library wrote (`written`, of format `format`) reads back
// through that format's own parse without warnings, and writing it again is
// stable. The first read may still normalise it once: a block kept as raw
// JSON because it repeated a key is written with the key once, and then reads
// as the known block it names.
void check_reads_back(Kind kind, WireFormat format, const std::string& written, std::string_view what);

// The text split at line feeds, empty lines dropped: one event per line, as
// the recorded streams hold them.
inline std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty()) out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// Reads one event value as an event of the format and writes it back into
// `written`; false when the value is not such an event.
bool read_write_event(WireFormat format, const json::Value& value, json::Value& written);

// Pushes the event texts through the collector of `format` and through every
// stream converter from `format`, whichever the library offers, checking that
// each produced event reads as an event of its target and that a collected
// response reads back as a response of its format.
void drive_streams(WireFormat format, const std::vector<std::string>& events);

// Reads one event text as an event of the format (the text road) and writes
// it back; nothing when the text is not such an event.
std::optional<std::string> read_write_event_text(WireFormat format, std::string_view text);

// An event read from its text reads as the event read from the JSON value
// the text holds: the same event written back, or the same error text.
// Returns the event written back, nothing when it did not read.
std::optional<std::string> check_event_text_reads_as_value(WireFormat format, std::string_view text);

}  // namespace qx::fuzz
