#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/write.hpp"

using qx::json::format_f64;

TEST(FloatSpelling, ShortestRoundTripWithFraction) {
  struct Case {
    double d;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},       {0.1, "0.1"},          {-0.0, "-0.0"},       {0.0, "0.0"},
      {1e21, "1e21"},     {1e-7, "1e-7"},        {1e-5, "0.00001"},    {1e-6, "1e-6"},
      {1.5, "1.5"},       {123456.789, "123456.789"}, {1e15, "1000000000000000.0"},
      {1e16, "1e16"},     {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"}, {-2.5e-8, "-2.5e-8"},  {0.3, "0.3"},         {100.0, "100.0"},
      {12345678901234567890.0, "1.2345678901234567e19"},
  };
  for (auto& c : cases) EXPECT_EQ(format_f64(c.d), c.text) << c.text;
}

TEST(Writer, CompactSortedEscaped) {
  qx::json::Object o;
  o.insert("b", qx::json::Value(std::numeric_limits<double>::infinity()));
  o.insert("a", qx::json::Value("q\"\\\n\x01\x7f\xc3\xa9"));
  o.insert("c", qx::json::Value(qx::json::Array{qx::json::Value(1), qx::json::Value(-2), qx::json::Value(2.0)}));
  EXPECT_EQ(qx::json::to_string(qx::json::Value(std::move(o))),
            "{\"a\":\"q\\\"\\\\\\n\\u0001\x7f\xc3\xa9\",\"b\":null,\"c\":[1,-2,2.0]}");
}

// A string's text, escaped byte by byte: what the writer's block-at-a-time
// copy must give for every length and every place of a byte to escape.
std::string escaped_slowly(std::string_view s) {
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
          static const char* hex = "0123456789abcdef";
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

TEST(Writer, StringsOfEveryLengthWithAByteToEscapeAnywhere) {
  for (std::size_t n = 0; n <= 70; ++n) {
    std::string plain(n, 'a');
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<char>('a' + i % 26 + (i % 7 == 0 ? 0x60 : 0));
    std::string written;
    qx::json::write_string(written, plain);
    ASSERT_EQ(written, escaped_slowly(plain)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      for (char special : {'"', '\\', '\x01', '\x1f', '\n'}) {
        std::string s = plain;
        s[at] = special;
        written.clear();
        qx::json::write_string(written, s);
        ASSERT_EQ(written, escaped_slowly(s)) << n << " " << at;
      }
    }
  }
}

TEST(Writer, OutAppendsAfterTheTextThereAndGrows) {
  // Appends of every kind, past the string's first capacity many times
  // over, give what the same appends to a string give.
  std::string through_out = "{\"value\":";
  std::string expected = through_out;
  {
    qx::json::Out out(through_out);
    for (int i = 0; i < 400; ++i) {
      std::string piece(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
      out += piece;
      expected += piece;
      out += ',';
      expected += ',';
      out.append(static_cast<std::size_t>(i % 5), '0');
      expected.append(static_cast<std::size_t>(i % 5), '0');
      qx::json::write_u64(out, static_cast<std::uint64_t>(i) * 7919);
      expected += std::to_string(static_cast<std::uint64_t>(i) * 7919);
      ASSERT_EQ(out.size(), expected.size());
    }
    EXPECT_EQ(out.view(), expected);
  }
  EXPECT_EQ(through_out, expected);
}
