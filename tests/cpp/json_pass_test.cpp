// The look-ahead's pass over a value by its brackets and quotes alone
// (Scanner::pass_value), 64 bytes at a time over arrays and objects, against
// a byte loop that says where it must land: on escaped quotes, runs of
// backslashes across the blocks' boundaries, brackets inside strings, deep
// nesting, values that end at a block's edge or at the text's, text cut
// anywhere, and seeded random texts with every cut of them. Each text sits in
// a buffer of its exact size, so that a read past its end shows under
// AddressSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "json/plain_run.hpp"
#include "json/scanner.hpp"

namespace qx::json {
namespace {

bool blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Where the pass must land from `at`, one byte at a time: past a string at
// its closing quote (a backslash takes the byte after it along), past a
// container at the bracket that closes it, past a word or number at the
// first blank, comma or closing bracket; at the end of the text where none
// comes.
std::size_t reference_end(std::string_view t, std::size_t at) {
  std::size_t depth = 0, i = at, n = t.size();
  while (i < n) {
    char c = t[i];
    if (c == '"') {
      for (++i; i < n && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
      if (i >= n) return n;
      ++i;
      if (depth == 0) return i;
    } else if (c == '[' || c == '{') {
      ++depth;
      ++i;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return i;
      ++i;
      if (--depth == 0) return i;
    } else {
      if (depth == 0 && (c == ',' || blank(c))) return i;
      ++i;
    }
  }
  return n;
}

// The text in a heap block of its exact size.
struct Exact {
  explicit Exact(std::string_view t) : bytes(new char[t.size() + (t.empty() ? 1 : 0)]), size(t.size()) {
    std::memcpy(bytes.get(), t.data(), t.size());
  }
  std::string_view view() const { return {bytes.get(), size}; }
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

// The pass from the first byte that is not blank, as the look-ahead starts
// it; and, for a container, the byte walk that targets without SSE2 take.
void expect_pass_as_reference(const std::string& text) {
  Exact exact(text);
  Scanner sc(exact.view());
  sc.peek_ws();
  std::size_t at = sc.offset();
  sc.pass_value();
  std::size_t want = reference_end(text, at);
  ASSERT_EQ(sc.offset(), want) << "from " << at << " in " << text;
  if (at < text.size() && (text[at] == '[' || text[at] == '{')) {
    detail::BracketWalk walk;
    const char* p = exact.view().data();
    ASSERT_EQ(static_cast<std::size_t>(detail::walk_brackets(p + at, p + exact.size, walk) - p), want) << text;
  }
}

// Tricky values, each tried with a filler of every length before its hard
// part (so that the part falls at every place of a 64-byte block, on the
// boundary included), with text after it or none (the value then ends
// exactly at the text's end, in a block of its own or the tail), and cut at
// every length.
TEST(Pass, TrickyValuesAtEveryPlaceOfABlock) {
  struct Case {
    const char* before;  // up to the filler
    const char* after;   // from the filler on
  };
  const Case cases[] = {
      {R"([")", R"(\"]")"},                          // an escaped quote in a string
      {R"([")", R"(\\"])"},                          // an escaped backslash, then the closing quote
      {R"([")", R"(\\\"]"])"},                       // three backslashes: the quote is escaped
      {R"([")", R"(\\\\\\\\"])"},                    // eight
      {R"({"k":")", R"(\\\\\\\\\"}","x":1})"},       // nine
      {R"([")", R"(]}{[","]"])"},                    // brackets inside a string
      {R"({"a":[)", R"(1,2,{"b":"}"}],"c":"["})"},   // nested, with brackets in strings
      {"[", "]"},                                    // a container of filler only
      {R"([[[[[[[[[[")", R"("]]]]]]]]]])"},          // nesting that closes in one run
      {"[ \"", "\" ,\t\n\r1 ]\r\n"},                  // whitespace around the members
  };
  for (const Case& c : cases) {
    for (std::size_t fill = 0; fill <= 140; ++fill) {
      std::string value = c.before + std::string(fill, 'a') + c.after;
      for (const char* tail : {"", ",1", "]", " }", "                                                            x"}) {
        ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(value + tail));
        ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference("  " + value + tail));
      }
      for (std::size_t cut = 0; cut < value.size(); ++cut)
        ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(value.substr(0, cut)));
    }
  }
}

// Depth beyond one block's worth of brackets: blocks that only open, blocks
// whose closes cannot reach zero, and the one that does.
TEST(Pass, DeepNesting) {
  for (std::size_t depth : {1, 63, 64, 65, 200, 1000}) {
    for (const char* inner : {"", R"("x")", R"({"a":"]"})"}) {
      std::string arrays = std::string(depth, '[') + inner + std::string(depth, ']');
      std::string objects;
      for (std::size_t i = 0; i < depth; ++i) objects += R"({"k":)";
      objects += "1" + std::string(depth, '}');
      for (const std::string& v : {arrays, objects}) {
        ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(v + ",2"));
        ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(v.substr(0, v.size() - 1)));
      }
    }
  }
}

// Long strings inside containers: whole blocks inside a string with no
// quote, a run of backslashes at the end of such a block, and a quote just
// past it.
TEST(Pass, LongStringsInsideContainers) {
  for (std::size_t len : {62, 63, 64, 65, 127, 128, 129, 1000}) {
    for (std::size_t run = 0; run <= 3; ++run) {
      std::string s = std::string(len, 'x') + std::string(run, '\\');
      std::string text = R"([{"t":")" + s + R"("},")" + s + R"(x"],0)";
      ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(text));
      for (std::size_t cut = 0; cut < text.size(); cut += 7)
        ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(text.substr(0, cut)));
    }
  }
}

// Strings, words and numbers keep their one-byte pass, and an empty text or
// a stray closing bracket stops the pass where it stands.
TEST(Pass, ValuesThatAreNotContainers) {
  for (const char* text : {"", "]", "}", ",", "\"ab\\\"c\" ", "\"unterminated\\\"", "null]", "-1.5e3,", "tru",
                           "1\"a\"", "x[1]", "\"[\"", "7"})
    ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(text));
}

// The look-ahead for a member from just inside an object: where it stops,
// how many members it passed, and the text it stops at, over string values
// whose closing quote follows a backslash (escaped or not), empty and long
// strings, containers, and names near the key.
TEST(Pass, SeekMemberOverStringsAndNames) {
  using Seek = Scanner::Seek;
  struct Case {
    std::string text;
    Seek seek;
    std::size_t passed;
    std::string rest;  // from where it stopped, when Found
  };
  const std::string long_text(40, 'x');
  const Case cases[] = {
      {R"("a": "x\\", "type": 1})", Seek::Found, 1, "1}"},
      {R"("a": "x\"y", "type": 1})", Seek::Found, 1, "1}"},
      {R"("a": "", "type": 2})", Seek::Found, 1, "2}"},
      {R"("a": "\\\"", "b":"\\\\", "type": 3})", Seek::Found, 2, "3}"},
      {"\"a\": \"" + long_text + "\\\\\",\n  \"type\": 4}", Seek::Found, 1, "4}"},
      {"\"a\": \"" + long_text + "\",\n    \"type\":\"t\"}", Seek::Found, 1, "\"t\"}"},
      {R"("a": "x\", "type": 1})", Seek::Irregular, 1, ""},
      {R"("a": "unterminated)", Seek::Irregular, 1, ""},
      {R"("a": "unterminated\")", Seek::Irregular, 1, ""},
      {R"("a": 1, "b": [1, "]"], "c": {"type": 0}})", Seek::Absent, 3, ""},
      {R"("types": 1, "typ": 2, "tYpe": 3, "Type": 4, "type": 5})", Seek::Found, 4, "5}"},
      {R"("ty\u0070e": 6})", Seek::Found, 0, "6}"},
  };
  for (const auto& c : cases) {
    Scanner sc(c.text);
    std::size_t passed = 0;
    Seek seek = sc.seek_member("type", passed);
    ASSERT_EQ(seek, c.seek) << c.text;
    if (seek != Seek::Irregular) {
      ASSERT_EQ(passed, c.passed) << c.text;
    }
    if (seek == Seek::Found) {
      ASSERT_EQ(c.text.substr(sc.offset()), c.rest) << c.text;
    }
  }
}

// A seeded generator of JSON texts with the look-ahead's payloads in mind:
// nested arrays of small objects, short keys and values, escapes, brackets
// and quotes inside strings, whitespace, and now and then a long string.
class Generator {
public:
  explicit Generator(unsigned seed) : rng_(seed) {}
  std::string value(int depth) {
    std::string out;
    add_value(out, depth);
    return out;
  }

private:
  unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }
  void space(std::string& out) {
    if (below(4) == 0) out += " \n\t\r"[below(4)];
  }
  void add_string(std::string& out) {
    static const char* const pieces[] = {"a", "text", "\\\"", "\\\\", "\\n", "\\u005d", "[", "]", "{", "}",
                                         ",", ":", " ", "\\\\\\\"", "\xc3\xa9"};
    out += '"';
    unsigned n = below(10) == 0 ? 20 + below(80) : below(6);
    for (unsigned i = 0; i < n; ++i) out += pieces[below(std::size(pieces))];
    out += '"';
  }
  void add_value(std::string& out, int depth) {
    space(out);
    unsigned kind = depth > 0 ? below(8) : 3 + below(5);
    if (kind <= 2) {
      bool object = kind != 0;
      out += object ? '{' : '[';
      unsigned n = below(7);
      for (unsigned i = 0; i < n; ++i) {
        if (i) out += ',';
        if (object) {
          space(out);
          add_string(out);
          space(out);
          out += ':';
        }
        add_value(out, depth - 1);
      }
      space(out);
      out += object ? '}' : ']';
    } else if (kind <= 5) {
      add_string(out);
    } else {
      static const char* const words[] = {"0", "-12", "3.5e-7", "true", "false", "null"};
      out += words[below(std::size(words))];
    }
    space(out);
  }
  std::mt19937 rng_;
};

// Random containers (and what may follow them), whole and cut at every
// length (at some three hundred lengths spread over a long one).
TEST(Pass, RandomTextsAndTheirCuts) {
  Generator gen(20240601);
  for (int i = 0; i < 1500; ++i) {
    std::string text = std::string(i % 2 ? "[" : "{\"k\":") + gen.value(1 + i % 6) + (i % 2 ? "]" : "}");
    if (i % 3 == 0) text += "," + gen.value(2);
    ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(text));
    for (std::size_t cut = 0; cut < text.size(); cut += 1 + text.size() / 300)
      ASSERT_NO_FATAL_FAILURE(expect_pass_as_reference(text.substr(0, cut)));
  }
}

// On well-formed text the pass lands where the strict skip lands.
TEST(Pass, LandsWhereTheSkipLands) {
  Generator gen(7);
  for (int i = 0; i < 300; ++i) {
    std::string text = "[" + gen.value(1 + i % 5) + "] ,";
    Exact exact(text);
    Scanner passed(exact.view()), skipped(exact.view());
    passed.pass_value();
    ASSERT_TRUE(skipped.skip_value()) << text;
    ASSERT_EQ(passed.offset(), skipped.offset()) << text;
  }
}

}  // namespace
}  // namespace qx::json
