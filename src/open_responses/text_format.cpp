#include "open_responses/text_format.hpp"

#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using JsonSchemaDesc =
    VariantRecord<TextFormatJsonSchema, "TextFormat::JsonSchema", Field<"name", &TextFormatJsonSchema::name>,
                  Field<"description", &TextFormatJsonSchema::description>,
                  Field<"schema", &TextFormatJsonSchema::schema>,
                  Field<"strict", &TextFormatJsonSchema::strict>>;
// A text format met in content is always a buffered copy, whichever road
// brought it (a stream event's response included), so integer tags hold.
using TextFormatDesc = ContentTagRules<
    rules::buffered,
    Tagged<TextFormat, "TextFormat", "type", Catch::None,
           Alt<"text", TextFormatText, VariantRecord<TextFormatText, "TextFormat::Text">>,
           Alt<"json_object", TextFormatJsonObject, VariantRecord<TextFormatJsonObject, "TextFormat::JsonObject">>,
           Alt<"json_schema", TextFormatJsonSchema, JsonSchemaDesc>>>;

}  // namespace

QX_DEFINE_CODEC(TextFormat, TextFormatDesc)

}  // namespace qx::schema

namespace qx {

// JsonSchemaField names the description's members by position.
static_assert(schema::JsonSchemaDesc::N == 4 && schema::JsonSchemaDesc::names[0] == "name" &&
              schema::JsonSchemaDesc::names[1] == "description" && schema::JsonSchemaDesc::names[2] == "schema" &&
              schema::JsonSchemaDesc::names[3] == "strict" && static_cast<int>(JsonSchemaField::Name) == 0 &&
              static_cast<int>(JsonSchemaField::Description) == 1 && static_cast<int>(JsonSchemaField::Schema) == 2 &&
              static_cast<int>(JsonSchemaField::Strict) == 3);

std::optional<JsonSchemaField> identify_json_schema_field(std::string_view name) {
  auto& names = schema::JsonSchemaDesc::names;
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (names[i] == name) return static_cast<JsonSchemaField>(i);
  return std::nullopt;
}

}  // namespace qx
