/*
 * Maps the Anthropic Messages request and its nested settings to and from JSON by describing each
 * type once and letting the schema templates do the reading and writing. Record descriptions pair
 * a struct's JSON member names with its fields. Tagged descriptions pick an alternative by the
 * string in "type". Untagged descriptions accept a value in one of several forms, such as a plain
 * string or a list. QX_DEFINE_CODEC binds each description to the type the header declared, and
 * the three functions in qx read text, build a JSON value, or append JSON text through those
 * codecs.
 */
#include "anthropic/request.hpp"

#include "core/payload.hpp"
#include "schema/raw_runs.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

// ---------------------------------------------------------------- messages, system, metadata

using MessageContentDesc = Untagged<AnthropicMessageContent, "AnthropicMessageContent", Form<std::string>,
                                     Form<std::vector<AnthropicInputContentBlock>>>;

using MessageDesc = Record<AnthropicMessage, "AnthropicMessage", Reports::Yes, Field<"role", &AnthropicMessage::role>,
                            Field<"content", &AnthropicMessage::content>>;

using SystemBlockDesc = Record<AnthropicSystemBlock, "AnthropicSystemBlock", Reports::No,
                                Field<"type", &AnthropicSystemBlock::type>, Field<"text", &AnthropicSystemBlock::text>,
                                Field<"cache_control", &AnthropicSystemBlock::cache_control>>;

using SystemDesc =
    Untagged<AnthropicSystem, "AnthropicSystem", Form<std::string>, Form<std::vector<AnthropicSystemBlock>>>;

using MetadataDesc = Record<AnthropicMetadata, "AnthropicMetadata", Reports::Yes,
                             Field<"user_id", &AnthropicMetadata::user_id>>;

// ---------------------------------------------------------------- tool choice, thinking, output

struct ChoiceAutoDesc
    : VariantRecord<
          AnthropicToolChoiceAuto, "AnthropicToolChoice::Auto",
          Field<"disable_parallel_tool_use", &AnthropicToolChoiceAuto::disable_parallel_tool_use>> {};
// Same single optional field as the Auto record; the two structs have identical members, so only
// the tag, "any" versus "auto", tells them apart.
struct ChoiceAnyDesc
    : VariantRecord<
          AnthropicToolChoiceAny, "AnthropicToolChoice::Any",
          Field<"disable_parallel_tool_use", &AnthropicToolChoiceAny::disable_parallel_tool_use>> {};
// name is a plain string in the struct, not optional, while disable_parallel_tool_use stays
// optional as in the other two choices.
struct ChoiceToolDesc
    : VariantRecord<
          AnthropicToolChoiceTool, "AnthropicToolChoice::Tool", Field<"name", &AnthropicToolChoiceTool::name>,
          Field<"disable_parallel_tool_use", &AnthropicToolChoiceTool::disable_parallel_tool_use>> {};
using ChoiceNoneDesc = VariantRecord<AnthropicToolChoiceNone, "AnthropicToolChoice::None">;

using ToolChoiceDesc =
    Tagged<AnthropicToolChoice, "AnthropicToolChoice", "type", Catch::None,
           Alt<"auto", AnthropicToolChoiceAuto, ChoiceAutoDesc>, Alt<"any", AnthropicToolChoiceAny, ChoiceAnyDesc>,
           Alt<"tool", AnthropicToolChoiceTool, ChoiceToolDesc>,
           Alt<"none", AnthropicToolChoiceNone, ChoiceNoneDesc>>;

// Worked example: in {"type":"enabled","budget_tokens":2048,"display":"omitted"}, the "type"
// member is taken by the tagged layer below, and the rest fills AnthropicThinkingEnabled{2048,
// Omitted}, with the display text mapped by the enum codec in the header.
struct EnabledDesc : VariantRecord<AnthropicThinkingEnabled, "AnthropicThinkingConfig::Enabled",
                                    Field<"budget_tokens", &AnthropicThinkingEnabled::budget_tokens>,
                                    Field<"display", &AnthropicThinkingEnabled::display>> {};
using DisabledDesc = VariantRecord<AnthropicThinkingDisabled, "AnthropicThinkingConfig::Disabled">;
// Adaptive declares only display and lists no budget_tokens field; Disabled above declares no
// fields at all.
struct AdaptiveDesc : VariantRecord<AnthropicThinkingAdaptive, "AnthropicThinkingConfig::Adaptive",
                                     Field<"display", &AnthropicThinkingAdaptive::display>> {};

using ThinkingDesc = Tagged<AnthropicThinkingConfig, "AnthropicThinkingConfig", "type", Catch::None,
                             Alt<"enabled", AnthropicThinkingEnabled, EnabledDesc>,
                             Alt<"disabled", AnthropicThinkingDisabled, DisabledDesc>,
                             Alt<"adaptive", AnthropicThinkingAdaptive, AdaptiveDesc>>;

// The schema member is a json::RawValue, so whatever JSON sits there is kept as read rather than
// matched against a shape; "json_schema" is the only tag the format description lists.
struct JsonSchemaDesc : VariantRecord<AnthropicOutputFormatJsonSchema, "AnthropicOutputFormat::JsonSchema",
                                       Field<"schema", &AnthropicOutputFormatJsonSchema::schema>> {};

using OutputFormatDesc = Tagged<AnthropicOutputFormat, "AnthropicOutputFormat", "type", Catch::None,
                                 Alt<"json_schema", AnthropicOutputFormatJsonSchema, JsonSchemaDesc>>;

using OutputConfigDesc = Record<AnthropicOutputConfig, "AnthropicOutputConfig", Reports::Yes,
                                 Field<"effort", &AnthropicOutputConfig::effort>,
                                 Field<"format", &AnthropicOutputConfig::format>>;

// ---------------------------------------------------------------- tools

using ToolDesc =
    Record<AnthropicTool, "AnthropicTool", Reports::No, Field<"name", &AnthropicTool::name>,
           Field<"description", &AnthropicTool::description>,
           Field<"input_schema", &AnthropicTool::input_schema>,
           Field<"cache_control", &AnthropicTool::cache_control>,
           Field<"strict", &AnthropicTool::strict>, Field<"type", &AnthropicTool::type>,
           Field<"defer_loading", &AnthropicTool::defer_loading>>;

using ToolForms = Untagged<AnthropicToolUnion, "AnthropicToolUnion", Form<AnthropicTool>, Form<json::RawValue>>;

// ---------------------------------------------------------------- the request

using R = AnthropicRequest;
using RequestDesc =
    Record<R, "AnthropicRequest", Reports::Yes, Field<"model", &R::model>, Field<"max_tokens", &R::max_tokens>,
           Field<"messages", &R::messages>, Field<"system", &R::system>,
           Field<"temperature", &R::temperature>, Field<"top_p", &R::top_p>,
           Field<"top_k", &R::top_k>, Field<"stop_sequences", &R::stop_sequences>,
           Field<"stream", &R::stream>, Field<"metadata", &R::metadata>,
           Field<"tools", &R::tools>, Field<"tool_choice", &R::tool_choice>,
           Field<"thinking", &R::thinking>, Field<"service_tier", &R::service_tier>,
           Field<"cache_control", &R::cache_control>, Field<"container", &R::container>,
           Field<"inference_geo", &R::inference_geo>,
           Field<"output_config", &R::output_config>>;

}  // namespace

// Each macro defines the codec the header declared for that type, built from the description
// above. Message content relies on the input block codec, which request_blocks.cpp defines and its
// header declares. The tool list uses RawRunListCodec instead of a description, so consecutive raw
// entries that are not objects are packed the way the header's RawRunList describes.
QX_DEFINE_CODEC(AnthropicMessageContent, MessageContentDesc)
QX_DEFINE_CODEC(AnthropicMessage, MessageDesc)
QX_DEFINE_CODEC(AnthropicSystemBlock, SystemBlockDesc)
QX_DEFINE_CODEC(AnthropicSystem, SystemDesc)
QX_DEFINE_CODEC(AnthropicMetadata, MetadataDesc)
QX_DEFINE_CODEC(AnthropicToolChoice, ToolChoiceDesc)
QX_DEFINE_CODEC(AnthropicThinkingConfig, ThinkingDesc)
QX_DEFINE_CODEC(AnthropicOutputFormat, OutputFormatDesc)
QX_DEFINE_CODEC(AnthropicOutputConfig, OutputConfigDesc)
QX_DEFINE_CODEC(AnthropicTool, ToolDesc)
QX_DEFINE_CODEC(AnthropicToolUnion, ToolForms)
QX_DEFINE_CODEC(AnthropicToolUnionList, RawRunListCodec<AnthropicToolUnion>)
QX_DEFINE_CODEC(AnthropicRequest, RequestDesc)

}  // namespace qx::schema

namespace qx {

// Reads the whole request from JSON text, passing parse_payload the Anthropic Messages wire format
// and the request payload kind along with the text.
Outcome<ConversionOutput<AnthropicRequest>> parse_anthropic_request(std::string_view text) {
  return parse_payload<AnthropicRequest>(text, WireFormat::AnthropicMessages, PayloadKind::Request);
}

json::Value write_anthropic_request(const AnthropicRequest& request) {
  // Goes through the same AnthropicRequest codec the parser uses, so field names and tag strings
  // match what parse_anthropic_request reads.
  return schema::write_value(request);
}
// Writes JSON text straight into out through that same codec, appending after whatever out already
// holds.
void append_anthropic_request(std::string& out, const AnthropicRequest& request) { schema::write_text(out, request); }

}  // namespace qx
