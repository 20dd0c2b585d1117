// The JSON text reader: values, numbers, strings and the exact error texts
// and positions of malformed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "content_oracle.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"

namespace qx::json {
namespace {

std::string read(std::string_view text) {
  auto v = parse_value(text);
  return v ? to_string(*v) : v.error().text();
}

TEST(Reader, ValuesAndNumberKinds) {
  struct Case {
    const char* text;
    const char* out;
  };
  const Case cases[] = {
      {" {\"b\":1,\"a\":[true,null,-0,-5,1.5e2,18446744073709551615,18446744073709551616]} ",
       R"({"a":[true,null,-0.0,-5,150.0,18446744073709551615,1.8446744073709552e19],"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"("\u00e9\ud83d\ude00\n\/")", "\"\xc3\xa9\xf0\x9f\x98\x80\\n/\""},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"1e-400", "0.0"},
  };
  for (auto& c : cases) EXPECT_EQ(read(c.text), c.out) << c.text;
}

TEST(Reader, MalformedTextErrors) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[,1]", "expected value at line 1 column 2"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\u12x4\"", "invalid escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 3"},
      // Escaped strings: a bad byte before or after an escape, and texts
      // that end inside one.
      {"\"\xff\\n\"", "invalid unicode code point at line 1 column 5"},
      {"\"a\\n\xc3\"", "invalid unicode code point at line 1 column 6"},
      {"\"a\\n\\", "EOF while parsing a string at line 1 column 5"},
      {"\"a\\n", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\n\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 5"},
  };
  for (auto& c : cases) EXPECT_EQ(read(c.text), c.error) << c.text;
}

// Strings with escapes, short and long (a long one is sized from its text
// once it passes a few dozen bytes): every escape kind, next to quotes and
// backslashes that are escaped themselves, decodes exactly; a long one cut
// short or holding a control character fails where it stands.
TEST(Reader, EscapedStringsOfEveryLength) {
  const std::pair<std::string, std::string> escapes[] = {
      {"\\n", "\n"}, {"\\\"", "\""}, {"\\\\", "\\"}, {"\\u00e9", "\xc3\xa9"},
      {"\\\\\\\"", "\\\""}, {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"}, {"\xc3\xa9", "\xc3\xa9"},
  };
  for (std::size_t n = 0; n <= 140; n += 5) {
    for (auto& [text, decoded] : escapes) {
      std::string body, want;
      for (std::size_t k = 0; k < n; ++k) {
        body += static_cast<char>('a' + k % 26);
        want += static_cast<char>('a' + k % 26);
        if (k % 9 == 4) {
          body += text;
          want += decoded;
        }
      }
      body += text;
      want += decoded;
      auto v = parse_value("\"" + body + "\"");
      ASSERT_TRUE(v) << body << ": " << v.error().text();
      EXPECT_EQ(v->as_string(), want) << body;
      // Cut short before its closing quote, and with a control character
      // in place of it: the errors of any string.
      EXPECT_EQ(read("\"" + body), "EOF while parsing a string at line 1 column " + std::to_string(body.size() + 1))
          << body;
      EXPECT_EQ(read("\"" + body + "\x01\""),
                "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                    std::to_string(body.size() + 2))
          << body;
    }
  }
}

// Objects read from text or built from content hold their members sorted by
// key, one per key, the last in text order standing: the same object as
// inserting every member in text order, whatever order the keys come in.
TEST(Reader, ObjectMembersInAnyOrderLastRepeatStands) {
  auto text_of = [](const std::vector<std::pair<std::string, int>>& members) {
    std::string t = "{";
    for (auto& [k, v] : members) {
      if (t.size() > 1) t += ',';
      t.append("\"").append(k).append("\":").append(std::to_string(v));
    }
    return t + "}";
  };
  auto inserted = [](const std::vector<std::pair<std::string, int>>& members) {
    Object o;
    for (auto& [k, v] : members) o.insert(k, Value(v));
    return to_string(Value(std::move(o)));
  };
  std::mt19937 rng(7);
  std::vector<std::vector<std::pair<std::string, int>>> cases = {
      {},
      {{"a", 1}},
      {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"a", 5}},
      {{"a", 1}, {"b", 2}, {"b", 3}, {"c", 4}},
      {{"", 1}, {"a", 2}, {"", 3}, {"A", 4}, {"\xc3\xa9", 5}, {"ab", 6}, {"a", 7}},
  };
  // Descending keys, every key twice; then random order with many repeats.
  std::vector<std::pair<std::string, int>> descending, random;
  for (int i = 300; i-- > 0;) descending.push_back({std::to_string(1000 + i / 2), i});
  for (int i = 0; i < 2000; ++i) random.push_back({std::to_string(rng() % 300), i});
  std::shuffle(random.begin(), random.end(), rng);
  cases.push_back(descending);
  cases.push_back(random);
  for (auto& members : cases) {
    const std::string text = text_of(members), expected = inserted(members);
    EXPECT_EQ(read(text), expected) << text;
    Scanner sc(text);
    auto content = read_content(sc);
    ASSERT_TRUE(content) << text;
    EXPECT_EQ(to_string(value_from_content(*content)), expected) << text;
    EXPECT_EQ(to_string(value_from_content(content_as_value(*content))), expected) << text;
  }
  EXPECT_EQ(to_string(Value(make_object({{"b", 1}, {"a", 2}, {"b", 3}}))), R"({"a":2,"b":3})");
}

// A container of more than a thousand entries is counted ahead to size its
// list; what it reads, and every error in the rest of it, stays as for any
// container (the column is the text's length less `back`).
TEST(Reader, LongContainersReadAndFailAsShortOnes) {
  std::string items, members;
  for (int i = 0; i < 1500; ++i) {
    items += "1,";
    members += "\"k" + std::to_string(10000 + i) + "\":[1,{}],";
  }
  const std::string deep(200, '[');
  EXPECT_EQ(read("[" + items + "2]"), "[" + items + "2]");
  EXPECT_EQ(read("{" + members + "\"a\":0}"), "{\"a\":0," + members.substr(0, members.size() - 1) + "}");
  struct Case {
    std::string text;
    const char* error;
    std::size_t back;
  };
  const Case cases[] = {
      {"[" + items + "]", "trailing comma", 0},
      {"[" + items + "x]", "expected value", 1},
      {"[" + items + "1", "EOF while parsing a list", 0},
      {"[" + items + "1 2]", "expected `,` or `]`", 1},
      {"[" + items + deep, "recursion limit exceeded", 200 - 127},
      {"{" + members + "}", "trailing comma", 0},
      {"{" + members + "1:2}", "key must be a string", 3},
      {"{" + members + "\"a\" 1}", "expected `:`", 1},
      {"{" + members + "\"a\":[1,{]}", "key must be a string", 1},
      {"{" + members + "\"a\":\"\\q\"}", "invalid escape", 2},
  };
  for (auto& c : cases)
    EXPECT_EQ(read(c.text), std::string(c.error) + " at line 1 column " + std::to_string(c.text.size() - c.back))
        << c.text.substr(c.text.size() - 20);
}

TEST(Reader, NestingBudgetAndDeepSkip) {
  auto deep = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(read(deep(127)).size(), 254u);
  EXPECT_EQ(read(deep(128)), "recursion limit exceeded at line 1 column 128");
  // Skipping has its own stack and no budget, and still checks the syntax.
  const std::string deep_text = deep(100000), bad_text = std::string(100000, '[') + "}",
                    unclosed_text(100000, '[');
  Scanner ok(deep_text);
  EXPECT_TRUE(ok.skip_value());
  EXPECT_TRUE(ok.at_end());
  Scanner bad(bad_text);
  EXPECT_EQ(bad.located(bad.skip_value().error()).text(), "expected value at line 1 column 100001");
  Scanner unclosed(unclosed_text);
  EXPECT_EQ(unclosed.located(unclosed.skip_value().error()).text(), "EOF while parsing a list at line 1 column 100000");
}

// An error keeps only its byte offset while it travels; the readers that own
// a text count its line and column before they return it, so the error
// outlives the text (under AddressSanitizer a late count would read freed
// memory).
TEST(Reader, ReturnedErrorsOutliveTheirText) {
  auto error_of = [](auto parse, const char* literal) {
    auto text = std::make_unique<std::string>(literal);
    auto r = parse(*text);
    text.reset();
    return r ? std::string("ok") : r.error().text();
  };
  auto value = [](std::string_view t) { return parse_value(t); };
  auto raw = [](std::string_view t) { return parse_raw_value(t); };
  EXPECT_EQ(error_of(value, "[1,\n 2,\n  x]"), "expected value at line 3 column 3");
  EXPECT_EQ(error_of(value, "{}\n  {}"), "trailing characters at line 2 column 3");
  EXPECT_EQ(error_of(raw, "\n\n[tru]"), "expected ident at line 3 column 5");
  EXPECT_EQ(error_of(raw, "1 2"), "trailing characters at line 1 column 3");
}

// A pass over a value by its brackets and quotes alone lands where a skip
// lands on well-formed text, and on any text stays within it.
TEST(Reader, PassLandsWhereSkipLands) {
  const std::string values[] = {
      "null", "-1.5e3", "\"a\\\"b\"", "\"\\\\\"", "[]", "{}", "[1,[2,[3]],{\"a\":[\"]\"]}]",
      R"({"k\"":"}","x":{"y":["[",{"z":"\\"}]}})", " 7 ", "true", R"(["\u005d","\\]"])",
  };
  for (const std::string& v : values) {
    for (const std::string& after : {std::string(), std::string(",1"), std::string("]"), std::string(" }")}) {
      std::string text = v + after;
      Scanner skipped(text), passed(text);
      ASSERT_TRUE(skipped.skip_value()) << text;
      passed.peek_ws();
      passed.pass_value();
      EXPECT_EQ(passed.offset(), skipped.offset()) << text;
    }
  }
  for (std::string cut : {R"({"a":["b)", R"("\)", R"([{"a":"\\"},)", "[[[[", R"("abc)"}) {
    Scanner sc(cut);
    sc.pass_value();
    EXPECT_LE(sc.offset(), cut.size()) << cut;
  }
}

TEST(Reader, SkipErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[1,]", "expected value at line 1 column 4"},
      {"{\"a\":1,}", "key must be a string at line 1 column 8"},
      {"-", "invalid number at line 1 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
  };
  for (auto& c : cases) {
    Scanner sc(c.text);
    auto st = sc.skip_value();
    EXPECT_EQ(st ? "ok" : sc.located(st.error()).text(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace qx::json
