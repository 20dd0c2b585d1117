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
  // The record is read in place in the result, which is returned as it
  // stands (a record moved into its result costs a move of every member).
  Outcome<ConversionOutput<T>> result{std::in_place};
  json::Scanner sc(text);
  schema::UnknownFieldSink sink;
  schema::Path root;
  auto st = finish_payload(sc, schema::Codec<T>::read(schema::TextIn{sc, root, &sink}, result->value));
  if (!st)
    result = failure(ConversionFailure::schema(st.error()));
  else
    result->warnings = make_unknown_field_warnings(std::move(sink), format, kind);
  return result;
}

}  // namespace qx
