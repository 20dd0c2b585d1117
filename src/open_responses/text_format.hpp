// The form in which the model is to answer: plain text, any JSON object, or
// JSON following a given schema. The `format` of a request's or response's
// text settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/raw_value.hpp"
#include "json/value.hpp"
#include "schema/declare.hpp"

namespace qx {

struct TextFormatText {};
struct TextFormatJsonObject {};
struct TextFormatJsonSchema {
  std::string name;
  std::optional<std::string> description;
  std::optional<json::RawValue> schema;  // kept exactly as read; null reads as absent
  std::optional<bool> strict;
};

struct TextFormat : std::variant<TextFormatText, TextFormatJsonObject, TextFormatJsonSchema> {
  using variant::variant;
};

enum class JsonSchemaField : std::uint8_t { Name, Description, Schema, Strict };
// Which member of a json_schema format a name denotes; nothing for others.
std::optional<JsonSchemaField> identify_json_schema_field(std::string_view name);

}  // namespace qx

namespace qx::schema {

// On the text road the tag must be a string; from content (a buffered value,
// also the response inside a stream event) it may be the variant's position.
QX_DECLARE_CODEC(::qx::TextFormat);

}  // namespace qx::schema
