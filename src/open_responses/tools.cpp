#include "open_responses/tools.hpp"

#include "schema/declare.hpp"
#include "schema/lookup.hpp"

namespace qx::schema {

namespace {

// Both option records are read from the tool's JSON value only (the value
// road): members in key order, surplus array elements "fewer elements in
// array".
using UserLocationDesc =
    Record<UserLocation, "UserLocation", Reports::No, Field<"type", &UserLocation::type>,
           Field<"city", &UserLocation::city>, Field<"country", &UserLocation::country>,
           Field<"region", &UserLocation::region>,
           Field<"timezone", &UserLocation::timezone>>;
using FiltersDesc = Record<WebSearchFilters, "WebSearchFilters", Reports::No,
                           Field<"allowed_domains", &WebSearchFilters::allowed_domains, Default | SkipEmpty>>;

}  // namespace

namespace {

// A tool is read whole as a JSON value and its members looked up: any type
// beginning "web_search_" is a web search tool, texts and flags of another
// kind count as absent (a name of another kind is missing), free values keep
// anything but null, and the settings of a web search or tool search tool
// are read strictly on the value road.
using FunctionToolDesc =
    VariantRecord<FunctionTool, "Tool::Function", Field<"name", &FunctionTool::name, WrongKindAbsent>,
                  Field<"description", &FunctionTool::description, WrongKindAbsent>,
                  Field<"parameters", &FunctionTool::parameters>,
                  Field<"strict", &FunctionTool::strict, WrongKindAbsent>,
                  Field<"defer_loading", &FunctionTool::defer_loading, WrongKindAbsent>>;
using WebSearchToolDesc =
    VariantRecord<WebSearchTool, "Tool::WebSearch",
                  Field<"search_context_size", &WebSearchTool::search_context_size>,
                  Field<"user_location", &WebSearchTool::user_location, None, OptCodec<UserLocation, UserLocationDesc>>,
                  Field<"filters", &WebSearchTool::filters, None, OptCodec<WebSearchFilters, FiltersDesc>>>;
using CustomToolDesc =
    VariantRecord<CustomTool, "Tool::Custom", Field<"name", &CustomTool::name, WrongKindAbsent>,
                  Field<"description", &CustomTool::description, WrongKindAbsent>,
                  Field<"format", &CustomTool::format>,
                  Field<"defer_loading", &CustomTool::defer_loading, WrongKindAbsent>>;
using ToolSearchToolDesc = VariantRecord<
    ToolSearchTool, "Tool::ToolSearch",
    Field<"description", &ToolSearchTool::description, WrongKindAbsent>,
    Field<"execution", &ToolSearchTool::execution>,
    Field<"parameters", &ToolSearchTool::parameters>>;
using ToolDesc = LookupTagged<Tool, "Tool", "type", Names<"function", "web_search*", "custom", "tool_search">,
                              rules::value, Alt<"function", FunctionTool, FunctionToolDesc>,
                              Alt<"web_search", WebSearchTool, WebSearchToolDesc, "web_search_*">,
                              Alt<"custom", CustomTool, CustomToolDesc>,
                              Alt<"tool_search", ToolSearchTool, ToolSearchToolDesc>>;

}  // namespace

QX_DEFINE_CODEC(::qx::UserLocation, UserLocationDesc)
QX_DEFINE_CODEC(::qx::WebSearchFilters, FiltersDesc)
QX_DEFINE_CODEC(::qx::Tool, ToolDesc)

}  // namespace qx::schema
