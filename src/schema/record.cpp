#include "schema/record.hpp"

namespace qx::schema::detail {

std::string record_expecting(std::string_view prefix, std::string_view name, std::size_t n) {
  std::string s(prefix);
  s += name;
  s += " with ";
  s += std::to_string(n);
  s += n == 1 ? " element" : " elements";
  return s;
}

std::string elements_in_sequence(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace qx::schema::detail
