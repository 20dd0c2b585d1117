/*
 * Checks two parts of the JSON writer. The first is how a double is spelled. The second is how
 * values and objects are written. The third is how the `Out` appender adds to a string that
 * already holds text. Each expected text is compared byte for byte with what the writer produces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/write.hpp"

using qx::json::format_f64;

// Whole numbers keep a ".0" up to 1e15. From 1e16 on, and from 1e-6 down, the exponent form is
// used, with no fraction added (1e21 gives "1e21"). 1e-5 still prints plainly as "0.00001".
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

// `out` starts after the text already in `through_out`. Every append kind is mirrored on
// `expected`, and the sizes are compared after each round, so the first step that drifts is
// caught.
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
      // Over 400 rounds, pieces of up to 36 letters plus digits grow the string many times past
      // its first capacity.
      ASSERT_EQ(out.size(), expected.size());
    }
    EXPECT_EQ(out.view(), expected);
  }
  // Once the block ends and `out` is gone, the string itself holds exactly the mirrored text.
  EXPECT_EQ(through_out, expected);
}
