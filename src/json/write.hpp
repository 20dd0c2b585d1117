// The compact JSON writer: no whitespace, object keys in ascending byte order
// (the Value keeps them so), floats in their shortest round-trip spelling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace qx::json {

// Shortest text that reads back as the same double; a whole number keeps ".0";
// exponent form outside [1e-5, 1e16). Not finite values are not numbers in
// JSON: write_value writes them as null, format_f64 spells them "NaN"/"inf".
std::string format_f64(double d);

void write_string(std::string& out, std::string_view s);
// Numbers as write_value spells them (a float that is not finite as null).
void write_u64(std::string& out, std::uint64_t u);
void write_i64(std::string& out, std::int64_t i);
void write_f64(std::string& out, double d);
void write_value(std::string& out, const Value& v);
std::string to_string(const Value& v);

}  // namespace qx::json
