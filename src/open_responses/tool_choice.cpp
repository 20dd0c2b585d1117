#include "open_responses/tool_choice.hpp"

#include "open_responses/enums.hpp"
#include "schema/record.hpp"
#include "schema/union.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using SpecificDesc =
    Tagged<SpecificToolChoice, "SpecificToolChoice", "type", Catch::None,
           Alt<"function", FunctionToolChoice,
               VariantRecord<FunctionToolChoice, "SpecificToolChoice::Function",
                             Field<"name", &FunctionToolChoice::name, ArrayRequired>>>,
           Alt<"custom", CustomToolChoice,
               VariantRecord<CustomToolChoice, "SpecificToolChoice::Custom", Field<"name", &CustomToolChoice::name>>>>;
using AllowedDesc =
    Record<AllowedToolChoice, "AllowedToolChoice", Reports::No, Field<"type", &AllowedToolChoice::type>,
           Field<"tools", &AllowedToolChoice::tools>, Field<"mode", &AllowedToolChoice::mode, ArrayRequired>>;
using ToolChoiceDesc = Untagged<ToolChoice, "ToolChoice", Form<SpecificToolChoice>, Form<AllowedToolChoice>,
                                Form<ToolChoiceMode>>;

}  // namespace

QX_DEFINE_CODEC(::qx::SpecificToolChoice, SpecificDesc)
QX_DEFINE_CODEC(::qx::AllowedToolChoice, AllowedDesc)
QX_DEFINE_CODEC(::qx::ToolChoice, ToolChoiceDesc)

}  // namespace qx::schema

namespace qx {

json::Result<ToolChoice> read_tool_choice_buffered(const json::Content& c) {
  return schema::read_from_content<ToolChoice>(c);
}
json::Value write_tool_choice(const ToolChoice& t) { return schema::write_value(t); }
json::Value write_specific_tool_choice(const SpecificToolChoice& t) { return schema::write_value(t); }
json::Value write_tool_choice_mode(ToolChoiceMode m) { return schema::write_value(m); }

}  // namespace qx
