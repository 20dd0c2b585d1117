/*
 * Converts Open Responses tools and tool_choice back to Chat Completions. The tool list is walked
 * first: function and custom tools are kept, and hosted kinds are dropped with an indexed warning.
 * The tool choice is converted only if tools were absent or at least one tool survived.
 * Allowed-tool choices are rebuilt as raw JSON objects of the {type, function|custom: {name}}
 * shape. A choice left with no carried entries, or a function choice with no name, is dropped.
 */
#include "convert/chat_completions/request_tools_from_open_responses.hpp"

#include <string>
#include <utility>
#include <variant>

namespace qx {

namespace {

// Every enumerator has a case; the trailing return only serves a value outside the enumeration,
// which then reads as auto.
std::string_view mode_text(ToolChoiceMode m) {
  switch (m) {
    case ToolChoiceMode::None: return "none";
    case ToolChoiceMode::Auto: return "auto";
    case ToolChoiceMode::Required: return "required";
  }
  return "auto";
}

// {"type": kind, kind: {"name": name}}
json::Value named_entry(std::string_view kind, std::string&& name) {
  // The kind text is used both as the type value and as the key of the inner object, so kind
  // "custom" with name "x" gives type custom and custom.name x.
  json::Object inner;
  inner.push_sorted("name", json::Value(std::move(name)));
  json::Object entry;
  entry.insert(std::string(kind), json::Value(std::move(inner)));
  entry.insert("type", json::Value(kind));
  return entry;
}

// An allowed choice whose entries all fail to convert is dropped as a whole rather than sent with
// an empty list.
std::optional<ChatCompletionsToolChoice> allowed_choice(AllowedToolChoice&& choice, WarningContext& warnings) {
  auto entries = allowed_tool_entries_to_chat_completions(std::move(choice.tools), warnings);
  if (entries.empty()) {
    warnings.push_warning("tool_choice.allowed_tools", WarningAction::Dropped,
                          "no representable tools remain; tool_choice dropped");
    return std::nullopt;
  }
  // Only auto or required is produced here. None becomes auto with a warning, Required stays
  // required, and Auto needs no change.
  std::string mode = "auto";
  if (choice.mode == ToolChoiceMode::None)
    warnings.push_warning("tool_choice.allowed_tools.mode", WarningAction::Changed,
                          "mode=none is not valid for Chat Completions allowed_tools; defaulted to auto");
  else if (choice.mode == ToolChoiceMode::Required)
    mode = "required";
  // The entries are wrapped into one JSON list value and stored as raw JSON in the tools member.
  return ChatCompletionsToolChoice(ChatCompletionsAllowedToolChoice{
      .type = "allowed_tools",
      .allowed_tools = ChatCompletionsAllowedTools{.mode = std::move(mode),
                                                   .tools = json::RawValue(json::Value(std::move(entries)))}});
}

}  // namespace

// FunctionTool and CustomTool are moved field by field; every other alternative is dropped with a
// warning on the tools path for index.
std::optional<ChatCompletionsTool> open_responses_tool_to_chat_completions(std::size_t index, Tool&& tool,
                                                                           WarningContext& warnings) {
  if (auto* f = std::get_if<FunctionTool>(&tool)) {
    // defer_loading has no Chat Completions form and goes silently.
    return ChatCompletionsTool(
        ChatCompletionsFunctionTool{ChatCompletionsFunctionDef{.name = std::move(f->name),
                                                               .description = std::move(f->description),
                                                               .parameters = std::move(f->parameters),
                                                               .strict = f->strict}});
  }
  if (auto* c = std::get_if<CustomTool>(&tool)) {
    return ChatCompletionsTool(ChatCompletionsCustomTool{ChatCompletionsCustomToolDef{
        .name = std::move(c->name), .description = std::move(c->description), .format = std::move(c->format)}});
  }
  // The message names web_search for a WebSearchTool and says tool_search for any other remaining
  // alternative.
  warnings.push_formatted_warning(indexed_segment("tools", index), WarningAction::Dropped,
                                  std::holds_alternative<WebSearchTool>(tool)
                                      ? WarningMessage("web_search is not supported in Chat Completions request")
                                      : WarningMessage("tool_search is not supported in Chat Completions request"));
  return std::nullopt;
}

// Custom entries always carry their name. Function entries whose optional name is empty are
// skipped with a warning built from allowed_tools and k. The result can therefore be shorter than
// the input, while k in the warning still names the source position.
std::vector<json::Value> allowed_tool_entries_to_chat_completions(std::vector<SpecificToolChoice>&& entries,
                                                                  WarningContext& warnings) {
  std::vector<json::Value> out;
  out.reserve(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (auto* c = std::get_if<CustomToolChoice>(&entries[k])) {
      out.push_back(named_entry("custom", std::move(c->name)));
      continue;
    }
    // Any entry that is not a custom choice is taken as a function choice.
    auto& f = std::get<FunctionToolChoice>(entries[k]);
    if (f.name)
      out.push_back(named_entry("function", std::move(*f.name)));
    else
      warnings.push_formatted_warning("tool_choice." + indexed_segment("allowed_tools", k), WarningAction::Dropped,
                                      "function tool is missing name");
  }
  return out;
}

std::optional<ChatCompletionsToolChoice> open_responses_tool_choice_to_chat_completions(ToolChoice&& tool_choice,
                                                                                        WarningContext& warnings) {
  // All three modes exist on both sides, so a mode passes through as its text with no warning.
  if (auto* mode = std::get_if<ToolChoiceMode>(&tool_choice))
    return ChatCompletionsToolChoice(std::string(mode_text(*mode)));
  if (auto* allowed = std::get_if<AllowedToolChoice>(&tool_choice)) return allowed_choice(std::move(*allowed), warnings);
  auto& specific = std::get<SpecificToolChoice>(tool_choice);
  if (auto* c = std::get_if<CustomToolChoice>(&specific))
    return ChatCompletionsToolChoice(ChatCompletionsNamedToolChoiceCustom{
        .type = "custom", .custom = ChatCompletionsNamedToolChoiceCustomData{std::move(c->name)}});
  auto& f = std::get<FunctionToolChoice>(specific);
  // A function choice without a name cannot be expressed as a named Chat Completions choice, so
  // the whole tool_choice is dropped.
  if (!f.name) {
    warnings.push_warning("tool_choice", WarningAction::Dropped,
                          "specific function tool choice is missing name; tool_choice dropped");
    return std::nullopt;
  }
  return ChatCompletionsToolChoice(ChatCompletionsNamedToolChoice{
      .type = "function", .function = ChatCompletionsNamedToolChoiceFunction{std::move(*f.name)}});
}

ChatCompletionsToolsAndChoice open_responses_tools_to_chat_completions(std::optional<std::vector<Tool>>&& tools,
                                                                       std::optional<ToolChoice>&& tool_choice,
                                                                       WarningContext& warnings) {
  ChatCompletionsToolsAndChoice out;
  // When tools are absent, the choice is converted directly. Only a present list whose every tool
  // is dropped suppresses the choice.
  if (tools) {
    std::vector<ChatCompletionsTool> carried;
    carried.reserve(tools->size());
    for (std::size_t i = 0; i < tools->size(); ++i)
      if (auto t = open_responses_tool_to_chat_completions(i, std::move((*tools)[i]), warnings))
        carried.push_back(std::move(*t));
    // The early return leaves both fields empty, so a list of only hosted tools yields no tools
    // member at all rather than an empty list. Any tool_choice is dropped with a warning.
    if (carried.empty()) {
      if (tool_choice)
        warnings.push_warning("tool_choice", WarningAction::Dropped,
                              "dropped because no representable tools remain after conversion");
      return out;
    }
    out.tools = std::move(carried);
  }
  // Reached either with tools absent or with at least one carried tool.
  if (tool_choice) out.tool_choice = open_responses_tool_choice_to_chat_completions(std::move(*tool_choice), warnings);
  return out;
}

}  // namespace qx
