// The output accumulator: runs of message parts become one assistant message
// item each, placed between the other items in source order, with IDs derived
// from their output index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/open_responses_id.hpp"
#include "convert/open_responses_output_accum.hpp"
#include "json/write.hpp"

namespace qx {
namespace {

// Wraps a literal in an output_text part; the accumulator buffers such parts until a flush or a
// non-message item closes the run into one message item.
ContentPart text_part(const char* text) {
  OutputTextContent part;
  part.text = text;
  return ContentPart(std::move(part));
}

// Builds a completed function_call item from an id and a call_id; name and arguments are fixed so
// call_json can render the expected JSON from the same two inputs.
OutputItem function_call(std::string id, const char* call_id) {
  OutputItemFunctionCall call;
  call.id = std::move(id);
  call.call_id = call_id;
  call.name = "lookup";
  call.arguments = "{}";
  call.status = ItemStatus::Completed;
  return OutputItem(std::move(call));
}

// Writes every finished item into one JSON array, so a single string comparison checks item order,
// item count and the writer's member order together.
std::string write_all(const std::vector<OutputItem>& items) {
  json::Array out;
  for (auto& item : items) out.push_back(write_output_item(item));
  return json::to_string(json::Value(std::move(out)));
}

// Expected JSON of an assistant message item, members in the sorted order the writer emits; parts
// is the already comma-joined list of part JSON.
std::string message(const std::string& id, const std::string& parts) {
  return R"({"content":[)" + parts + R"(],"id":")" + id +
         R"(","role":"assistant","status":"completed","type":"message"})";
}

// Expected JSON for a part built by text_part, including the empty annotations and logprobs arrays
// the writer emits for it.
std::string text_json(const char* text) {
  return R"({"annotations":[],"logprobs":[],"text":")" + std::string(text) + R"(","type":"output_text"})";
}

// Expected JSON for an item built by function_call, again with members sorted by name.
std::string call_json(const std::string& id, const char* call_id) {
  return R"({"arguments":"{}","call_id":")" + std::string(call_id) + R"(","id":")" + id +
         R"(","name":"lookup","status":"completed","type":"function_call"})";
}

TEST(OutputAccumulator, TextTextToolUseText) {
  // Output indexes number the items in the finished list, so the run a+b becomes index 0, the call
  // index 1 and the trailing c index 2.
  OpenResponsesOutputAccumulator acc("msg_seed");
  acc.push_message_part(text_part("a"));
  acc.push_message_part(text_part("b"));
  // Closes the pending a+b run into item 0 first, then derives the call's ID for the next index,
  // 1, with the call_id as the extra input.
  std::string call_id = acc.generated_item_id_after_flush(ItemIdKind::FunctionCall, "toolu_1");
  // push_flushed_item refuses pending parts; the flush inside the previous call leaves none, so
  // this succeeds.
  ASSERT_TRUE(acc.push_flushed_item(function_call(call_id, "toolu_1")).has_value());
  acc.push_message_part(text_part("c"));
  // finish takes the accumulator as an rvalue and closes the trailing run of c into item 2.
  auto items = std::move(acc).finish();

  EXPECT_EQ(call_id, derive_item_id("msg_seed", ItemIdKind::FunctionCall, 1, "toolu_1"));
  // Message IDs pass std::nullopt as extra, while the call ID passes its call_id, so the two
  // derivations cannot coincide by input alone.
  EXPECT_EQ(write_all(items),
            "[" + message(derive_item_id("msg_seed", ItemIdKind::Message, 0, std::nullopt),
                          text_json("a") + "," + text_json("b")) +
                "," + call_json(call_id, "toolu_1") + "," +
                message(derive_item_id("msg_seed", ItemIdKind::Message, 2, std::nullopt), text_json("c")) + "]");
}

TEST(OutputAccumulator, ToolUseFirstAndItemsWithTheirOwnIds) {
  OpenResponsesOutputAccumulator acc("s");
  // Nothing is pending, so no message is created and the call takes index 0.
  std::string id0 = acc.generated_item_id_after_flush(ItemIdKind::FunctionCall, "t0");
  ASSERT_TRUE(acc.push_flushed_item(function_call(id0, "t0")).has_value());
  acc.push_message_part(text_part("x"));
  acc.push_item_after_flush(function_call("own", "t1"));  // closes the run of text first
  // No parts are pending now, so this item is appended directly, after own, with no message
  // between them.
  acc.push_item_after_flush(function_call("own2", "t2"));
  auto items = std::move(acc).finish();

  EXPECT_EQ(id0, derive_item_id("s", ItemIdKind::FunctionCall, 0, "t0"));
  EXPECT_EQ(write_all(items), "[" + call_json(id0, "t0") + "," +
                                  message(derive_item_id("s", ItemIdKind::Message, 1, std::nullopt), text_json("x")) +
                                  "," + call_json("own", "t1") + "," + call_json("own2", "t2") + "]");
}

TEST(OutputAccumulator, NoBlocksAndRepeatedFlushes) {
  // A fresh accumulator finishes with no items at all.
  EXPECT_TRUE(OpenResponsesOutputAccumulator("s").finish().empty());

  OpenResponsesOutputAccumulator acc("s");
  acc.flush_pending_message();  // nothing pending: no empty message
  acc.push_message_part(text_part("x"));
  acc.flush_pending_message();
  acc.flush_pending_message();  // the second does nothing
  // Only the one flushed message counts; the empty and repeated flushes added nothing.
  EXPECT_EQ(acc.item_count(), 1u);
  // The next derived ID belongs to output index 1.
  EXPECT_EQ(acc.generated_item_id_after_flush(ItemIdKind::Reasoning, std::nullopt),
            derive_item_id("s", ItemIdKind::Reasoning, 1, std::nullopt));
  // Nothing is pending here, so finish adds no further item.
  auto items = std::move(acc).finish();
  EXPECT_EQ(write_all(items),
            "[" + message(derive_item_id("s", ItemIdKind::Message, 0, std::nullopt), text_json("x")) + "]");
}

TEST(OutputAccumulator, PushFlushedItemWithPendingPartsIsAnInternalFailure) {
  OpenResponsesOutputAccumulator acc("s");
  acc.push_message_part(text_part("x"));
  // A part is pending, so this fails with an Internal failure instead of placing the item ahead of
  // the text it follows.
  auto r = acc.push_flushed_item(function_call("fc", "t"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ConversionFailure::Kind::Internal);
  EXPECT_EQ(r.error().message,
            "push_flushed_item called with pending message parts; call generated_item_id_after_flush first");
  // Nothing was appended; the pending text still ends as one message item.
  auto items = std::move(acc).finish();
  EXPECT_EQ(write_all(items),
            "[" + message(derive_item_id("s", ItemIdKind::Message, 0, std::nullopt), text_json("x")) + "]");
}

}  // namespace
}  // namespace qx
