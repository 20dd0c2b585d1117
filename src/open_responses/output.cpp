/*
 * Specializes Codec for each output item struct as a VariantRecord, then joins them into
 * OutputItemUnion, tagged by "type". Each record lists its fields in the same order as its
 * struct's members, with no codec overrides, unlike the input items. Catch::Last makes the final
 * alternative, Unknown, take any tag outside the nine known kinds. The union becomes
 * Codec<OutputItem>, which reads the elements of a response's output list. write_output_item is
 * the only function here, and it writes through that codec.
 */
#include "open_responses/output.hpp"

#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

// Role and status have no NullIfAbsent or override here, so they go through the plain enum codecs.
// This is unlike the input message, which uses ItemEnum.
template <>
struct Codec<OutputItemMessage>
    : VariantRecord<OutputItemMessage, "OutputItem::Message", Field<"id", &OutputItemMessage::id>,
                    Field<"status", &OutputItemMessage::status>, Field<"role", &OutputItemMessage::role>,
                    Field<"content", &OutputItemMessage::content>> {};

// Arguments is a plain string field, so the text is carried without being parsed as JSON.
template <>
struct Codec<OutputItemFunctionCall>
    : VariantRecord<OutputItemFunctionCall, "OutputItem::FunctionCall", Field<"id", &OutputItemFunctionCall::id>,
                    Field<"call_id", &OutputItemFunctionCall::call_id>, Field<"name", &OutputItemFunctionCall::name>,
                    Field<"arguments", &OutputItemFunctionCall::arguments>,
                    Field<"status", &OutputItemFunctionCall::status>> {};

// The output member goes through FunctionCallOutputValue's own codec.
template <>
struct Codec<OutputItemFunctionCallOutput>
    : VariantRecord<OutputItemFunctionCallOutput, "OutputItem::FunctionCallOutput",
                    Field<"id", &OutputItemFunctionCallOutput::id>,
                    Field<"call_id", &OutputItemFunctionCallOutput::call_id>,
                    Field<"output", &OutputItemFunctionCallOutput::output>,
                    Field<"status", &OutputItemFunctionCallOutput::status>> {};

// Has the same shape as the function call, with input in place of arguments.
template <>
struct Codec<OutputItemCustomToolCall>
    : VariantRecord<OutputItemCustomToolCall, "OutputItem::CustomToolCall", Field<"id", &OutputItemCustomToolCall::id>,
                    Field<"call_id", &OutputItemCustomToolCall::call_id>,
                    Field<"name", &OutputItemCustomToolCall::name>, Field<"input", &OutputItemCustomToolCall::input>,
                    Field<"status", &OutputItemCustomToolCall::status>> {};

// Shares FunctionCallOutputValue with the function call output.
template <>
struct Codec<OutputItemCustomToolCallOutput>
    : VariantRecord<OutputItemCustomToolCallOutput, "OutputItem::CustomToolCallOutput",
                    Field<"id", &OutputItemCustomToolCallOutput::id>,
                    Field<"call_id", &OutputItemCustomToolCallOutput::call_id>,
                    Field<"output", &OutputItemCustomToolCallOutput::output>,
                    Field<"status", &OutputItemCustomToolCallOutput::status>> {};

// Content is optional, so it can be left unset, while summary is always present.
template <>
struct Codec<OutputItemReasoning>
    : VariantRecord<OutputItemReasoning, "OutputItem::Reasoning", Field<"id", &OutputItemReasoning::id>,
                    Field<"summary", &OutputItemReasoning::summary>,
                    Field<"content", &OutputItemReasoning::content>,
                    Field<"encrypted_content", &OutputItemReasoning::encrypted_content>> {};

// Status uses WebSearchStatus rather than ItemStatus.
template <>
struct Codec<OutputItemWebSearchCall>
    : VariantRecord<OutputItemWebSearchCall, "OutputItem::WebSearchCall", Field<"id", &OutputItemWebSearchCall::id>,
                    Field<"status", &OutputItemWebSearchCall::status>,
                    Field<"action", &OutputItemWebSearchCall::action>> {};

// Arguments is a json::RawValue, so any JSON value, null included, passes through.
template <>
struct Codec<OutputItemToolSearchCall>
    : VariantRecord<OutputItemToolSearchCall, "OutputItem::ToolSearchCall", Field<"id", &OutputItemToolSearchCall::id>,
                    Field<"call_id", &OutputItemToolSearchCall::call_id>,
                    Field<"arguments", &OutputItemToolSearchCall::arguments>,
                    Field<"execution", &OutputItemToolSearchCall::execution>,
                    Field<"status", &OutputItemToolSearchCall::status>> {};

// Tools reuses the Tool codec that requests and responses use.
template <>
struct Codec<OutputItemToolSearchOutput>
    : VariantRecord<OutputItemToolSearchOutput, "OutputItem::ToolSearchOutput",
                    Field<"id", &OutputItemToolSearchOutput::id>,
                    Field<"call_id", &OutputItemToolSearchOutput::call_id>,
                    Field<"tools", &OutputItemToolSearchOutput::tools>,
                    Field<"execution", &OutputItemToolSearchOutput::execution>,
                    Field<"status", &OutputItemToolSearchOutput::status>> {};

// Has no Field, so none of an unknown item's members are read into it, and writing produces only
// the tag.
template <>
struct Codec<OutputItemUnknown> : VariantRecord<OutputItemUnknown, "OutputItem::Unknown"> {};

namespace {

using OutputItemUnion =
    Tagged<OutputItem, "OutputItem", "type", Catch::Last, Alt<"message", OutputItemMessage>,
           Alt<"function_call", OutputItemFunctionCall>, Alt<"function_call_output", OutputItemFunctionCallOutput>,
           Alt<"custom_tool_call", OutputItemCustomToolCall>,
           Alt<"custom_tool_call_output", OutputItemCustomToolCallOutput>, Alt<"reasoning", OutputItemReasoning>,
           Alt<"web_search_call", OutputItemWebSearchCall>, Alt<"tool_search_call", OutputItemToolSearchCall>,
           Alt<"tool_search_output", OutputItemToolSearchOutput>, Alt<"Unknown", OutputItemUnknown>>;

}  // namespace

// The Alt tags run in the variant's order, so "reasoning" selects the sixth alternative. A tag
// such as "image_generation_call" matches none and, through Catch::Last, reads as Unknown. Any new
// kind must be inserted before Unknown so that Unknown stays last.
QX_DEFINE_CODEC(OutputItem, OutputItemUnion)

}  // namespace qx::schema

namespace qx {

// Calls the codec directly; it is the same one used for each element of a response's output.
json::Value write_output_item(const OutputItem& item) { return schema::Codec<OutputItem>::write(item); }

}  // namespace qx
