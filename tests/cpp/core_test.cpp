// Format names, warnings and their paths, field-path texts and the
// unknown-member warnings of a payload parse.
#include <gtest/gtest.h>

#include "core/format.hpp"
#include "json/write.hpp"
#include "core/payload.hpp"
#include "core/warning.hpp"

namespace qx {
namespace {

TEST(Formats, NamesParseExactly) {
  EXPECT_EQ(parse_wire_format("open_responses").value(), WireFormat::OpenResponses);
  EXPECT_EQ(parse_wire_format("openai_chat_completions").value(), WireFormat::OpenAiChatCompletions);
  EXPECT_EQ(parse_wire_format("anthropic_messages").value(), WireFormat::AnthropicMessages);
  const std::string suffix = ". Supported formats: open_responses, openai_chat_completions, anthropic_messages";
  // Each bad name differs from a valid one only by case, surrounding spaces, a space for the
  // underscore, or being empty; every one is refused as InvalidInput, and the message quotes the
  // name as given, followed by the list of supported formats.
  for (std::string bad : {"Open_Responses", " open_responses", "open_responses ", "Open Responses", ""}) {
    auto r = parse_wire_format(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().kind, ConversionFailure::Kind::InvalidInput);
    EXPECT_EQ(r.error().message, "unknown format name: " + bad + suffix);
  }
}

TEST(Warnings, PathsPrefixOnlyContextWarnings) {
  WarningContext ctx;
  ctx.pop_warning_path();  // harmless on an empty stack
  // No path has been pushed yet, so this warning keeps its bare field, "detail".
  ctx.push_warning("detail", WarningAction::Changed, "m1");
  ctx.push_warning_path(indexed_segment("input", 2));
  ctx.push_warning_path(indexed_segment("content", 0));
  // The field comes after every pushed level, joined by dots, giving
  // "input[2].content[0].tool_use.input".
  ctx.push_warning("tool_use.input", WarningAction::Dropped, "m2");
  ctx.pop_warning_path();
  // After the pop only "input[2]" is left, and a formatted warning takes the same prefix as a
  // plain one.
  ctx.push_formatted_warning("x", WarningAction::Added, "m3");
  ConversionOutput<int> out{0, ctx.take_warnings()};
  // Only fields flagged true become warnings ("a" and "c", not "b"). They are added outside the
  // context, so they carry no path prefix and are dropped with the message "not supported in" plus
  // the name given.
  out.warn_unsupported_fields("Chat Completions", {{"a", true}, {"b", false}, {"c", true}});
  // Warnings come out in the order they were pushed, each with its keys written in the order
  // action, field, message.
  EXPECT_EQ(json::to_string(json::Value(warnings_to_json(std::move(out.warnings)))),
            R"([{"action":"changed","field":"detail","message":"m1"},)"
            R"({"action":"dropped","field":"input[2].content[0].tool_use.input","message":"m2"},)"
            R"({"action":"added","field":"input[2].x","message":"m3"},)"
            R"({"action":"dropped","field":"a","message":"not supported in Chat Completions"},)"
            R"({"action":"dropped","field":"c","message":"not supported in Chat Completions"}])");
}

// Every length of field text around the string's inline size and its first
// growth, with and without an indexed path before it.
TEST(Warnings, FieldTextsOfEveryLength) {
  for (std::size_t n = 1; n <= 40; ++n) {
    const std::string name(n, 'f');
    WarningContext ctx;
    ctx.push_warning(name, WarningAction::Dropped, "m");
    // A name with an index is one path level, written as "output[12]".
    ctx.push_warning_path("output", 12);
    ctx.push_warning(name, WarningAction::Dropped, "m");
    auto w = ctx.take_warnings();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].field, name);
    EXPECT_EQ(w[1].field, "output[12]." + name);
  }
}

// Paths deeper than a few levels, popped and rolled back across any depth,
// name exactly the levels pushed and not popped.
TEST(Warnings, DeepPathsPushPopAndRollBack) {
  WarningContext ctx;
  auto level = [](std::size_t i) { return "l" + std::to_string(i); };
  std::string expected;
  for (std::size_t i = 0; i < 10; ++i) {
    // Odd levels are plain keys such as "l1", and even ones are indexed, such as "e[0]", so the
    // expected prefix alternates between the two forms.
    if (i % 2) ctx.push_warning_path(level(i));
    else ctx.push_warning_path("e", i);
    expected += (i % 2 ? level(i) : "e[" + std::to_string(i) + "]") + ".";
    ctx.push_warning("f", WarningAction::Dropped, "m");
    EXPECT_EQ(ctx.warnings().back().field, expected + "f") << i;
  }
  for (std::size_t depth : {9u, 7u, 6u, 5u, 2u, 0u}) {
    // mark().path counts the pushed levels. Rolling back to the mark takes away the "x[1]" level
    // again, so the next field does not show it.
    auto m = ctx.mark();
    ctx.push_warning_path("x", 1);
    ctx.push_warning("g", WarningAction::Dropped, "m");
    ctx.roll_back(m);
    while (ctx.mark().path > depth) ctx.pop_warning_path();
    ctx.push_warning("f", WarningAction::Dropped, "m");
    std::string want;
    for (std::size_t i = 0; i < depth; ++i) want += (i % 2 ? level(i) : "e[" + std::to_string(i) + "]") + ".";
    EXPECT_EQ(ctx.warnings().back().field, want + "f") << depth;
  }
  // At depth 0 the stack is empty, so a new push starts a fresh prefix.
  ctx.push_warning_path("again", 3);
  ctx.push_warning("f", WarningAction::Dropped, "m");
  EXPECT_EQ(ctx.warnings().back().field, "again[3].f");
}

// A fixed message is viewed, a made one owned; copies and moves of either
// keep the text, and a moved-from message is empty.
TEST(Warnings, MessagesFixedAndMadeKeepTheirText) {
  const std::string made_text = "made for this warning, " + std::to_string(42);
  std::vector<ConversionWarning> list;
  list.push_back(ConversionWarning{"a", WarningAction::Dropped, "a fixed message longer than sixteen"});
  list.push_back(ConversionWarning{"b", WarningAction::Changed, made_text});
  // Index i copies entry i % 2, so the 22 entries alternate between the fixed message and the made
  // one.
  for (int i = 0; i < 20; ++i) list.push_back(list[static_cast<std::size_t>(i % 2)]);  // copies, then moves as it grows
  for (std::size_t i = 0; i < list.size(); ++i)
    EXPECT_EQ(list[i].message, i % 2 ? std::string_view(made_text) : "a fixed message longer than sixteen") << i;
  WarningMessage moved = std::move(list[1].message);
  EXPECT_EQ(moved, made_text);
  // The moved-from entry shows up below as the empty message of field "b".
  EXPECT_TRUE(list[1].message.empty());
  list[3].message = list[0].message;
  EXPECT_EQ(list[3].message, list[0].message);
  std::string out;
  // Only the first three entries are written: the fixed "a", the emptied "b", and the copy of "a".
  append_warnings(out, std::vector<ConversionWarning>(list.begin(), list.begin() + 3));
  EXPECT_EQ(out, R"([{"action":"dropped","field":"a","message":"a fixed message longer than sixteen"},)"
                 R"({"action":"changed","field":"b","message":""},)"
                 R"({"action":"dropped","field":"a","message":"a fixed message longer than sixteen"}])");
}

TEST(FieldPaths, RenderAsDottedText) {
  using schema::Path;
  Path root;
  // Each Path is built from a parent through key_of, index_of or optional_of, so one root can
  // start several branches.
  Path messages = Path::key_of(root, "messages");
  Path first = Path::index_of(messages, 0);
  Path foo = Path::key_of(first, "foo");
  Path text = Path::key_of(root, "text");
  Path opt = Path::optional_of(text);
  Path odd = Path::key_of(opt, "a.b?");
  Path empty = Path::key_of(root, "");
  // The root alone renders as ".". Keys and indexes are joined by dots, an optional step renders
  // as "?", and key text is kept as it is, dots included. A single empty key renders as "".
  EXPECT_EQ(schema::render_path(root), ".");
  EXPECT_EQ(schema::render_path(foo), "messages.0.foo");
  EXPECT_EQ(schema::render_path(odd), "text.?.a.b?");
  EXPECT_EQ(schema::render_path(empty), "");
}

TEST(FieldPaths, WarningsPerFormatAndKind) {
  // A name that appears twice gives two warnings, not one.
  auto w = make_unknown_field_warnings({"x", "x"}, WireFormat::AnthropicMessages, PayloadKind::Response);
  ASSERT_EQ(w.size(), 2u);
  // The message names the format's display name and the payload kind.
  EXPECT_EQ(w[1], (ConversionWarning{"x", WarningAction::Dropped, "unknown Anthropic Messages response field dropped"}));
  w = make_unknown_field_warnings({"y"}, WireFormat::OpenAiChatCompletions, PayloadKind::Request);
  EXPECT_EQ(w[0].message, "unknown OpenAI Chat Completions request field dropped");
}

}  // namespace
}  // namespace qx
