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
