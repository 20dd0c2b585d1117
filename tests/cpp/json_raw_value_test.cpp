// Free-form values kept as canonical text: the canonical reader gives the
// text write_value(read_value(x)) gives, and fails with the same error at the
// same position, on every text.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "content_oracle.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "schema/codec.hpp"
#include "content_read.hpp"

namespace qx::json {
namespace {

// The value reader's outcome: the written value, or the error with its position.
std::string through_value(std::string_view text) {
  auto v = parse_value(text);
  return v ? to_string(*v) : "error: " + v.error().text();
}

std::string through_raw(std::string_view text) {
  auto v = parse_raw_value(text);
  return v ? v->text() : "error: " + v.error().text();
}

// The canonical text of buffered content read from the text.
std::string through_content(std::string_view text) {
  Scanner sc(text);
  auto c = read_content(sc);
  if (c && sc.peek_ws() >= 0) c = sc.fail_peek("trailing characters");
  return c ? raw_from_content(*c).text() : "error: " + sc.located(std::move(c.error())).text();
}

TEST(RawValue, CanonicalTextIsTheWrittenValue) {
  const std::string deep = std::string(127, '[') + std::string(127, ']');
  const char* cases[] = {
      "null", " true ", "false", "0", "-0", "-0.0", "1.0", "1E2", "1e2", "1.5e-7", "-1.25E+3", "1e400", "1e-400",
      "123456789012345678901234567890", "-123456789012345678901234567890", "18446744073709551615",
      "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "0.1", "1e16", "1e15", "12345678.9",
      R"("")", R"("plain")", R"("\u00e9\ud83d\ude00\n\/\"\\\b\f\r\t\u0001\u001f\u007f")", "\"\xc3\xa9\xe2\x82\xac\"",
      "[]", "{}", "[ 1 , [ ] , { } , \"a\" ]", "\n{ \"b\" : 1 ,\r\n \"a\" : 2 }\t",
      R"({"a":1,"a":2})", R"({"b":1,"a":2,"b":3,"a":4,"a":5})", R"({"a":{"d":1,"c":2,"d":3},"a":{"z":[{"y":1,"x":2}]}})",
      R"({"":1,"a":2,"":3,"A":4,"é":5,"ab":6,"a":7})", R"({"a\"b":1,"a":2,"a\\":3,"a\u0001":4,"a\n":5,"a\u0000":6})",
      R"({"\u00e9":1,"e":2,"\u0065":3,"\/":4,"/":5})", R"([{"b":[{"d":0,"c":{"f":1,"e":2}}],"a":null}])",
      R"({"z":{"y":{"x":{"w":{"b":1,"a":2,"b":3}}}},"a":[{"b":1,"a":2},{"a":1,"b":2}]})",
      R"({"k\"2":1,"k\"1":2,"k!":3,"k#":4})", R"({"x":1.0,"w":-0,"v":1E2,"u":1e400e})",
  };
  for (const char* text : cases) {
    EXPECT_EQ(through_raw(text), through_value(text)) << text;
    EXPECT_EQ(through_content(text), through_value(text)) << text;
  }
  EXPECT_EQ(through_raw(deep), deep);
}

// Random values: keys drawn from a small set (repeats at every depth, any
// order), escapes, non-ASCII, every kind of number, spaces between tokens.
TEST(RawValue, RandomValuesReadAsTheValueReaderReadsThem) {
  std::mt19937 rng(11);
  const char* keys[] = {"a", "b", "ab", "", "\\u00e9", "\xc3\xa9", "a\\\"", "a\\n", "\\u0000", "A", "a\\\\", "\\/"};
  const char* scalars[] = {"null", "true", "false", "0", "-0", "1.0", "1E2", "-7", "3.5e-3", "99999999999999999999",
                           "\"x\\ty\"", "\"\\ud83d\\ude00\"", "\"\xe2\x82\xac\""};
  const char* spaces[] = {"", "", " ", "\n  "};
  auto pick = [&](auto& a) { return a[rng() % std::size(a)]; };
  std::function<std::string(int)> gen = [&](int depth) -> std::string {
    unsigned r = rng() % 10;
    if (depth > 5 || r < 4) return pick(scalars);
    std::string out = pick(spaces);
    int n = static_cast<int>(rng() % 6);
    out += r < 7 ? "{" : "[";
    for (int i = 0; i < n; ++i) {
      if (i) out += ",";
      out += pick(spaces);
      if (r < 7) out += std::string("\"") + pick(keys) + "\"" + pick(spaces) + ":";
      out += gen(depth + 1) + pick(spaces);
    }
    out += r < 7 ? "}" : "]";
    return out;
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string text = gen(0);
    ASSERT_EQ(through_raw(text), through_value(text)) << text;
    ASSERT_EQ(through_content(text), through_value(text)) << text;
  }
}

// Objects of many members, keys out of order and repeated, nested in each
// other's members at every place: the member starts of the objects around
// one that is sorted stay where they are, however many members each has.
TEST(RawValue, LargeUnsortedObjectsNestedAnywhere) {
  std::mt19937 rng(5);
  std::function<std::string(int, std::size_t)> object = [&](int depth, std::size_t members) {
    std::string out = "{";
    for (std::size_t i = 0; i < members; ++i) {
      if (i) out += i % 7 == 0 ? " , " : ",";
      out += "\"k" + std::to_string(rng() % (members + 3)) + (i % 5 == 0 ? "\\n" : "") + "\":";
      if (depth > 0 && rng() % 4 == 0) out += object(depth - 1, 1 + rng() % 40);
      else if (rng() % 3 == 0) out += "[{\"b\":" + std::to_string(i) + ",\"a\":\"x\\ty\"}]";
      else out += std::to_string(i);
    }
    return out + "}";
  };
  for (std::size_t members : {1, 2, 31, 32, 33, 63, 64, 65, 66, 130, 300}) {
    for (int depth = 0; depth < 3; ++depth) {
      const std::string text = object(depth, members);
      ASSERT_EQ(through_raw(text), through_value(text)) << text;
      const std::string wrapped = "[" + text + "," + object(depth, members) + "]";
      ASSERT_EQ(through_raw(wrapped), through_value(wrapped)) << wrapped;
    }
  }
}

TEST(RawValue, ErrorsAreTheValueReaders) {
  const std::string members = [] {
    std::string m;
    for (int i = 3000; i-- > 0;) m += "\"k" + std::to_string(i) + "\":[1,{\"b\":1,\"a\":2}],";
    return m;
  }();
  const std::string cases[] = {
      "", " ", "[1,]", "[1 2]", "[1,", "[", "[1", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":1", "{\"a\":1 \"b\"}",
      "{1:2}", "{\"b\":1,\"a\":2,}", "{\"b\":1,\"a\":[1,}", "nul", "nulx", "tru", "fals", "1 2", "\n\n  x", "1.", "1.x",
      "1e", "1e+", "-x", "-", "01", "-01", "1e400", "[1e400]", "{\"b\":{\"a\":1e400}}", "\"\\q\"", "\"\\u12x4\"",
      "\"\\ud800\\u0041\"", "\"\\udc00\"", "\"\\ud800\"", "\"\\ud800\\", "\"\\ud800x", "\"abc", "\"\\u12",
      "\"\x01\"", "\"\xff\"", "\"\xed\xa0\x80\"", "\"\xc3\"", "{\"\xff\":1}", "{\"a\\q\":1}",
      std::string(128, '[') + std::string(128, ']'), std::string(100000, '['), std::string(127, '[') + "{\"a\":1}",
      std::string(127, '{') , "{" + members + "}", "{" + members + "\"a\":0", "{" + members + "\"a\":[1,{]}",
      "{" + members + "\"a\":" + std::string(200, '['),
  };
  for (auto& text : cases) {
    const std::string expected = through_value(text);
    EXPECT_EQ(through_raw(text), expected) << text.substr(0, 60);
    if (expected.starts_with("error")) {
      EXPECT_EQ(through_content(text), expected) << text.substr(0, 60);
    }
  }
}

// Every recorded payload and stream event, whole and cut short at many
// places: the same canonical text, or the same error at the same position.
TEST(RawValue, RecordedPayloadsWholeAndTruncated) {
  std::vector<std::string> texts;
  for (auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    auto path = entry.path();
    if (path.extension() == ".json") texts.push_back(testdata::read_text(path));
    if (path.extension() == ".jsonl")
      for (auto& line : testdata::read_lines(path)) texts.push_back(line);
  }
  ASSERT_GT(texts.size(), 30u);
  for (auto& text : texts) {
    const std::string expected = through_value(text);
    ASSERT_FALSE(expected.starts_with("error")) << text.substr(0, 80);
    EXPECT_EQ(through_raw(text), expected) << text.substr(0, 80);
    EXPECT_EQ(through_content(text), expected) << text.substr(0, 80);
    auto value = parse_value(text);
    EXPECT_EQ(RawValue(*value).text(), expected);
    EXPECT_EQ(RawValue(*value).value(), *value);
    const std::size_t step = std::max<std::size_t>(1, text.size() / 97);
    for (std::size_t cut = 0; cut < text.size(); cut += step) {
      std::string_view prefix(text.data(), cut);
      EXPECT_EQ(through_raw(prefix), through_value(prefix)) << prefix.substr(cut > 60 ? cut - 60 : 0);
    }
  }
}

// Values read one after another from one text share the scanner's buffer:
// each is the value read alone, whatever the sizes before it (a large value
// that lets the buffer go, small ones after it, an error after them).
TEST(RawValue, ValuesInOneTextAreEachReadAlone) {
  std::vector<std::string> values = {R"({"b":1,"a":[{"d":2,"c":3}]})", "\"s\"", "[]", "{}", "1.50",
                                     "{\"k\":\"" + std::string(70000, 'x') + "\",\"a\":0}",
                                     R"({"y":"\u00e9","x":null})", "\"" + std::string(5000, 'y') + "\"",
                                     R"({"z":1,"z":2})", "true"};
  std::string text = "[";
  for (auto& v : values) text += (text.size() > 1 ? " , " : "") + v;
  text += ", {\"b\":1,\"a\":}]";
  Scanner sc(text);
  sc.eat();
  bool first = true;
  for (auto& v : values) {
    ASSERT_TRUE(*sc.next_element(first));
    auto raw = read_raw_value(sc);
    ASSERT_TRUE(raw) << v.substr(0, 40);
    EXPECT_EQ(raw->text(), through_value(v)) << v.substr(0, 40);
  }
  ASSERT_TRUE(*sc.next_element(first));
  auto bad = read_raw_value(sc);
  ASSERT_FALSE(bad);
  // The error is the value reader's at the same place.
  Scanner alone(text);
  alone.eat();
  first = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(*alone.next_element(first));
    ASSERT_TRUE(alone.skip_value());
  }
  ASSERT_TRUE(*alone.next_element(first));
  auto value = alone.read_value();
  ASSERT_FALSE(value);
  EXPECT_EQ(sc.located(std::move(bad.error())).text(), alone.located(std::move(value.error())).text());
}

// Values of every size around the one past which a value is read into a
// text of its own (64 KiB), in texts whose rest is just shorter or longer
// than that: each reads as the value reader reads it, the scanner left at
// the same place, and a value cut short, or bad deep inside, fails with the
// value reader's error at its position.
TEST(RawValue, ValuesAroundTheLargeSizeReadAsTheValueReaderReadsThem) {
  constexpr std::size_t kLarge = 64 * 1024;
  auto sized = [](char kind, std::size_t n) {
    std::string v;
    if (kind == 's') v = "\"" + std::string(n - 2, 'x') + "\"";
    if (kind == 'e') v = "\"\\u00e9" + std::string(n - 8, 'x') + "\"";  // shorter once decoded
    if (kind == 'a') {
      v = "[0";
      while (v.size() + 5 <= n) v += ",1e2";  // longer once spelt as 100.0
      v.append(n - 1 - v.size(), ' ');
      v += ']';
    }
    if (kind == 'o') {
      v = "{";
      for (int k = 0; v.size() + 14 + 6 <= n; ++k) v += "\"k" + std::to_string(99999 - k) + "\" : 0 ,";
      v += "\"a\":0";
      v.append(n - 1 - v.size(), ' ');
      v += '}';
    }
    return v;
  };
  auto read_at = [](const std::string& text, std::size_t at) {
    Scanner sc(text);
    for (std::size_t i = 0; i < at; ++i) sc.eat();
    auto v = read_raw_value(sc);
    return (v ? v->text() : "error: " + sc.located(std::move(v.error())).text()) + " @" + std::to_string(sc.offset());
  };
  auto value_at = [](const std::string& text, std::size_t at) {
    Scanner sc(text);
    for (std::size_t i = 0; i < at; ++i) sc.eat();
    auto v = sc.read_value();
    return (v ? to_string(*v) : "error: " + sc.located(std::move(v.error())).text()) + " @" +
           std::to_string(sc.offset());
  };
  for (char kind : {'s', 'e', 'a', 'o'}) {
    for (std::size_t n : {std::size_t{100}, kLarge - 1, kLarge + 1, kLarge + 100}) {
      std::string v = sized(kind, n);
      ASSERT_EQ(v.size(), n);
      // the text after the value's start: n + 3 + rest bytes
      std::vector<std::size_t> rests = {0, 7};
      if (n + 3 < kLarge) rests.insert(rests.end(), {kLarge - n - 3, kLarge - n - 2});
      for (std::size_t rest : rests) {
        std::string text = "[";
        text += v;
        text += ',';
        text.append(rest, ' ');
        text += "0]";
        std::string read = read_at(text, 1);
        EXPECT_EQ(read, value_at(text, 1)) << kind << n << " " << rest;
        EXPECT_EQ(read.rfind("error", 0), std::string::npos) << kind << n;
        if (rest != 0) continue;
        // cut inside the value, and the value spoilt near its end
        for (std::size_t cut : {n - 1, n / 2}) {
          std::string cut_text = "[";
          cut_text.append(v, 0, cut);
          EXPECT_EQ(read_at(cut_text, 1), value_at(cut_text, 1)) << kind << n << " cut " << cut;
        }
        std::string spoilt = text;
        spoilt[n - 1] = kind == 'a' ? ',' : kind == 'o' ? ':' : '\\';
        EXPECT_EQ(read_at(spoilt, 1), value_at(spoilt, 1)) << kind << n << " spoilt";
      }
    }
  }
}

// Unsorted objects are put in order in place around their largest member:
// the largest at every place in text and in order, repeated (the last
// standing, or dropped), of equal sizes, nested, each as the value reader
// writes it.
TEST(RawValue, UnsortedMembersAroundTheLargestReadAsTheValueReaderReadsThem) {
  std::string big = "\"";
  big.append(3000, 'x');
  big += '"';
  const std::string keys[] = {"d", "b", "a", "c"};
  auto member = [](std::string& text, const std::string& key, const std::string& value) {
    text += text.size() > 1 ? "," : "";
    text += '"';
    text += key;
    text += "\":";
    text += value;
  };
  std::vector<std::string> texts;
  for (std::size_t large = 0; large < 5; ++large) {
    for (std::size_t rotate = 0; rotate < 4; ++rotate) {
      std::string text = "{";
      for (std::size_t i = 0; i < 4; ++i) {
        std::size_t k = (i + rotate) % 4;
        member(text, keys[k], k == large ? big : std::to_string(k));
      }
      std::string last_standing = text;
      member(last_standing, "b", "7");  // a repeat standing last
      std::string large_repeat = text;
      member(large_repeat, keys[rotate], big);  // a large repeat
      text += '}';
      std::string nested = "{";
      member(nested, "z", text);
      member(nested, "y", text);
      texts.push_back(text);
      texts.push_back(last_standing + '}');
      texts.push_back(large_repeat + '}');
      texts.push_back(nested + '}');
    }
  }
  texts.push_back(R"({"b":"12","a":"34"})");  // equal sizes
  std::string dropped = R"({"b":1,"b":2,"a":)";  // the largest dropped
  dropped += big;
  dropped += R"(,"a":3})";
  texts.push_back(dropped);
  for (auto& t : texts) EXPECT_EQ(through_raw(t), through_value(t)) << t.substr(0, 80);
}

// The codec reads what the free value's codec reads, on the text road (same
// errors, same positions, the scanner left at the same place) and on the
// content roads, and writes the canonical text.
TEST(RawValue, CodecReadsAsTheFreeValueCodec) {
  const std::string cases[] = {
      R"( {"b" : [1, 2.50, -0], "a" : {"y":null,"x":"\u0041"}, "b":true} , 9)", R"("text", 1)", "[1,]",
      R"({"a":1,"a")", std::string(130, '[') + std::string(130, ']'), "1e999",
  };
  for (auto& text : cases) {
    schema::Path root;
    json::Scanner raw_sc(text), value_sc(text);
    RawValue raw;
    Value value;
    auto raw_st = schema::Codec<RawValue>::read(schema::TextIn{raw_sc, root, nullptr}, raw);
    auto value_st = schema::Codec<Value>::read(schema::TextIn{value_sc, root, nullptr}, value);
    ASSERT_EQ(raw_st.has_value(), value_st.has_value()) << text;
    if (!raw_st) {
      EXPECT_EQ(raw_sc.located(std::move(raw_st.error())).text(), value_sc.located(std::move(value_st.error())).text())
          << text;
      continue;
    }
    EXPECT_EQ(raw_sc.offset(), value_sc.offset()) << text;
    EXPECT_EQ(raw.text(), to_string(value)) << text;
    std::string written;
    schema::write_text(written, raw);
    EXPECT_EQ(written, to_string(value)) << text;
    EXPECT_EQ(schema::write_value(raw), value) << text;
    Scanner content_sc(text);
    auto content = skip_to_view(content_sc);
    ASSERT_TRUE(content) << text;
    for (auto road : {schema::Road::Buffered, schema::Road::Attempt}) {
      auto from_content = schema::read_from_view<RawValue>(*content, road);
      ASSERT_TRUE(from_content) << text;
      EXPECT_EQ(from_content->text(), raw.text()) << text;
    }
    auto from_value = schema::read_from_value<RawValue>(value);
    ASSERT_TRUE(from_value) << text;
    EXPECT_EQ(from_value->text(), raw.text()) << text;
  }
}

TEST(RawValue, KindsEqualityAndConversions) {
  RawValue null_value;
  EXPECT_TRUE(null_value.is_null());
  EXPECT_EQ(null_value.text(), "null");
  RawValue object = make_object({{"b", 1}, {"a", Value(Array{Value("x")})}});
  EXPECT_EQ(object.text(), R"({"a":["x"],"b":1})");
  EXPECT_TRUE(object.is_object());
  EXPECT_FALSE(object.is_empty_object());
  EXPECT_TRUE(RawValue(Object{}).is_empty_object());
  EXPECT_TRUE(RawValue(Array{}).is_array());
  EXPECT_TRUE(RawValue("text").is_string());
  EXPECT_EQ(RawValue("text").text(), "\"text\"");
  EXPECT_EQ(*parse_raw_value(R"( {"b" : 1, "a":["x"]} )"), object);
  EXPECT_NE(*parse_raw_value(R"({"a":["x"],"b":2})"), object);
  EXPECT_EQ(object.value(), Value(make_object({{"a", Value(Array{Value("x")})}, {"b", 1}})));
  RawValue moved = object;
  EXPECT_EQ(moved.take_text(), R"({"a":["x"],"b":1})");
  EXPECT_TRUE(moved.is_null());
  RawValue taker = std::move(object);
  EXPECT_EQ(taker.text(), R"({"a":["x"],"b":1})");
  EXPECT_EQ(object.text(), "null");
}

// Shapes with members of every kind at each depth, names that escape and
// sort apart from their text, strings holding brackets and quotes.
const char* const kShapes[] = {
    "null",
    "\"a[{\\\"}]\"",
    "[]",
    "{}",
    "[0,-1,1.5,true,null,\"s\",[],{}]",
    "{\"b\":1,\"a\":[1,[2,[3]]],\"c\":{\"d\":{\"e\":{}}},\"\\n\":\"]}\"}",
    "[[[[0]]],{\"x\":[{\"y\":[]}]},\"[\",\"{\\\\\"]",
    "{\"\\u0001\":[{}],\"z\":{\"\":null},\"a\\\"b\":\"}\",\"user\":{\"city\":[\"c\"]}}",
    "{\"k\":{\"k\":{\"k\":{\"k\":[0]}}},\"l\":[[],[[]],{\"m\":{}}]}",
};

TEST(RawValue, MembersAndElementsAreTheTreesOwn) {
  for (const char* shape : kShapes) {
    auto raw = parse_raw_value(shape);
    auto tree = parse_value(shape);
    ASSERT_TRUE(raw && tree) << shape;
    if (auto* o = tree->if_object()) {
      for (auto& m : *o) {
        auto found = raw->find(m.key);
        ASSERT_TRUE(found) << shape << " " << m.key;
        EXPECT_EQ(found->text(), to_string(m.value)) << shape << " " << m.key;
      }
      // Missing names, including prefixes and extensions of present ones.
      for (const char* missing : {"", "a\"", "k2", "use", "users", "\\n"}) {
        if (!o->find(missing)) {
          EXPECT_FALSE(raw->find(missing)) << shape << " " << missing;
        }
      }
    } else {
      EXPECT_FALSE(raw->find("a")) << shape;
    }
    // Each member once, names decoded, in the tree's order (none for a
    // value that is no object).
    std::vector<std::pair<std::string, std::string>> members;
    raw->for_each_member([&](std::string& name, std::string_view text) { members.emplace_back(name, text); });
    std::vector<std::pair<std::string, std::string>> expected_members;
    if (auto* o = tree->if_object())
      for (auto& m : *o) expected_members.emplace_back(m.key, to_string(m.value));
    EXPECT_EQ(members, expected_members) << shape;
    std::vector<std::string> elements;
    raw->for_each_element([&](RawValue&& e) { elements.push_back(e.take_text()); });
    std::vector<std::string> expected;
    if (auto* a = tree->if_array())
      for (auto& e : *a) expected.push_back(to_string(e));
    EXPECT_EQ(elements, expected) << shape;
  }
}

}  // namespace
}  // namespace qx::json
