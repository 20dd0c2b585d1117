/*
 * Builds Open Responses tools from Chat Completions tool definitions and the request-level
 * web_search_options. Function and custom definitions are moved field by field. Web search
 * settings arrive as raw JSON and are read through json::View objects by small readers for
 * filters, string lists, user location, string members and context size. Each reader warns on its
 * own field path and gives nothing for input it cannot use, while the tool itself is still
 * emitted. The entry points push a warning path segment before working and pop it afterwards, so
 * any early return between them must keep that pairing.
 */
#include "convert/chat_completions/request_tools_to_open_responses.hpp"

#include <utility>
#include <variant>

#include "convert/free_value.hpp"
#include "schema/codec.hpp"

namespace qx {

namespace {

// Warning texts shared by the readers. kNormalized is used both for a location type that is
// changed and for one that is dropped.
constexpr std::string_view kExpectedObject = "expected object";
constexpr std::string_view kExpectedString = "expected string";
constexpr std::string_view kApproximate = "approximate";
constexpr std::string_view kNormalized = "expected approximate; normalized to approximate";

// Builds a dotted field path; for example joined("filters", "mode") gives "filters.mode".
std::string joined(std::string_view field, std::string_view key) {
  std::string out(field);
  out += '.';
  out += key;
  return out;
}

// An unusable or empty domains list gives no filters at all, so an empty list is treated the same
// as absent domains.
std::optional<WebSearchFilters> filters_from_domains(const json::RawValue& domains, WarningContext& warnings) {
  auto list = string_list_from_json(view_of(domains), "domains", warnings);
  if (!list || list->empty()) return std::nullopt;
  return WebSearchFilters{std::move(*list)};
}

// Moves the definition fields across; strict is copied as a plain value.
Tool function_tool(ChatCompletionsFunctionDef&& def) {
  FunctionTool t;
  t.name = std::move(def.name);
  t.description = std::move(def.description);
  t.parameters = std::move(def.parameters);
  t.strict = def.strict;
  return Tool(std::move(t));
}

Tool custom_tool(ChatCompletionsCustomToolDef&& def) {
  CustomTool t;
  t.name = std::move(def.name);
  t.description = std::move(def.description);
  t.format = std::move(def.format);
  return Tool(std::move(t));
}

}  // namespace

std::optional<std::vector<Tool>> chat_completions_tools_to_open_responses(
    std::optional<std::vector<ChatCompletionsTool>>&& tools, std::optional<json::RawValue>&& web_search_options,
    WarningContext& warnings) {
  std::vector<Tool> out;
  // Reserves one slot per source tool plus one for the tool made from web_search_options.
  out.reserve((tools ? tools->size() : 0) + (web_search_options ? 1 : 0));
  if (tools) {
    for (std::size_t k = 0; k < tools->size(); ++k) {
      auto& tool = (*tools)[k];
      // tools[k] stays on the warning path only while this tool converts; the pop below must run
      // for every tool.
      warnings.push_warning_path("tools", k);
      // Anything that is neither a function nor a custom tool is taken as the inline web search
      // form.
      if (auto* f = std::get_if<ChatCompletionsFunctionTool>(&tool))
        out.push_back(function_tool(std::move(f->function)));
      else if (auto* c = std::get_if<ChatCompletionsCustomTool>(&tool))
        out.push_back(custom_tool(std::move(c->custom)));
      else
        out.push_back(chat_completions_web_search_tool_to_open_responses(std::move(std::get<WebSearchInner>(tool)),
                                                                          warnings));
      warnings.pop_warning_path();
    }
  }
  // The options tool is appended after all listed tools. It is appended even when the options are
  // not an object, since a default tool is emitted then.
  if (web_search_options) out.push_back(web_search_options_to_open_responses_tool(*web_search_options, warnings));
  // No tools and no options together give nothing rather than an empty list.
  if (out.empty()) return std::nullopt;
  return out;
}

Tool chat_completions_web_search_tool_to_open_responses(WebSearchInner&& tool, WarningContext& warnings) {
  // search_content_types has no counterpart and is only reported. Every member of extra is
  // reported by its key, and none is kept.
  if (tool.search_content_types)
    warnings.push_warning("search_content_types", WarningAction::Dropped,
                          "not supported in Open Responses web_search tools");
  if (const json::View extra = view_of(tool.extra); extra.is_object()) {
    auto members = extra.members();
    std::string_view key;
    for (json::View value; members.next(key, value);)
      warnings.push_formatted_warning(key, WarningAction::Dropped, "unsupported web_search field");
  }

  // The settings arrive as canonical text; each reader below looks into its
  // value through a view of that text.
  WebSearchTool out;
  // Explicit filters win. When they yield usable filters, domains are ignored with a warning; when
  // they are absent or unusable, domains are used instead. For example, filters with an empty
  // allowed_domains plus domains ["a.com"] gives filters built from domains.
  if (tool.filters) out.filters = web_search_filters_from_json(view_of(*tool.filters), warnings);
  if (out.filters) {
    if (tool.domains)
      warnings.push_warning("domains", WarningAction::Dropped,
                            "ignored because filters.allowed_domains was also provided");
  } else if (tool.domains) {
    out.filters = filters_from_domains(*tool.domains, warnings);
  }
  // Context size and location are each read only when present, through a view of their raw text.
  if (tool.search_context_size)
    out.search_context_size = search_context_size_from_json(view_of(*tool.search_context_size), warnings);
  if (tool.user_location)
    out.user_location = user_location_from_json(view_of(*tool.user_location), "user_location", warnings);
  return Tool(std::move(out));
}

// The options' members by name and kind, and the members of user_location;
// the values below go to the readers above.
Tool web_search_options_to_open_responses_tool(const json::RawValue& raw, WarningContext& warnings) {
  WebSearchTool out;
  const json::View object = view_of(raw);
  // A non-object value still yields a default web_search tool with one warning, and no path is
  // pushed in that case.
  if (!object.is_object()) {
    warnings.push_warning("web_search_options", WarningAction::Dropped,
                          "expected object; emitted default web_search tool");
    return Tool(std::move(out));
  }
  // From here until the pop at the end, warnings raised by the readers fall under
  // web_search_options.
  warnings.push_warning_path("web_search_options");
  if (auto size = present_member_of(object, "search_context_size"))
    out.search_context_size = search_context_size_from_json(*size, warnings);
  if (auto location = present_member_of(object, "user_location")) {
    if (location->is_object()) {
      // The type only warns when it is a string other than approximate; a missing or non-string
      // type passes silently here.
      auto type = string_of(member_of(*location, "type"));
      if (type && *type != kApproximate)
        warnings.push_warning("user_location.type", WarningAction::Changed, kNormalized);
      // Only the nested approximate object is read. Members of user_location other than type and
      // approximate are neither read nor reported.
      if (auto approximate = present_member_of(*location, "approximate"))
        out.user_location = user_location_from_json(*approximate, "user_location.approximate", warnings);
    } else {
      warnings.push_warning("user_location", WarningAction::Dropped, kExpectedObject);
    }
  }
  // This second pass reports each member except the two handled above. Those two are skipped even
  // when their values were unusable, since their readers or the branch above already warned.
  auto members = object.members();
  std::string_view key;
  for (json::View value; members.next(key, value);) {
    if (key == "search_context_size" || key == "user_location") continue;
    warnings.push_formatted_warning(key, WarningAction::Dropped, "unsupported web_search_options field");
  }
  warnings.pop_warning_path();
  return Tool(std::move(out));
}

// Member names and kinds; allowed_domains goes to the string list reader.
std::optional<WebSearchFilters> web_search_filters_from_json(const json::View& object, WarningContext& warnings) {
  // A non-object filters value gives no filters.
  if (!object.is_object()) {
    warnings.push_warning("filters", WarningAction::Dropped, kExpectedObject);
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> domains;
  // string_list_from_json warns on the field it is given, so its warnings carry the full
  // filters.allowed_domains path.
  if (auto allowed = present_member_of(object, "allowed_domains"))
    domains = string_list_from_json(*allowed, "filters.allowed_domains", warnings);
  auto members = object.members();
  std::string_view key;
  for (json::View value; members.next(key, value);) {
    if (key == "allowed_domains") continue;
    warnings.push_formatted_warning(joined("filters", key), WarningAction::Dropped,
                                    "unsupported web_search filter field");
  }
  // A present but empty allowed_domains list gives no filters, the same as an absent one.
  if (!domains || domains->empty()) return std::nullopt;
  return WebSearchFilters{std::move(*domains)};
}

// The elements are taken when strings, otherwise told apart by kind only.
std::optional<std::vector<std::string>> string_list_from_json(const json::View& array, std::string_view field,
                                                              WarningContext& warnings) {
  // A non-array gives nothing. Otherwise string elements are kept and others are dropped one by
  // one: ["a", 1, "b"] gives ["a","b"] with one warning for index 1. An empty array gives an empty
  // list, not nothing.
  if (!array.is_list()) {
    warnings.push_warning(field, WarningAction::Dropped, "expected array of strings");
    return std::nullopt;
  }
  std::vector<std::string> out;
  auto elements = array.elements();
  std::size_t i = 0;
  for (json::View e; elements.next(e); ++i) {
    if (e.is_text())
      out.push_back(e.string());
    else
      warnings.push_formatted_warning(indexed_segment(field, i), WarningAction::Dropped, std::string(kExpectedString));
  }
  return out;
}

// The members are taken when strings, otherwise told apart by kind only.
std::optional<UserLocation> user_location_from_json(const json::View& object, std::string_view field,
                                                    WarningContext& warnings) {
  if (!object.is_object()) {
    warnings.push_warning(field, WarningAction::Dropped, kExpectedObject);
    return std::nullopt;
  }
  // A wrong type never stops the read, because the result's type is forced to approximate whatever
  // the input said.
  if (auto type = present_member_of(object, "type")) {
    if (!type->is_text())
      warnings.push_formatted_warning(joined(field, "type"), WarningAction::Dropped, std::string(kExpectedString));
    else if (type->string() != kApproximate)
      warnings.push_formatted_warning(joined(field, "type"), WarningAction::Dropped, std::string(kNormalized));
  }
  UserLocation out;
  out.type = kApproximate;
  // Each of the four members is absent when missing and is dropped with a warning when it is not a
  // string.
  out.city = string_member_from_json(object, field, "city", warnings);
  out.country = string_member_from_json(object, field, "country", warnings);
  out.region = string_member_from_json(object, field, "region", warnings);
  out.timezone = string_member_from_json(object, field, "timezone", warnings);
  return out;
}

std::optional<std::string> string_member_from_json(const json::View& object, std::string_view field,
                                                   std::string_view key, WarningContext& warnings) {
  auto v = present_member_of(object, key);
  if (!v) return std::nullopt;
  if (v->is_text()) return v->string();
  warnings.push_formatted_warning(joined(field, key), WarningAction::Dropped, std::string(kExpectedString));
  return std::nullopt;
}

// Read as the enumeration is read from any JSON value (a name, or an object
// of one member whose value is null), through the view of its canonical
// text, which is the text that reading from its JSON value goes through.
std::optional<SearchContextSize> search_context_size_from_json(const json::View& value, WarningContext& warnings) {
  // value.source() is the canonical text of the value, read with the general value rules. Both a
  // bare name and a one-member object with a null value are accepted, and on failure the reader's
  // error text is appended to the warning.
  auto size = schema::read_from_text<SearchContextSize>(value.source(), schema::rules::value);
  if (size) return *size;
  warnings.push_formatted_warning("search_context_size", WarningAction::Dropped,
                                  "invalid search_context_size value: " + size.error().text());
  return std::nullopt;
}

}  // namespace qx
