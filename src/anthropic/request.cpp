#include "anthropic/request.hpp"

#include "payload.hpp"
#include "schema/record.hpp"
#include "schema/union.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

// ---------------------------------------------------------------- messages, system, metadata

using MessageContentCodec = Untagged<AnthropicMessageContent, "AnthropicMessageContent", Form<std::string>,
                                     Form<std::vector<AnthropicInputContentBlock>>>;

using MessageCodec = Record<AnthropicMessage, "AnthropicMessage", Reports::Yes, Field<"role", &AnthropicMessage::role>,
                            Field<"content", &AnthropicMessage::content>>;

using SystemBlockCodec = Record<AnthropicSystemBlock, "AnthropicSystemBlock", Reports::No,
                                Field<"type", &AnthropicSystemBlock::type>, Field<"text", &AnthropicSystemBlock::text>,
                                Field<"cache_control", &AnthropicSystemBlock::cache_control, ArrayRequired>>;

using SystemCodec =
    Untagged<AnthropicSystem, "AnthropicSystem", Form<std::string>, Form<std::vector<AnthropicSystemBlock>>>;

using MetadataCodec = Record<AnthropicMetadata, "AnthropicMetadata", Reports::Yes,
                             Field<"user_id", &AnthropicMetadata::user_id, ArrayRequired>>;

// ---------------------------------------------------------------- tool choice, thinking, output

struct ChoiceAutoCodec
    : VariantRecord<
          AnthropicToolChoiceAuto, "AnthropicToolChoice::Auto",
          Field<"disable_parallel_tool_use", &AnthropicToolChoiceAuto::disable_parallel_tool_use, ArrayRequired>> {};
struct ChoiceAnyCodec
    : VariantRecord<
          AnthropicToolChoiceAny, "AnthropicToolChoice::Any",
          Field<"disable_parallel_tool_use", &AnthropicToolChoiceAny::disable_parallel_tool_use, ArrayRequired>> {};
struct ChoiceToolCodec
    : VariantRecord<
          AnthropicToolChoiceTool, "AnthropicToolChoice::Tool", Field<"name", &AnthropicToolChoiceTool::name>,
          Field<"disable_parallel_tool_use", &AnthropicToolChoiceTool::disable_parallel_tool_use, ArrayRequired>> {};
using ChoiceNoneCodec = VariantRecord<AnthropicToolChoiceNone, "AnthropicToolChoice::None">;

using ToolChoiceCodec =
    Tagged<AnthropicToolChoice, "AnthropicToolChoice", "type", Catch::None,
           Alt<"auto", AnthropicToolChoiceAuto, ChoiceAutoCodec>, Alt<"any", AnthropicToolChoiceAny, ChoiceAnyCodec>,
           Alt<"tool", AnthropicToolChoiceTool, ChoiceToolCodec>,
           Alt<"none", AnthropicToolChoiceNone, ChoiceNoneCodec>>;

struct EnabledCodec : VariantRecord<AnthropicThinkingEnabled, "AnthropicThinkingConfig::Enabled",
                                    Field<"budget_tokens", &AnthropicThinkingEnabled::budget_tokens>,
                                    Field<"display", &AnthropicThinkingEnabled::display, ArrayRequired>> {};
using DisabledCodec = VariantRecord<AnthropicThinkingDisabled, "AnthropicThinkingConfig::Disabled">;
struct AdaptiveCodec : VariantRecord<AnthropicThinkingAdaptive, "AnthropicThinkingConfig::Adaptive",
                                     Field<"display", &AnthropicThinkingAdaptive::display, ArrayRequired>> {};

using ThinkingCodec = Tagged<AnthropicThinkingConfig, "AnthropicThinkingConfig", "type", Catch::None,
                             Alt<"enabled", AnthropicThinkingEnabled, EnabledCodec>,
                             Alt<"disabled", AnthropicThinkingDisabled, DisabledCodec>,
                             Alt<"adaptive", AnthropicThinkingAdaptive, AdaptiveCodec>>;

struct JsonSchemaCodec : VariantRecord<AnthropicOutputFormatJsonSchema, "AnthropicOutputFormat::JsonSchema",
                                       Field<"schema", &AnthropicOutputFormatJsonSchema::schema>> {};

using OutputFormatCodec = Tagged<AnthropicOutputFormat, "AnthropicOutputFormat", "type", Catch::None,
                                 Alt<"json_schema", AnthropicOutputFormatJsonSchema, JsonSchemaCodec>>;

using OutputConfigCodec = Record<AnthropicOutputConfig, "AnthropicOutputConfig", Reports::Yes,
                                 Field<"effort", &AnthropicOutputConfig::effort, ArrayRequired>,
                                 Field<"format", &AnthropicOutputConfig::format, ArrayRequired>>;

// ---------------------------------------------------------------- tools

using ToolCodec =
    Record<AnthropicTool, "AnthropicTool", Reports::No, Field<"name", &AnthropicTool::name>,
           Field<"description", &AnthropicTool::description, ArrayRequired>,
           Field<"input_schema", &AnthropicTool::input_schema>,
           Field<"cache_control", &AnthropicTool::cache_control, ArrayRequired>,
           Field<"strict", &AnthropicTool::strict, ArrayRequired>, Field<"type", &AnthropicTool::type, ArrayRequired>,
           Field<"defer_loading", &AnthropicTool::defer_loading, ArrayRequired>>;

using ToolUnionCodec = Untagged<AnthropicToolUnion, "AnthropicToolUnion", Form<AnthropicTool>, Form<json::Value>>;

// ---------------------------------------------------------------- the request

using R = AnthropicRequest;
using RequestCodec =
    Record<R, "AnthropicRequest", Reports::Yes, Field<"model", &R::model>, Field<"max_tokens", &R::max_tokens>,
           Field<"messages", &R::messages>, Field<"system", &R::system, ArrayRequired>,
           Field<"temperature", &R::temperature, ArrayRequired>, Field<"top_p", &R::top_p, ArrayRequired>,
           Field<"top_k", &R::top_k, ArrayRequired>, Field<"stop_sequences", &R::stop_sequences, ArrayRequired>,
           Field<"stream", &R::stream, ArrayRequired>, Field<"metadata", &R::metadata, ArrayRequired>,
           Field<"tools", &R::tools, ArrayRequired>, Field<"tool_choice", &R::tool_choice, ArrayRequired>,
           Field<"thinking", &R::thinking, ArrayRequired>, Field<"service_tier", &R::service_tier, ArrayRequired>,
           Field<"cache_control", &R::cache_control, ArrayRequired>, Field<"container", &R::container, ArrayRequired>,
           Field<"inference_geo", &R::inference_geo, ArrayRequired>,
           Field<"output_config", &R::output_config, ArrayRequired>>;

}  // namespace


QX_DEFINE_CODEC(AnthropicMessageContent, MessageContentCodec)
QX_DEFINE_CODEC(AnthropicMessage, MessageCodec)
QX_DEFINE_CODEC(AnthropicSystemBlock, SystemBlockCodec)
QX_DEFINE_CODEC(AnthropicSystem, SystemCodec)
QX_DEFINE_CODEC(AnthropicMetadata, MetadataCodec)
QX_DEFINE_CODEC(AnthropicToolChoice, ToolChoiceCodec)
QX_DEFINE_CODEC(AnthropicThinkingConfig, ThinkingCodec)
QX_DEFINE_CODEC(AnthropicOutputFormat, OutputFormatCodec)
QX_DEFINE_CODEC(AnthropicOutputConfig, OutputConfigCodec)
QX_DEFINE_CODEC(AnthropicTool, ToolCodec)
QX_DEFINE_CODEC(AnthropicToolUnion, ToolUnionCodec)
QX_DEFINE_CODEC(AnthropicRequest, RequestCodec)


}  // namespace qx::schema

namespace qx {

Outcome<ConversionOutput<AnthropicRequest>> parse_anthropic_request(std::string_view text) {
  return parse_payload<AnthropicRequest>(text, WireFormat::AnthropicMessages, PayloadKind::Request);
}

json::Value write_anthropic_request(const AnthropicRequest& request) {
  return schema::write_value(request);
}
void append_anthropic_request(std::string& out, const AnthropicRequest& request) { schema::write_text(out, request); }

}  // namespace qx
