// The JSON layer: any text either fails to read with a message or reads into
// a value whose compact text reads back as the same value and the same text;
// the canonical reader gives that same text, or the same error at the same
// position.
#include "common.hpp"
#include "json/raw_value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx;
  auto text = fuzz::as_text(data, size);
  auto value = json::parse_value(text);
  auto raw = json::parse_raw_value(text);
  if (!value) {
    fuzz::check(!value.error().text().empty(), "reading error without a message");
    fuzz::check(!raw.has_value(), "canonical reader reads what the value reader refuses");
    if (!raw) fuzz::check_same(value.error().text(), raw.error().text(), "canonical reader fails otherwise");
    return 0;
  }
  auto written = json::to_string(*value);
  fuzz::check(raw.has_value(), "canonical reader refuses what the value reader reads", written);
  if (raw) fuzz::check_same(written, raw->text(), "canonical text is not the written value");
  auto again = json::parse_value(written);
  fuzz::check(again.has_value(), "written JSON does not read back", written);
  fuzz::check(*again == *value, "written JSON reads back as another value", written);
  fuzz::check_same(written, json::to_string(*again), "written JSON is not stable");
  return 0;
}
