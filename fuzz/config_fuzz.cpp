// The small texts a caller passes beside a payload: format names and the
// per-call config.
#include "common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx;
  auto text = fuzz::as_text(data, size);
  auto format = parse_wire_format(text);
  fuzz::check_not_internal(format, "parse_wire_format");
  if (format) fuzz::check(format_name(*format) == text, "format name accepted but not exact", text);
  auto config = read_conversion_config(text);
  if (!config) fuzz::check(!config.error().text().empty(), "config error without a message");
  return 0;
}
