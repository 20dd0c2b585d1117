/*
 * Converts an Open Responses request into an Anthropic Messages request. The public entry rejects
 * a zero max_output_tokens, then convert_valid_request turns the input into messages and a system
 * prompt and converts tools, tool choice, reasoning, text settings, service tier and cache
 * retention, then copies the remaining scalar fields. Every conversion reports through one
 * AnthropicConversionContext, whose warnings are moved into the result before the
 * unsupported-field warnings are added. Tool choice is converted before reasoning so that enabled
 * thinking can turn a forced choice into auto, and the reasoning effort is passed into
 * output_config.
 */
#include "convert/anthropic/request_to_anthropic.hpp"

#include <string>
#include <vector>

#include "convert/anthropic/request_input_to_anthropic.hpp"
#include "convert/anthropic/shared.hpp"

namespace qx {
namespace {

constexpr auto Changed = WarningAction::Changed;
constexpr auto Dropped = WarningAction::Dropped;

// Moves the text out; an absent string becomes a default-constructed value.
json::Value optional_text(std::optional<std::string>& s) {
  if (s) return json::Value(std::move(*s));
  return json::Value();
}

// The server web search tool, as the raw object Anthropic expects.
json::Value web_search_tool(WebSearchTool& t, const AnthropicConversionOptions& options) {
  json::Object o;
  // The type and name come from the conversion options, not from the tool.
  o.insert("type", json::Value(options.web_search_tool_type));
  o.insert("name", json::Value(options.web_search_tool_name));
  if (t.user_location) {
    auto& l = *t.user_location;
    json::Object loc;
    loc.reserve(5);
    // Keys are pushed already in alphabetical order, and absent location fields are still written,
    // as empty values.
    loc.push_sorted("city", optional_text(l.city));
    loc.push_sorted("country", optional_text(l.country));
    loc.push_sorted("region", optional_text(l.region));
    loc.push_sorted("timezone", optional_text(l.timezone));
    loc.push_sorted("type", json::Value(std::move(l.type)));
    o.insert("user_location", json::Value(std::move(loc)));
  }
  // An empty allowed list is left out, the same as having no filters.
  if (t.filters && !t.filters->allowed_domains.empty()) {
    json::Array domains;
    domains.reserve(t.filters->allowed_domains.size());
    for (auto& d : t.filters->allowed_domains) domains.emplace_back(std::move(d));
    o.insert("allowed_domains", json::Value(std::move(domains)));
  }
  return o;
}

AnthropicEffort anthropic_effort(ReasoningEffort e) {
  switch (e) {
    case ReasoningEffort::Medium: return AnthropicEffort::Medium;
    case ReasoningEffort::High: return AnthropicEffort::High;
    case ReasoningEffort::XHigh: return AnthropicEffort::XHigh;
    case ReasoningEffort::Max: return AnthropicEffort::Max;
    // None never reaches here, because the caller handles it first.
    default: return AnthropicEffort::Low;  // low (minimal is mapped to low by the caller)
  }
}

// The adaptive thinking for a summary setting: omitted without one,
// summarized otherwise (detailed with a warning).
AnthropicThinkingConfig adaptive_for_summary(std::optional<ReasoningSummary> summary,
                                             AnthropicConversionContext& ctx) {
  AnthropicThinkingAdaptive a;
  a.display = summary ? AnthropicThinkingDisplay::Summarized : AnthropicThinkingDisplay::Omitted;
  // The optional compares false when it is absent, so only an explicit detailed summary warns.
  if (summary == ReasoningSummary::Detailed)
    ctx.warnings.push_warning(
        "reasoning.summary", Changed,
        "Anthropic only supports summarized/omitted thinking display; mapped to summarized");
  return a;
}

}  // namespace

std::optional<AnthropicToolUnion> anthropic_tool_from_open_responses_tool(Tool tool, AnthropicConversionContext& ctx) {
  // Index order: function, web search, custom, then tool search.
  switch (tool.index()) {
    case 0: {
      auto& f = std::get<FunctionTool>(tool);
      AnthropicTool t;
      t.name = std::move(f.name);
      t.description = std::move(f.description);
      // A function without parameters gets the minimal object schema.
      t.input_schema = f.parameters ? std::move(*f.parameters) : json::RawValue::from_canonical(R"({"type":"object"})");
      t.strict = f.strict;
      t.defer_loading = f.defer_loading;
      return AnthropicToolUnion{std::move(t)};
    }
    case 1: {
      auto& w = std::get<WebSearchTool>(tool);
      if (w.search_context_size) ctx.warnings.push_warning("search_context_size", Dropped, "not supported in Anthropic");
      return AnthropicToolUnion{web_search_tool(w, ctx.options)};
    }
    case 2:
      ctx.warnings.push_warning("custom_tool", Dropped, "custom tools are not supported in Anthropic");
      return std::nullopt;
    default: {
      auto& s = std::get<ToolSearchTool>(tool);
      // A client-executed tool search is left out without a warning; only a server-executed one
      // becomes an Anthropic tool.
      if (s.execution == ToolSearchExecution::Client) return std::nullopt;
      json::Object o;
      o.insert("type", json::Value(ctx.options.tool_search_tool_type));
      o.insert("name", json::Value(ctx.options.tool_search_tool_name));
      return AnthropicToolUnion{json::Value(std::move(o))};
    }
  }
}

std::optional<AnthropicToolChoice> anthropic_tool_choice_from_open_responses(ToolChoice choice,
                                                                             AnthropicConversionContext& ctx) {
  if (auto* mode = std::get_if<ToolChoiceMode>(&choice)) {
    switch (*mode) {
      case ToolChoiceMode::None: return AnthropicToolChoice{AnthropicToolChoice::None{}};
      case ToolChoiceMode::Auto: return AnthropicToolChoice{AnthropicToolChoice::Auto{}};
      // Required maps to Anthropic's any: some tool must be called, without naming which one.
      case ToolChoiceMode::Required: return AnthropicToolChoice{AnthropicToolChoice::Any{}};
    }
  }
  if (auto* specific = std::get_if<SpecificToolChoice>(&choice)) {
    AnthropicToolChoice::Tool t;
    if (auto* f = std::get_if<FunctionToolChoice>(specific)) {
      if (!f->name) {
        ctx.warnings.push_warning("tool_choice", Dropped,
                                  "specific function tool choice is missing name; tool_choice dropped");
        return std::nullopt;
      }
      t.name = std::move(*f->name);
    } else {
      t.name = std::move(std::get<CustomToolChoice>(*specific).name);
    }
    return AnthropicToolChoice{std::move(t)};
  }
  // The only alternative left here is an allowed-tools choice, which is dropped.
  ctx.warnings.push_warning("tool_choice.allowed_tools", Dropped, "not representable in Anthropic");
  return std::nullopt;
}

// Example: effort Minimal with no summary gives adaptive thinking with display omitted, effort Low
// and one warning. Without an effort, a summary alone still enables adaptive thinking, with no
// effort set.
AnthropicThinkingAndEffort anthropic_thinking_from_reasoning_config(std::optional<ReasoningEffort> effort,
                                                                   std::optional<ReasoningSummary> summary,
                                                                   AnthropicConversionContext& ctx) {
  if (!effort) {
    if (!summary) return {};
    return {.thinking = adaptive_for_summary(summary, ctx), .effort = std::nullopt};
  }
  if (*effort == ReasoningEffort::None) {
    if (summary)
      ctx.warnings.push_warning("reasoning.summary", Dropped,
                                "reasoning.summary is not representable when reasoning.effort is none; dropped");
    // Thinking is disabled explicitly, and no effort is set.
    return {AnthropicThinkingConfig{AnthropicThinkingDisabled{}}, std::nullopt};
  }
  if (*effort == ReasoningEffort::Minimal)
    ctx.warnings.push_warning("reasoning.effort", Changed,
                              "minimal effort not supported in Anthropic output_config; mapped to low");
  return {.thinking = adaptive_for_summary(summary, ctx), .effort = anthropic_effort(*effort)};
}

// Of a json_schema format only the schema is kept; its name, description and strict flag each get
// a warning. Returns nothing when there is neither a format nor an effort.
std::optional<AnthropicOutputConfig> anthropic_output_config_from_text_config(std::optional<AnthropicEffort> effort,
                                                                              std::optional<TextConfig> text,
                                                                              AnthropicConversionContext& ctx) {
  std::optional<AnthropicOutputFormat> format;
  if (text) {
    if (text->verbosity) ctx.warnings.push_warning("text.verbosity", Dropped, "not supported in Anthropic");
    if (text->format) {
      if (std::holds_alternative<TextFormatJsonObject>(*text->format)) {
        ctx.warnings.push_warning("text.format", Dropped, "json_object format not supported in Anthropic");
      } else if (auto* s = std::get_if<TextFormatJsonSchema>(&*text->format)) {
        if (!s->name.empty()) ctx.warnings.push_warning("text.format.name", Dropped, "not supported in Anthropic");
        if (s->description)
          ctx.warnings.push_warning("text.format.description", Dropped, "not supported in Anthropic");
        if (s->strict) ctx.warnings.push_warning("text.format.strict", Dropped, "not supported in Anthropic");
        if (s->schema)
          format = AnthropicOutputFormat{AnthropicOutputFormat::JsonSchema{std::move(*s->schema)}};
        else
          ctx.warnings.push_warning("text.format.schema", Dropped, "schema is missing, dropped json_schema format");
      }
    }
  }
  if (!format && !effort) return std::nullopt;
  return AnthropicOutputConfig{.effort = effort, .format = std::move(format)};
}

// Only the retention "24h" gets ttl "1h"; any other value, or none, gives plain ephemeral. A cache
// control is always returned, so every request carries one.
CacheControl anthropic_cache_control_from_prompt_cache_retention(const std::optional<std::string>& retention) {
  CacheControl c{"ephemeral", std::nullopt};
  if (retention && *retention == "24h") c.ttl = "1h";
  return c;
}

namespace {

// The conversion of a request whose max_output_tokens is valid, built in
// place in the outcome it returns (a request record is large, and is then
// not moved into it).
Outcome<ConversionOutput<AnthropicRequest>> convert_valid_request(OpenResponsesRequest& request,
                                                                  const ConversionConfig& config) {
  // Builds the output in place inside the outcome, as the comment above describes.
  Outcome<ConversionOutput<AnthropicRequest>> result(std::in_place);
  AnthropicConversionContext ctx(config.strip_encrypted_reasoning);
  // Read before request.model is moved into the output further down.
  bool mid_allowed = model_allows_mid_conversation_system(request.model);
  auto placed = anthropic_messages_from_open_responses_input(std::move(request.input), mid_allowed, ctx);

  AnthropicRequest& out = result->value;
  if (request.tools) {
    AnthropicToolUnionList tools;
    tools.reserve(request.tools->size());
    for (auto& t : *request.tools)
      if (auto converted = anthropic_tool_from_open_responses_tool(std::move(t), ctx)) tools.push_back(std::move(*converted));
    out.tools = std::move(tools);
  }
  if (request.tool_choice) out.tool_choice = anthropic_tool_choice_from_open_responses(std::move(*request.tool_choice), ctx);

  // Zero was already rejected by the caller, so max_tokens here is at least 1 when the request
  // sets it.
  out.max_tokens = request.max_output_tokens.value_or(ctx.options.default_max_tokens);

  AnthropicThinkingAndEffort reasoning;
  if (request.reasoning)
    reasoning = anthropic_thinking_from_reasoning_config(request.reasoning->effort, request.reasoning->summary, ctx);
  // Absent or disabled thinking does not count as thinking.
  bool thinks = reasoning.thinking && !std::holds_alternative<AnthropicThinkingDisabled>(*reasoning.thinking);
  // Enabled thinking with a forced choice (any or a named tool) becomes auto, keeping
  // disable_parallel_tool_use from the old choice when that choice has one.
  if (thinks && out.tool_choice &&
      (std::holds_alternative<AnthropicToolChoice::Any>(*out.tool_choice) ||
       std::holds_alternative<AnthropicToolChoice::Tool>(*out.tool_choice))) {
    AnthropicToolChoice::Auto a;
    std::visit(
        [&](auto& c) {
          if constexpr (requires { c.disable_parallel_tool_use; }) a.disable_parallel_tool_use = c.disable_parallel_tool_use;
        },
        *out.tool_choice);
    out.tool_choice = AnthropicToolChoice{a};
    ctx.warnings.push_warning("tool_choice", Changed,
                              "Anthropic extended thinking is not compatible with tool_choice any/tool; mapped to auto");
  }
  out.output_config = anthropic_output_config_from_text_config(reasoning.effort, std::move(request.text), ctx);
  if (request.service_tier) out.service_tier = anthropic_service_tier_from_open_responses(*request.service_tier, ctx.warnings);
  out.cache_control = anthropic_cache_control_from_prompt_cache_retention(request.prompt_cache_retention);

  out.model = std::move(request.model);
  out.messages = std::move(placed.messages);
  out.system = std::move(placed.system);
  out.temperature = request.temperature;
  out.top_p = request.top_p;
  out.stream = request.stream;
  out.thinking = std::move(reasoning.thinking);

  // The context's warnings come first; the unsupported-field and instructions warnings are
  // appended after them.
  result->warnings = ctx.warnings.take_warnings();
  result->warn_unsupported_fields("Anthropic", {{"presence_penalty", request.presence_penalty.has_value()},
                                              {"frequency_penalty", request.frequency_penalty.has_value()},
                                              {"truncation", request.truncation.has_value()},
                                              {"store", request.store.has_value()},
                                              {"background", request.background.has_value()},
                                              {"previous_response_id", request.previous_response_id.has_value()},
                                              {"parallel_tool_calls", request.parallel_tool_calls.has_value()},
                                              {"top_logprobs", request.top_logprobs.has_value()}});
  // Instructions are only warned about; they are not placed into the system prompt.
  if (request.instructions) result->append_warning("instructions", Dropped, "not supported in Anthropic");
  return result;
}

}  // namespace

// An absent max_output_tokens is checked against the default of a default-constructed options
// record.
Outcome<ConversionOutput<AnthropicRequest>> convert_open_responses_request_to_anthropic(OpenResponsesRequest&& request,
                                                                                        const ConversionConfig& config) {
  // Checked first: a failure gives no result and no warnings.
  if (request.max_output_tokens.value_or(AnthropicConversionOptions{}.default_max_tokens) == 0)
    return failure(ConversionFailure::invalid_input("max_output_tokens must be at least 1"));
  return convert_valid_request(request, config);
}

}  // namespace qx
