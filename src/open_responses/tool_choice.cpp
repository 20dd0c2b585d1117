#include "open_responses/tool_choice.hpp"

#include "open_responses/enums.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using SpecificDesc =
    Tagged<SpecificToolChoice, "SpecificToolChoice", "type", Catch::None,
           Alt<"function", FunctionToolChoice,
               VariantRecord<FunctionToolChoice, "SpecificToolChoice::Function",
                             Field<"name", &FunctionToolChoice::name>>>,
           Alt<"custom", CustomToolChoice,
               VariantRecord<CustomToolChoice, "SpecificToolChoice::Custom", Field<"name", &CustomToolChoice::name>>>>;
using AllowedDesc =
    Record<AllowedToolChoice, "AllowedToolChoice", Reports::No, Field<"type", &AllowedToolChoice::type>,
           Field<"tools", &AllowedToolChoice::tools>, Field<"mode", &AllowedToolChoice::mode>>;
// The forms are read through their descriptions, whose shapes are known
// here, so that a mode word is read straight from the text rather than
// tried against both object forms through a view first.
using ToolChoiceDesc = Untagged<ToolChoice, "ToolChoice", Form<SpecificToolChoice, SpecificDesc>,
                                Form<AllowedToolChoice, AllowedDesc>, Form<ToolChoiceMode>>;

}  // namespace

QX_DEFINE_CODEC(::qx::SpecificToolChoice, SpecificDesc)
QX_DEFINE_CODEC(::qx::AllowedToolChoice, AllowedDesc)
QX_DEFINE_CODEC(::qx::ToolChoice, ToolChoiceDesc)

}  // namespace qx::schema

namespace qx {

}  // namespace qx
