// The compact JSON writer: no whitespace, object keys in ascending byte order
// (the Value keeps them so), floats in their shortest round-trip spelling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/out.hpp"
#include "json/value.hpp"

namespace qx::json {

// Shortest text that reads back as the same double; a whole number keeps ".0";
// exponent form outside [1e-5, 1e16). Not finite values are not numbers in
// JSON: write_value writes them as null, format_f64 spells them "NaN"/"inf".
std::string format_f64(double d);

void write_string(Out& out, std::string_view s);
// Numbers as write_value spells them (a float that is not finite as null).
void write_u64(Out& out, std::uint64_t u);
void write_i64(Out& out, std::int64_t i);
void write_f64(Out& out, double d);
void write_value(Out& out, const Value& v);

// The same, appended to a string that no Out is writing.
inline void write_string(std::string& s, std::string_view v) {
  Out out(s);
  write_string(out, v);
}
inline void write_u64(std::string& s, std::uint64_t u) {
  Out out(s);
  write_u64(out, u);
}
inline void write_i64(std::string& s, std::int64_t i) {
  Out out(s);
  write_i64(out, i);
}
inline void write_f64(std::string& s, double d) {
  Out out(s);
  write_f64(out, d);
}
inline void write_value(std::string& s, const Value& v) {
  Out out(s);
  write_value(out, v);
}
std::string to_string(const Value& v);

}  // namespace qx::json
