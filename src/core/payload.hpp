// The payload parse: reads one request or response payload from its text
// under path tracking, then turns the unknown members it met into warnings.
#pragma once

#include <string_view>

#include "core/format.hpp"
#include "schema/codec.hpp"
#include "core/warning.hpp"

namespace qx {

enum class PayloadKind : bool { Request, Response };

std::string_view kind_word(PayloadKind k);

// One dropped warning per recorded path, in order:
// "unknown " + display name + " " + kind word + " field dropped".
std::vector<ConversionWarning> make_unknown_field_warnings(std::vector<std::string>&& paths, WireFormat format,
                                                           PayloadKind kind);

// The frame shared by the typed parses: whitespace only after the record; a
// failure discards the recorded paths.
json::Status finish_payload(json::Scanner& sc, json::Status st);

template <class T>
Outcome<ConversionOutput<T>> parse_payload(std::string_view text, WireFormat format, PayloadKind kind) {
  json::Scanner sc(text);
  schema::UnknownFieldSink sink;
  schema::Path root;
  ConversionOutput<T> out{};
  auto st = finish_payload(sc, schema::Codec<T>::read(schema::TextIn{sc, root, &sink}, out.value));
  if (!st) return failure(ConversionFailure::schema(st.error()));
  out.warnings = make_unknown_field_warnings(std::move(sink), format, kind);
  return out;
}

}  // namespace qx
