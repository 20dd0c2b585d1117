#include "open_responses/tools.hpp"

#include "schema/record.hpp"
#include "schema/union.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

// Both option records are read from the tool's JSON value only (the value
// road): members in key order, surplus array elements "fewer elements in
// array".
using UserLocationDesc =
    Record<UserLocation, "UserLocation", Reports::No, Field<"type", &UserLocation::type>,
           Field<"city", &UserLocation::city, ArrayRequired>, Field<"country", &UserLocation::country, ArrayRequired>,
           Field<"region", &UserLocation::region, ArrayRequired>,
           Field<"timezone", &UserLocation::timezone, ArrayRequired>>;
using FiltersDesc = Record<WebSearchFilters, "WebSearchFilters", Reports::No,
                           Field<"allowed_domains", &WebSearchFilters::allowed_domains, Default | SkipEmpty>>;

// Writers only: the tools are read by the lenient reader below.
using FunctionToolDesc = VariantRecord<FunctionTool, "Tool::Function", Field<"name", &FunctionTool::name>,
                                       Field<"description", &FunctionTool::description, ArrayRequired>,
                                       Field<"parameters", &FunctionTool::parameters, ArrayRequired>,
                                       Field<"strict", &FunctionTool::strict, ArrayRequired>,
                                       Field<"defer_loading", &FunctionTool::defer_loading, ArrayRequired>>;
using WebSearchToolDesc =
    VariantRecord<WebSearchTool, "Tool::WebSearch",
                  Field<"search_context_size", &WebSearchTool::search_context_size, ArrayRequired>,
                  Field<"user_location", &WebSearchTool::user_location, ArrayRequired>,
                  Field<"filters", &WebSearchTool::filters, ArrayRequired>>;
using CustomToolDesc = VariantRecord<CustomTool, "Tool::Custom", Field<"name", &CustomTool::name>,
                                     Field<"description", &CustomTool::description, ArrayRequired>,
                                     Field<"format", &CustomTool::format, ArrayRequired>,
                                     Field<"defer_loading", &CustomTool::defer_loading, ArrayRequired>>;
using ToolSearchToolDesc =
    VariantRecord<ToolSearchTool, "Tool::ToolSearch", Field<"description", &ToolSearchTool::description, ArrayRequired>,
                  Field<"execution", &ToolSearchTool::execution, ArrayRequired>,
                  Field<"parameters", &ToolSearchTool::parameters, ArrayRequired>>;
using ToolWriter =
    Tagged<Tool, "Tool", "type", Catch::None, Alt<"function", FunctionTool, FunctionToolDesc>,
           Alt<"web_search", WebSearchTool, WebSearchToolDesc>, Alt<"custom", CustomTool, CustomToolDesc>,
           Alt<"tool_search", ToolSearchTool, ToolSearchToolDesc>>;

}  // namespace

QX_DEFINE_CODEC(::qx::UserLocation, UserLocationDesc)
QX_DEFINE_CODEC(::qx::WebSearchFilters, FiltersDesc)

// A tool is read whole as a JSON value and picked apart by hand, because its
// rules fit no description: a family of type texts ("web_search_*") selects
// one alternative, most members of the wrong kind count as absent instead of
// failing, and a missing or non-string "type" or "name" is a missing field.
Status Codec<Tool>::read(TextIn in, Tool& out) {
  auto v = in.sc.read_value();
  if (!v) return fail(std::move(v.error()));
  auto t = read_tool_value(std::move(*v));
  if (!t) return fail(std::move(t.error()));
  out = std::move(*t);
  return {};
}
Status Codec<Tool>::read(const Content& c, Tool& out, Road) {
  auto t = read_tool_value(json::value_from_content(c));
  if (!t) return fail(std::move(t.error()));
  out = std::move(*t);
  return {};
}
json::Value Codec<Tool>::write(const Tool& v) { return ToolWriter::write(v); }
void Codec<Tool>::write_text(std::string& out, const Tool& v) { ToolWriter::write_text(out, v); }
void Codec<Tool>::write_tagged_text(std::string& out, const Tool& v, std::string_view key, std::string_view tag) {
  write_tagged_with<ToolWriter>(out, v, key, tag);
}
// The lenient reader has no road straight from text.
Status Codec<Tool>::read_variant_text(TextIn, Tool&, const VariantText&) { return fall_back(); }

}  // namespace qx::schema

namespace qx {

namespace {

using json::Value;

// The members are moved out of the tool's value, which the reader owns.
Value* member(Value& v, std::string_view key) {
  auto* o = v.if_object();
  return o ? o->find(key) : nullptr;
}
// Lenient text and bool: kept when of the right kind, absent otherwise.
std::optional<std::string> lenient_text(Value* v) {
  if (v && v->is_string()) return std::move(v->as_string());
  return std::nullopt;
}
std::optional<bool> lenient_bool(const Value* v) {
  if (v && v->is_bool()) return v->as_bool();
  return std::nullopt;
}
// A free value: absent when missing or null, else kept unchanged.
std::optional<Value> free_value(Value* v) {
  if (!v || v->is_null()) return std::nullopt;
  return std::move(*v);
}
json::Status required_name(Value* v, std::string& out) {
  if (!v || !v->is_string()) return json::fail(json::missing_field("name"));
  out = std::move(v->as_string());
  return {};
}
// A typed member: absent when missing or null, else read strictly from the
// JSON value (an enumeration's one-member object form takes null only).
template <class T>
json::Status typed(const Value* v, std::optional<T>& out) {
  if (!v || v->is_null()) return {};
  auto r = schema::read_from_value<T>(*v);
  if (!r) return json::fail(std::move(r.error()));
  out = std::move(*r);
  return {};
}

enum class ToolKind { Function, WebSearch, Custom, ToolSearch };

json::Result<ToolKind> tool_kind(std::string_view t) {
  constexpr std::string_view prefix = "web_search_";
  if (t == "web_search") return ToolKind::WebSearch;
  if (t == "function") return ToolKind::Function;
  if (t.starts_with(prefix)) return ToolKind::WebSearch;
  if (t == "custom") return ToolKind::Custom;
  if (t == "tool_search") return ToolKind::ToolSearch;
  return std::unexpected(json::unknown_variant(t, {"function", "web_search*", "custom", "tool_search"}));
}

}  // namespace

json::Result<Tool> read_tool_value(const Value& v) { return read_tool_value(Value(v)); }

json::Result<Tool> read_tool_value(Value&& v) {
  const Value* type = v.find("type");
  if (!type || !type->is_string()) return std::unexpected(json::missing_field("type"));
  auto kind = tool_kind(type->as_string());
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case ToolKind::Function: {
      FunctionTool t;
      if (auto st = required_name(member(v, "name"), t.name); !st) return std::unexpected(std::move(st.error()));
      t.description = lenient_text(member(v, "description"));
      t.parameters = free_value(member(v, "parameters"));
      t.strict = lenient_bool(member(v, "strict"));
      t.defer_loading = lenient_bool(member(v, "defer_loading"));
      return Tool(std::move(t));
    }
    case ToolKind::WebSearch: {
      WebSearchTool t;
      if (auto st = typed(member(v, "search_context_size"), t.search_context_size); !st)
        return std::unexpected(std::move(st.error()));
      if (auto st = typed(member(v, "user_location"), t.user_location); !st)
        return std::unexpected(std::move(st.error()));
      if (auto st = typed(member(v, "filters"), t.filters); !st) return std::unexpected(std::move(st.error()));
      return Tool(std::move(t));
    }
    case ToolKind::Custom: {
      CustomTool t;
      if (auto st = required_name(member(v, "name"), t.name); !st) return std::unexpected(std::move(st.error()));
      t.description = lenient_text(member(v, "description"));
      t.format = free_value(member(v, "format"));
      t.defer_loading = lenient_bool(member(v, "defer_loading"));
      return Tool(std::move(t));
    }
    case ToolKind::ToolSearch: {
      ToolSearchTool t;
      t.description = lenient_text(member(v, "description"));
      if (auto st = typed(member(v, "execution"), t.execution); !st) return std::unexpected(std::move(st.error()));
      t.parameters = free_value(member(v, "parameters"));
      return Tool(std::move(t));
    }
  }
  return std::unexpected(json::missing_field("type"));
}

}  // namespace qx
