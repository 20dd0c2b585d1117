#include "open_responses/input.hpp"

#include <algorithm>

#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema {

namespace {

// Enumerations inside an item also take an empty object as the unit value.
template <class E>
using ItemOpt = OptCodec<E, ItemEnum<E>>;

using MessageDesc =
    VariantRecord<MessageItem, "Tagged::Message", Field<"role", &MessageItem::role, None, ItemEnum<MessageRole>>,
                  Field<"content", &MessageItem::content>, Field<"id", &MessageItem::id, ArrayRequired>,
                  Field<"status", &MessageItem::status, ArrayRequired, ItemOpt<ItemStatus>>>;
using FunctionCallDesc =
    VariantRecord<FunctionCallItem, "Tagged::FunctionCall", Field<"call_id", &FunctionCallItem::call_id>,
                  Field<"name", &FunctionCallItem::name>, Field<"arguments", &FunctionCallItem::arguments>,
                  Field<"id", &FunctionCallItem::id, ArrayRequired>,
                  Field<"status", &FunctionCallItem::status, ArrayRequired, ItemOpt<ItemStatus>>>;
using FunctionCallOutputDesc =
    VariantRecord<FunctionCallOutputItem, "Tagged::FunctionCallOutput",
                  Field<"call_id", &FunctionCallOutputItem::call_id>, Field<"output", &FunctionCallOutputItem::output>,
                  Field<"id", &FunctionCallOutputItem::id, ArrayRequired>,
                  Field<"status", &FunctionCallOutputItem::status, ArrayRequired, ItemOpt<ItemStatus>>>;
using CustomToolCallDesc =
    VariantRecord<CustomToolCallItem, "Tagged::CustomToolCall", Field<"call_id", &CustomToolCallItem::call_id>,
                  Field<"name", &CustomToolCallItem::name>, Field<"input", &CustomToolCallItem::input>,
                  Field<"id", &CustomToolCallItem::id, ArrayRequired>,
                  Field<"status", &CustomToolCallItem::status, ArrayRequired, ItemOpt<ItemStatus>>>;
using CustomToolCallOutputDesc = VariantRecord<
    CustomToolCallOutputItem, "Tagged::CustomToolCallOutput", Field<"call_id", &CustomToolCallOutputItem::call_id>,
    Field<"output", &CustomToolCallOutputItem::output>, Field<"id", &CustomToolCallOutputItem::id, ArrayRequired>,
    Field<"status", &CustomToolCallOutputItem::status, ArrayRequired, ItemOpt<ItemStatus>>>;
using WebSearchCallDesc =
    VariantRecord<WebSearchCallItem, "Tagged::WebSearchCall", Field<"id", &WebSearchCallItem::id, ArrayRequired>,
                  Field<"status", &WebSearchCallItem::status, ArrayRequired, ItemOpt<WebSearchStatus>>,
                  Field<"action", &WebSearchCallItem::action, ArrayRequired>>;
using ToolSearchCallDesc =
    VariantRecord<ToolSearchCallItem, "Tagged::ToolSearchCall", Field<"id", &ToolSearchCallItem::id, ArrayRequired>,
                  Field<"call_id", &ToolSearchCallItem::call_id, ArrayRequired>,
                  Field<"arguments", &ToolSearchCallItem::arguments>,
                  Field<"execution", &ToolSearchCallItem::execution, ArrayRequired, ItemOpt<ToolSearchExecution>>,
                  Field<"status", &ToolSearchCallItem::status, ArrayRequired, ItemOpt<ItemStatus>>>;
using ToolSearchOutputDesc = VariantRecord<
    ToolSearchOutputItem, "Tagged::ToolSearchOutput", Field<"id", &ToolSearchOutputItem::id, ArrayRequired>,
    Field<"call_id", &ToolSearchOutputItem::call_id, ArrayRequired>, Field<"tools", &ToolSearchOutputItem::tools>,
    Field<"execution", &ToolSearchOutputItem::execution, ArrayRequired, ItemOpt<ToolSearchExecution>>,
    Field<"status", &ToolSearchOutputItem::status, ArrayRequired, ItemOpt<ItemStatus>>>;
using ReasoningDesc = VariantRecord<ReasoningItem, "Tagged::Reasoning", Field<"summary", &ReasoningItem::summary>,
                                    Field<"id", &ReasoningItem::id, ArrayRequired>,
                                    Field<"encrypted_content", &ReasoningItem::encrypted_content, ArrayRequired>>;
using ItemReferenceDesc =
    VariantRecord<ItemReferenceItem, "Tagged::ItemReference", Field<"id", &ItemReferenceItem::id>>;

using InputItemDesc =
    Tagged<InputItem, "Tagged", "type", Catch::None, Alt<"message", MessageItem, MessageDesc>,
           Alt<"function_call", FunctionCallItem, FunctionCallDesc>,
           Alt<"function_call_output", FunctionCallOutputItem, FunctionCallOutputDesc>,
           Alt<"custom_tool_call", CustomToolCallItem, CustomToolCallDesc>,
           Alt<"custom_tool_call_output", CustomToolCallOutputItem, CustomToolCallOutputDesc>,
           Alt<"web_search_call", WebSearchCallItem, WebSearchCallDesc>,
           Alt<"tool_search_call", ToolSearchCallItem, ToolSearchCallDesc>,
           Alt<"tool_search_output", ToolSearchOutputItem, ToolSearchOutputDesc>,
           Alt<"reasoning", ReasoningItem, ReasoningDesc>, Alt<"item_reference", ItemReferenceItem, ItemReferenceDesc>>;

}  // namespace

// An item is first made a JSON value (a repeated member keeps its last
// value, so no duplicate-field error arises inside an item), an object
// without "type" becomes a message, and the result is read with a string tag
// (the value road's tag rule) while the fields keep the buffered rules.
Status Codec<InputItem>::read(const Content& c, InputItem& out, Road) {
  json::Content item = json::content_as_value(c);
  if (auto* members = std::get_if<json::ContentMembers>(&item.v)) {
    auto at = std::lower_bound(members->begin(), members->end(), std::string_view("type"),
                               [](const json::ContentMember& m, std::string_view k) { return m.key < k; });
    if (at == members->end() || at->key != "type")
      members->insert(at, json::ContentMember{.key = "type", .value = json::Content{std::string("message")}});
  }
  return InputItemDesc::read(item, out, Road::Value);
}
// From text, an object is read straight into its item when the rules above
// give the same result: the last "type" member chooses (a message without
// one), and a repeated member or anything the direct read refuses sends the
// item to the road above, which gives the same item or the same error.
Status Codec<InputItem>::read(TextIn in, InputItem& out) {
  if (InputItemDesc::read_text_fast(in, out, 0, true)) return {};
  auto c = in.sc.read_content();
  if (!c) return fail(std::move(c.error()));
  return read(*c, out, Road::Buffered);
}
json::Value Codec<InputItem>::write(const InputItem& v) { return InputItemDesc::write(v); }
QX_DEFINE_CODEC_TEXT(InputItem, InputItemDesc)

}  // namespace qx::schema

namespace qx {

}  // namespace qx
