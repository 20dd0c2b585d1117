/*
 * Converts an Anthropic Messages request into an Open Responses request, consuming it by moves.
 * The entry point makes one conversion context and turns the system prompt and messages into input
 * items through a shared builder. It then maps reasoning, tools, tool choice, service tier, output
 * format and cache retention, and finally copies the plain scalar fields. Fields without a
 * counterpart are dropped with a warning: those pushed through the context come first, and the
 * unsupported-field and metadata warnings are appended after them.
 */
#include "convert/anthropic/request_from_anthropic.hpp"

#include <utility>

#include "convert/anthropic/shared.hpp"
#include "convert/free_value.hpp"

namespace qx {
namespace {

constexpr auto Dropped = WarningAction::Dropped;

// The hub's web search tool from Anthropic's raw server tool, read through a
// view of its text (a large setting is never copied or built into a tree).
WebSearchTool web_search_tool(const json::View& raw, AnthropicConversionContext& ctx) {
  WebSearchTool tool;
  // user_location is read only when it is an object; a missing type becomes "approximate", and the
  // other members take whatever string_of gives for them.
  if (auto loc = member_of(raw, "user_location"); loc && loc->is_object()) {
    auto member = [&](std::string_view key) { return string_of(member_of(*loc, key)); };
    UserLocation l;
    l.type = member("type").value_or("approximate");
    l.city = member("city");
    l.country = member("country");
    l.region = member("region");
    l.timezone = member("timezone");
    tool.user_location = std::move(l);
  }
  // An allowed_domains list becomes a filter only when it has at least one string element, so an
  // empty list sets no filter.
  if (auto allowed = string_elements_of(member_of(raw, "allowed_domains")); allowed && !allowed->empty())
    tool.filters = WebSearchFilters{std::move(*allowed)};
  // Canonical text spells an empty array "[]".
  if (auto blocked = member_of(raw, "blocked_domains"); blocked && blocked->is_list() && blocked->source() != "[]")
    ctx.warnings.push_warning("blocked_domains", Dropped, "not supported in Open Responses");
  // Each of these members, present in any form, is dropped with its own warning; their values are
  // never read.
  for (std::string_view member : {"allowed_callers", "cache_control", "max_uses"})
    if (member_of(raw, member)) ctx.warnings.push_warning(member, Dropped, "not supported in Open Responses");
  return tool;
}

// Anthropic effort levels map one to one; the return after the switch covers a value outside the
// listed enumerators.
ReasoningEffort reasoning_effort(AnthropicEffort e) {
  switch (e) {
    case AnthropicEffort::Low: return ReasoningEffort::Low;
    case AnthropicEffort::Medium: return ReasoningEffort::Medium;
    case AnthropicEffort::High: return ReasoningEffort::High;
    case AnthropicEffort::XHigh: return ReasoningEffort::XHigh;
    case AnthropicEffort::Max: return ReasoningEffort::Max;
  }
  return ReasoningEffort::Medium;
}

// Only an explicit Omitted display suppresses the summary; an absent display or any other value
// asks for an automatic summary.
std::optional<ReasoningSummary> summary_for_display(std::optional<AnthropicThinkingDisplay> display) {
  if (display == AnthropicThinkingDisplay::Omitted) return std::nullopt;
  return ReasoningSummary::Auto;
}

// Dispatches on the alternative index: 0 gives auto, 1 required, 2 the named function tool, whose
// name is moved out of the choice; any other alternative gives none.
ToolChoice tool_choice(AnthropicToolChoice& choice) {
  switch (choice.index()) {
    case 0: return ToolChoice{ToolChoiceMode::Auto};
    case 1: return ToolChoice{ToolChoiceMode::Required};
    case 2: return ToolChoice{SpecificToolChoice{FunctionToolChoice{std::move(std::get<AnthropicToolChoiceTool>(choice).name)}}};
    default: return ToolChoice{ToolChoiceMode::None};
  }
}

// Thinking and output_config.effort together: the effort named by
// output_config wins over the one a thinking budget gives (with a warning for
// enabled thinking); the summary always comes from the thinking.
std::optional<ReasoningConfig> reasoning_config(const AnthropicRequest& request, AnthropicConversionContext& ctx) {
  // Four cases follow: neither setting, effort only, thinking only, or both. Disabled thinking
  // yields no from_thinking, so an output effort then stands with no summary.
  std::optional<ReasoningEffort> effort;
  if (request.output_config && request.output_config->effort) effort = reasoning_effort(*request.output_config->effort);
  if (!request.thinking) {
    if (!effort) return std::nullopt;
    return ReasoningConfig{.effort = effort, .summary = std::nullopt};
  }
  auto from_thinking = open_responses_reasoning_from_anthropic_thinking(*request.thinking, request.max_tokens, ctx);
  if (!effort) {
    if (!from_thinking) return std::nullopt;
    return ReasoningConfig{.effort = from_thinking->effort, .summary = from_thinking->summary};
  }
  if (!from_thinking) return ReasoningConfig{.effort = effort, .summary = std::nullopt};
  // Only enabled thinking warns, because its budget implied an effort of its own; adaptive
  // thinking carries no effort, so nothing is overridden.
  if (std::holds_alternative<AnthropicThinkingEnabled>(*request.thinking))
    ctx.warnings.push_warning("output_config.effort", WarningAction::Changed,
                              "both output_config.effort and thinking are present; using output_config.effort");
  return ReasoningConfig{.effort = effort, .summary = from_thinking->summary};
}

}  // namespace

void open_responses_input_from_anthropic_system(OpenResponsesInputBuilder& builder, AnthropicSystem system,
                                                AnthropicConversionContext& ctx) {
  // Each system text becomes its own developer message item, appended to the builder in order.
  auto developer = [&](std::string text) {
    MessageItem item;
    item.role = MessageRole::Developer;
    item.content = InputContent{std::move(text)};
    builder.items.push_back(InputItem{std::move(item)});
  };
  // A plain string system prompt gives exactly one item.
  if (auto* text = std::get_if<std::string>(&system)) return developer(std::move(*text));
  auto& blocks = std::get<std::vector<AnthropicSystemBlock>>(system);
  builder.items.reserve(builder.items.size() + blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].type != "text") {
      // The path is pushed only around the warning, so it reads system[i].type, and is popped
      // before the next block.
      ctx.warnings.push_warning_path("system", i);
      ctx.warnings.push_formatted_warning(
          "type", WarningAction::Changed,
          "unknown Anthropic system block type '" + blocks[i].type + "' treated as developer text");
      ctx.warnings.pop_warning_path();
    }
    // Only the block text is carried; the block type and its cache_control are not.
    developer(std::move(blocks[i].text));
  }
}

std::optional<Tool> open_responses_tool_from_anthropic_tool(AnthropicToolUnion tool, AnthropicConversionContext& ctx) {
  if (auto* t = std::get_if<AnthropicTool>(&tool)) {
    FunctionTool f;
    f.name = std::move(t->name);
    f.description = std::move(t->description);
    // The hub holds null parameters as absent (its reader does the same).
    if (!t->input_schema.is_null()) f.parameters = std::move(t->input_schema);
    f.strict = t->strict;
    f.defer_loading = t->defer_loading;
    return Tool{std::move(f)};
  }
  // Any other tool is held as raw JSON and inspected through a view, by the prefix of its type
  // only.
  const json::View raw = view_of(std::get<json::RawValue>(tool));
  auto type = string_of(member_of(raw, "type"));
  if (!type || type->size() < 10) return std::nullopt;
  std::string_view name = *type;
  if (name.starts_with("web_search")) return Tool{web_search_tool(raw, ctx)};
  if (name.starts_with("tool_search_tool")) {
    ToolSearchTool search;
    // A tool search tool from Anthropic is always marked server executed; its other settings are
    // not read.
    search.execution = ToolSearchExecution::Server;
    return Tool{std::move(search)};
  }
  return std::nullopt;
}

std::optional<ReasoningFromThinking> open_responses_reasoning_from_anthropic_thinking(
    const AnthropicThinkingConfig& thinking, std::uint64_t max_tokens, AnthropicConversionContext& ctx) {
  if (std::holds_alternative<AnthropicThinkingDisabled>(thinking)) return std::nullopt;
  if (auto* adaptive = std::get_if<AnthropicThinkingAdaptive>(&thinking))
    return ReasoningFromThinking{.summary = summary_for_display(adaptive->display), .effort = std::nullopt};
  const auto& enabled = std::get<AnthropicThinkingEnabled>(thinking);
  // Enabled thinking starts at Medium, which stands when max_tokens is below 2 because
  // effort_for_budget would divide by it.
  ReasoningFromThinking out{summary_for_display(enabled.display), ReasoningEffort::Medium};
  if (max_tokens < 2)
    ctx.warnings.push_warning("max_tokens", WarningAction::Changed,
                              "max_tokens is too small for reasoning; defaulting effort to medium");
  else
    out.effort = effort_for_budget(ctx.options, enabled.budget_tokens, max_tokens);
  return out;
}

std::optional<std::string> prompt_cache_retention_from_anthropic_cache_control(
    const std::optional<CacheControl>& cache_control) {
  // The match is exact: any other ttl, or no cache_control, gives no retention.
  if (cache_control && cache_control->ttl == "1h") return "24h";
  return std::nullopt;
}

ConversionOutput<OpenResponsesRequest> convert_anthropic_request_to_open_responses(AnthropicRequest&& request,
                                                                                  const ConversionConfig& config) {
  // Only strip_encrypted_reasoning is taken from the config; the context carries it into the
  // message conversion.
  AnthropicConversionContext ctx(config.strip_encrypted_reasoning);
  OpenResponsesInputBuilder builder;
  // One slot per message plus one for a string system prompt; a block-list system reserves more
  // for itself.
  builder.items.reserve(request.messages.size() + 1);
  // System items go first, so the developer messages precede the converted conversation.
  if (request.system) open_responses_input_from_anthropic_system(builder, std::move(*request.system), ctx);
  open_responses_input_from_anthropic_messages(builder, std::move(request.messages), ctx);

  ConversionOutput<OpenResponsesRequest> result;  // built in place: the record is not moved into it
  OpenResponsesRequest& out = result.value;
  // Reasoning is derived from thinking and output_config.effort before anything else is moved out
  // of the request.
  out.reasoning = reasoning_config(request, ctx);
  if (request.tools) {
    std::vector<Tool> tools;
    // Tools are consumed in order; raw tools that convert to nothing are skipped without a warning
    // here.
    std::move(*request.tools).for_each([&](AnthropicToolUnion&& t) {
      if (auto converted = open_responses_tool_from_anthropic_tool(std::move(t), ctx)) tools.push_back(std::move(*converted));
    });
    out.tools = std::move(tools);
  }
  if (request.tool_choice) out.tool_choice = tool_choice(*request.tool_choice);
  if (request.service_tier)
    out.service_tier = open_responses_service_tier_from_anthropic(*request.service_tier, ctx.warnings, "service_tier");
  if (request.output_config && request.output_config->format) {
    TextFormatJsonSchema format;
    format.name = "json_schema";
    // The format is read as its JSON schema alternative, and the hub format always gets the name
    // "json_schema".
    auto& schema = std::get<AnthropicOutputFormatJsonSchema>(*request.output_config->format).schema;
    if (!schema.is_null()) format.schema = std::move(schema);  // null is absence in the hub
    out.text = TextConfig{.format = TextFormat{std::move(format)}, .verbosity = std::nullopt};
  }
  out.prompt_cache_retention = prompt_cache_retention_from_anthropic_cache_control(request.cache_control);

  out.model = std::move(request.model);
  out.input = OpenResponsesInput{std::move(builder.items)};
  out.max_output_tokens = request.max_tokens;
  out.temperature = request.temperature;
  out.top_p = request.top_p;
  out.stream = request.stream;

  result.warnings = ctx.warnings.take_warnings();
  // Each listed field present in the request gives one warning; its value is dropped.
  result.warn_unsupported_fields("Open Responses", {{"top_k", request.top_k.has_value()},
                                                   {"stop_sequences", request.stop_sequences.has_value()},
                                                   {"container", request.container.has_value()},
                                                   {"inference_geo", request.inference_geo.has_value()}});
  // Metadata is never carried; its presence alone gives the last warning.
  if (request.metadata) result.append_warning("metadata", Dropped, "Anthropic metadata structure differs");
  return result;
}

}  // namespace qx
