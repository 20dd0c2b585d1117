// The complete Open Responses response: the hub record that every response
// conversion reads or builds, that the collector produces and that the
// response lifecycle events carry; with its usage, error and incomplete
// details. The echoed text and reasoning settings are the request's records.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"
#include "open_responses/enums.hpp"
#include "open_responses/output.hpp"
#include "open_responses/request.hpp"
#include "open_responses/tool_choice.hpp"
#include "open_responses/tools.hpp"
#include "schema/enum.hpp"
#include "core/warning.hpp"

namespace qx {

// The lifecycle state of a response, in wire-name order.
enum class ResponseStatus : std::uint8_t { Completed, Failed, InProgress, Incomplete, Queued };

struct InputTokensDetails {
  std::uint64_t cached_tokens = 0;
  std::optional<std::uint64_t> cache_write_tokens;
};

struct OutputTokensDetails {
  std::uint64_t reasoning_tokens = 0;
};

// Token counts as given: no relation between them is tested or restored.
struct Usage {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t total_tokens = 0;
  std::optional<InputTokensDetails> input_tokens_details;
  std::optional<OutputTokensDetails> output_tokens_details;  // written as null when absent
};

struct OpenResponsesError {
  std::string code;  // free text
  std::string message;
};

struct IncompleteDetails {
  std::string reason;  // free text
};

// Members in declaration order, which is also the order of the array form.
struct OpenResponsesResponse {
  std::string id;
  std::string object;  // free text, written back as read
  std::uint64_t created_at = 0;
  ResponseStatus status = ResponseStatus::Completed;
  std::string model;
  std::vector<OutputItem> output;
  std::optional<std::uint64_t> completed_at;
  std::optional<IncompleteDetails> incomplete_details;  // null when absent
  std::optional<std::string> previous_response_id;      // null when absent
  std::optional<std::string> instructions;              // null when absent
  std::optional<OpenResponsesError> error;              // null when absent
  std::optional<std::vector<Tool>> tools;
  std::optional<ToolChoice> tool_choice;
  std::optional<Truncation> truncation;
  std::optional<bool> parallel_tool_calls;
  std::optional<TextConfig> text;
  std::optional<double> top_p;  // null when absent
  std::optional<double> presence_penalty;
  std::optional<double> frequency_penalty;
  std::optional<std::uint64_t> top_logprobs;
  std::optional<double> temperature;  // null when absent
  std::optional<ResponseReasoningConfig> reasoning;
  std::optional<Usage> usage;
  std::optional<std::uint64_t> max_output_tokens;
  std::optional<std::uint64_t> max_tool_calls;
  std::optional<bool> store;
  std::optional<bool> background;
  std::optional<ServiceTier> service_tier;
  std::optional<std::map<std::string, std::string>> metadata;  // null when absent
  std::optional<std::string> safety_identifier;
  std::optional<std::string> prompt_cache_key;
};

// Reads a response payload from its text; unknown members of the response
// and of its plain sub-records (usage, its details, error, incomplete
// details, text, reasoning) become "unknown Open Responses response field
// dropped" warnings with their paths. Nothing inside output items, tools,
// the tool choice or metadata is reported.
Outcome<ConversionOutput<OpenResponsesResponse>> parse_open_responses_response(std::string_view text);

// The response as a JSON object: id, object, created_at, status, model,
// output, incomplete_details, previous_response_id, instructions, error,
// top_p, temperature and metadata always (null when absent), the rest only
// when present.
json::Value write_open_responses_response(const OpenResponsesResponse& response);
// The same as JSON text appended to `out`, without the JSON value in between.
void append_open_responses_response(std::string& out, const OpenResponsesResponse& response);

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<ResponseStatus> : Enum<ResponseStatus, "completed", "failed", "in_progress", "incomplete", "queued"> {};

// Read from payload text, from buffered content (inside a stream event) and
// from a JSON value.
QX_DECLARE_CODEC(::qx::OpenResponsesResponse);

}  // namespace qx::schema
