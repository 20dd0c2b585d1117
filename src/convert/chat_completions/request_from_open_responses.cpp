/*
 * Builds a Chat Completions request from an Open Responses request field by field, gathering every
 * warning in one WarningContext that is stored in the result at the end. The input is converted to
 * messages first, and the instructions are then inserted at the front as a system message, so they
 * come before every converted item. Metadata, include with top_logprobs, text, reasoning and tools
 * each have their own helper. The small enum mappers translate one value to its namesake. Request
 * fields Chat Completions has no place for are reported through warn_unsupported_fields instead of
 * being carried over.
 */
#include "convert/chat_completions/request_from_open_responses.hpp"

#include <utility>
#include <variant>

#include "convert/chat_completions/request_input_to_messages.hpp"
#include "convert/chat_completions/request_tools_from_open_responses.hpp"

namespace qx {

namespace {

ChatCompletionsReasoningEffort effort_of(ReasoningEffort e) {
  switch (e) {
    case ReasoningEffort::None: return ChatCompletionsReasoningEffort::None;
    case ReasoningEffort::Minimal: return ChatCompletionsReasoningEffort::Minimal;
    case ReasoningEffort::Low: return ChatCompletionsReasoningEffort::Low;
    case ReasoningEffort::Medium: return ChatCompletionsReasoningEffort::Medium;
    case ReasoningEffort::High: return ChatCompletionsReasoningEffort::High;
    case ReasoningEffort::XHigh: return ChatCompletionsReasoningEffort::XHigh;
    case ReasoningEffort::Max: return ChatCompletionsReasoningEffort::Max;
  }
  // Reached only when `e` holds a value outside the listed enumerators; such a value becomes
  // Medium.
  return ChatCompletionsReasoningEffort::Medium;
}

ChatCompletionsReasoningSummary summary_of(ReasoningSummary s) {
  switch (s) {
    case ReasoningSummary::Concise: return ChatCompletionsReasoningSummary::Concise;
    case ReasoningSummary::Detailed: return ChatCompletionsReasoningSummary::Detailed;
    case ReasoningSummary::Auto: return ChatCompletionsReasoningSummary::Auto;
  }
  return ChatCompletionsReasoningSummary::Auto;
}

ChatCompletionsVerbosity verbosity_of(Verbosity v) {
  switch (v) {
    case Verbosity::Low: return ChatCompletionsVerbosity::Low;
    case Verbosity::Medium: return ChatCompletionsVerbosity::Medium;
    case Verbosity::High: return ChatCompletionsVerbosity::High;
  }
  return ChatCompletionsVerbosity::Medium;
}

ChatCompletionsKnownServiceTier service_tier_of(ServiceTier t) {
  switch (t) {
    case ServiceTier::Auto: return ChatCompletionsKnownServiceTier::Auto;
    case ServiceTier::Default: return ChatCompletionsKnownServiceTier::Default;
    case ServiceTier::Flex: return ChatCompletionsKnownServiceTier::Flex;
    case ServiceTier::Priority: return ChatCompletionsKnownServiceTier::Priority;
  }
  return ChatCompletionsKnownServiceTier::Auto;
}

// Checks for plain text, then for a JSON object; any other alternative is taken as a JSON schema,
// whose name, description and schema are moved and whose strict flag is copied.
ChatCompletionsResponseFormat response_format_of(TextFormat&& format) {
  if (std::holds_alternative<TextFormatText>(format)) return ChatCompletionsResponseFormatText{};
  if (std::holds_alternative<TextFormatJsonObject>(format)) return ChatCompletionsResponseFormatJsonObject{};
  auto& s = std::get<TextFormatJsonSchema>(format);
  return ChatCompletionsResponseFormatJsonSchema{
      ChatCompletionsJsonSchemaConfig{.name = std::move(s.name),
                                      .description = std::move(s.description),
                                      .schema = std::move(s.schema),
                                      .strict = s.strict}};
}

// Verbosity and format are set independently. A missing config does nothing, while a config that
// is present but has neither field only produces a Dropped warning.
void convert_text(std::optional<TextConfig>&& text, ChatCompletionsOpenAiRequest& out, WarningContext& warnings) {
  if (!text) return;
  if (text->verbosity) out.verbosity = verbosity_of(*text->verbosity);
  if (text->format) out.response_format = response_format_of(std::move(*text->format));
  if (!text->format && !text->verbosity) warnings.push_warning("text", WarningAction::Dropped, "empty text config");
}

// A summary needs the object form; an effort alone goes to reasoning_effort.
void convert_reasoning(const std::optional<ReasoningConfig>& reasoning, ChatCompletionsOpenAiRequest& out) {
  if (!reasoning) return;
  // With both a summary and an effort, the effort goes inside the config object and
  // reasoning_effort stays unset. With neither, nothing is set and no warning is given.
  if (reasoning->summary) {
    ChatCompletionsReasoningConfig config;
    if (reasoning->effort) config.effort = effort_of(*reasoning->effort);
    config.summary = summary_of(*reasoning->summary);
    out.reasoning = ChatCompletionsReasoning(config);
  } else if (reasoning->effort) {
    out.reasoning_effort = effort_of(*reasoning->effort);
  }
}

}  // namespace

ChatCompletionsUserAndMetadata open_responses_metadata_to_chat_completions(
    std::optional<std::map<std::string, std::string>>&& metadata) {
  ChatCompletionsUserAndMetadata out;
  if (!metadata) return out;
  // "user" is moved out and erased before the rest is copied, so it never also appears in the
  // metadata. For example, {user: u1, team: a} gives user u1 and metadata {team: a}, while {user:
  // u1} alone gives no metadata object.
  if (auto it = metadata->find("user"); it != metadata->end()) {
    out.user = std::move(it->second);
    metadata->erase(it);
  }
  if (metadata->empty()) return out;
  json::Object object;
  object.reserve(metadata->size());
  // std::map iterates in ascending key order, which is the order push_sorted is fed.
  for (auto& [key, value] : *metadata) object.push_sorted(key, json::Value(std::move(value)));
  out.metadata = json::Value(std::move(object));
  return out;
}

ChatCompletionsLogprobs open_responses_include_to_chat_completions_logprobs(
    std::optional<std::vector<Include>>&& include, std::optional<std::uint64_t> top_logprobs,
    WarningContext& warnings) {
  // Only message.output_text.logprobs turns logprobs on. Every other include value is dropped with
  // a warning: the encrypted-content value gets a fixed message, and any other value gets its own
  // string quoted in the message.
  bool requested = false;
  if (include) {
    for (auto& value : *include) {
      if (value.is(KnownInclude::MessageOutputTextLogprobs)) {
        requested = true;
      } else if (value.is(KnownInclude::ReasoningEncryptedContent)) {
        warnings.push_warning("include", WarningAction::Dropped,
                              "include value 'reasoning.encrypted_content' is not supported in Chat Completions "
                              "request");
      } else {
        warnings.push_formatted_warning(
            "include", WarningAction::Dropped,
            "include value '" + std::get<std::string>(value) + "' is not supported in Chat Completions request");
      }
    }
  }
  ChatCompletionsLogprobs out;
  // Without that include, logprobs stays unset rather than false, and a top_logprobs alone is
  // dropped with a warning.
  if (!requested) {
    if (top_logprobs)
      warnings.push_warning("top_logprobs", WarningAction::Dropped,
                            "top_logprobs requires include=message.output_text.logprobs in Open Responses; dropped");
    return out;
  }
  out.logprobs = true;
  if (top_logprobs) {
    // The target field is one byte. For example, 300 becomes 255 with a Changed warning, while 20
    // passes through as 20.
    if (*top_logprobs > 255) {
      warnings.push_warning("top_logprobs", WarningAction::Changed,
                            "top_logprobs exceeds Chat Completions type range and was clamped");
      out.top_logprobs = 255;
    } else {
      out.top_logprobs = static_cast<std::uint8_t>(*top_logprobs);
    }
  }
  return out;
}

ConversionOutput<ChatCompletionsOpenAiRequest> open_responses_request_to_chat_completions(
    OpenResponsesRequest&& request) {
  auto& r = request;
  WarningContext warnings;
  ConversionOutput<ChatCompletionsOpenAiRequest> result;  // built in place: the record is not moved into it
  ChatCompletionsOpenAiRequest& out = result.value;
  out.model = std::move(r.model);
  out.messages = open_responses_input_to_chat_completions_messages(std::move(r.input), warnings);
  auto user_meta = open_responses_metadata_to_chat_completions(std::move(r.metadata));
  out.user = std::move(user_meta.user);
  out.metadata = std::move(user_meta.metadata);
  auto logprobs = open_responses_include_to_chat_completions_logprobs(std::move(r.include), r.top_logprobs, warnings);
  out.logprobs = logprobs.logprobs;
  out.top_logprobs = logprobs.top_logprobs;
  convert_text(std::move(r.text), out, warnings);
  convert_reasoning(r.reasoning, out);
  // A streamed request always asks for usage.
  if (r.stream_options || r.stream == true)
    out.stream_options = ChatCompletionsStreamOptions{
        .include_usage = true,
        .include_obfuscation = r.stream_options ? r.stream_options->include_obfuscation : std::nullopt};
  // Done after the input has been converted so that this system message comes first. The item-list
  // conversion reserves one extra slot for it.
  if (r.instructions)
    out.messages.insert(out.messages.begin(),
                        ChatCompletionsSystemMessage{.content = ChatCompletionsContent(std::move(*r.instructions)),
                                                     .name = std::nullopt});
  auto tools = open_responses_tools_to_chat_completions(std::move(r.tools), std::move(r.tool_choice), warnings);
  out.tools = std::move(tools.tools);
  out.tool_choice = std::move(tools.tool_choice);

  // Copied as they are; the only rename is max_output_tokens becoming max_completion_tokens.
  out.temperature = r.temperature;
  out.top_p = r.top_p;
  out.presence_penalty = r.presence_penalty;
  out.frequency_penalty = r.frequency_penalty;
  out.max_completion_tokens = r.max_output_tokens;
  out.stream = r.stream;
  out.parallel_tool_calls = r.parallel_tool_calls;
  if (r.service_tier) out.service_tier = ChatCompletionsServiceTier(service_tier_of(*r.service_tier));
  out.store = r.store;
  out.safety_identifier = std::move(r.safety_identifier);
  out.prompt_cache_key = std::move(r.prompt_cache_key);
  out.prompt_cache_retention = std::move(r.prompt_cache_retention);

  // The collected warnings are stored first. warn_unsupported_fields then acts on the result
  // itself for the four listed fields, and a field counts only when it is set.
  result.warnings = warnings.take_warnings();
  result.warn_unsupported_fields("Chat Completions", {{"previous_response_id", r.previous_response_id.has_value()},
                                                      {"max_tool_calls", r.max_tool_calls.has_value()},
                                                      {"truncation", r.truncation.has_value()},
                                                      {"background", r.background.has_value()}});
  return result;
}

}  // namespace qx
