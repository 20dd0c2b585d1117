// The reader's and writer's word-at-a-time roads for strings (sixteen or
// eight bytes at a time, overlapping loads for short strings) against the
// plain byte loop, at every length, place of the byte that matters and
// distance from the end of the text; and the inline steps of the object and
// array walks around whitespace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "json/scanner.hpp"
#include "json/write.hpp"

namespace qx::json {
namespace {

// The string writer's output, one byte at a time.
std::string escaped_by_loop(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The lengths the string tests try: every length up to 40 (the sixteen- and
// eight-byte steps and the byte loop), and long strings of many steps.
const std::vector<std::size_t> kLengths = [] {
  std::vector<std::size_t> lengths;
  for (std::size_t len = 0; len <= 40; ++len) lengths.push_back(len);
  for (std::size_t len : {63, 64, 65, 79, 80, 81, 127, 128, 129, 150, 191, 192, 193}) lengths.push_back(len);
  return lengths;
}();

// Strings of every length in kLengths with one byte of each kind at every
// place, viewed at every alignment inside a buffer whose other bytes all
// need escaping (so that a read past either end of the view would show).
TEST(StringWriter, EveryLengthPlaceAndAlignmentAsTheByteLoop) {
  const char bytes[] = {'"', '\\', '\n', '\x01', '\x1f', ' ', '\x7f', '\xc3', 'a'};
  for (std::size_t align = 0; align < 16; ++align) {
    for (std::size_t len : kLengths) {
      for (std::size_t at = 0; at <= len; ++at) {
        for (char b : bytes) {
          std::string buffer(align + len + 16, '"');
          for (std::size_t i = 0; i < len; ++i) buffer[align + i] = static_cast<char>('a' + i % 26);
          if (at < len) buffer[align + at] = b;
          std::string_view s(buffer.data() + align, len);
          std::string out = "[";
          write_string(out, s);
          std::string expected = "[";
          expected += escaped_by_loop(s);
          ASSERT_EQ(out, expected) << "align " << align << " len " << len << " at " << at;
          if (at == len) break;  // no special byte: one case per length
        }
      }
    }
  }
}

// Strings with many bytes to escape, of every kind, in runs and apart, at
// every length.
TEST(StringWriter, ManyEscapesAsTheByteLoop) {
  std::string every;
  for (int c = 0; c < 0x20; ++c) every += static_cast<char>(c);
  every += "\"\\a\xc3\xa9\x7f";
  for (std::size_t len = 0; len <= 3 * every.size(); ++len) {
    std::string s;
    for (std::size_t i = 0; i < len; ++i) s += (i % 3 == 0) ? 'x' : every[(i * 7) % every.size()];
    std::string out = "[";
    write_string(out, s);
    std::string expected = "[";
    expected += escaped_by_loop(s);
    ASSERT_EQ(out, expected) << "len " << len;
  }
  std::string out;
  write_string(out, every + every);
  EXPECT_EQ(out, escaped_by_loop(every + every));
}

// One kind of byte put in a string: what it reads as, or the error.
struct Kind {
  std::string bytes;     // put at the place
  std::string expected;  // what it reads as ("" for an error)
  const char* error;     // error text; its column given by the test
};

// Reads the string that `text` begins with: `value` with the read ending
// past the closing quote after `content`, or `error` at `column`.
void expect_string(const std::string& text, const std::string& content, const std::string& value, const char* error,
                   std::size_t column, const std::string& where, const char* scratch_before) {
  Scanner sc(text);
  sc.eat();
  std::string scratch = scratch_before;
  auto s = sc.parse_str(scratch);
  if (!error) {
    ASSERT_TRUE(s.has_value()) << where << ": " << s.error().text();
    ASSERT_EQ(*s, value) << where;
    ASSERT_EQ(sc.offset(), content.size() + 2) << where;
  } else {
    ASSERT_FALSE(s.has_value()) << where;
    ASSERT_EQ(sc.located(s.error()).text(), std::string(error) + " at line 1 column " + std::to_string(column))
        << where;
  }
}

// Each kind of byte at every place of a string of every length in
// kLengths, after a first escape at `first` (none where it is npos), then
// the string cut off before its closing quote. A control character and an
// escape are reported where they end, a bad code point at the closing quote.
void expect_every_place(const Kind (&kinds)[7], std::size_t first, std::size_t tail) {
  // The scratch buffer starts empty, or (after an escape) holding text.
  const char* scratch = first == std::string::npos ? "" : "left over";
  for (std::size_t len : kLengths) {
    if (first != std::string::npos && len <= first) continue;
    std::size_t from = first == std::string::npos ? 0 : first + 1;
    for (std::size_t at = from; at <= len; ++at) {
      for (const auto& k : kinds) {
        std::string content(len, 'a');
        std::string value = content;
        if (at < len) {
          content.replace(at, 1, k.bytes);
          value.replace(at, 1, k.expected);
        }
        if (first != std::string::npos) {
          content.replace(first, 1, "\\\"");
          value.replace(first, 1, "\"");
        }
        std::size_t column = content.size() + 2;
        if (k.bytes == "\x01") column = at + (first == std::string::npos ? 2 : 3);
        if (k.bytes == "\\x") column = at + 4;
        std::string where = "len " + std::to_string(len) + " first " + std::to_string(first) + " at " +
                            std::to_string(at) + " tail " + std::to_string(tail) + " bytes " + k.bytes;
        expect_string("\"" + content + "\"" + std::string(tail, ' '), content, value, at == len ? nullptr : k.error,
                      column, where, scratch);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    std::string content(len, 'a');
    if (first != std::string::npos) content.replace(first, 1, "\\n");
    std::string cut = "\"" + content + std::string(tail, ' ');
    expect_string(cut, content, "", "EOF while parsing a string", cut.size(), "cut " + std::to_string(len), scratch);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A string read from text at every length in kLengths, with one byte of
// each kind at every place, and from 0 to 20 bytes of text after its
// closing quote: the value, or the error text and position, that the byte
// loop gives.
TEST(StringReader, EveryLengthPlaceAndDistanceFromTheEnd) {
  const Kind kinds[] = {
      {"b", "b", nullptr},
      {"\\n", "\n", nullptr},
      {"\\u00e9", "\xc3\xa9", nullptr},
      {"\xc3\xa9", "\xc3\xa9", nullptr},
      {"\x7f", "\x7f", nullptr},
      {"\x01", "", "control character (\\u0000-\\u001F) found while parsing a string"},
      {"\xff", "", "invalid unicode code point"},
  };
  for (std::size_t tail = 0; tail <= 20; ++tail) expect_every_place(kinds, std::string::npos, tail);
}

// The same after an escape (which sends the read to decoding into the
// scratch buffer) at places around the sixteen-byte blocks and the size past
// which the buffer is sized from the text, with a few distances from the end
// of the text.
TEST(StringReader, AfterAnEscapeEveryLengthPlaceAndDistanceFromTheEnd) {
  const Kind kinds[] = {
      {"b", "b", nullptr},
      {"\\t", "\t", nullptr},
      {"\\ud83d\\ude00", "\xf0\x9f\x98\x80", nullptr},
      {"\xc3\xa9", "\xc3\xa9", nullptr},
      {"\x01", "", "control character (\\u0000-\\u001F) found while parsing a string"},
      {"\xff", "", "invalid unicode code point"},
      {"\\x", "", "invalid escape"},
  };
  for (std::size_t tail : {0, 1, 15, 16, 17})
    for (std::size_t first : {0, 1, 7, 15, 16, 17, 40, 63, 64}) expect_every_place(kinds, first, tail);
}

// Strings made mostly of escapes, of every ASCII byte and of characters of
// two to four bytes, at many lengths: read back as written, whether the
// decoded text grows step by step or is sized from the text at once.
TEST(StringReader, ManyEscapesReadBackAsWritten) {
  std::vector<std::string> units;
  for (int c = 0; c < 0x80; ++c) units.emplace_back(1, static_cast<char>(c));
  for (const char* u : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) units.emplace_back(u);
  for (std::size_t len = 0; len <= 3 * units.size(); ++len) {
    std::string value;
    for (std::size_t i = 0; i < len; ++i) value += units[(i * 7) % units.size()];
    std::string text = escaped_by_loop(value);
    Scanner sc(text);
    sc.eat();
    std::string scratch;
    auto s = sc.parse_str(scratch);
    ASSERT_TRUE(s.has_value()) << len << ": " << s.error().text();
    ASSERT_EQ(*s, value) << len;
    ASSERT_TRUE(sc.at_end()) << len;
  }
}

// The scans take their SSE2 branches wherever the target has SSE2, unless
// the build asks for the portable ones: a slip in the switch would leave
// one of the two untested and x86 on the slow road.
TEST(Scans, TakeTheSse2BranchesExactlyWhereTheBuildAsks) {
#if defined(__SSE2__) && !defined(QX_PORTABLE)
  EXPECT_EQ(QX_SSE2, 1);
#else
  EXPECT_EQ(QX_SSE2, 0);
#endif
}

// Strings of plain runs of every length up to 40 (ASCII and characters of
// two to four bytes) between escapes of every size (one to four bytes
// decoded, a surrogate pair among them), each at every distance up to 20
// from the end of the text, read into a scratch buffer that starts empty or
// holding text: each decodes to the value its pieces stand for. A decoder
// that writes more than its room (a run of plain bytes, then an escape)
// shows here under the sanitizers, or as a wrong byte without them.
TEST(StringReader, MixesOfPlainRunsAndEscapesAsTheirPieces) {
  struct Escape {
    const char* text;
    const char* value;
  };
  const Escape escapes[] = {{"\\n", "\n"},          {"\\\"", "\""},
                            {"\\/", "/"},            {"\\u0001", "\x01"},
                            {"\\u00e9", "\xc3\xa9"}, {"\\u20ac", "\xe2\x82\xac"},
                            {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"}};
  const char* plain[] = {"a", "Z", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  std::mt19937 random(20261214);
  for (int round = 0; round < 3000; ++round) {
    std::string text = "\"", value;
    const int pieces = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) {
      // A run of up to 40 bytes of text, ending at the first character
      // drawn that would pass that length.
      const std::size_t run = random() % 41;
      std::string chunk;
      for (const char* unit = plain[random() % std::size(plain)]; chunk.size() + std::strlen(unit) <= run;
           unit = plain[random() % std::size(plain)])
        chunk += unit;
      text += chunk;
      value += chunk;
      const Escape& e = escapes[random() % std::size(escapes)];
      text += e.text;
      value += e.value;
    }
    text += '"';
    for (std::size_t tail = 0; tail <= 20; ++tail) {
      const std::string padded = text + std::string(tail, ' ');
      Scanner sc(padded);
      sc.eat();
      std::string scratch = round % 2 ? "left over from an earlier string" : "";
      auto s = sc.parse_str(scratch);
      ASSERT_TRUE(s.has_value()) << text << " tail " << tail << ": " << s.error().text();
      ASSERT_EQ(*s, value) << text << " tail " << tail;
      ASSERT_EQ(sc.offset(), text.size()) << text << " tail " << tail;
    }
  }
}

std::string read(std::string_view text) {
  auto v = parse_value(text);
  return v ? to_string(*v) : v.error().text();
}

// Commas, colons and closing brackets with and without whitespace around
// them, and the words, read and refused as before.
TEST(Reader, WalkStepsAroundWhitespace) {
  struct Case {
    const char* text;
    const char* out;
  };
  const Case cases[] = {
      {"[1 , 2 ,\n 3 ]", "[1,2,3]"},
      {"{ \"a\" : 1 ,\n  \"b\" :2 }", R"({"a":1,"b":2})"},
      {"{\"a\":{},\"b\":[]}", R"({"a":{},"b":[]})"},
      {"[ ]", "[]"},
      {"{ }", "{}"},
      {"[1, ]", "trailing comma at line 1 column 5"},
      {"[1,  ", "EOF while parsing a value at line 1 column 5"},
      {"[1 ,", "EOF while parsing a value at line 1 column 4"},
      {"{\"a\":1, }", "trailing comma at line 1 column 9"},
      {"{\"a\":1, 2}", "key must be a string at line 1 column 9"},
      {"{\"a\":1, ", "EOF while parsing a value at line 1 column 8"},
      {"{,\"a\":1}", "key must be a string at line 1 column 2"},
      {"[,1]", "expected value at line 1 column 2"},
      {"{\"a\" :1", "EOF while parsing an object at line 1 column 7"},
      {"{\"a\" ", "EOF while parsing an object at line 1 column 5"},
      {"[1 }", "expected `,` or `]` at line 1 column 4"},
      {"[true,false,null]", "[true,false,null]"},
      {"null", "null"},
      {"[tru", "EOF while parsing a value at line 1 column 4"},
      {"[fals", "EOF while parsing a value at line 1 column 5"},
      {"[trux]", "expected ident at line 1 column 5"},
      {"[nall]", "expected ident at line 1 column 3"},
      {"[nulll]", "expected `,` or `]` at line 1 column 6"},
      {"{\"a\":1 ]", "expected `,` or `}` at line 1 column 8"},
  };
  for (auto& c : cases) EXPECT_EQ(read(c.text), c.out) << c.text;
}

// Unsigned integers of every length up to past the 64-bit range, alone and
// in an array, then the forms that leave the inline road.
TEST(Reader, IntegersOfEveryLength) {
  for (std::size_t len = 1; len <= 22; ++len) {
    for (char digit : {'1', '9'}) {
      std::string digits(len, digit);
      double d = std::strtod(digits.c_str(), nullptr);
      std::string expected = (len < 20 || (len == 20 && digit == '1')) ? digits : format_f64(d);
      EXPECT_EQ(read(digits), expected) << digits;
      EXPECT_EQ(read("[" + digits + "]"), "[" + expected + "]") << digits;
      EXPECT_EQ(read("[" + digits + "x]"), "expected `,` or `]` at line 1 column " + std::to_string(len + 2)) << digits;
    }
  }
  struct Case {
    const char* text;
    const char* out;
  };
  const Case cases[] = {
      {"0", "0"},
      {"[0,10,0]", "[0,10,0]"},
      {"18446744073709551615", "18446744073709551615"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[0.5,1e3,12E3,7.0]", "[0.5,1000.0,12000.0,7.0]"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"-0", "-0.0"},
  };
  for (auto& c : cases) EXPECT_EQ(read(c.text), c.out) << c.text;
}

// Runs of blanks of every length, spaces with one line feed, tab or
// carriage return at every place, before a value and before a byte that is
// none: skipped whole, the error placed at the right line and column.
TEST(Reader, BlankRunsOfEveryLengthAndMix) {
  for (std::size_t len = 0; len <= 40; ++len) {
    for (std::size_t at = 0; at <= len; ++at) {
      for (char other : {'\n', '\t', '\r'}) {
        std::string blanks(len, ' ');
        if (at < len) blanks[at] = other;
        std::string where = "len " + std::to_string(len) + " at " + std::to_string(at);
        EXPECT_EQ(read("[" + blanks + "1" + blanks + "," + blanks + "2" + blanks + "]"), "[1,2]") << where;
        std::string bad = "[" + blanks + "x]";
        std::size_t x = bad.find('x');
        std::size_t line_start = bad.rfind('\n', x);
        std::size_t line = (line_start == std::string::npos) ? 1 : 2;
        std::size_t column = x + 1 - (line_start == std::string::npos ? 0 : line_start + 1);
        EXPECT_EQ(read(bad), "expected value at line " + std::to_string(line) + " column " + std::to_string(column))
            << where;
        if (at == len) break;
      }
    }
  }
}

}  // namespace
}  // namespace qx::json
