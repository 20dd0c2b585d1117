// The dispatch behind the binding's entry points: one table per operation,
// indexed by format. Every entry is a real conversion, parse or stream
// object, built from the same few generic runners.
#include "api/api.hpp"

#include <string>
#include <type_traits>
#include <utility>

#include "anthropic/collect.hpp"
#include "anthropic/decompose.hpp"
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

// The wire functions of each format's request and response: the payload
// parse, the writer to a JSON value and the writer straight to text.
template <WireFormat F>
struct RequestWire;
template <>
struct RequestWire<WireFormat::OpenResponses> {
  static constexpr auto parse = parse_open_responses_request;
  static constexpr auto write = write_open_responses_request;
  static constexpr auto append = append_open_responses_request;
};
template <>
struct RequestWire<WireFormat::OpenAiChatCompletions> {
  static constexpr auto parse = parse_chat_completions_request;
  static constexpr auto write = write_chat_completions_request;
  static constexpr auto append = append_chat_completions_request;
};
template <>
struct RequestWire<WireFormat::AnthropicMessages> {
  static constexpr auto parse = parse_anthropic_request;
  static constexpr auto write = write_anthropic_request;
  static constexpr auto append = append_anthropic_request;
};
template <WireFormat F>
struct ResponseWire;
template <>
struct ResponseWire<WireFormat::OpenResponses> {
  static constexpr auto parse = parse_open_responses_response;
  static constexpr auto write = write_open_responses_response;
  static constexpr auto append = append_open_responses_response;
};
template <>
struct ResponseWire<WireFormat::OpenAiChatCompletions> {
  static constexpr auto parse = parse_chat_completions_response;
  static constexpr auto write = write_chat_completions_response;
  static constexpr auto append = append_chat_completions_response;
};
template <>
struct ResponseWire<WireFormat::AnthropicMessages> {
  static constexpr auto parse = parse_anthropic_response;
  static constexpr auto write = write_anthropic_response;
  static constexpr auto append = append_anthropic_response;
};

// Runs one conversion step on a record it consumes, with the call's config
// when the step takes one. The step's result is returned as the step made
// it (a plain output or an Outcome of it), so that a plain output is not
// moved into an Outcome.
template <auto Convert, class In>
auto run_step(In&& record, const ConversionConfig& config) {
  if constexpr (std::is_invocable_v<decltype(Convert), In&&, const ConversionConfig&>)
    return Convert(std::move(record), config);
  else
    return Convert(std::move(record));
}

// Appends the warnings of a later stage after those already gathered.
void append_warnings(std::vector<ConversionWarning>& into, std::vector<ConversionWarning>&& more) {
  if (into.empty()) {  // mostly: the parse found no unknown members
    into.swap(more);
    return;
  }
  into.reserve(into.size() + more.size());
  for (auto& w : more) into.push_back(std::move(w));
}

using Warnings = std::vector<ConversionWarning>;

// Runs the remaining steps on a record, each consuming the record of the one
// before, and hands the last record to `finish` (which writes it); the
// warnings gathered so far come back with each step's appended.
template <class In, class Finish>
Outcome<Warnings> run_steps(In&& record, Warnings&& warnings, const ConversionConfig&, Finish&& finish) {
  finish(std::as_const(record));
  return std::move(warnings);
}
template <auto Step, auto... Rest, class In, class Finish>
Outcome<Warnings> run_steps(In&& record, Warnings&& warnings, const ConversionConfig& config, Finish&& finish) {
  auto converted = run_step<Step>(std::move(record), config);
  auto go_on = [&](auto& output) {
    append_warnings(warnings, std::move(output.warnings));
    return run_steps<Rest...>(std::move(output.value), std::move(warnings), config, finish);
  };
  if constexpr (stream_detail::IsExpected<decltype(converted)>::value) {
    if (!converted) return failure(std::move(stream_detail::as_outcome(std::move(converted)).error()));
    return go_on(*converted);
  } else {
    return go_on(converted);
  }
}

// A conversion from payload text: the source payload parsed, converted by
// each step in turn (none for equal formats) and written by `finish`; the
// warnings come in that order: the parse's unknown fields, then each step's.
template <auto Parse, auto... Steps, class Finish>
Outcome<Warnings> convert_payload(std::string_view payload, const ConversionConfig& config, Finish&& finish) {
  auto parsed = Parse(payload);
  if (!parsed) return failure(std::move(parsed.error()));
  return run_steps<Steps...>(std::move(parsed->value), std::move(parsed->warnings), config, finish);
}

// The two ends of one conversion: the target written as a JSON value, or
// as text appended straight to the call's output buffer.
template <auto Parse, auto Write, auto... Steps>
Outcome<ConversionOutput<json::Value>> to_value(std::string_view payload, const ConversionConfig& config) {
  json::Value value;
  auto warnings = convert_payload<Parse, Steps...>(payload, config, [&](const auto& r) { value = Write(r); });
  if (!warnings) return failure(std::move(warnings.error()));
  return ConversionOutput<json::Value>{std::move(value), std::move(*warnings)};
}
template <auto Parse, auto Append, auto... Steps>
Outcome<Warnings> to_text(std::string_view payload, const ConversionConfig& config, std::string& out) {
  return convert_payload<Parse, Steps...>(payload, config, [&](const auto& r) { Append(out, r); });
}

using RequestFn = Outcome<ConversionOutput<json::Value>> (*)(std::string_view payload, const ConversionConfig&);
using RequestTextFn = Outcome<Warnings> (*)(std::string_view payload, const ConversionConfig&, std::string& out);
using ResponseFn = Outcome<ConversionOutput<json::Value>> (*)(std::string_view payload);
using ResponseTextFn = Outcome<Warnings> (*)(std::string_view payload, std::string& out);
using DecomposeFn = Outcome<ConversionOutput<json::Value>> (*)(std::string_view payload);
using StreamFn = Outcome<std::unique_ptr<StreamConverter>> (*)();
using CollectorFn = Outcome<std::unique_ptr<ResponseCollector>> (*)();

// One table entry: the same conversion written as a value and as text.
struct RequestEntry {
  RequestFn value;
  RequestTextFn text;
};
struct ResponseEntry {
  ResponseFn value;
  ResponseTextFn text;
};

// The request conversion from S to T through `Steps`.
template <WireFormat S, WireFormat T, auto... Steps>
constexpr RequestEntry request_pair() {
  using From = RequestWire<S>;
  using To = RequestWire<T>;
  return {to_value<From::parse, To::write, Steps...>, to_text<From::parse, To::append, Steps...>};
}

// As request_pair for responses, whose steps never receive a config.
const ConversionConfig kNoConfig{};
template <WireFormat S, WireFormat T, auto... Steps>
constexpr ResponseEntry response_pair() {
  using From = ResponseWire<S>;
  using To = ResponseWire<T>;
  return {[](std::string_view payload) { return to_value<From::parse, To::write, Steps...>(payload, kNoConfig); },
          [](std::string_view payload, std::string& out) {
            return to_text<From::parse, To::append, Steps...>(payload, kNoConfig, out);
          }};
}

constexpr auto OR = WireFormat::OpenResponses;
constexpr auto CC = WireFormat::OpenAiChatCompletions;
constexpr auto AN = WireFormat::AnthropicMessages;

// The Anthropic request round trip; stripping encrypted reasoning takes the
// road through the hub and back.
constexpr RequestEntry kAnthropicRoundTrip = request_pair<AN, AN>();
constexpr RequestEntry kAnthropicThroughHub =
    request_pair<AN, AN, convert_anthropic_request_to_open_responses, convert_open_responses_request_to_anthropic>();
Outcome<ConversionOutput<json::Value>> anthropic_request_round_trip(std::string_view payload,
                                                                    const ConversionConfig& config) {
  return (config.strip_encrypted_reasoning ? kAnthropicThroughHub : kAnthropicRoundTrip).value(payload, config);
}
Outcome<Warnings> anthropic_request_round_trip_text(std::string_view payload, const ConversionConfig& config,
                                                    std::string& out) {
  return (config.strip_encrypted_reasoning ? kAnthropicThroughHub : kAnthropicRoundTrip).text(payload, config, out);
}

// Rows: source format, columns: target format, both in WireFormat order.
// Each entry parses the source payload, runs the steps of its pair (none for
// equal formats, one through the hub for a pair with Open Responses, two
// otherwise), puts the parse's warnings first and writes the target record.
// The Anthropic request round trip goes through the hub when the config asks
// to strip encrypted reasoning.
constexpr RequestEntry kRequest[3][3] = {
    {request_pair<OR, OR>(), request_pair<OR, CC, open_responses_request_to_chat_completions>(),
     request_pair<OR, AN, convert_open_responses_request_to_anthropic>()},
    {request_pair<CC, OR, chat_completions_request_to_open_responses>(), request_pair<CC, CC>(),
     request_pair<CC, AN, chat_completions_request_to_open_responses, convert_open_responses_request_to_anthropic>()},
    {request_pair<AN, OR, convert_anthropic_request_to_open_responses>(),
     request_pair<AN, CC, convert_anthropic_request_to_open_responses, open_responses_request_to_chat_completions>(),
     {anthropic_request_round_trip, anthropic_request_round_trip_text}},
};

// As kRequest without a config; equal formats never run a step. A response
// that passes through Open Responses to another format loses its output
// items' IDs there, so the first step leaves them underived.
constexpr ResponseEntry kResponse[3][3] = {
    {response_pair<OR, OR>(), response_pair<OR, CC, open_responses_response_to_chat_completions>(),
     response_pair<OR, AN, convert_open_responses_response_to_anthropic>()},
    {response_pair<CC, OR, chat_completions_response_to_open_responses>(), response_pair<CC, CC>(),
     response_pair<CC, AN, chat_completions_response_through_open_responses,
                   convert_open_responses_response_to_anthropic>()},
    {response_pair<AN, OR, convert_anthropic_response_to_open_responses>(),
     response_pair<AN, CC, convert_anthropic_response_through_open_responses,
                   open_responses_response_to_chat_completions>(),
     response_pair<AN, AN>()},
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

}  // namespace

Outcome<ConversionOutput<json::Value>> convert_request(std::string_view payload, WireFormat source, WireFormat target,
                                                       const ConversionConfig& config) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  return kRequest[ix(source)][ix(target)].value(payload, config);
}

Outcome<ConversionOutput<json::Value>> convert_response(std::string_view payload, WireFormat source,
                                                        WireFormat target) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  return kResponse[ix(source)][ix(target)].value(payload);
}

Outcome<std::vector<ConversionWarning>> convert_request_text(std::string_view payload, WireFormat source,
                                                             WireFormat target, const ConversionConfig& config,
                                                             std::string& out) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  return kRequest[ix(source)][ix(target)].text(payload, config, out);
}

Outcome<std::vector<ConversionWarning>> convert_response_text(std::string_view payload, WireFormat source,
                                                              WireFormat target, std::string& out) {
  if (!valid(source) || !valid(target)) return failure(bad_format());
  return kResponse[ix(source)][ix(target)].text(payload, out);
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
