/*
 * Converts a whole Chat Completions request into an Open Responses request and gathers every
 * warning raised on the way. The entry point fills the output field by field. Messages, metadata
 * and user, logprob settings, tools, tool choice, token limit, reasoning, text format and service
 * tier go through helpers that may warn, while sampling, streaming and caching fields are copied
 * as they stand. All helpers share one WarningContext, whose warnings are moved into the result
 * before the unsupported fields are reported, so those notes come last.
 */
#include "convert/chat_completions/request_to_open_responses.hpp"

#include <utility>
#include <variant>

#include "convert/chat_completions/request_messages_to_input.hpp"
#include "convert/chat_completions/request_tool_choice_to_open_responses.hpp"
#include "convert/chat_completions/request_tools_to_open_responses.hpp"
#include "convert/free_value.hpp"

namespace qx {

namespace {

// Each effort maps to the same-named one; the Medium fallback runs only for a value outside the
// listed enumerators.
ReasoningEffort effort_of(ChatCompletionsReasoningEffort e) {
  switch (e) {
    case ChatCompletionsReasoningEffort::None: return ReasoningEffort::None;
    case ChatCompletionsReasoningEffort::Minimal: return ReasoningEffort::Minimal;
    case ChatCompletionsReasoningEffort::Low: return ReasoningEffort::Low;
    case ChatCompletionsReasoningEffort::Medium: return ReasoningEffort::Medium;
    case ChatCompletionsReasoningEffort::High: return ReasoningEffort::High;
    case ChatCompletionsReasoningEffort::XHigh: return ReasoningEffort::XHigh;
    case ChatCompletionsReasoningEffort::Max: return ReasoningEffort::Max;
  }
  return ReasoningEffort::Medium;
}

// Same shape as effort_of, falling back to Auto.
ReasoningSummary summary_of(ChatCompletionsReasoningSummary s) {
  switch (s) {
    case ChatCompletionsReasoningSummary::Auto: return ReasoningSummary::Auto;
    case ChatCompletionsReasoningSummary::Concise: return ReasoningSummary::Concise;
    case ChatCompletionsReasoningSummary::Detailed: return ReasoningSummary::Detailed;
  }
  return ReasoningSummary::Auto;
}

// Same shape again, falling back to Medium.
Verbosity verbosity_of(ChatCompletionsVerbosity v) {
  switch (v) {
    case ChatCompletionsVerbosity::Low: return Verbosity::Low;
    case ChatCompletionsVerbosity::Medium: return Verbosity::Medium;
    case ChatCompletionsVerbosity::High: return Verbosity::High;
  }
  return Verbosity::Medium;
}

// logprobs and top_logprobs decide whether output-text log-probabilities are
// included; logprobs=false with top_logprobs set still includes them.
std::optional<std::vector<Include>> include_of(std::optional<bool> logprobs, bool has_top_logprobs,
                                               WarningContext& warnings) {
  // For example, logprobs=false with top_logprobs=3 warns and still includes logprobs; with
  // logprobs unset and no top_logprobs the result is nothing, so include stays unset rather than
  // empty.
  if (logprobs == false && has_top_logprobs)
    warnings.push_warning("logprobs", WarningAction::Changed,
                          "logprobs=false with top_logprobs set; normalized to include logprobs");
  if (logprobs == true || has_top_logprobs)
    return std::vector<Include>{Include(KnownInclude::MessageOutputTextLogprobs)};
  return std::nullopt;
}

std::optional<std::uint64_t> max_output_tokens_of(std::optional<std::uint64_t> max_completion_tokens,
                                                  std::optional<std::uint64_t> max_tokens, WarningContext& warnings) {
  // max_completion_tokens wins: 100 with max_tokens 200 gives 100 and a warning; equal values give
  // no warning; max_tokens alone passes straight through.
  if (!max_completion_tokens) return max_tokens;
  if (max_tokens && *max_tokens != *max_completion_tokens)
    warnings.push_warning("max_tokens", WarningAction::Changed,
                          "both max_completion_tokens and max_tokens are set with different values; "
                          "max_completion_tokens was used");
  return max_completion_tokens;
}

std::optional<ReasoningConfig> reasoning_of(std::optional<ChatCompletionsReasoning>&& reasoning,
                                            std::optional<ChatCompletionsReasoningEffort> reasoning_effort,
                                            WarningContext& warnings) {
  // Builds a config carrying effort only, or nothing when no effort was given.
  auto with_effort = [](std::optional<ChatCompletionsReasoningEffort> e) -> std::optional<ReasoningConfig> {
    if (!e) return std::nullopt;
    return ReasoningConfig{.effort = effort_of(*e), .summary = std::nullopt};
  };
  if (!reasoning) return with_effort(reasoning_effort);
  // reasoning=false forces effort None and ignores reasoning_effort; reasoning=true cannot be
  // carried, so it warns and falls back to reasoning_effort alone.
  if (auto* flag = std::get_if<bool>(&*reasoning)) {
    if (!*flag) return ReasoningConfig{.effort = ReasoningEffort::None, .summary = std::nullopt};
    warnings.push_warning("reasoning", WarningAction::Dropped,
                          "boolean reasoning is not representable in Open Responses request");
    return with_effort(reasoning_effort);
  }
  auto& config = std::get<ChatCompletionsReasoningConfig>(*reasoning);
  std::optional<ChatCompletionsReasoningEffort> effort = config.effort;
  // reasoning.effort High with reasoning_effort Low gives High and a warning; with
  // reasoning_effort Low alone, the fallback below uses Low.
  if (effort && reasoning_effort && *reasoning_effort != *effort)
    warnings.push_warning("reasoning_effort", WarningAction::Changed,
                          "both reasoning.effort and reasoning_effort are set with different values; "
                          "reasoning.effort was used");
  if (!effort) effort = reasoning_effort;
  // A config that still has neither effort nor summary after the fallback yields no reasoning at
  // all.
  if (!effort && !config.summary) return std::nullopt;
  ReasoningConfig out;
  if (effort) out.effort = effort_of(*effort);
  if (config.summary) out.summary = summary_of(*config.summary);
  return out;
}

TextFormat text_format_of(ChatCompletionsResponseFormat&& format) {
  if (std::holds_alternative<ChatCompletionsResponseFormatText>(format)) return TextFormat(TextFormatText{});
  if (std::holds_alternative<ChatCompletionsResponseFormatJsonObject>(format))
    return TextFormat(TextFormatJsonObject{});
  auto& s = std::get<ChatCompletionsResponseFormatJsonSchema>(format).json_schema;
  // The json_schema fields carry over one to one, strict included.
  return TextFormat(TextFormatJsonSchema{.name = std::move(s.name),
                                         .description = std::move(s.description),
                                         .schema = std::move(s.schema),
                                         .strict = s.strict});
}

std::optional<TextConfig> text_of(std::optional<ChatCompletionsResponseFormat>&& format,
                                  std::optional<ChatCompletionsVerbosity> verbosity) {
  // A text config exists only when a format or a verbosity was given; each is then set on its own.
  if (!format && !verbosity) return std::nullopt;
  TextConfig out;
  if (format) out.format = text_format_of(std::move(*format));
  if (verbosity) out.verbosity = verbosity_of(*verbosity);
  return out;
}

}  // namespace

std::optional<std::map<std::string, std::string>> chat_completions_metadata_to_open_responses(
    std::optional<json::RawValue>&& metadata, std::optional<std::string>&& user, WarningContext& warnings) {
  std::map<std::string, std::string> out;
  if (metadata) {
    // An object's members are taken when strings and otherwise only told
    // apart by kind; any other value counts by its kind.
    const json::View top = view_of(*metadata);
    if (top.is_object()) {
      // Canonical text holds the members in ascending byte order of keys.
      auto members = top.members();
      std::string_view key;
      // Each non-string value raises its own warning, so three such members give three warnings; a
      // repeated key keeps its first value, since emplace_hint never overwrites.
      for (json::View value; members.next(key, value);) {
        if (value.is_text())
          out.emplace_hint(out.end(), std::string(key), value.string());
        else
          warnings.push_warning("metadata", WarningAction::Dropped,
                                "non-string metadata value dropped (Open Responses metadata values must be strings)");
      }
    } else {
      warnings.push_warning("metadata", WarningAction::Dropped, "metadata must be an object");
    }
  }
  // The user field overrides metadata.user: metadata user "a" with user "b" gives "b" and a
  // warning, while equal values give none.
  if (user) {
    auto it = out.find("user");
    if (it != out.end() && it->second != *user)
      warnings.push_warning("user", WarningAction::Changed,
                            "user conflicts with metadata.user; user field takes precedence");
    out.insert_or_assign("user", std::move(*user));
  }
  // For example, an object holding only non-string values and no user leaves metadata unset rather
  // than empty.
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<ServiceTier> map_chat_completions_request_service_tier(ChatCompletionsServiceTier&& value,
                                                                     WarningContext& warnings,
                                                                     std::string_view field) {
  // Scale has no Open Responses counterpart and becomes Priority with a Changed warning; a text
  // value is dropped.
  if (auto* known = std::get_if<ChatCompletionsKnownServiceTier>(&value)) {
    switch (*known) {
      case ChatCompletionsKnownServiceTier::Auto: return ServiceTier::Auto;
      case ChatCompletionsKnownServiceTier::Default: return ServiceTier::Default;
      case ChatCompletionsKnownServiceTier::Flex: return ServiceTier::Flex;
      case ChatCompletionsKnownServiceTier::Priority: return ServiceTier::Priority;
      case ChatCompletionsKnownServiceTier::Scale:
        warnings.push_warning(field, WarningAction::Changed,
                              "service_tier=scale is not available in Open Responses and was mapped to priority");
        return ServiceTier::Priority;
    }
  }
  auto* text = std::get_if<std::string>(&value);
  warnings.push_formatted_warning(field, WarningAction::Dropped,
                                  "unknown service_tier '" + (text ? *text : std::string()) + "'");
  return std::nullopt;
}

ConversionOutput<OpenResponsesRequest> chat_completions_request_to_open_responses(
    ChatCompletionsOpenAiRequest&& request) {
  auto& r = request;
  WarningContext warnings;
  ConversionOutput<OpenResponsesRequest> result;  // built in place: the record is not moved into it
  OpenResponsesRequest& out = result.value;
  out.model = std::move(r.model);
  // The helpers run in this order, and their warnings are recorded in the same order.
  out.input = chat_completions_messages_to_open_responses_input(std::move(r.messages), warnings);
  out.metadata = chat_completions_metadata_to_open_responses(std::move(r.metadata), std::move(r.user), warnings);
  out.include = include_of(r.logprobs, r.top_logprobs.has_value(), warnings);
  out.tools = chat_completions_tools_to_open_responses(std::move(r.tools), std::move(r.web_search_options), warnings);
  // Without a tool_choice the output's tool_choice is left untouched.
  if (r.tool_choice) out.tool_choice = chat_completions_tool_choice_to_open_responses(std::move(*r.tool_choice), warnings);
  out.max_output_tokens = max_output_tokens_of(r.max_completion_tokens, r.max_tokens, warnings);
  out.reasoning = reasoning_of(std::move(r.reasoning), r.reasoning_effort, warnings);
  out.text = text_of(std::move(r.response_format), r.verbosity);
  if (r.service_tier)
    out.service_tier = map_chat_completions_request_service_tier(std::move(*r.service_tier), warnings, "service_tier");

  // These fields are copied unchanged, with no check of their range.
  out.temperature = r.temperature;
  out.top_p = r.top_p;
  out.frequency_penalty = r.frequency_penalty;
  out.presence_penalty = r.presence_penalty;
  if (r.top_logprobs) out.top_logprobs = *r.top_logprobs;
  out.stream = r.stream;
  if (r.stream_options) out.stream_options = StreamOptions{r.stream_options->include_obfuscation};
  out.parallel_tool_calls = r.parallel_tool_calls;
  out.store = r.store;
  out.safety_identifier = std::move(r.safety_identifier);
  out.prompt_cache_key = std::move(r.prompt_cache_key);
  out.prompt_cache_retention = std::move(r.prompt_cache_retention);

  // Taken only after every helper that writes to the context has run; the notes that follow are
  // added straight onto the result.
  result.warnings = warnings.take_warnings();
  // Each listed field is flagged by whether it was set, not by its value.
  result.warn_unsupported_fields("Open Responses", {{"stop", r.stop.has_value()},
                                                    {"n", r.n.has_value()},
                                                    {"seed", r.seed.has_value()},
                                                    {"logit_bias", r.logit_bias.has_value()},
                                                    {"modalities", r.modalities.has_value()},
                                                    {"audio", r.audio.has_value()},
                                                    {"prediction", r.prediction.has_value()},
                                                    {"cache_control", r.cache_control.has_value()}});
  // Only include_usage=true is reported; false is dropped silently, and stream_options is still
  // set above either way.
  if (r.stream_options && r.stream_options->include_usage)
    result.append_warning("stream_options.include_usage", WarningAction::Dropped,
                          "not supported in Open Responses request (usage included by default)");
  return result;
}

}  // namespace qx
