/*
 * Converts a Chat Completions tool_choice into the Open Responses ToolChoice, reporting every loss
 * through the shared WarningContext instead of failing. A mode string maps to a ToolChoiceMode,
 * and a named function or custom choice becomes a SpecificToolChoice. An allowed_tools choice is
 * rebuilt entry by entry from the raw JSON of its tools list. Each entry is read through a
 * json::View and is dropped, with a warning carrying its source index, when its type or name
 * cannot be used.
 */
#include "convert/chat_completions/request_tool_choice_to_open_responses.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "convert/free_value.hpp"

namespace qx {

namespace {

// Only these three exact texts are accepted. Any other text, including an empty one, is dropped
// with a warning, and the caller then emits no tool_choice at all.
std::optional<ToolChoice> mode_choice(const std::string& mode, WarningContext& warnings) {
  if (mode == "none") return ToolChoice(ToolChoiceMode::None);
  if (mode == "auto") return ToolChoice(ToolChoiceMode::Auto);
  if (mode == "required") return ToolChoice(ToolChoiceMode::Required);
  warnings.push_warning("tool_choice", WarningAction::Dropped, "unknown tool_choice mode");
  return std::nullopt;
}

// Unlike mode_choice this never drops, because allowed_tools always needs a mode. Both none and
// unknown texts fall back to Auto, each with its own Changed warning; for example "none" gives
// Auto plus the "not valid" warning.
ToolChoiceMode allowed_mode(const std::string& mode, WarningContext& warnings) {
  if (mode == "required") return ToolChoiceMode::Required;
  if (mode == "auto") return ToolChoiceMode::Auto;
  if (mode == "none")
    warnings.push_warning("tool_choice.allowed_tools.mode", WarningAction::Changed,
                          "mode=none is not valid for allowed_tools in Open Responses; defaulted to auto");
  else
    warnings.push_warning("tool_choice.allowed_tools.mode", WarningAction::Changed,
                          "unknown allowed_tools.mode, defaulted to auto");
  return ToolChoiceMode::Auto;
}

// The string name of entry.<member>.name, when every step is there. Only
// the members on that path are read.
std::optional<std::string> nested_name(const json::View& entry, std::string_view member) {
  // When the entry has no such member, nothing is returned and name is never read; otherwise the
  // inner name member is read as a string.
  auto inner = member_of(entry, member);
  return inner ? string_of(member_of(*inner, "name")) : std::nullopt;
}

// The text is built on each call; for example index 2 with "has unsupported type" reads
// "allowed_tools entry at index 2 has unsupported type".
void drop_entry(std::size_t index, std::string_view what, WarningContext& warnings) {
  warnings.push_formatted_warning("tool_choice.allowed_tools", WarningAction::Dropped,
                                  "allowed_tools entry at index " + std::to_string(index) + " " + std::string(what));
}

}  // namespace

std::optional<SpecificToolChoice> allowed_tools_entry_to_specific_tool_choice(const json::View& entry,
                                                                              std::size_t index,
                                                                              WarningContext& warnings) {
  // A missing or non-string type leaves kind empty, so such an entry falls through to the
  // unsupported-type drop at the end.
  auto kind = string_of(member_of(entry, "type"));
  if (kind && *kind == "function") {
    if (auto name = nested_name(entry, "function")) return SpecificToolChoice(FunctionToolChoice{std::move(*name)});
    drop_entry(index, "is missing function name", warnings);
    return std::nullopt;
  }
  if (kind && *kind == "custom") {
    if (auto name = nested_name(entry, "custom")) return SpecificToolChoice(CustomToolChoice{std::move(*name)});
    drop_entry(index, "is missing custom tool name", warnings);
    return std::nullopt;
  }
  drop_entry(index, "has unsupported type", warnings);
  return std::nullopt;
}

std::optional<ToolChoice> chat_completions_tool_choice_to_open_responses(ChatCompletionsToolChoice&& choice,
                                                                         WarningContext& warnings) {
  // The alternatives are tested in order. Whatever is not a mode, a named function or a named
  // custom choice is taken to be the allowed_tools form, which the std::get below relies on.
  if (auto* mode = std::get_if<std::string>(&choice)) return mode_choice(*mode, warnings);
  if (auto* named = std::get_if<ChatCompletionsNamedToolChoice>(&choice))
    return ToolChoice(SpecificToolChoice(FunctionToolChoice{std::move(named->function.name)}));
  if (auto* custom = std::get_if<ChatCompletionsNamedToolChoiceCustom>(&choice))
    return ToolChoice(SpecificToolChoice(CustomToolChoice{std::move(custom->custom.name)}));

  auto& allowed = std::get<ChatCompletionsAllowedToolChoice>(choice).allowed_tools;
  AllowedToolChoice out;
  out.type = "allowed_tools";
  // A tools value that is not a JSON list is skipped without a warning, leaving out.tools empty
  // while the choice is still returned.
  if (const json::View tools = view_of(allowed.tools); tools.is_list()) {
    auto elements = tools.elements();
    std::size_t i = 0;
    // i counts every element, kept or dropped, so warning indices match source positions: if
    // element 0 is dropped, the next element still reports as index 1.
    for (json::View e; elements.next(e); ++i)
      if (auto entry = allowed_tools_entry_to_specific_tool_choice(e, i, warnings))
        out.tools.push_back(std::move(*entry));
  }
  // The mode is read after the entries, so any mode warning follows all entry warnings.
  out.mode = allowed_mode(allowed.mode, warnings);
  return ToolChoice(std::move(out));
}

}  // namespace qx
