// The view of a checked value (json::View) against the content tree read
// from the same text (json::Content, which readers once copied values into
// and which stays here as the oracle): every kind, description, scalar,
// element and member in order, and the value's own view (members sorted,
// the last of a name). Inputs: the recorded
// payloads with each member replaced by values of every kind and repeated,
// hostile shapes, and texts cut at every byte (where the view must refuse
// exactly what the tree refuses, with the same error and position).
//
// Then readers over the view against the readers' other roads: stream
// events read from their text (straight, or through a view of their
// canonical text) against the same events read from their JSON value.
#include <gtest/gtest.h>

#include <cstring>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "anthropic/events.hpp"
#include "chat_completions_openai/stream_chunk.hpp"
#include "fixtures.hpp"
#include "content_oracle.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "json/view.hpp"
#include "json/write.hpp"
#include "member_variants.hpp"
#include "open_responses/events.hpp"
#include "schema/record.hpp"
#include "content_read.hpp"

namespace qx {
namespace {

using json::Content;
using json::View;

std::string kind_name(Content::Kind k) { return std::to_string(static_cast<int>(k)); }
std::string kind_name(View::Kind k) { return std::to_string(static_cast<int>(k)); }

// Where the view and the tree first differ ("" when nowhere).
std::string difference(const View& v, const Content& c, const std::string& at = ".") {
  if (kind_name(v.kind()) != kind_name(c.kind())) return at + ": kind " + kind_name(v.kind()) + " vs " + kind_name(c.kind());
  if (v.describe() != c.describe()) return at + ": " + v.describe() + " vs " + c.describe();
  switch (c.kind()) {
    case Content::Kind::Boolean:
      if (v.boolean() != std::get<bool>(c.v)) return at + ": boolean";
      return {};
    case Content::Kind::Unsigned:
      if (v.number().u != std::get<std::uint64_t>(c.v)) return at + ": unsigned";
      return {};
    case Content::Kind::Signed:
      if (v.number().i != std::get<std::int64_t>(c.v)) return at + ": signed";
      return {};
    case Content::Kind::Float: {
      double a = v.number().f, b = std::get<double>(c.v);
      if (std::memcmp(&a, &b, sizeof a) != 0) return at + ": float";
      return {};
    }
    case Content::Kind::Text:
      if (v.string() != std::get<std::string>(c.v)) return at + ": text";
      return {};
    case Content::Kind::Null: return {};
    case Content::Kind::List: {
      auto& list = std::get<json::ContentList>(c.v);
      if (v.size() != list.size()) return at + ": size";
      auto elements = v.elements();
      View e;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (!elements.next(e)) return at + ": ends early";
        if (auto d = difference(e, list[i], at + "/" + std::to_string(i)); !d.empty()) return d;
      }
      if (elements.next(e)) return at + ": goes on";
      return {};
    }
    case Content::Kind::Members: {
      auto& members = std::get<json::ContentMembers>(c.v);
      if (v.size() != members.size()) return at + ": size";
      auto walk = v.members();
      std::string_view key;
      View value;
      for (auto& m : members) {
        if (!walk.next(key, value)) return at + ": ends early";
        if (key != m.key) return at + ": key " + std::string(key) + " vs " + m.key;
        if (auto d = difference(value, m.value, at + "/" + m.key); !d.empty()) return d;
      }
      if (walk.next(key, value)) return at + ": goes on";
      return {};
    }
  }
  return {};
}

// The view against the tree for one text: both refuse it alike, or every
// answer agrees.
void expect_view_as_tree(const std::string& text) {
  json::Scanner by_tree(text);
  auto c = json::read_content(by_tree);
  json::Scanner by_view(text);
  auto v = json::skip_to_view(by_view);
  ASSERT_EQ(c.has_value(), v.has_value()) << text;
  if (!c) {
    EXPECT_EQ(by_view.located(std::move(v.error())).text(), by_tree.located(std::move(c.error())).text()) << text;
    return;
  }
  EXPECT_EQ(by_view.offset(), by_tree.offset()) << text;
  EXPECT_EQ(difference(*v, *c), "") << text;
  std::string own;
  EXPECT_EQ(difference(json::value_view(*v, own), json::content_as_value(*c)), "") << text;
}

TEST(View, RecordedPayloadsWithHostileMembersReadAsTheTree) {
  for (const auto& name : testdata::fixture_names(".json", "")) {
    auto text = testdata::fixture(name);
    // One kind of value, spread over the list, keeps this quick under the
    // sanitizers; the shapes below take the rest.
    for (const auto& t : testdata::member_variants(text, 1)) expect_view_as_tree(t);
    expect_view_as_tree(text);
  }
}

TEST(View, ShapesAndCutTextsReadAsTheTree) {
  std::vector<std::string> texts = {
      "null", "true", "false", "0", "-0", "-0.0", "1e400", "-1e-400", "18446744073709551616", "-9223372036854775809",
      R"("\u00e9\ud83d\ude00\n\"")", R"("\ud800")", R"({"a":1,"a":[2],"b":{"a":{}}})", R"( [ 1 , { "x" : [ ] } ] )",
      R"({"\u0061":1,"a":2})", R"({"type":"t","type":"u","a":[0,{"type":1}]})", std::string(127, '[') + std::string(127, ']'),
      std::string(129, '[') + std::string(129, ']'), "[1,2", "{\"a\"", "{\"a\":}", "[01]", "\"\\q\"", "", " ", "nul",
  };
  std::string cut = R"({"type":"msg","content":[{"type":"text","text":"h\u00e9","n":-1.5e3},[true,null]],"x":{}})";
  for (std::size_t n = 0; n <= cut.size(); ++n) texts.push_back(cut.substr(0, n));
  for (const auto& t : texts) expect_view_as_tree(t);
}

// Stream events read from text take the direct road or a view of their
// canonical text; either way the outcome, result or error, is the event's
// JSON value's. The first event of each type in every recorded stream, each
// member replaced by values of several kinds and each event given repeats.
template <class ReadText, class ReadValue>
void expect_events_read_as_values(std::string_view part, ReadText read_text, ReadValue read_value) {
  std::size_t errors = 0;
  for (const auto& name : testdata::fixture_names(".jsonl", part)) {
    std::set<std::string> seen;
    for (const auto& line : testdata::fixture_lines(name)) {
      auto v = json::parse_value(line);
      ASSERT_TRUE(v) << name;
      auto* type = v->find("type");
      std::string key = type && type->is_string() ? type->as_string() : line.substr(0, 40);
      if (!seen.insert(key).second) continue;
      auto texts = testdata::member_variants(line, 3);
      texts.push_back(line);
      for (const auto& t : texts) {
        auto by_value = json::parse_value(t);
        ASSERT_TRUE(by_value) << t;
        std::string expected = read_value(*by_value);
        EXPECT_EQ(read_text(t), expected) << name << ": " << t;
        errors += expected.starts_with("error: ");
      }
    }
  }
  EXPECT_GT(errors, 0u) << part;
}

template <class R, class W>
std::string outcome(const R& r, W write) {
  if (!r) {
    if constexpr (requires { r.error().text(); }) return "error: " + r.error().text();
    else return "error: " + r.error().message;
  }
  return json::to_string(write(*r));
}

TEST(View, RecordedEventsWithHostileMembersReadAsTheirValues) {
  expect_events_read_as_values(
      "responses-stream-",
      [](const std::string& t) { return outcome(read_open_responses_stream_event_text(t), write_open_responses_stream_event); },
      [](const json::Value& v) { return outcome(read_open_responses_stream_event(v), write_open_responses_stream_event); });
  expect_events_read_as_values(
      "anthropic-stream-",
      [](const std::string& t) { return outcome(read_anthropic_stream_event_text(t), write_anthropic_stream_event); },
      [](const json::Value& v) { return outcome(read_anthropic_stream_event(v), write_anthropic_stream_event); });
  expect_events_read_as_values(
      "chat-stream-",
      [](const std::string& t) {
        return outcome(read_chat_completions_stream_chunk_text(t), write_chat_completions_stream_chunk);
      },
      [](const json::Value& v) { return outcome(read_chat_completions_stream_chunk(v), write_chat_completions_stream_chunk); });
}

// Codecs read through a view with the one reader they read payload text
// with: the scanner then leaves out what the view leaves out (a union's tag
// member, at most two names, and the elements before a variant) at the
// view's root only, and its errors carry no position. Reading a view that
// leaves things out gives what reading the text it holds gives.
struct Pet {
  std::string type;
  std::optional<std::uint64_t> age;
  std::map<std::string, json::Value> tags;
};

}  // namespace

namespace schema {
template <>
struct Codec<Pet> : Record<Pet, "Pet", Reports::No, Field<"type", &Pet::type, Default>, Field<"age", &Pet::age, ShortArray>,
                           Field<"tags", &Pet::tags, Default>> {};
}  // namespace schema

namespace {

template <class T>
std::string through_view(const View& c, schema::Road road) {
  auto r = schema::read_from_view<T>(c, road);
  if (!r) return "error: " + r.error().text();
  std::string out;
  schema::write_text(out, *r);
  return out;
}

TEST(View, CodecsReadContentWithoutPositions) {
  // Errors in content carry no position; surplus elements are named as the
  // rules name them.
  EXPECT_EQ(through_view<Pet>(View(R"({"type":"cat","age":-1})"), schema::Road::Buffered),
            "error: invalid value: integer `-1`, expected u64");
  EXPECT_EQ(through_view<Pet>(View(R"(["cat",1,{},2])"), schema::Road::Buffered),
            "error: invalid length 4, expected 3 elements in sequence");
  EXPECT_EQ(through_view<Pet>(View(R"(["cat",1,{},2])"), schema::Road::Value),
            "error: invalid length 4, expected fewer elements in array");
  EXPECT_EQ(through_view<Pet>(View(R"({"type":"a","type":"b"})"), schema::Road::Buffered),
            "error: duplicate field `type`");
}

}  // namespace
}  // namespace qx
