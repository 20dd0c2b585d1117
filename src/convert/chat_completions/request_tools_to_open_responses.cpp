#include "convert/chat_completions/request_tools_to_open_responses.hpp"

#include <utility>
#include <variant>

#include "schema/codec.hpp"

namespace qx {

namespace {

constexpr std::string_view kExpectedObject = "expected object";
constexpr std::string_view kExpectedString = "expected string";
constexpr std::string_view kApproximate = "approximate";
constexpr std::string_view kNormalized = "expected approximate; normalized to approximate";

std::string joined(std::string_view field, std::string_view key) {
  std::string out(field);
  out += '.';
  out += key;
  return out;
}

// The members of an object value by name and kind (the values' containers
// left empty); any other value by its kind alone.
json::Value members_of(const json::RawValue& raw) { return raw.shallow(raw.is_object() ? 1 : 0); }

// A member that is there and not null.
const json::Value* present_member(const json::Object& object, std::string_view key) {
  const json::Value* v = object.find(key);
  return v && !v->is_null() ? v : nullptr;
}

std::optional<WebSearchFilters> filters_from_domains(const json::RawValue& domains, WarningContext& warnings) {
  auto list = string_list_from_json(domains, "domains", warnings);
  if (!list || list->empty()) return std::nullopt;
  return WebSearchFilters{std::move(*list)};
}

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
  out.reserve((tools ? tools->size() : 0) + (web_search_options ? 1 : 0));
  if (tools) {
    for (std::size_t k = 0; k < tools->size(); ++k) {
      auto& tool = (*tools)[k];
      warnings.push_warning_path(indexed_segment("tools", k));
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
  if (web_search_options) out.push_back(web_search_options_to_open_responses_tool(*web_search_options, warnings));
  if (out.empty()) return std::nullopt;
  return out;
}

Tool chat_completions_web_search_tool_to_open_responses(WebSearchInner&& tool, WarningContext& warnings) {
  if (tool.search_content_types)
    warnings.push_warning("search_content_types", WarningAction::Dropped,
                          "not supported in Open Responses web_search tools");
  tool.extra.for_each_member([&](const std::string& key, std::string_view) {
    warnings.push_formatted_warning(key, WarningAction::Dropped, "unsupported web_search field");
  });

  // The settings arrive as canonical text, and each reader below takes only
  // the levels it looks at as a tree: filters its members and the kinds of
  // allowed_domains' elements (2), domains the kinds of its elements (1),
  // user_location its members by kind (1), search_context_size its name or
  // its one member (1). A value of another kind counts by its kind alone.
  WebSearchTool out;
  if (tool.filters) out.filters = web_search_filters_from_json(*tool.filters, warnings);
  if (out.filters) {
    if (tool.domains)
      warnings.push_warning("domains", WarningAction::Dropped,
                            "ignored because filters.allowed_domains was also provided");
  } else if (tool.domains) {
    out.filters = filters_from_domains(*tool.domains, warnings);
  }
  if (tool.search_context_size)
    out.search_context_size = search_context_size_from_json(*tool.search_context_size, warnings);
  if (tool.user_location) out.user_location = user_location_from_json(*tool.user_location, "user_location", warnings);
  return Tool(std::move(out));
}

// Reads two levels: the options' members (by name and kind) and the members
// of user_location; the values below go to the readers above.
Tool web_search_options_to_open_responses_tool(const json::RawValue& raw, WarningContext& warnings) {
  WebSearchTool out;
  json::Value value = members_of(raw);
  const json::Object* object = value.if_object();
  if (!object) {
    warnings.push_warning("web_search_options", WarningAction::Dropped,
                          "expected object; emitted default web_search tool");
    return Tool(std::move(out));
  }
  warnings.push_warning_path("web_search_options");
  if (present_member(*object, "search_context_size"))
    out.search_context_size = search_context_size_from_json(*raw.find("search_context_size"), warnings);
  if (present_member(*object, "user_location")) {
    json::RawValue location = *raw.find("user_location");
    json::Value location_top = members_of(location);
    if (const json::Object* loc = location_top.if_object()) {
      auto* type = loc->find("type");
      if (type && type->is_string() && type->as_string() != kApproximate)
        warnings.push_warning("user_location.type", WarningAction::Changed, kNormalized);
      if (present_member(*loc, "approximate"))
        out.user_location =
            user_location_from_json(*location.find("approximate"), "user_location.approximate", warnings);
    } else {
      warnings.push_warning("user_location", WarningAction::Dropped, kExpectedObject);
    }
  }
  for (auto& m : *object) {
    if (m.key == "search_context_size" || m.key == "user_location") continue;
    warnings.push_formatted_warning(m.key, WarningAction::Dropped, "unsupported web_search_options field");
  }
  warnings.pop_warning_path();
  return Tool(std::move(out));
}

// Reads one level (member names and kinds); allowed_domains goes to the
// string list reader.
std::optional<WebSearchFilters> web_search_filters_from_json(const json::RawValue& raw, WarningContext& warnings) {
  json::Value value = members_of(raw);
  const json::Object* object = value.if_object();
  if (!object) {
    warnings.push_warning("filters", WarningAction::Dropped, kExpectedObject);
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> domains;
  if (present_member(*object, "allowed_domains"))
    domains = string_list_from_json(*raw.find("allowed_domains"), "filters.allowed_domains", warnings);
  for (auto& m : *object) {
    if (m.key == "allowed_domains") continue;
    warnings.push_formatted_warning(joined("filters", m.key), WarningAction::Dropped,
                                    "unsupported web_search filter field");
  }
  if (!domains || domains->empty()) return std::nullopt;
  return WebSearchFilters{std::move(*domains)};
}

// Reads one level: the elements are taken when strings, otherwise told
// apart by kind only.
std::optional<std::vector<std::string>> string_list_from_json(const json::RawValue& raw, std::string_view field,
                                                              WarningContext& warnings) {
  json::Value value = raw.shallow(raw.is_array() ? 1 : 0);
  const json::Array* array = value.if_array();
  if (!array) {
    warnings.push_warning(field, WarningAction::Dropped, "expected array of strings");
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    if (auto* s = (*array)[i].if_string())
      out.push_back(*s);
    else
      warnings.push_formatted_warning(indexed_segment(field, i), WarningAction::Dropped, std::string(kExpectedString));
  }
  return out;
}

// Reads one level: its members are taken when strings, otherwise told apart
// by kind only.
std::optional<UserLocation> user_location_from_json(const json::RawValue& raw, std::string_view field,
                                                    WarningContext& warnings) {
  json::Value value = members_of(raw);
  const json::Object* object = value.if_object();
  if (!object) {
    warnings.push_warning(field, WarningAction::Dropped, kExpectedObject);
    return std::nullopt;
  }
  if (auto* type = present_member(*object, "type")) {
    if (!type->is_string())
      warnings.push_formatted_warning(joined(field, "type"), WarningAction::Dropped, std::string(kExpectedString));
    else if (type->as_string() != kApproximate)
      warnings.push_formatted_warning(joined(field, "type"), WarningAction::Dropped, std::string(kNormalized));
  }
  UserLocation out;
  out.type = kApproximate;
  out.city = string_member_from_json(*object, field, "city", warnings);
  out.country = string_member_from_json(*object, field, "country", warnings);
  out.region = string_member_from_json(*object, field, "region", warnings);
  out.timezone = string_member_from_json(*object, field, "timezone", warnings);
  return out;
}

std::optional<std::string> string_member_from_json(const json::Object& object, std::string_view field,
                                                   std::string_view key, WarningContext& warnings) {
  const json::Value* v = present_member(object, key);
  if (!v) return std::nullopt;
  if (auto* s = v->if_string()) return *s;
  warnings.push_formatted_warning(joined(field, key), WarningAction::Dropped, std::string(kExpectedString));
  return std::nullopt;
}

// The enumeration reads a name, or an object of one member whose value is
// null or {} (other values are described by kind only): one level, where the
// one member's object, when it has members, stands as an object of one null.
std::optional<SearchContextSize> search_context_size_from_json(const json::RawValue& raw, WarningContext& warnings) {
  json::Value value = members_of(raw);
  if (json::Object* object = value.if_object(); object && object->size() == 1 && object->begin()->value.is_object()) {
    if (!raw.find(object->begin()->key)->is_empty_object()) {
      json::Object inner;
      inner.insert("", json::Value());
      object->begin()->value = json::Value(std::move(inner));
    }
  }
  return search_context_size_from_json(value, warnings);
}

std::optional<SearchContextSize> search_context_size_from_json(const json::Value& value, WarningContext& warnings) {
  auto size = schema::read_from_value<SearchContextSize>(value);
  if (size) return *size;
  warnings.push_formatted_warning("search_context_size", WarningAction::Dropped,
                                  "invalid search_context_size value: " + size.error().text());
  return std::nullopt;
}

}  // namespace qx
