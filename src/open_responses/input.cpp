/*
 * Builds the reader and writer for one Open Responses input item. Each item kind gets a
 * VariantRecord descriptor that pairs its JSON member names with struct members, and InputItemDesc
 * joins the ten descriptors into one union selected by "type". Its Alt list follows the same order
 * as the alternatives of the InputItem variant. Enumerated members (role, status, execution) go
 * through ItemEnum, wrapped in OptCodec when the struct member is optional; every other member
 * uses its own type's codec. Unlike the output union, no alternative is marked as a catch-all
 * (Catch::None).
 */
#include "open_responses/input.hpp"

#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

namespace {

// Enumerations inside an item also take an empty object as the unit value.
template <class E>
using ItemOpt = OptCodec<E, ItemEnum<E>>;

using MessageDesc =
    VariantRecord<MessageItem, "Tagged::Message", Field<"role", &MessageItem::role, None, ItemEnum<MessageRole>>,
                  Field<"content", &MessageItem::content>, Field<"id", &MessageItem::id>,
                  Field<"status", &MessageItem::status, None, ItemOpt<ItemStatus>>>;
using FunctionCallDesc =
    VariantRecord<FunctionCallItem, "Tagged::FunctionCall", Field<"call_id", &FunctionCallItem::call_id>,
                  Field<"name", &FunctionCallItem::name>, Field<"arguments", &FunctionCallItem::arguments>,
                  Field<"id", &FunctionCallItem::id>,
                  Field<"status", &FunctionCallItem::status, None, ItemOpt<ItemStatus>>>;
using FunctionCallOutputDesc =
    VariantRecord<FunctionCallOutputItem, "Tagged::FunctionCallOutput",
                  Field<"call_id", &FunctionCallOutputItem::call_id>, Field<"output", &FunctionCallOutputItem::output>,
                  Field<"id", &FunctionCallOutputItem::id>,
                  Field<"status", &FunctionCallOutputItem::status, None, ItemOpt<ItemStatus>>>;
using CustomToolCallDesc =
    VariantRecord<CustomToolCallItem, "Tagged::CustomToolCall", Field<"call_id", &CustomToolCallItem::call_id>,
                  Field<"name", &CustomToolCallItem::name>, Field<"input", &CustomToolCallItem::input>,
                  Field<"id", &CustomToolCallItem::id>,
                  Field<"status", &CustomToolCallItem::status, None, ItemOpt<ItemStatus>>>;
using CustomToolCallOutputDesc = VariantRecord<
    CustomToolCallOutputItem, "Tagged::CustomToolCallOutput", Field<"call_id", &CustomToolCallOutputItem::call_id>,
    Field<"output", &CustomToolCallOutputItem::output>, Field<"id", &CustomToolCallOutputItem::id>,
    Field<"status", &CustomToolCallOutputItem::status, None, ItemOpt<ItemStatus>>>;
using WebSearchCallDesc =
    VariantRecord<WebSearchCallItem, "Tagged::WebSearchCall", Field<"id", &WebSearchCallItem::id>,
                  Field<"status", &WebSearchCallItem::status, None, ItemOpt<WebSearchStatus>>,
                  Field<"action", &WebSearchCallItem::action>>;
using ToolSearchCallDesc =
    VariantRecord<ToolSearchCallItem, "Tagged::ToolSearchCall", Field<"id", &ToolSearchCallItem::id>,
                  Field<"call_id", &ToolSearchCallItem::call_id>,
                  Field<"arguments", &ToolSearchCallItem::arguments>,
                  Field<"execution", &ToolSearchCallItem::execution, None, ItemOpt<ToolSearchExecution>>,
                  Field<"status", &ToolSearchCallItem::status, None, ItemOpt<ItemStatus>>>;
using ToolSearchOutputDesc = VariantRecord<
    ToolSearchOutputItem, "Tagged::ToolSearchOutput", Field<"id", &ToolSearchOutputItem::id>,
    Field<"call_id", &ToolSearchOutputItem::call_id>, Field<"tools", &ToolSearchOutputItem::tools>,
    Field<"execution", &ToolSearchOutputItem::execution, None, ItemOpt<ToolSearchExecution>>,
    Field<"status", &ToolSearchOutputItem::status, None, ItemOpt<ItemStatus>>>;
using ReasoningDesc = VariantRecord<ReasoningItem, "Tagged::Reasoning", Field<"summary", &ReasoningItem::summary>,
                                    Field<"id", &ReasoningItem::id>,
                                    Field<"encrypted_content", &ReasoningItem::encrypted_content>>;
using ItemReferenceDesc =
    VariantRecord<ItemReferenceItem, "Tagged::ItemReference", Field<"id", &ItemReferenceItem::id>>;

// An object without "type" is a message; an item is read as its JSON value
// would be, a repeated member keeping its last value.
using InputItemDesc = LastWins<
    Tagged<InputItem, "Tagged", "type", Catch::None, Alt<"message", MessageItem, MessageDesc>,
           Alt<"function_call", FunctionCallItem, FunctionCallDesc>,
           Alt<"function_call_output", FunctionCallOutputItem, FunctionCallOutputDesc>,
           Alt<"custom_tool_call", CustomToolCallItem, CustomToolCallDesc>,
           Alt<"custom_tool_call_output", CustomToolCallOutputItem, CustomToolCallOutputDesc>,
           Alt<"web_search_call", WebSearchCallItem, WebSearchCallDesc>,
           Alt<"tool_search_call", ToolSearchCallItem, ToolSearchCallDesc>,
           Alt<"tool_search_output", ToolSearchOutputItem, ToolSearchOutputDesc>,
           Alt<"reasoning", ReasoningItem, ReasoningDesc>, Alt<"item_reference", ItemReferenceItem, ItemReferenceDesc>>,
    "message">;

}  // namespace

// Gives the codec declared in the header its body from InputItemDesc, so every descriptor stays
// local to this file. The list form of a request's input reaches it through
// std::vector<InputItem>. For example, {"role":"user","content":"hi"} has no "type" and reads as a
// MessageItem; if "id" appears twice, the second value is the one kept. A new kind needs a struct
// added to the variant, a descriptor, and an Alt at the matching position.
QX_DEFINE_CODEC(InputItem, InputItemDesc)

}  // namespace qx::schema
