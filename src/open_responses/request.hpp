// The Open Responses request: the hub request that every request conversion
// reads or builds, with its text, reasoning and stream settings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"
#include "open_responses/enums.hpp"
#include "open_responses/input.hpp"
#include "open_responses/text_format.hpp"
#include "open_responses/tool_choice.hpp"
#include "open_responses/tools.hpp"
#include "schema/codec_decl.hpp"
#include "core/warning.hpp"

namespace qx {

// The request's input: one text, or a list of items (possibly none).
struct OpenResponsesInput : std::variant<std::string, std::vector<InputItem>> {
  using variant::variant;
};

struct TextConfig {
  std::optional<TextFormat> format;
  std::optional<Verbosity> verbosity;
};

struct ReasoningConfig {
  std::optional<ReasoningEffort> effort;
  std::optional<ReasoningSummary> summary;
};

// The reasoning settings a response echoes: `summary` may be left off the
// array form and is always written, as null when absent.
struct ResponseReasoningConfig {
  std::optional<ReasoningEffort> effort;
  std::optional<ReasoningSummary> summary;
};

struct StreamOptions {
  std::optional<bool> include_obfuscation;
};

struct OpenResponsesRequest {
  std::string model;
  OpenResponsesInput input;
  std::optional<std::string> instructions;
  std::optional<std::string> previous_response_id;
  std::optional<std::vector<Include>> include;
  std::optional<std::vector<Tool>> tools;
  std::optional<ToolChoice> tool_choice;
  std::optional<std::map<std::string, std::string>> metadata;
  std::optional<TextConfig> text;
  std::optional<double> temperature;
  std::optional<double> top_p;
  std::optional<double> presence_penalty;
  std::optional<double> frequency_penalty;
  std::optional<bool> parallel_tool_calls;
  std::optional<bool> stream;
  std::optional<StreamOptions> stream_options;
  std::optional<bool> background;
  std::optional<std::uint64_t> max_output_tokens;
  std::optional<std::uint64_t> max_tool_calls;
  std::optional<ReasoningConfig> reasoning;
  std::optional<std::string> safety_identifier;
  std::optional<std::string> prompt_cache_key;
  std::optional<std::string> prompt_cache_retention;  // free text
  std::optional<Truncation> truncation;
  std::optional<bool> store;
  std::optional<ServiceTier> service_tier;
  std::optional<std::uint64_t> top_logprobs;
};

// Reads a request payload; unknown members of the request and of its text,
// reasoning and stream settings become dropped warnings.
Outcome<ConversionOutput<OpenResponsesRequest>> parse_open_responses_request(std::string_view text);
json::Value write_open_responses_request(const OpenResponsesRequest& r);
// The same as JSON text appended to `out`, without the JSON value in between.
void append_open_responses_request(std::string& out, const OpenResponsesRequest& r);

json::Value write_reasoning_config(const ReasoningConfig& r);
json::Value write_response_reasoning_config(const ResponseReasoningConfig& r);

// The enumerations of the request and response, by the names other parts use.
json::Value write_verbosity(Verbosity v);
json::Result<Truncation> read_truncation(const schema::TextIn& in);
json::Result<ServiceTier> read_service_tier(const schema::TextIn& in);

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(::qx::OpenResponsesInput);
QX_DECLARE_CODEC(::qx::TextConfig);
QX_DECLARE_CODEC(::qx::ReasoningConfig);
QX_DECLARE_CODEC(::qx::ResponseReasoningConfig);
QX_DECLARE_CODEC(::qx::StreamOptions);
QX_DECLARE_CODEC(::qx::OpenResponsesRequest);

}  // namespace qx::schema
