// The library's entry points for the binding: one function per module
// operation, taking payload text and parsed format names, returning the
// converted JSON value with its warnings; every pair of formats is built.
#pragma once

#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "core/format.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {

class StreamConverter;
class ResponseCollector;

namespace api {

Outcome<ConversionOutput<json::Value>> convert_request(std::string_view payload, WireFormat source, WireFormat target,
                                                       const ConversionConfig& config);
Outcome<ConversionOutput<json::Value>> convert_response(std::string_view payload, WireFormat source,
                                                        WireFormat target);
// As convert_request and convert_response, the value's JSON text appended to
// `out` (the same text as json::write_value of their value): the pairs that
// can write their target straight to text do, the others write their value.
Outcome<std::vector<ConversionWarning>> convert_request_text(std::string_view payload, WireFormat source,
                                                             WireFormat target, const ConversionConfig& config,
                                                             std::string& out);
Outcome<std::vector<ConversionWarning>> convert_response_text(std::string_view payload, WireFormat source,
                                                              WireFormat target, std::string& out);
// The value is the JSON array of the format's events.
Outcome<ConversionOutput<json::Value>> decompose_response(std::string_view payload, WireFormat format);
// The same array appended to `out` as text, each event written as it is made
// (no tree of every event is held); on failure `out` may hold a part.
Outcome<std::vector<ConversionWarning>> decompose_response_text(std::string_view payload, WireFormat format,
                                                                std::string& out);
Outcome<std::unique_ptr<StreamConverter>> make_stream_converter(WireFormat source, WireFormat target);
Outcome<std::unique_ptr<ResponseCollector>> make_collector(WireFormat format);

}  // namespace api
}  // namespace qx
