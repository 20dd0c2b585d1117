// The library's entry points for the binding: one function per module
// operation, taking payload text and parsed format names, returning the
// converted JSON value with its warnings; every pair of formats is built.
#pragma once

#include <memory>
#include <string_view>

#include "format.hpp"
#include "json/value.hpp"
#include "warning.hpp"

namespace qx {

class StreamConverter;
class ResponseCollector;

namespace api {

Outcome<ConversionOutput<json::Value>> convert_request(std::string_view payload, WireFormat source, WireFormat target,
                                                       const ConversionConfig& config);
Outcome<ConversionOutput<json::Value>> convert_response(std::string_view payload, WireFormat source,
                                                        WireFormat target);
// The value is the JSON array of the format's events.
Outcome<ConversionOutput<json::Value>> decompose_response(std::string_view payload, WireFormat format);
Outcome<std::unique_ptr<StreamConverter>> make_stream_converter(WireFormat source, WireFormat target);
Outcome<std::unique_ptr<ResponseCollector>> make_collector(WireFormat format);

}  // namespace api
}  // namespace qx
