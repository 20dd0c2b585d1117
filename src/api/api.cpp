// The dispatch behind the binding's entry points: one table per operation,
// indexed by format. Every entry is a real conversion, parse or stream
// object, built from the same few generic runners.
#include "api/api.hpp"

#include <string>
#include <type_traits>

#include "anthropic/collect.hpp"
#include "anthropic/decompose.hpp"
#include "json/write.hpp"
#include "anthropic/request.hpp"
#include "anthropic/response.hpp"
#include "chat_completions_openai/collect.hpp"
#include "chat_completions_openai/decompose.hpp"
#include "chat_completions_openai/request.hpp"
#include "chat_completions_openai/response.hpp"
#include "core/collector.hpp"
#include "convert/anthropic/chains.hpp"
#include "convert/anthropic/request_from_anthropic.hpp"
#include "convert/anthropic/request_to_anthropic.hpp"
#include "convert/anthropic/response_from_anthropic.hpp"
#include "convert/anthropic/response_to_anthropic.hpp"
#include "convert/chat_completions/request_from_open_responses.hpp"
#include "convert/chat_completions/request_to_open_responses.hpp"
#include "convert/chat_completions/response_from_open_responses.hpp"
#include "convert/chat_completions/response_to_open_responses.hpp"
#include "convert/chat_completions/stream_adapters.hpp"
#include "open_responses/collect.hpp"
#include "open_responses/decompose.hpp"
#include "open_responses/request.hpp"
#include "open_responses/response.hpp"
#include "core/stream_converter.hpp"

namespace qx::api {
namespace {

std::string pair_text(WireFormat source, WireFormat target) {
  return std::string(format_name(source)) + " -> " + std::string(format_name(target));
}

// Equal formats: the payload read and written back, with the parse's warnings.
template <auto Parse, auto Write>
Outcome<ConversionOutput<json::Value>> response_round_trip(std::string_view payload) {
  auto parsed = Parse(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  return ConversionOutput<json::Value>{Write(parsed->value), std::move(parsed->warnings)};
}
template <auto Parse, auto Write>
Outcome<ConversionOutput<json::Value>> request_round_trip(std::string_view payload, const ConversionConfig&) {
  return response_round_trip<Parse, Write>(payload);
}

// Runs one conversion step on a record it consumes: with the call's config
// when the step takes one, and as an Outcome whether or not the step can fail.
template <auto Convert, class In>
auto run_step(In&& record, const ConversionConfig& config) {
  if constexpr (std::is_invocable_v<decltype(Convert), In&&, const ConversionConfig&>)
    return stream_detail::as_outcome(Convert(std::move(record), config));
  else
    return stream_detail::as_outcome(Convert(std::move(record)));
}

// Appends the warnings of a later stage after those already gathered.
void append_warnings(std::vector<ConversionWarning>& into, std::vector<ConversionWarning>&& more) {
  into.reserve(into.size() + more.size());
  for (auto& w : more) into.push_back(std::move(w));
}

// Runs the remaining steps on a record and writes the last one; see
// request_steps.
template <auto Write, auto Step, auto... Rest, class In>
Outcome<ConversionOutput<json::Value>> run_steps(In&& record, std::vector<ConversionWarning>&& warnings,
                                                 const ConversionConfig& config) {
  auto converted = run_step<Step>(std::move(record), config);
  if (!converted) return failure(std::move(converted.error()));
  append_warnings(warnings, std::move(converted->warnings));
  if constexpr (sizeof...(Rest) == 0)
    return ConversionOutput<json::Value>{Write(converted->value), std::move(warnings)};
  else
    return run_steps<Write, Rest...>(std::move(converted->value), std::move(warnings), config);
}

// The source payload parsed, then converted by each step in turn (each
// consuming the record of the one before) and written by `Write`; the
// warnings come in that order: the parse's unknown fields, then each step's.
template <auto Parse, auto Write, auto... Steps>
Outcome<ConversionOutput<json::Value>> request_steps(std::string_view payload, const ConversionConfig& config) {
  auto parsed = Parse(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  return run_steps<Write, Steps...>(std::move(parsed->value), std::move(parsed->warnings), config);
}

// As request_steps for responses, whose steps never receive a config.
template <auto Parse, auto Write, auto... Steps>
Outcome<ConversionOutput<json::Value>> response_steps(std::string_view payload) {
  static const ConversionConfig kNoConfig{};
  auto parsed = Parse(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  return run_steps<Write, Steps...>(std::move(parsed->value), std::move(parsed->warnings), kNoConfig);
}

// The Anthropic request round trip; stripping encrypted reasoning takes the
// road through the hub and back.
Outcome<ConversionOutput<json::Value>> anthropic_request_round_trip(std::string_view payload,
                                                                    const ConversionConfig& config) {
  if (config.strip_encrypted_reasoning)
    return request_steps<parse_anthropic_request, write_anthropic_request, convert_anthropic_request_to_open_responses,
                         convert_open_responses_request_to_anthropic>(payload, config);
  return response_round_trip<parse_anthropic_request, write_anthropic_request>(payload);
}

// The same round trips writing straight to text.
template <auto Parse, auto Append>
Outcome<std::vector<ConversionWarning>> response_round_trip_text(std::string_view payload, std::string& out) {
  auto parsed = Parse(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  Append(out, parsed->value);
  return std::move(parsed->warnings);
}
template <auto Parse, auto Append>
Outcome<std::vector<ConversionWarning>> request_round_trip_text(std::string_view payload, const ConversionConfig&,
                                                                std::string& out) {
  return response_round_trip_text<Parse, Append>(payload, out);
}

using RequestFn = Outcome<ConversionOutput<json::Value>> (*)(std::string_view payload, const ConversionConfig&);
using ResponseFn = Outcome<ConversionOutput<json::Value>> (*)(std::string_view payload);
using DecomposeFn = Outcome<ConversionOutput<json::Value>> (*)(std::string_view payload);
using StreamFn = Outcome<std::unique_ptr<StreamConverter>> (*)();
using CollectorFn = Outcome<std::unique_ptr<ResponseCollector>> (*)();

// Rows: source format, columns: target format, both in WireFormat order.
// Each entry parses the source payload, runs the steps of its pair (none for
// equal formats, one through the hub for a pair with Open Responses, two
// otherwise), puts the parse's warnings first and writes the target record.
// The Anthropic request round trip goes through the hub when the config asks
// to strip encrypted reasoning.
constexpr RequestFn kRequest[3][3] = {
    {request_round_trip<parse_open_responses_request, write_open_responses_request>,
     request_steps<parse_open_responses_request, write_chat_completions_request,
                   open_responses_request_to_chat_completions>,
     request_steps<parse_open_responses_request, write_anthropic_request,
                   convert_open_responses_request_to_anthropic>},
    {request_steps<parse_chat_completions_request, write_open_responses_request,
                   chat_completions_request_to_open_responses>,
     request_round_trip<parse_chat_completions_request, write_chat_completions_request>,
     request_steps<parse_chat_completions_request, write_anthropic_request, chat_completions_request_to_open_responses,
                   convert_open_responses_request_to_anthropic>},
    {request_steps<parse_anthropic_request, write_open_responses_request, convert_anthropic_request_to_open_responses>,
     request_steps<parse_anthropic_request, write_chat_completions_request, convert_anthropic_request_to_open_responses,
                   open_responses_request_to_chat_completions>,
     anthropic_request_round_trip},
};

// The entries of kRequest that write straight to text; the others (null)
// write kRequest's value. The Anthropic round trip is here only without a
// config that sends it through the hub.
using RequestTextFn = Outcome<std::vector<ConversionWarning>> (*)(std::string_view payload, const ConversionConfig&,
                                                                  std::string& out);
constexpr RequestTextFn kRequestText[3][3] = {
    {request_round_trip_text<parse_open_responses_request, append_open_responses_request>, nullptr, nullptr},
    {nullptr, request_round_trip_text<parse_chat_completions_request, append_chat_completions_request>, nullptr},
    {nullptr, nullptr, request_round_trip_text<parse_anthropic_request, append_anthropic_request>},
};
RequestTextFn request_text_entry(WireFormat source, WireFormat target, const ConversionConfig& config);

// As kRequest without a config; equal formats never run a step.
constexpr ResponseFn kResponse[3][3] = {
    {response_round_trip<parse_open_responses_response, write_open_responses_response>,
     response_steps<parse_open_responses_response, write_chat_completions_response,
                    open_responses_response_to_chat_completions>,
     response_steps<parse_open_responses_response, write_anthropic_response,
                    convert_open_responses_response_to_anthropic>},
    {response_steps<parse_chat_completions_response, write_open_responses_response,
                    chat_completions_response_to_open_responses>,
     response_round_trip<parse_chat_completions_response, write_chat_completions_response>,
     response_steps<parse_chat_completions_response, write_anthropic_response,
                    chat_completions_response_to_open_responses, convert_open_responses_response_to_anthropic>},
    {response_steps<parse_anthropic_response, write_open_responses_response,
                    convert_anthropic_response_to_open_responses>,
     response_steps<parse_anthropic_response, write_chat_completions_response,
                    convert_anthropic_response_to_open_responses, open_responses_response_to_chat_completions>,
     response_round_trip<parse_anthropic_response, write_anthropic_response>},
};

using ResponseTextFn = Outcome<std::vector<ConversionWarning>> (*)(std::string_view payload, std::string& out);
constexpr ResponseTextFn kResponseText[3][3] = {
    {response_round_trip_text<parse_open_responses_response, append_open_responses_response>, nullptr, nullptr},
    {nullptr, response_round_trip_text<parse_chat_completions_response, append_chat_completions_response>, nullptr},
    {nullptr, nullptr, response_round_trip_text<parse_anthropic_response, append_anthropic_response>},
};

// Parses the format's response and returns the array of its events.
constexpr DecomposeFn kDecompose[3] = {decompose_open_responses_payload, decompose_chat_completions_payload,
                                       decompose_anthropic_payload};
using DecomposeTextFn = Outcome<std::vector<ConversionWarning>> (*)(std::string_view payload, std::string& out);
constexpr DecomposeTextFn kDecomposeText[3] = {append_open_responses_decomposition,
                                               append_chat_completions_decomposition, append_anthropic_decomposition};

// A stream converter in its initial state.
template <auto Make>
Outcome<std::unique_ptr<StreamConverter>> stream_converter() {
  return Make();
}

// Equal formats never reach this table (see make_stream_converter).
constexpr StreamFn kStream[3][3] = {
    {nullptr, stream_converter<make_open_responses_to_chat_completions_stream_converter>,
     stream_converter<make_open_responses_to_anthropic_stream_converter>},
    {stream_converter<make_chat_completions_to_open_responses_stream_converter>, nullptr,
     stream_converter<make_chat_completions_to_anthropic_stream_converter>},
    {stream_converter<make_anthropic_to_open_responses_stream_converter>,
     stream_converter<make_anthropic_to_chat_completions_stream_converter>, nullptr},
};

Outcome<std::unique_ptr<ResponseCollector>> open_responses_collector() { return make_open_responses_collector(); }
Outcome<std::unique_ptr<ResponseCollector>> chat_completions_collector() { return make_chat_completions_collector(); }
Outcome<std::unique_ptr<ResponseCollector>> anthropic_collector() { return make_anthropic_collector(); }

constexpr CollectorFn kCollector[3] = {open_responses_collector, chat_completions_collector, anthropic_collector};

constexpr std::size_t ix(WireFormat f) { return static_cast<std::size_t>(f); }

// A format value outside the enumeration is a broken invariant of the caller.
bool valid(WireFormat f) { return ix(f) < 3; }
ConversionFailure bad_format() { return ConversionFailure::internal("wire format out of range"); }

RequestTextFn request_text_entry(WireFormat source, WireFormat target, const ConversionConfig& config) {
  constexpr auto AN = WireFormat::AnthropicMessages;
  if (source == AN && target == AN && config.strip_encrypted_reasoning) return nullptr;
  return kRequestText[ix(source)][ix(target)];
}

// The value of a table entry written as text.
Outcome<std::vector<ConversionWarning>> append_value(Outcome<ConversionOutput<json::Value>>&& converted,
                                                     std::string& out) {
  if (!converted) return failure(std::move(converted.error()));
  json::write_value(out, converted->value);
  return std::move(converted->warnings);
}

}  // namespace

Outcome<ConversionOutput<json::Value>> convert_request(std::string_view payload, WireFormat source, WireFormat target,
                                                       const ConversionConfig& config) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  return kRequest[ix(source)][ix(target)](payload, config);
}

Outcome<ConversionOutput<json::Value>> convert_response(std::string_view payload, WireFormat source,
                                                        WireFormat target) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  return kResponse[ix(source)][ix(target)](payload);
}

Outcome<std::vector<ConversionWarning>> convert_request_text(std::string_view payload, WireFormat source,
                                                             WireFormat target, const ConversionConfig& config,
                                                             std::string& out) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  if (auto text = request_text_entry(source, target, config)) return text(payload, config, out);
  return append_value(kRequest[ix(source)][ix(target)](payload, config), out);
}

Outcome<std::vector<ConversionWarning>> convert_response_text(std::string_view payload, WireFormat source,
                                                              WireFormat target, std::string& out) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  if (auto text = kResponseText[ix(source)][ix(target)]) return text(payload, out);
  return append_value(kResponse[ix(source)][ix(target)](payload), out);
}

Outcome<ConversionOutput<json::Value>> decompose_response(std::string_view payload, WireFormat format) {
  if (!valid(format)) return failure(bad_format());
  return kDecompose[ix(format)](payload);
}

Outcome<std::vector<ConversionWarning>> decompose_response_text(std::string_view payload, WireFormat format,
                                                                std::string& out) {
  if (!valid(format)) return failure(bad_format());
  return kDecomposeText[ix(format)](payload, out);
}

Outcome<std::unique_ptr<StreamConverter>> make_stream_converter(WireFormat source, WireFormat target) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  if (source == target)
    return failure(ConversionFailure::unsupported("unsupported stream conversion: " + pair_text(source, target)));
  return kStream[ix(source)][ix(target)]();
}

Outcome<std::unique_ptr<ResponseCollector>> make_collector(WireFormat format) {
  if (!valid(format)) return failure(bad_format());
  return kCollector[ix(format)]();
}

}  // namespace qx::api
