// The reading framework on its three roads, through small records that use
// every kind of description.
#include <gtest/gtest.h>

#include <cstring>

#include "core/format.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "core/payload.hpp"
#include "schema/enum.hpp"
#include "schema/lookup.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"
#include "chat_completions_openai/messages.hpp"
#include "fixtures.hpp"
#include "content_read.hpp"

namespace qx::schema {
namespace {

// The codec below maps Low and High to the wire strings "low" and "high". The cases read a mood
// from a bare string or from a one-key map such as {"high":null}, and always write it back as a
// bare string.
enum class Mood { Low, High };

// Both members are optional, but only note carries ShortArray, so the array form must still give
// both. ["n"] fails with "expected struct Inner with 2 elements", while {"note":null} reads as an
// empty Inner and is written as {}.
struct Inner {
  std::optional<std::string> note;
  std::optional<std::uint32_t> count;
};

struct Shape;

// radius is a double, so an integer radius of 1 is written back as 1.0.
struct Circle {
  double radius = 0;
};
// side is a u8, so 300 is rejected as "expected u8". mood accepts the same string or
// single-key-map forms as the top-level mood.
struct Square {
  std::uint8_t side = 0;
  std::optional<Mood> mood;
};
// Has no members. Shape's codec marks it with Catch::Last, so any unknown tag (for example "blob"
// with extra members) reads as this alternative and is written as {"type":"Unknown"}.
struct UnknownShape {};
// A tagged union on the member "type". It derives from std::variant and inherits its constructors,
// so a Circle or Square converts to it directly.
struct Shape : std::variant<Circle, Square, UnknownShape> {
  using variant::variant;
};
// An untagged union that tries a string and then an array of strings. A value matching neither,
// such as [1] or null, gives "data did not match any variant of untagged enum Loose".
struct Loose : std::variant<std::string, std::vector<std::string>> {
  using variant::variant;
};
// An untagged union whose second form is itself a tagged union. It is used to check that the
// tagged union still reads its own way from inside an untagged attempt.
struct MoodOrShape : std::variant<Mood, Shape> {
  using variant::variant;
};

// The payload record. In the array form its members come in the codec's order: model, inner,
// shapes, loose, extra, tags, mood, delta. For example, ["m",{...},[],"s",null,null,"low",null]
// fills model, inner, an empty shapes, loose "s" and mood "low".
struct Top {
  std::string model;
  std::optional<Inner> inner;
  // Marked Default | SkipEmpty in the codec. Absence reads as an empty vector, and an empty vector
  // is left out when written, as the ArrayFormAndPaths output shows.
  std::vector<Shape> shapes;
  std::optional<Loose> loose;
  // A free JSON value: written with its object keys sorted ({"b":1,"a":...} comes back as
  // {"a":...,"b":1}), and limited by the nesting budget tested in NestingBudget.
  std::optional<json::Value> extra;
  std::optional<std::map<std::string, std::string>> tags;
  // Marked NullIfAbsent, so a payload without a mood is still written with "mood":null, as each
  // success of parse() shows.
  std::optional<Mood> mood;
  // An i64. The cases reject 18446744073709551615 as out of range and -0 as a floating-point
  // value.
  std::optional<std::int64_t> delta;
};

}  // namespace

// The wire names follow the enumerators in order, so "low" is Low and "high" is High.
template <>
struct Codec<Mood> : Enum<Mood, "low", "high"> {};
// Reports::Yes makes unknown members inside Inner reach the warning list. For example, the unknown
// "y" in inner is reported with the path "inner.?.y".
template <>
struct Codec<Inner>
    : Record<Inner, "Inner", Reports::Yes, Field<"note", &Inner::note, ShortArray>, Field<"count", &Inner::count>> {
};
// The quoted name "Shape::Circle" is the one the error texts use for this alternative.
template <>
struct Codec<Circle> : VariantRecord<Circle, "Shape::Circle", Field<"radius", &Circle::radius>> {};
// mood carries ShortArray and is last, so the array form ["square",2] may leave it out. A surplus
// element, as in ["square",1,null,3], fails with "expected 2 elements", a count that excludes the
// tag.
template <>
struct Codec<Square>
    : VariantRecord<Square, "Shape::Square", Field<"side", &Square::side>, Field<"mood", &Square::mood, ShortArray>> {};
// An alternative with no fields: unknown members beside an unknown tag are dropped, and nothing
// but the tag is written.
template <>
struct Codec<UnknownShape> : VariantRecord<UnknownShape, "Shape::Unknown"> {};
// The tag member is "type", and Catch::Last sends every unlisted tag to the last alternative,
// "Unknown". The array form puts the tag first, as in ["circle",2.5].
template <>
struct Codec<Shape> : Tagged<Shape, "Shape", "type", Catch::Last, Alt<"circle", Circle>, Alt<"square", Square>,
                             Alt<"Unknown", UnknownShape>> {};
// The forms are tried in the order listed.
template <>
struct Codec<Loose> : Untagged<Loose, "Loose", Form<std::string>, Form<std::vector<std::string>>> {};
template <>
struct Codec<MoodOrShape> : Untagged<MoodOrShape, "MoodOrShape", Form<Mood>, Form<Shape>> {};
// Each member but model and shapes carries ShortArray, so the array form may end early after them.
// mood also carries NullIfAbsent, which is why absent moods are written as null.
template <>
struct Codec<Top>
    : Record<Top, "Top", Reports::Yes, Field<"model", &Top::model>, Field<"inner", &Top::inner, ShortArray>,
             Field<"shapes", &Top::shapes, Default | SkipEmpty>, Field<"loose", &Top::loose, ShortArray>,
             Field<"extra", &Top::extra, ShortArray>, Field<"tags", &Top::tags, ShortArray>, Field<"mood", &Top::mood, NullIfAbsent | ShortArray>,
             Field<"delta", &Top::delta, ShortArray>> {};

namespace {

// One outcome of reading a payload. On success, text holds the written record; on failure, it
// holds the error text and fields stays empty.
struct Parsed {
  std::string text;  // written value, or the error text
  // Paths of the dropped unknown members, in the order the warnings came.
  std::vector<std::string> fields;
};

// Reads text as a request payload of the WireFormat::OpenResponses format. It writes the record
// back and collects the path of each warning, expecting every warning to carry the same
// dropped-field message.
Parsed parse(std::string_view text) {
  auto r = parse_payload<Top>(text, WireFormat::OpenResponses, PayloadKind::Request);
  // An error ends the read with no warnings kept, so error cases compare only the text.
  if (!r) return {r.error().message, {}};
  Parsed p{json::to_string(write_value(r->value)), {}};
  for (auto& w : r->warnings) {
    EXPECT_EQ(w.message, "unknown Open Responses request field dropped");
    p.fields.push_back(w.field);
  }
  return p;
}

// The written output has sorted keys and drops unknown members. The integer radius 1 becomes 1.0,
// and the map-form mood {"high":null} becomes "high". The array-form shape ["circle",2.5] reads,
// and the "blob" shape falls to Unknown. The unknown "q" inside a square and "a" beside "blob"
// give no warning.
TEST(TextRoad, ReadsAndWritesBack) {
  auto p = parse(R"({"model":"m","x":1,"inner":{"note":"n","y":[1,{"z":2}],"count":3},"shapes":[{"type":"circle","radius":1},)"
                 R"({"side":2,"type":"square","mood":{"high":null},"q":1},["circle",2.5],{"type":"blob","a":1}],)"
                 R"("loose":["a","b"],"extra":{"b":1,"a":[true,null,-1,1.5]},"tags":{"k":"v"},"delta":-4,"x":2})");
  EXPECT_EQ(p.text,
            R"({"delta":-4,"extra":{"a":[true,null,-1,1.5],"b":1},"inner":{"count":3,"note":"n"},"loose":["a","b"],)"
            R"("model":"m","mood":null,"shapes":[{"radius":1.0,"type":"circle"},{"mood":"high","side":2,"type":"square"},)"
            R"({"radius":2.5,"type":"circle"},{"type":"Unknown"}],"tags":{"k":"v"}})");
  // "x" is reported once for each occurrence, so repeats of an unknown member are not an error.
  // The nested unknown "y" carries the path of the member it sits in.
  EXPECT_EQ(p.fields, (std::vector<std::string>{"x", "inner.?.y", "x"}));
}

TEST(TextRoad, ArrayFormAndPaths) {
  // Array form: "m" is model, the object is inner (note null, unknown w), [] is shapes, "s" is
  // loose, null is extra, null is tags, "low" is mood, and null is delta.
  auto p = parse(R"(["m",{"note":null,"w":0},[],"s",null,null,"low",null])");
  // inner with only a null note is written as {}. The empty shapes and the null members are left
  // out.
  EXPECT_EQ(p.text, R"({"inner":{},"loose":"s","model":"m","mood":"low"})");
  // In array form the path starts with the element's index: inner is element 1, so its unknown "w"
  // is at "1.?.w".
  EXPECT_EQ(p.fields, (std::vector<std::string>{"1.?.w"}));
}

// Each error text carries a position. The cases show it lands on the character where reading
// stopped. For example, in "{}" the missing model is reported at column 2, the closing brace; in
// "null" the type error is at column 4, its last letter.
TEST(TextRoad, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"null", "invalid type: null, expected struct Top at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected struct Top at line 1 column 1"},
      {"\"a\\u0041\"", "invalid type: string \"aA\", expected struct Top at line 1 column 9"},
      {"{}", "missing field `model` at line 1 column 2"},
      {"{\"model\":\"a\",\"model\":\"b\"}", "duplicate field `model` at line 1 column 20"},
      {"{\"model\":\"a\"} x", "trailing characters at line 1 column 15"},
      {"{\"model\":\"a\",}", "trailing comma at line 1 column 14"},
      {"{\"model\" \"a\"}", "expected `:` at line 1 column 10"},
      {"{\"model\":\"a\" \"b\"}", "expected `,` or `}` at line 1 column 14"},
      {"{\"model\":\"a\",\"x\":[1,}", "expected value at line 1 column 21"},
      {"{\"model\":\"a\",\"x\":tru}", "expected ident at line 1 column 21"},
      {"{\"model\":1}", "invalid type: integer `1`, expected a string at line 1 column 10"},
      {"{\"model\":\"a\",\"inner\":nul}", "expected ident at line 1 column 25"},
      {"{\"model\":\"a\",\"inner\":{\"count\":-1}}", "invalid value: integer `-1`, expected u32 at line 1 column 32"},
      {"{\"model\":\"a\",\"inner\":{\"count\":1.0}}", "invalid type: floating point `1.0`, expected u32 at line 1 column 33"},
      {"{\"model\":\"a\",\"inner\":{\"count\":4294967296}}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 40"},
      {"{\"model\":\"a\",\"mood\":\"mid\"}", "unknown variant `mid`, expected `low` or `high` at line 1 column 25"},
      {"{\"model\":\"a\",\"mood\":{\"low\":null,\"x\":1}}", "expected value at line 1 column 31"},
      {"{\"model\":\"a\",\"mood\":{\"low\":1}}", "invalid type: integer `1`, expected unit at line 1 column 28"},
      {"{\"model\":\"a\",\"mood\":1}", "expected value at line 1 column 21"},
      {"{\"model\":\"a\",\"shapes\":[{\"radius\":1}]}", "missing field `type` at line 1 column 35"},
      {"{\"model\":\"a\",\"shapes\":[{\"type\":\"circle\",\"type\":\"circle\"}]}",
       "duplicate field `type` at line 1 column 46"},
      {"{\"model\":\"a\",\"shapes\":[\"circle\"]}",
       "invalid type: string \"circle\", expected internally tagged enum Shape at line 1 column 31"},
      {"{\"model\":\"a\",\"shapes\":[{\"type\":0}]}", "invalid type: integer `0`, expected variant identifier at line 1 column 32"},
      {"{\"model\":\"a\",\"shapes\":[{\"type\":\"square\"}], \"x\":1}", "missing field `side` at line 1 column 41"},
      {"{\"model\":\"a\",\"shapes\":[[\"square\"]]}", "invalid length 0, expected struct variant Shape::Square with 2 elements at line 1 column 34"},
      {"{\"model\":\"a\",\"shapes\":[[\"circle\",1,2]]}", "invalid length 2, expected 1 element in sequence at line 1 column 38"},
      {"{\"model\":\"a\",\"loose\":[1]}", "data did not match any variant of untagged enum Loose at line 1 column 25"},
      {"{\"model\":\"a\",\"inner\":[\"n\"]}", "invalid length 1, expected struct Inner with 2 elements at line 1 column 26"},
      {"{\"model\":\"a\",\"inner\":[\"n\",1,2]}", "trailing characters at line 1 column 29"},
      {"{\"model\":\"a\",\"inner\":[\"n\",1,]}", "trailing comma at line 1 column 29"},
      {"{\"model\":\"a\\x\"}", "invalid escape at line 1 column 13"},
      {"{\"model\":\"a\\ud800\"}", "unexpected end of hex escape at line 1 column 18"},
      {"{\"model\":\"a\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 17"},
      {"{\"model\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"model\":\"a\",\"delta\":01}", "invalid number at line 1 column 23"},
      {"{\"model\":\"a\",\"delta\":1e999}", "number out of range at line 1 column 26"},
      {"{\"model\":\"a\",\"delta\":-}", "invalid number at line 1 column 23"},
      {"{\"model\":\"a\",\"delta\":18446744073709551615}",
       "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 41"},
      {"{\"model\":\"a\",\"delta\":-0}", "invalid type: floating point `-0.0`, expected i64 at line 1 column 23"},
      {"{\"model\":\"a\"", "EOF while parsing an object at line 1 column 12"},
      {"{\"model\":\"a", "EOF while parsing a string at line 1 column 11"},
      {"{1:2}", "key must be a string at line 1 column 2"},
  };
  // Only the text of each outcome is compared; warnings are not checked here.
  for (auto& c : cases) EXPECT_EQ(parse(c.text).text, c.error) << c.text;
}

// The limit falls on the 127th bracket opened inside extra. With the 21 characters of
// {"model":"a","extra": before it, that bracket is at column 21 + 127 = 148, the column in the
// error.
TEST(TextRoad, NestingBudget) {
  auto deep = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // The payload object is level 1, so a free value may open 126 more.
  EXPECT_EQ(parse("{\"model\":\"a\",\"extra\":" + deep(126) + "}").text.substr(0, 9), "{\"extra\":");
  EXPECT_EQ(parse("{\"model\":\"a\",\"extra\":" + deep(127) + "}").text,
            "recursion limit exceeded at line 1 column 148");
  // An unknown member's value is skipped without the budget.
  auto p = parse("{\"model\":\"a\",\"zz\":" + deep(300) + "}");
  EXPECT_EQ(p.text, R"({"model":"a","mood":null})");
  EXPECT_EQ(p.fields, (std::vector<std::string>{"zz"}));
}

// These cases pin rules that differ by road. An integer tag picks an alternative on the buffered
// road but is rejected on the value road. On the buffered road, an empty map {} stands for the
// unit value in {"low":{}}, and a mood map must have exactly one key.
TEST(ContentRules, IntegerTagsSurplusAndEmptyUnit) {
  // The text is parsed and re-serialized before it is wrapped in a json::View. Then Shape is read
  // from that view on the chosen road and written back, or the error text is returned.
  auto shape = [](std::string_view text, Road road) {
    auto v = json::parse_value(text);
    EXPECT_TRUE(v.has_value());
    std::string t = json::to_string(*v);
    json::View c(t, true);
    Shape s;
    auto st = read_view<Codec<Shape>>(c, s, road);
    return st ? json::to_string(write_value(s)) : st.error().text();
  };
  // On the buffered road the integer tag 1 reads as square, and {"low":{}} as the mood Low.
  EXPECT_EQ(shape(R"({"type":1,"side":3,"mood":{"low":{}}})", Road::Buffered),
            R"({"mood":"low","side":3,"type":"square"})");
  // The same integer tag on the value road is not a variant identifier.
  EXPECT_EQ(shape(R"({"type":1,"side":3})", Road::Value), "invalid type: integer `1`, expected variant identifier");
  EXPECT_EQ(shape(R"({"type":"square","side":3,"mood":{"low":{}}})", Road::Value),
            R"({"mood":"low","side":3,"type":"square"})");  // inside a union the buffered road holds
  // An unknown string tag reaches the catch-all on either road.
  EXPECT_EQ(shape(R"({"type":"blob"})", Road::Value), R"({"type":"Unknown"})");
  EXPECT_EQ(shape(R"(["square",1,null,3])", Road::Buffered), "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(shape(R"({"type":"square","side":300})", Road::Buffered),
            "invalid value: integer `300`, expected u8");
  // A mood map must have exactly one key: {} fails here. The single-key form with a null value
  // appears in the TextRoad cases.
  EXPECT_EQ(shape(R"({"type":"square","side":1,"mood":{}})", Road::Buffered),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(shape(R"({"type":"square","side":1,"mood":5})", Road::Buffered),
            "invalid type: integer `5`, expected string or map");
  // null is not an object or array, so it cannot carry a tag.
  EXPECT_EQ(shape("null", Road::Buffered), "invalid type: null, expected internally tagged enum Shape");

  // An untagged union's attempt takes only null as a unit value; a tagged
  // union inside it reads its variant on the buffered road again.
  auto either = [](std::string_view text) {
    // The text is assumed to parse, since v is dereferenced just below.
    auto v = json::parse_value(text);
    MoodOrShape m;
    std::string t = json::to_string(*v);
    auto st = read_view<Codec<MoodOrShape>>(json::View(t, true), m, Road::Buffered);
    return st ? json::to_string(write_value(m)) : st.error().text();
  };
  // The Mood form is tried first and takes a one-key map whose value is null.
  EXPECT_EQ(either(R"({"high":null})"), R"("high")");
  // {"high":{}} is not a Mood inside the untagged attempt, because only null counts as unit there.
  // It is not a Shape either, having no "type" member, so neither form matches.
  EXPECT_EQ(either(R"({"high":{}})"), "data did not match any variant of untagged enum MoodOrShape");
  // This object fails the Mood form and reaches the Shape form. There the integer tag 1 and the
  // {"low":{}} mood read as on the buffered road.
  EXPECT_EQ(either(R"({"type":1,"side":2,"mood":{"low":{}}})"), R"({"mood":"low","side":2,"type":"square"})");

  auto inner = [](std::string_view text) {
    auto v = json::parse_value(text);
    // read_from_value reads a record directly from an already-parsed value, so its errors carry no
    // position.
    auto r = read_from_value<Inner>(*v);
    return r ? json::to_string(write_value(*r)) : r.error().text();
  };
  // From a value, a surplus array element fails with "fewer elements". The text road instead
  // reports trailing characters at the surplus element, as in the TextRoad cases.
  EXPECT_EQ(inner(R"(["n",1,2])"), "invalid length 3, expected fewer elements in array");
  // A repeated member in a value is read from the value's stored members, and only the last
  // "count" remains. On the text road the same input is a duplicate-field error.
  EXPECT_EQ(inner(R"({"count":1,"count":2})"), R"({"count":2})");  // the value keeps the last
}

// A record before and after gaining an optional member: one line in the
// struct, one in the description, and every input the first accepted the
// second accepts alike, in object and array form, on the text road and from a
// value.
}  // namespace

namespace {
// The record before gaining a member: a required id and an optional note that may be left out of
// the array form.
struct Before {
  std::string id;
  std::optional<std::string> note;
};
// Identical to Before plus count. The error texts differ only in the name and in the element count
// (2 becomes 3).
struct After {
  std::string id;
  std::optional<std::string> note;
  std::optional<std::uint32_t> count;  // the new member
};
}  // namespace
// A record with many members finds names by their length first.
namespace {
// Has 17 members: sixteen strings and n. The names include pairs that differ only in order
// ("ab"/"ba"), names that extend one another ("x1"/"x10") and a run of q1 to q7.
struct Wide {
  std::optional<std::string> a, b, ab, ba, abc, x1, x2, x3, x10, q1, q2, q3, q4, q5, q6, q7;
  // The only non-string member, so a string there shows that the member found by name is the right
  // one.
  std::optional<std::uint32_t> n;
};
}  // namespace
template <>
struct Codec<Wide>
    : Record<Wide, "Wide", Reports::Yes, Field<"a", &Wide::a, ShortArray>, Field<"b", &Wide::b, ShortArray>, Field<"ab", &Wide::ab, ShortArray>,
             Field<"ba", &Wide::ba, ShortArray>, Field<"abc", &Wide::abc, ShortArray>, Field<"x1", &Wide::x1, ShortArray>, Field<"x2", &Wide::x2, ShortArray>,
             Field<"x3", &Wide::x3, ShortArray>, Field<"x10", &Wide::x10, ShortArray>, Field<"n", &Wide::n, ShortArray>, Field<"q1", &Wide::q1, ShortArray>,
             Field<"q2", &Wide::q2, ShortArray>, Field<"q3", &Wide::q3, ShortArray>, Field<"q4", &Wide::q4, ShortArray>, Field<"q5", &Wide::q5, ShortArray>,
             Field<"q6", &Wide::q6, ShortArray>, Field<"q7", &Wide::q7, ShortArray>> {};
// Pins the member count above 16, which the assertion's message ties to the name lookup for many
// members.
static_assert(Codec<Wide>::N > 16, "the name lookup for many members");
// Names of many lengths (each compare road: bytes, four-byte words, eight-
// byte words with an overlapping last word), in a record with many members
// and one with few.
namespace {
// Every name in the codec below writes the same member. The names cover the lengths 1 to 22, with
// pairs that differ only in their last byte at 8 and at 16 bytes ("kabcdefg"/"kabcdefh",
// "kabcdefghijklmno"/"...p").
struct LongNames {
  std::optional<std::uint32_t> m;
};
}  // namespace
template <>
struct Codec<LongNames>
    : Record<LongNames, "LongNames", Reports::Yes, Field<"k", &LongNames::m, ShortArray>, Field<"ka", &LongNames::m, ShortArray>,
             Field<"kab", &LongNames::m, ShortArray>, Field<"kabc", &LongNames::m, ShortArray>, Field<"kabcd", &LongNames::m, ShortArray>,
             Field<"kabcdefg", &LongNames::m, ShortArray>, Field<"kabcdefh", &LongNames::m, ShortArray>, Field<"kabcdefgh", &LongNames::m, ShortArray>,
             Field<"kabcdefghijklmno", &LongNames::m, ShortArray>, Field<"kabcdefghijklmnp", &LongNames::m, ShortArray>,
             Field<"kabcdefghijklmnoq", &LongNames::m, ShortArray>, Field<"prompt_cache_key", &LongNames::m, ShortArray>,
             Field<"prompt_cache_retention", &LongNames::m, ShortArray>, Field<"max_output_tokens", &LongNames::m, ShortArray>,
             Field<"max_tool_calls", &LongNames::m, ShortArray>, Field<"parallel_tool_calls", &LongNames::m, ShortArray>,
             Field<"safety_identifier", &LongNames::m, ShortArray>, Field<"top_logprobs", &LongNames::m, ShortArray>> {};
// 18 names, so this record also takes the many-members lookup.
static_assert(Codec<LongNames>::N > 16, "the name lookup for many members");
namespace {
// Only 7 names, below the 16 of the other records. The names include pairs where one extends the
// other by a byte ("type"/"types") and pairs that differ in one late byte
// ("encrypted_content"/"encrypted_contenu").
struct FewNames {
  std::optional<std::uint32_t> m;
};
}  // namespace
template <>
struct Codec<FewNames>
    : Record<FewNames, "FewNames", Reports::Yes, Field<"t", &FewNames::m, ShortArray>, Field<"type", &FewNames::m, ShortArray>,
             Field<"types", &FewNames::m, ShortArray>, Field<"annotation", &FewNames::m, ShortArray>, Field<"annotations", &FewNames::m, ShortArray>,
             Field<"encrypted_content", &FewNames::m, ShortArray>, Field<"encrypted_contenu", &FewNames::m, ShortArray>> {};
// Only note is ShortArray, so ["a"] reads and [] fails for lack of the required id.
template <>
struct Codec<Before> : Record<Before, "Before", Reports::Yes, Field<"id", &Before::id>, Field<"note", &Before::note, ShortArray>> {
};
// count is appended after note, so the array form ["a",null,3] gives count as its third element.
template <>
struct Codec<After> : Record<After, "After", Reports::Yes, Field<"id", &After::id>, Field<"note", &After::note, ShortArray>,
                             Field<"count", &After::count, ShortArray>> {};  // the new member

namespace {

// Reads T from text through its codec's text reader. The TextIn carries an empty root path and a
// sink for unknown names. It then writes the record and appends " unknown " plus each name the
// sink caught, in order.
template <class T>
std::string read_text_form(std::string_view text) {
  json::Scanner sc(text);
  UnknownFieldSink sink;
  Path root;
  T out{};
  // finish_payload receives the read's status along with the scanner, and cases with text after
  // the value report trailing characters at the extra text.
  auto st = finish_payload(sc, Codec<T>::read(TextIn{sc, root, &sink}, out));
  if (!st) return st.error().text();
  std::string written;
  write_text(written, out);
  // An empty unknown name leaves a double space, as in "unknown  unknown c" in
  // ManyMembersFoundByName.
  for (auto& f : sink) written += " unknown " + f;
  return written;
}

// The same read from a parsed value. The text is assumed to be valid JSON, since the parse result
// is dereferenced unchecked.
template <class T>
std::string read_value_form(std::string_view text) {
  auto r = read_from_value<T>(*json::parse_value(text));
  return r ? json::to_string(write_value(*r)) : r.error().text();
}

// Case two checks names that must not match: "" and names one byte short or long ("abd", "x4",
// "x100", "abcd"). "aB" differs from "ab" only in case, so only "ab" is read and every other name
// is listed as unknown. Case five is the array form: its elements fill a, b and ab in the codec's
// order.
TEST(Record, ManyMembersFoundByName) {
  struct Case {
    const char* text;
    const char* read;
  };
  const Case cases[] = {
      {R"({"ba":"2","ab":"1","x10":"t","abc":"3","b":"0","n":7,"x3":"x","a":"-","x2":"y","x1":"z"})",
       R"({"a":"-","ab":"1","abc":"3","b":"0","ba":"2","n":7,"x1":"z","x10":"t","x2":"y","x3":"x"})"},
      {R"({"":1,"c":1,"abd":1,"x4":1,"x100":1,"ab":"1","aB":2,"abcd":3})",
       R"({"ab":"1"} unknown  unknown c unknown abd unknown x4 unknown x100 unknown aB unknown abcd)"},
      {R"({"x2":"a","x2":"b"})", "duplicate field `x2` at line 1 column 14"},
      {R"({"n":"7"})", R"(invalid type: string "7", expected u32 at line 1 column 8)"},
      {R"(["a",null,"ab"])", R"({"a":"a","ab":"ab"})"},
      {R"({"q7":"7","q1":"1","q8":"8"})", R"({"q1":"1","q7":"7"} unknown q8)"},
  };
  for (auto& c : cases) EXPECT_EQ(read_text_form<Wide>(c.text), c.read) << c.text;
  // Only the first case is repeated from a value, since errors from a value carry no position and
  // the unknown list comes only from the text reader.
  EXPECT_EQ(read_value_form<Wide>(cases[0].text), cases[0].read);
}

// A record guesses each member's name from the order it last read them in.
// The reads below, in turn, teach it an order and then break it: a longer
// name, the guessed name escaped or spaced from its colon, a name cut short
// by the end of the text, and a repeat of a member the guess names. Each
// reads as it would with no guess at all.
TEST(Record, GuessedNamesReadAsAnyOther) {
  // Case one teaches the order a, ab, x1, x2. Each later case strays from it, and still reads
  // exactly as it would without any guess.
  struct Case {
    const char* text;
    const char* read;
  };
  const Case cases[] = {
      {R"({"a":"1","ab":"2","x1":"3","x2":"4"})", R"({"a":"1","ab":"2","x1":"3","x2":"4"})"},
      {R"({"a":"1","abc":"2"})", R"({"a":"1","abc":"2"})"},
      {R"({"a":"1","ab":"2"})", R"({"a":"1","ab":"2"})"},
      {R"({"a":"1","ab" :"2"})", R"({"a":"1","ab":"2"})"},
      {R"({"a":"1","a)", "EOF while parsing a string at line 1 column 11"},
      {R"({"a":"1","ab")", "EOF while parsing an object at line 1 column 13"},
      {R"({"x2":"4","x1":"3"})", R"({"x1":"3","x2":"4"})"},
      {R"({"x1":"3","x2":"4","x1":"5"})", "duplicate field `x1` at line 1 column 23"},
      {R"({"a":"1","ab":"2","n":"7"})", R"(invalid type: string "7", expected u32 at line 1 column 25)"},
  };
  // The second round reads each case after the last case of the first round, so every case also
  // meets a guess taught by a different input.
  for (int round = 0; round < 2; ++round)
    for (auto& c : cases) EXPECT_EQ(read_text_form<Wide>(c.text), c.read) << c.text;
}

// The inline compare of equal-length names is memcmp's answer at every length
// and place of a difference.
TEST(Record, NameBytesCompareAsMemcmp) {
  // Lengths 0 to 40 cover every remainder of the four- and eight-byte word compares, including the
  // 0-length case with nothing to compare.
  for (std::size_t len = 0; len <= 40; ++len) {
    std::string a(len, 'n'), b(len, 'n');
    // The bytes are lowercase letters, so 'Z', '\0' and '\x80' in the loop below always differ
    // from the byte they replace. '\x80' sets the high bit, so signed-byte handling must agree
    // with memcmp's unsigned comparison.
    for (std::size_t i = 0; i < len; ++i) a[i] = b[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(detail::same_bytes(a.data(), b.data(), len)) << len;
    for (std::size_t at = 0; at < len; ++at) {
      for (char other : {'\0', '\x80', 'Z'}) {
        std::string c = b;
        c[at] = other;
        // Only equality is compared: same_bytes must be true exactly when memcmp returns 0.
        ASSERT_EQ(detail::same_bytes(a.data(), c.data(), len), std::memcmp(a.data(), c.data(), len) == 0)
            << len << " " << at;
      }
    }
  }
}

// A wire name's member, as a search of every name in order finds it, for
// every name of records with many and with few members, and for names near
// them: a byte changed at each place, one dropped or added at either end.
template <class T>
void expect_found_as_by_search() {
  using C = Codec<T>;
  // A linear scan of names, giving the index of the first equal name, or N when none matches. The
  // test checks find against this result.
  auto search = [](std::string_view key) {
    for (std::size_t i = 0; i < C::N; ++i)
      if (C::names[i] == key) return i;
    return C::N;
  };
  // The empty string and a one-byte name that no record declares.
  std::vector<std::string> keys = {"", "x"};
  for (std::string_view name : C::names) {
    std::string n(name);
    keys.push_back(n);
    // Each name with one byte added at the end and at the start, then with one byte dropped from
    // each end. For "t" in FewNames, dropping a byte gives "", which must be reported as not
    // found.
    keys.push_back(n + "s");
    keys.push_back("_" + n);
    keys.push_back(n.substr(1));
    keys.push_back(n.substr(0, n.size() - 1));
    for (std::size_t at = 0; at < n.size(); ++at) {
      std::string near = n;
      // Flipping the lowest bit changes exactly one byte. For example, 'a' becomes '`', and in
      // "type" this makes "typd" at the last place.
      near[at] ^= 1;
      keys.push_back(near);
    }
  }
  // C::find must return the same index as the scan, with N for any key that is not a name.
  for (auto& key : keys) ASSERT_EQ(C::find(key), search(key)) << key;
}

TEST(Record, MemberFoundByNameAsBySearch) {
  expect_found_as_by_search<LongNames>();
  expect_found_as_by_search<FewNames>();
  expect_found_as_by_search<Wide>();
}

// Every case must read the same through Before and After, on the text road and from a value. The
// only difference allowed is in the length error, where the text "struct Before with 2" (20
// characters) becomes "struct After with 3".
TEST(Record, AddingAnOptionalMemberKeepsEveryInput) {
  struct Case {
    const char* text;
    const char* read;  // by both records, on the text road
  };
  const Case cases[] = {
      {R"({"id":"a"})", R"({"id":"a"})"},
      {R"({"id":"a","note":"n"})", R"({"id":"a","note":"n"})"},
      {R"({"id":"a","note":null,"x":1})", R"({"id":"a"} unknown x)"},
      {R"(["a"])", R"({"id":"a"})"},
      {R"(["a","n"])", R"({"id":"a","note":"n"})"},
      {R"(["a",null])", R"({"id":"a"})"},
      {R"({})", "missing field `id` at line 1 column 2"},
      {R"([])", "invalid length 0, expected struct Before with 2 elements at line 1 column 2"},
  };
  for (auto& c : cases) {
    std::string after = c.read;
    // Only the length error names the record, so only there is the text rewritten.
    if (auto at = after.find("struct Before with 2"); at != std::string::npos)
      after.replace(at, 20, "struct After with 3");
    EXPECT_EQ(read_text_form<Before>(c.text), c.read) << c.text;
    EXPECT_EQ(read_text_form<After>(c.text), after) << c.text;
    // Value-road results are compared between the two records rather than with a fixed text, since
    // errors from a value carry no position.
    EXPECT_EQ(read_value_form<After>(c.text), [&] {
      std::string before = read_value_form<Before>(c.text);
      if (auto at = before.find("struct Before with 2"); at != std::string::npos)
        before.replace(at, 20, "struct After with 3");
      return before;
    }()) << c.text;
  }
  // The new member is read in both forms.
  EXPECT_EQ(read_text_form<After>(R"(["a",null,3])"), R"({"count":3,"id":"a"})");
  // The object form gives the new member under its name, in any order.
  EXPECT_EQ(read_text_form<After>(R"({"count":3,"id":"a"})"), R"({"count":3,"id":"a"})");
  // Without ShortArray, an optional member must still be given in the array form.
  EXPECT_EQ(read_text_form<Top>(R"({"model":"a","inner":["n"]})"),
            "invalid length 1, expected struct Inner with 2 elements at line 1 column 26");
}

// The config record reads as one boolean member, in object or one-element array form. Unknown
// members such as "other" are accepted without error. A second array element fails as trailing
// characters, and null, a string or a repeat of the member fails.
TEST(Config, ReadsAndRejects) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"{}", "false"},
      {"[]", "false"},
      {"[true]", "true"},
      {"{\"strip_encrypted_reasoning\":true,\"other\":{\"a\":[1]}}", "true"},
      {"null", "invalid type: null, expected struct ConversionConfig at line 1 column 4"},
      {"{\"strip_encrypted_reasoning\":null}", "invalid type: null, expected a boolean at line 1 column 33"},
      {"{\"strip_encrypted_reasoning\":\"true\"}",
       "invalid type: string \"true\", expected a boolean at line 1 column 35"},
      {"{\"strip_encrypted_reasoning\":true,\"strip_encrypted_reasoning\":false}",
       "duplicate field `strip_encrypted_reasoning` at line 1 column 61"},
      {"[true,false]", "trailing characters at line 1 column 7"},
      {"[true,]", "trailing comma at line 1 column 7"},
      {"{} x", "trailing characters at line 1 column 4"},
  };
  for (auto& c : cases) {
    auto r = read_conversion_config(c.text);
    // On success the one boolean is turned into "true" or "false", so success and error texts
    // share one column.
    EXPECT_EQ(r ? (r->strip_encrypted_reasoning ? "true" : "false") : r.error().text(), c.result) << c.text;
  }
}

}  // namespace

// ---------------------------------------------------------------- reading rules declared by a union

namespace {
// name is required and has no ShortArray, so the array form must give it.
struct Cat {
  std::string name;
};
// Both members are optional with ShortArray, so ["dog_big",null,true] gives a null name and good =
// true.
struct Dog {
  std::optional<std::string> name;
  std::optional<bool> good;
};
// size is a free value. rest, marked Kept in the lookup codecs, collects the members no field
// names. The codec writes them together with the named members and the tag, with the named ones
// winning, as shown at the end of the file.
struct Bag {
  std::optional<json::Value> size;
  std::map<std::string, json::Value> rest;
};
// Four unions with the same or similar alternatives, each given different union rules by its codec
// below.
struct Pet : std::variant<Cat, Dog> {
  using variant::variant;
};
struct PetBuffered : std::variant<Cat, Dog> {
  using variant::variant;
};
struct PetLastWins : std::variant<Cat, Dog> {
  using variant::variant;
};
struct PetLookup : std::variant<Cat, Dog, Bag> {
  using variant::variant;
};
}  // namespace

// "Pet::Cat" is the name used in this variant's error texts.
template <>
struct Codec<Cat> : VariantRecord<Cat, "Pet::Cat", Field<"name", &Cat::name>> {};
template <>
struct Codec<Dog> : VariantRecord<Dog, "Pet::Dog", Field<"name", &Dog::name, ShortArray>, Field<"good", &Dog::good, ShortArray>> {};
// Tags read only: "kitten", and any tag beginning "dog_".
template <>
struct Codec<Pet>
    : Tagged<Pet, "Pet", "kind", Catch::None, AltAlso<"cat", Cat, "kitten">, AltAlso<"dog", Dog, "dog_*">> {};
// rules::buffered makes the union read from content by the buffered road's rules whichever road
// brought it. From a value, the integer tag 0 reads as cat, while the text road still rejects it.
template <>
struct Codec<PetBuffered>
    : ContentTagRules<rules::buffered,
                  Tagged<PetBuffered, "PetBuffered", "kind", Catch::None, Alt<"cat", Cat>, Alt<"dog", Dog>>> {};
// LastWins makes the last of repeated members stand, including a repeated tag. "dog" is the
// alternative read when the tag is missing.
template <>
struct Codec<PetLastWins>
    : LastWins<Tagged<PetLastWins, "PetLastWins", "kind", Catch::None, Alt<"cat", Cat>, Alt<"dog", Dog>>, "dog"> {};
// Each lookup alternative has its own record codec. WrongKindAbsent makes a name of the wrong kind
// count as absent, so {"name":5} is a missing required name for cat but a valid dog with no name.
// Bag's Kept rest takes the members no field names. The Names list gives the accepted tag texts;
// "dog*" appears in the unknown-variant errors.
template <>
struct Codec<PetLookup>
    : LookupTagged<PetLookup, "PetLookup", "kind", Names<"cat", "dog*">, rules::value,
                   Alt<"cat", Cat, VariantRecord<Cat, "PetLookup::Cat", Field<"name", &Cat::name, WrongKindAbsent>>>,
                   Alt<"dog", Dog,
                       VariantRecord<Dog, "PetLookup::Dog", Field<"name", &Dog::name, WrongKindAbsent>,
                                     Field<"good", &Dog::good>>,
                       "dog_*">,
                   Alt<"bag", Bag,
                       VariantRecord<Bag, "PetLookup::Bag", Field<"size", &Bag::size>,
                                     Field<"rest", &Bag::rest, Kept>>>> {};

// A lookup union whose variants hold a record: read from text in place when
// the record is exact.
namespace {
// tag is required; bell and extra are optional. Only extra has ShortArray, so the array form needs
// three elements but may leave extra null.
struct Collar {
  std::string tag;
  std::optional<bool> bell;
  std::optional<json::Value> extra;
};
// Leash and Cage both hold a required Collar and differ only in Leash's optional color.
struct Leash {
  Collar collar;
  std::optional<std::string> color;
};
struct Cage {
  Collar collar;
};
// Two alternatives that hold a record, plus the Bag, whose Kept rest collects every unnamed
// member.
struct Kennel : std::variant<Leash, Cage, Bag> {
  using variant::variant;
};
}  // namespace

template <>
struct Codec<Collar> : Record<Collar, "Collar", Reports::Yes, Field<"tag", &Collar::tag>,
                              Field<"bell", &Collar::bell>, Field<"extra", &Collar::extra, ShortArray>> {};
// Pins that Collar's codec passes exact_of, which lets Kennel read a variant holding it in place
// from text.
static_assert(exact_of<Codec<Collar>>());
template <>
struct Codec<Kennel>
    : LookupTagged<Kennel, "Kennel", "kind", Names<"leash", "cage">, rules::buffered,
                   Alt<"leash", Leash,
                       VariantRecord<Leash, "Kennel::Leash", Field<"collar", &Leash::collar>,
                                     Field<"color", &Leash::color, WrongKindAbsent | ShortArray>>>,
                   Alt<"cage", Cage, VariantRecord<Cage, "Kennel::Cage", Field<"collar", &Cage::collar>>>,
                   Alt<"bag", Bag,
                       VariantRecord<Bag, "Kennel::Bag", Field<"size", &Bag::size, ShortArray>,
                                     Field<"rest", &Bag::rest, Kept>>>> {};
// The lookup reads Leash and Cage in place from text, but not Bag, whose kept members need the
// value. The ContentRules-style tests below check that both ways agree.
static_assert(Codec<Kennel>::plain[0] && Codec<Kennel>::plain[1] && !Codec<Kennel>::plain[2]);

// Tagged unions whose alternatives share member names: the tag search
// guesses the alternative the names before the tag leave.
namespace {
// The three alternatives share member names. id appears in all three, and name in Call and Reply.
// This makes a guess from the first names ambiguous in the cases below.
struct Say {
  std::string content;
  std::optional<std::string> id;
};
struct Call {
  std::string name;
  std::string args;
  std::optional<std::string> id;
};
struct Reply {
  std::string call;
  std::string output;
  std::optional<std::string> id;
  std::optional<std::string> name;
};
struct Turn : std::variant<Say, Call, Reply> {
  using variant::variant;
};
// Like Turn but with LastWins and "say" as the default, so repeats and a missing tag are read
// differently.
struct TurnLast : std::variant<Say, Call, Reply> {
  using variant::variant;
};
}  // namespace

// Each alternative has no ShortArray on its leading required members, so the array form must give
// them in this order.
template <>
struct Codec<Say>
    : VariantRecord<Say, "Turn::Say", Field<"content", &Say::content>, Field<"id", &Say::id>> {};
template <>
struct Codec<Call> : VariantRecord<Call, "Turn::Call", Field<"name", &Call::name>, Field<"args", &Call::args>,
                                   Field<"id", &Call::id>> {};
template <>
struct Codec<Reply> : VariantRecord<Reply, "Turn::Reply", Field<"call", &Reply::call>, Field<"output", &Reply::output>,
                                    Field<"id", &Reply::id>, Field<"name", &Reply::name, ShortArray>> {};
// Strict rules: a repeated member or tag is an error, and a missing tag is an error.
template <>
struct Codec<Turn>
    : Tagged<Turn, "Turn", "type", Catch::None, Alt<"say", Say>, Alt<"call", Call>, Alt<"reply", Reply>> {};
template <>
struct Codec<TurnLast>
    : LastWins<Tagged<TurnLast, "TurnLast", "type", Catch::None, Alt<"say", Say>, Alt<"call", Call>,
                      Alt<"reply", Reply>>,
               "say"> {};

namespace {

// Each case is read from text and from its JSON value, then written.
struct RuleCase {
  // The input text, and the expected outcome on the text road and from a parsed value. Value-road
  // errors have no position.
  const char* in;
  const char* text;   // read from text
  const char* value;  // read from the JSON value
};

// Reads each input both ways and compares each outcome with its own expected text, so a case may
// expect different outcomes on the two roads.
template <class T>
void check_rules(std::initializer_list<RuleCase> cases) {
  for (auto& c : cases) {
    EXPECT_EQ(read_text_form<T>(c.in), c.text) << c.in;
    EXPECT_EQ(read_value_form<T>(c.in), c.value) << c.in;
  }
}

// "kitten" and any tag starting "dog_" (even "dog_" alone) are read. The written tag is always the
// alternative's main name. "dogs" lacks the underscore, so it is unknown.
TEST(UnionRules, TagsReadOnly) {
  check_rules<Pet>({
      {R"({"kind":"kitten","name":"a"})", R"({"kind":"cat","name":"a"})", R"({"kind":"cat","name":"a"})"},
      {R"({"name":"a","kind":"kitten"})", R"({"kind":"cat","name":"a"})", R"({"kind":"cat","name":"a"})"},
      {R"(["dog_big",null,true])", R"({"good":true,"kind":"dog"})", R"({"good":true,"kind":"dog"})"},
      {R"({"kind":"dog_"})", R"({"kind":"dog"})", R"({"kind":"dog"})"},
      {R"({"kind":"dogs"})", "unknown variant `dogs`, expected `cat` or `dog` at line 1 column 14",
       "unknown variant `dogs`, expected `cat` or `dog`"},
  });
  // identify maps a tag text to its alternative's index, including the read-only texts: cat is 0,
  // dog is 1.
  EXPECT_EQ(Codec<Pet>::identify("kitten"), 0u);
  EXPECT_EQ(Codec<Pet>::identify("dog_x"), 1u);
}

// Read from content on the buffered road whichever road brought it (integer
// tags, the buffered road's surplus text); text tags stay strings.
TEST(UnionRules, ForcedContentTagRules) {
  // The integer tag is an error from text (at its column, 9) but the first alternative from a
  // value. The surplus array element fails on both roads.
  check_rules<PetBuffered>({
      {R"({"kind":0,"name":"a"})", "invalid type: integer `0`, expected variant identifier at line 1 column 9",
       R"({"kind":"cat","name":"a"})"},
      {R"(["dog",null,true,1])", "invalid length 3, expected 2 elements in sequence at line 1 column 19",
       "invalid length 3, expected 2 elements in sequence"},
  });
}

// The last of repeated members stands, the tag a string, and an object
// without the tag is the default alternative.
TEST(UnionRules, LastWinsAndDefaultTag) {
  // With no tag the default "dog" is read. With tags dog then cat, the last, cat, is read,
  // together with the last name "b". cat with no name is a missing field. An integer tag is still
  // rejected.
  check_rules<PetLastWins>({
      {R"({"name":"a"})", R"({"kind":"dog","name":"a"})", R"({"kind":"dog","name":"a"})"},
      {R"({"kind":"dog","kind":"cat","name":"a","name":"b"})", R"({"kind":"cat","name":"b"})",
       R"({"kind":"cat","name":"b"})"},
      {R"({"kind":"cat"})", "missing field `name` at line 1 column 14", "missing field `name`"},
      {R"({"kind":0,"name":"a"})", "invalid type: integer `0`, expected variant identifier at line 1 column 21",
       "invalid type: integer `0`, expected variant identifier"},
  });
}

// Looked up in a JSON value: a tag of another kind is missing, members of a
// kind their codec never reads count as absent, the rest is kept and written
// under the named members and the tag.
// Lookup unions read the text straight into a plain variant where they can:
// wherever the tag stands, whatever repeats or is of another kind, the result
// and the error are those of reading the value whole first.
TEST(UnionRules, LookupMembersFromTextAsFromValue) {
  // 130 levels of nesting. The limit trips at the 127th bracket, at column 16 + 127 = 143 after
  // the 16 characters of {"name":"a","x":.
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  struct Case {
    std::string in, text;
  };
  // Traces: the last "kind" picks the alternative; the last "name" stands; a name of the wrong
  // kind counts as absent, so cat reports a missing name. An integer tag counts as missing. Errors
  // inside unknown members, such as a lone surrogate or an out-of-range number, still fail.
  const Case cases[] = {
      {R"({"name":"a","kind":"cat"})", R"({"kind":"cat","name":"a"})"},
      {R"({"name":"a","x":{"y":[1,2.50]},"kind":"dog","good":true})", R"({"good":true,"kind":"dog","name":"a"})"},
      {R"({"good":false,"kind":"dog_x"})", R"({"good":false,"kind":"dog"})"},
      {R"({"name":"a","kind":"cat","kind":"dog"})", R"({"kind":"dog","name":"a"})"},
      {R"({"kind":"dog","name":"a","kind":"cat"})", R"({"kind":"cat","name":"a"})"},
      {R"({"name":"a","name":"b","kind":"cat"})", R"({"kind":"cat","name":"b"})"},
      {R"({"kind":"cat","name":"a","name":7})", "missing field `name` at line 1 column 34"},
      {R"({"name":null,"kind":"dog","good":null})", R"({"kind":"dog"})"},
      {R"({"name":["a"],"kind":"cat"})", "missing field `name` at line 1 column 27"},
      {R"({"name":"a"})", "missing field `kind` at line 1 column 12"},
      {R"({"name":"a","kind":"cow"})", "unknown variant `cow`, expected `cat` or `dog*` at line 1 column 25"},
      {R"({"name":"a","kind":1})", "missing field `kind` at line 1 column 21"},
      {R"({"name":"a","size":2,"kind":"bag"})", R"({"kind":"bag","name":"a","size":2})"},
      {R"({"kind":"cat","name":"a","x":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 36"},
      {R"({"name":"a","x":1e999,"kind":"cat"})", "number out of range at line 1 column 21"},
      {R"({"name":"a","x":)" + deep + R"(,"kind":"cat"})", "recursion limit exceeded at line 1 column 143"},
      {R"({"kind":"cat","name":"a")", "EOF while parsing an object at line 1 column 24"},
  };
  // Text road only here; the value road is checked by LookupMembers.
  for (auto& c : cases) EXPECT_EQ(read_text_form<PetLookup>(c.in), c.text) << c.in;
}

// A variant holding a record is read straight from the text, and the outcome
// (the union written back, or the error at its position) is always that of
// reading the value whole first; successes also match the value road.
TEST(UnionRules, LookupNestedRecordFromTextAsFromValue) {
  // As in the previous test, the recursion error falls at the 127th bracket, here at column 24 +
  // 127 = 151 after {"collar":{"tag":"t","x":.
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  struct Case {
    std::string in, out;
  };
  // Traces: the collar of the last repeat stands, and so does the last tag ("cage" after "leash").
  // color of the wrong kind (7) counts as absent. Cage drops color and the unknown "z". A null or
  // string collar is a type error, and the array-form collar needs exactly 3 elements.
  const Case cases[] = {
      {R"({"kind":"leash","collar":{"tag":"t"}})", R"({"collar":{"tag":"t"},"kind":"leash"})"},
      {R"({"collar":{"tag":"t","bell":true},"color":"red","kind":"leash"})",
       R"({"collar":{"bell":true,"tag":"t"},"color":"red","kind":"leash"})"},
      {R"({"collar":{"tag":"t"},"kind":"cage"})", R"({"collar":{"tag":"t"},"kind":"cage"})"},
      {R"({"collar":{"tag":"t"},"color":"red","kind":"cage","z":[1]})", R"({"collar":{"tag":"t"},"kind":"cage"})"},
      {R"({"collar":{"tag":"t","x":{"y":[1,2.50]},"extra":{"b":1,"a":2}},"kind":"leash"})",
       R"({"collar":{"extra":{"a":2,"b":1},"tag":"t"},"kind":"leash"})"},
      {R"({"collar":["t",null,null],"kind":"leash"})", R"({"collar":{"tag":"t"},"kind":"leash"})"},
      {R"({"collar":["t",false],"kind":"leash"})", R"({"collar":{"bell":false,"tag":"t"},"kind":"leash"})"},
      {R"({"collar":["t"],"kind":"leash"})",
       "invalid length 1, expected struct Collar with 3 elements at line 1 column 31"},
      {R"({"collar":["t",null,null,1],"kind":"leash"})",
       "invalid length 4, expected 3 elements in sequence at line 1 column 43"},
      {R"({"collar":{"tag":"a","tag":"b"},"kind":"leash"})", R"({"collar":{"tag":"b"},"kind":"leash"})"},
      {R"({"collar":{"tag":"a"},"kind":"leash","collar":{"tag":"b"}})", R"({"collar":{"tag":"b"},"kind":"leash"})"},
      {R"({"collar":{"tag":"a","extra":{"k":1,"k":2}},"kind":"leash"})",
       R"({"collar":{"extra":{"k":2},"tag":"a"},"kind":"leash"})"},
      {R"({"collar":{"tag":"a"},"kind":"leash","kind":"cage"})", R"({"collar":{"tag":"a"},"kind":"cage"})"},
      {R"({"collar":{"tag":"a"},"color":7,"kind":"leash"})", R"({"collar":{"tag":"a"},"kind":"leash"})"},
      {R"({"collar":{"tag":"a"},"kind":"leash","color":null})", R"({"collar":{"tag":"a"},"kind":"leash"})"},
      {R"({"collar":null,"kind":"leash"})", "invalid type: null, expected struct Collar at line 1 column 30"},
      {R"({"collar":"t","kind":"leash"})", R"(invalid type: string "t", expected struct Collar at line 1 column 29)"},
      {R"({"kind":"leash"})", "missing field `collar` at line 1 column 16"},
      {R"({"collar":{},"kind":"leash"})", "missing field `tag` at line 1 column 28"},
      {R"({"collar":{"tag":7},"kind":"leash"})", "invalid type: integer `7`, expected a string at line 1 column 35"},
      {R"({"collar":{"tag":"t","bell":"no"},"kind":"leash"})",
       R"(invalid type: string "no", expected a boolean at line 1 column 49)"},
      {R"({"collar":{"tag":"t","x":"\udc00"},"kind":"leash"})",
       "lone leading surrogate in hex escape at line 1 column 32"},
      {R"({"collar":{"tag":"t","x":1e999},"kind":"leash"})", "number out of range at line 1 column 30"},
      {R"({"collar":{"tag":"t","x":)" + deep + R"(},"kind":"leash"})", "recursion limit exceeded at line 1 column 151"},
      {R"({"collar":{"tag":"t"},"kind":"dog"})", "unknown variant `dog`, expected `leash` or `cage` at line 1 column 35"},
      {R"({"collar":{"tag":"t"}})", "missing field `kind` at line 1 column 22"},
      {R"({"collar":{"tag":"t"},"kind":"leash")", "EOF while parsing an object at line 1 column 36"},
      {R"({"collar":{"tag":"t"},"kind":"leash"} x)", "trailing characters at line 1 column 39"},
      {R"({"collar":{"tag":"t"},"size":1,"kind":"bag"})", R"({"collar":{"tag":"t"},"kind":"bag","size":1})"},
  };
  // Reads Kennel by its path through a buffered value, with no unknown sink, and writes the result
  // back or returns the positioned error. Every case must give the same outcome this way as by the
  // in-place text read.
  auto through_value = [](std::string_view text) {
    json::Scanner sc(text);
    Path root;
    Kennel out;
    auto st = finish_payload(sc, Codec<Kennel>::read_through_value(TextIn{sc, root, nullptr}, out));
    if (!st) return st.error().text();
    std::string written;
    write_text(written, out);
    return written;
  };
  for (auto& c : cases) {
    EXPECT_EQ(read_text_form<Kennel>(c.in), c.out) << c.in;
    EXPECT_EQ(through_value(c.in), c.out) << c.in;
    // Only successes are compared from a value, since its errors carry no position.
    if (c.out.starts_with("{")) {
      EXPECT_EQ(read_value_form<Kennel>(c.in), c.out) << c.in;
    }
  }
}

// The outcome of reading `text` as T on its general road from text (the
// value buffered), written back or the error at its position.
template <class T>
std::string read_buffered_form(std::string_view text) {
  // Reads T with read_checked, the general text road, where the union is buffered before being
  // read. It is the reference the guessing road is compared with.
  json::Scanner sc(text);
  Path root;
  T out{};
  auto st = finish_payload(sc, read_checked(TextIn{sc, root, nullptr}, out));
  if (!st) return st.error().text();
  std::string written;
  write_text(written, out);
  return written;
}

// A tag that comes late is guessed from the names before it, the guess read
// from the start and kept only as the tag chooses: right or wrong guesses,
// no tag, repeated or other tags, repeated or broken members all read as
// the buffered road reads them (strict tags, the last of repeated members,
// a default alternative, and the shapes' catch-all).
TEST(UnionRules, LateTagGuessedFromNamesAsBuffered) {
  // Two expected outcomes for each input: as Turn (strict tags, repeats are errors, no default)
  // and as TurnLast (last repeat stands, default "say").
  struct Case {
    std::string in, strict, last;  // outcome as Turn, as TurnLast
  };
  // Traces: a wrong guess gives way, so a leading name and args still read as reply when the tag
  // says reply. With no tag, Turn reports the missing "type", while TurnLast falls back to say and
  // reports the missing "content". A repeated tag or member is an error for Turn, while TurnLast
  // keeps the last.
  const Case cases[] = {
      {R"({"args":"a","name":"n","type":"call"})", R"({"args":"a","name":"n","type":"call"})",
       R"({"args":"a","name":"n","type":"call"})"},
      {R"({"id":"1","name":"n","args":"a","type":"call"})", R"({"args":"a","id":"1","name":"n","type":"call"})",
       R"({"args":"a","id":"1","name":"n","type":"call"})"},
      {R"({"call":"c","id":"1","output":"o","type":"reply"})", R"({"call":"c","id":"1","output":"o","type":"reply"})",
       R"({"call":"c","id":"1","output":"o","type":"reply"})"},
      {R"({"content":"c","type":"say"})", R"({"content":"c","type":"say"})", R"({"content":"c","type":"say"})"},
      {R"({"name":"n","args":"a","type":"call"})", R"({"args":"a","name":"n","type":"call"})",
       R"({"args":"a","name":"n","type":"call"})"},
      {R"({"name":"n","call":"c","output":"o","type":"reply"})", R"({"call":"c","name":"n","output":"o","type":"reply"})",
       R"({"call":"c","name":"n","output":"o","type":"reply"})"},
      {R"({"name":"n","type":"reply","call":"c","output":"o"})", R"({"call":"c","name":"n","output":"o","type":"reply"})",
       R"({"call":"c","name":"n","output":"o","type":"reply"})"},
      {R"({"name":"n","output":"o"})", "missing field `type` at line 1 column 25",
       "missing field `content` at line 1 column 25"},
      {R"({"content":"c"})", "missing field `type` at line 1 column 15", R"({"content":"c","type":"say"})"},
      {R"({"args":"a","name":"n"})", "missing field `type` at line 1 column 23",
       "missing field `content` at line 1 column 23"},
      {R"({"args":"a","name":"n","type":"reply"})", "missing field `call` at line 1 column 38",
       "missing field `call` at line 1 column 38"},
      {R"({"content":"c","args":"a","type":"call"})", "missing field `name` at line 1 column 40",
       "missing field `name` at line 1 column 40"},
      {R"({"args":"a","content":"c","name":"n","type":"say"})", R"({"content":"c","type":"say"})",
       R"({"content":"c","type":"say"})"},
      {R"({"args":"a","name":"n","type":"call","type":"call"})", "duplicate field `type` at line 1 column 43",
       R"({"args":"a","name":"n","type":"call"})"},
      {R"({"args":"a","name":"n","type":"call","type":"say"})", "duplicate field `type` at line 1 column 43",
       "missing field `content` at line 1 column 50"},
      {R"({"args":"a","args":"b","name":"n","type":"call"})", "duplicate field `args` at line 1 column 48",
       R"({"args":"b","name":"n","type":"call"})"},
      {R"({"args":1,"name":"n","type":"call"})", "invalid type: integer `1`, expected a string at line 1 column 35",
       "invalid type: integer `1`, expected a string at line 1 column 35"},
      {R"({"args":"a","name":"n","x":"\udc00","type":"call"})",
       "lone leading surrogate in hex escape at line 1 column 34",
       "lone leading surrogate in hex escape at line 1 column 34"},
      {R"({"args":"a","name":"n","x":1e999,"type":"call"})", "number out of range at line 1 column 32",
       "number out of range at line 1 column 32"},
      {R"({"args":"a","name":"n","type":1})", "invalid type: integer `1`, expected variant identifier at line 1 column 31",
       "invalid type: integer `1`, expected variant identifier at line 1 column 32"},
      {R"({"args":"a","name":"n","type":"zzz"})",
       "unknown variant `zzz`, expected one of `say`, `call`, `reply` at line 1 column 35",
       "unknown variant `zzz`, expected one of `say`, `call`, `reply` at line 1 column 36"},
      {R"(["call","n","a",null])", R"({"args":"a","name":"n","type":"call"})",
       R"({"args":"a","name":"n","type":"call"})"},
      {R"({"args":"a","name":"n","type":"call")", "EOF while parsing an object at line 1 column 36",
       "EOF while parsing an object at line 1 column 36"},
  };
  // The union remembers the first name that last led to a guess, so each
  // case is read after two others: forwards, then backwards.
  auto check = [](const Case& c) {
    EXPECT_EQ(read_text_form<Turn>(c.in), c.strict) << c.in;
    EXPECT_EQ(read_buffered_form<Turn>(c.in), c.strict) << c.in;
    EXPECT_EQ(read_text_form<TurnLast>(c.in), c.last) << c.in;
    EXPECT_EQ(read_buffered_form<TurnLast>(c.in), c.last) << c.in;
  };
  for (auto& c : cases) check(c);
  // Read in reverse, each case meets a guess left by its other neighbour.
  for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) check(*it);
  // A first name that every alternative declares ("id") leaves the guess to
  // the kind the search found last: whichever kinds follow one another,
  // each object reads as the buffered road reads it.
  const std::string_view shared_first[] = {
      R"({"id":"1","content":"c","type":"say"})",
      R"({"id":"2","name":"n","args":"a","type":"call"})",
      R"({"id":"3","name":"n","args":"a","type":"call"})",
      R"({"id":"4","call":"c","output":"o","type":"reply"})",
      R"({"id":"5","content":"c","type":"say"})",
      R"({"id":"6","content":"c"})",
      R"({"id":"7","name":"n","args":"a","type":"say"})",
      R"({"id":"8","call":"c","output":"o","name":"n","type":"reply","type":"reply"})",
      R"({"id":"9","content":"c","type":"zzz"})",
      R"({"id":1,"content":"c","type":"say"})",
  };
  // Two passes, forwards and backwards, so each object follows both of its neighbours. A leading
  // "id" fits every alternative, so whichever kind was read last is what the guess starts from.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < std::size(shared_first); ++k) {
      auto in = shared_first[pass == 0 ? k : std::size(shared_first) - 1 - k];
      EXPECT_EQ(read_text_form<Turn>(in), read_buffered_form<Turn>(in)) << in;
      EXPECT_EQ(read_text_form<TurnLast>(in), read_buffered_form<TurnLast>(in)) << in;
    }
  // Pins one absolute outcome, so the guessing road and the buffered road cannot agree on a shared
  // wrong answer.
  EXPECT_EQ(read_text_form<Turn>(shared_first[3]), R"({"call":"c","id":"4","output":"o","type":"reply"})");
  // A catch-all is never guessed; a guess the tag refutes gives way.
  const RuleCase shapes[] = {
      {R"({"radius":1,"type":"circle"})", R"({"radius":1.0,"type":"circle"})", ""},
      {R"({"radius":1,"side":2,"type":"square"})", R"({"side":2,"type":"square"})", ""},
      {R"({"radius":1,"type":"square"})", "missing field `side` at line 1 column 28", ""},
      {R"({"radius":1,"type":"blob"})", R"({"type":"Unknown"})", ""},
      {R"({"mood":"low","radius":1,"type":"blob"})", R"({"type":"Unknown"})", ""},
  };
  // The third field of these cases is empty and unused: only the text and buffered roads are
  // compared. A radius before "type":"square" first suggests Circle, but the tag wins, so the
  // square reads with radius dropped, or fails for lack of side. A radius before an unknown tag
  // still reads as Unknown.
  for (auto& c : shapes) {
    EXPECT_EQ(read_text_form<Shape>(c.in), c.text) << c.in;
    EXPECT_EQ(read_buffered_form<Shape>(c.in), c.text) << c.in;
  }
}

}  // namespace

// Tagged unions whose alternatives all begin with one member, the tag after
// it (as sorted keys put "content" before "role"): whatever comes before the
// tag (a lead of the wrong kind, null for a required lead, no tag or a
// repeated one, a broken member), every outcome is the buffered road's.
namespace {
// The three alternatives all lead with body but differ in whether it is required: Post and Quote
// require it, Draft does not. So null for body is valid only once the tag says draft.
struct Post {
  Loose body;
  std::optional<std::string> id;
};
struct Draft {
  std::optional<Loose> body;
  std::optional<std::string> title;
};
struct Quote {
  Loose body;
  std::string src;
};
struct Note : std::variant<Post, Draft, Quote> {
  using variant::variant;
};
}  // namespace

// The field order, body first, matches the lead member these cases place before the tag.
template <>
struct Codec<Post>
    : VariantRecord<Post, "Note::Post", Field<"body", &Post::body>, Field<"id", &Post::id>> {};
template <>
struct Codec<Draft> : VariantRecord<Draft, "Note::Draft", Field<"body", &Draft::body>,
                                    Field<"title", &Draft::title>> {};
template <>
struct Codec<Quote> : VariantRecord<Quote, "Note::Quote", Field<"body", &Quote::body>, Field<"src", &Quote::src>> {};
template <>
struct Codec<Note>
    : Tagged<Note, "Note", "kind", Catch::None, Alt<"post", Post>, Alt<"draft", Draft>, Alt<"quote", Quote>> {};

namespace {

TEST(UnionRules, LeadMemberReadOnceAsBuffered) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {R"({"body":"b","kind":"post"})", R"({"body":"b","kind":"post"})"},
      {R"({"body":["a","b"],"id":"1","kind":"post"})", R"({"body":["a","b"],"id":"1","kind":"post"})"},
      {R"({"body":"b","kind":"post","id":"1"})", R"({"body":"b","id":"1","kind":"post"})"},
      {R"({"body":"b","kind":"draft","title":"t"})", R"({"body":"b","kind":"draft","title":"t"})"},
      {R"({"body":null,"kind":"draft"})", R"({"kind":"draft"})"},
      {R"({"body":"b","src":"s","kind":"quote"})", R"({"body":"b","kind":"quote","src":"s"})"},
      {R"({"kind":"quote","body":"b","src":"s"})", R"({"body":"b","kind":"quote","src":"s"})"},
      {R"({"src":"s","body":"b","kind":"quote"})", R"({"body":"b","kind":"quote","src":"s"})"},
      {R"({"body":"b","x":{"y":[1,{}]},"kind":"post"})", R"({"body":"b","kind":"post"})"},
      {R"({"body":"b","kind":"post","title":"t"})", R"({"body":"b","kind":"post"})"},
      {R"({"body":"b" , "k\u0069nd" : "draft"})", R"({"body":"b","kind":"draft"})"},
      {R"({ "body" : "b" , "kind" : "quote" , "src" : "s" })", R"({"body":"b","kind":"quote","src":"s"})"},
      {R"({"body":null,"kind":"post"})", "data did not match any variant of untagged enum Loose at line 1 column 27"},
      {R"({"body":1,"kind":"draft"})", "data did not match any variant of untagged enum Loose at line 1 column 25"},
      {R"({"body":["a",1],"kind":"post"})", "data did not match any variant of untagged enum Loose at line 1 column 30"},
      {R"({"body":"b"})", "missing field `kind` at line 1 column 12"},
      {R"({"body":"b","kind":"quote"})", "missing field `src` at line 1 column 27"},
      {R"({"body":"b","kind":"post","kind":"post"})", "duplicate field `kind` at line 1 column 32"},
      {R"({"body":"b","kind":"post","kind":"draft"})", "duplicate field `kind` at line 1 column 32"},
      {R"({"body":"b","body":"c","kind":"post"})", "duplicate field `body` at line 1 column 37"},
      {R"({"body":"b","kind":"draft","body":"c"})", "duplicate field `body` at line 1 column 38"},
      {R"({"body":"b","kind":1})", "invalid type: integer `1`, expected variant identifier at line 1 column 20"},
      {R"({"body":"b","kind":"zzz"})",
       "unknown variant `zzz`, expected one of `post`, `draft`, `quote` at line 1 column 24"},
      {R"({"body":"b","x":1e999,"kind":"post"})", "number out of range at line 1 column 21"},
      {R"({"body":"b","kind":"post","x":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 37"},
      {R"({"body":"\udc00","kind":"post"})", "lone leading surrogate in hex escape at line 1 column 15"},
      {R"({"body":"b","kind":"post")", "EOF while parsing an object at line 1 column 25"},
      {R"({"body":"b","kind":"po)", "EOF while parsing a string at line 1 column 22"},
      {R"({"body":"b)", "EOF while parsing a string at line 1 column 10"},
      {R"({"body":"b",)", "EOF while parsing a value at line 1 column 12"},
      {R"({"body":"b" "kind":"post"})", "expected `,` or `}` at line 1 column 13"},
      {R"({"body":"b","kind":"post"} x)", "trailing characters at line 1 column 28"},
      {R"(["post","b",null])", R"({"body":"b","kind":"post"})"},
  };
  // Each case is read on the guessing text road and on the buffered road, and both must match the
  // same expected text.
  for (auto& c : cases) {
    EXPECT_EQ(read_text_form<Note>(c.in), c.out) << c.in;
    EXPECT_EQ(read_buffered_form<Note>(c.in), c.out) << c.in;
  }
}

// The outcome of reading `text` whole as buffered content and then as T
// from it (a codec declared elsewhere shows no buffered road of its own).
template <class T>
std::string read_content_form(std::string_view text) {
  // Buffers the whole text as content. A scan error is placed at its position in the text, and T
  // is read from the content on the buffered road, so its read errors carry no position.
  json::Scanner sc(text);
  auto c = json::skip_to_view(sc);
  if (!c) return sc.located(std::move(c.error())).text();
  T out{};
  auto st = read_view<Codec<T>>(*c, out, Road::Buffered);
  if (!st) return st.error().text();
  std::string written;
  write_text(written, out);
  return written;
}
// An error text less its position (content carries none).
std::string bare(const std::string& s) { return s.substr(0, s.find(" at line ")); }

// Every message of every recorded Chat Completions request, as recorded
// (sorted keys: the role after the content), with the role first, with a
// role repeated or of another kind, and cut off, reads on the text road as
// from buffered content (error texts compared without their positions).
TEST(UnionRules, RecordedChatMessagesAsBuffered) {
  // Counts the messages read, to check at the end that all three fixtures were reached.
  std::size_t messages = 0;
  for (const char* name : {"chat-request-stream-include-usage-tools.json",
                           "chat-request-structured-output-tool-message.json",
                           "chat-request-tool-result-image-url.json"}) {
    // The fixture must parse, and its "messages" member is taken to be an array of objects.
    auto request = json::parse_value(testdata::fixture(name));
    ASSERT_TRUE(request) << name;
    for (const json::Value& m : request->as_object().find("messages")->as_array()) {
      ++messages;
      // The message as serialized. The test's comment notes that keys come out sorted, so the role
      // comes after the content.
      std::string sorted = json::to_string(m);
      // Builds the message's object text: first goes before the members and last after them. The
      // role is dropped from the members only when first is given, so the role moves to the front
      // instead of repeating. With first given, t is already longer than "{", so a comma goes
      // before the first member.
      auto with = [&](std::string_view first, std::string_view last) {
        std::string t = "{";
        t += first;
        for (const json::Member& member : m.as_object()) {
          if (member.key == "role" && !first.empty()) continue;
          if (t.size() > 1) t += ',';
          t += json::to_string(json::Value(member.key)) + ":" + json::to_string(member.value);
        }
        t += last;
        return t + "}";
      };
      // The role's own JSON text, reused to move or repeat the member.
      std::string role = json::to_string(*m.as_object().find("role"));
      // The variants: as serialized, role first, role repeated at the end, a repeated role of
      // another value, a role of another kind (7), and the content repeated as a string and as an
      // array.
      std::vector<std::string> texts = {
          sorted,
          with("\"role\":" + role, ""),
          with("", ",\"role\":" + role),
          with("", ",\"role\":\"user\""),
          with("", ",\"role\":7"),
          with("", ",\"content\":\"again\""),
          with("", ",\"content\":[{\"type\":\"text\",\"text\":\"x\"}]"),
      };
      // Each message as serialized must read successfully on the text road, so the comparisons
      // below are not between two errors only.
      EXPECT_TRUE(read_text_form<ChatCompletionsMessage>(sorted).starts_with("{")) << sorted;
      // About 40 prefixes per message: the step is 1 + size / 40, so a 200-character message is
      // cut at 1, 7, 13 and so on. Each prefix must fail the same way on both roads.
      for (std::size_t cut = 1; cut < sorted.size(); cut += 1 + sorted.size() / 40)
        texts.push_back(sorted.substr(0, cut));
      // The texts are compared without positions, since the content road's errors carry none.
      for (auto& t : texts)
        EXPECT_EQ(bare(read_text_form<ChatCompletionsMessage>(t)), bare(read_content_form<ChatCompletionsMessage>(t)))
            << t;
    }
  }
  // The three fixtures hold 8 messages in all. A fixture with fewer would fail here even if every
  // comparison passed.
  EXPECT_EQ(messages, 8u);
}

TEST(UnionRules, LookupMembers) {
  // Traces: an unknown "x" is dropped for cat. A wrong-kind name counts as absent: a missing field
  // for cat, an absent name for dog. The array form has no "kind" member, so it reports the tag
  // missing. For the bag, a null size is absent, while the kept "z":null stays, and the last "a"
  // stands.
  check_rules<PetLookup>({
      {R"({"kind":"cat","name":"a","x":1})", R"({"kind":"cat","name":"a"})", R"({"kind":"cat","name":"a"})"},
      {R"({"kind":"cat","name":5})", "missing field `name` at line 1 column 23", "missing field `name`"},
      {R"({"kind":"dog_x","name":[1],"good":null})", R"({"kind":"dog"})", R"({"kind":"dog"})"},
      {R"({"kind":"dog","name":"n","good":"yes"})",
       R"(invalid type: string "yes", expected a boolean at line 1 column 38)",
       R"(invalid type: string "yes", expected a boolean)"},
      {R"({"kind":5})", "missing field `kind` at line 1 column 10", "missing field `kind`"},
      {R"(["cat","a"])", "missing field `kind` at line 1 column 11", "missing field `kind`"},
      {R"({"kind":"bird"})", "unknown variant `bird`, expected `cat` or `dog*` at line 1 column 15",
       "unknown variant `bird`, expected `cat` or `dog*`"},
      {R"({"z":null,"size":null,"kind":"bag","a":[1],"a":2})", R"({"a":2,"kind":"bag","z":null})",
       R"({"a":2,"kind":"bag","z":null})"},
      {R"({"kind":"bag","size":{"b":1}})", R"({"kind":"bag","size":{"b":1}})", R"({"kind":"bag","size":{"b":1}})"},
  });
  // Named members and the tag win over kept members of the same name.
  PetLookup bag = Bag{json::Value(3), {{"kind", json::Value("x")}, {"size", json::Value(1)}, {"a", json::Value()}}};
  // A Bag built by hand whose kept members include "kind" and "size", the names of the tag and the
  // named member.
  std::string text;
  write_text(text, bag);
  // The tag "bag" and the named size 3 replace the kept "kind":"x" and "size":1, while the kept
  // "a":null is written as is.
  EXPECT_EQ(text, R"({"a":null,"kind":"bag","size":3})");
  // The value road writes the same text.
  EXPECT_EQ(json::to_string(write_value(bag)), text);
}

}  // namespace
}  // namespace qx::schema
