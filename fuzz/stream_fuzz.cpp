// Stream events: each line of the text is one event text. Every line is read
// as an event of each format from its text, which must give what reading the
// JSON value it holds gives; every line that is JSON is read as an event of
// each format (an event read and written back reads back as the same value),
// and the lines go through the collector and every stream converter of each
// format, as a caller feeding that format's stream would.
#include "common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx;
  std::vector<std::string> texts;
  std::vector<json::Value> events;
  for (auto line : fuzz::lines(fuzz::as_text(data, size))) {
    texts.emplace_back(line);
    auto value = json::parse_value(line);
    if (value) events.push_back(std::move(*value));
  }
  for (auto format : fuzz::kFormats) {
    for (const auto& t : texts) fuzz::check_event_text_reads_as_value(format, t);
    for (const auto& e : events) {
      json::Value written;
      if (!fuzz::read_write_event(format, e, written)) continue;
      json::Value again;
      fuzz::check(fuzz::read_write_event(format, written, again), "written event does not read back",
                  json::to_string(written));
      fuzz::check_same(json::to_string(written), json::to_string(again), "written event changes when read back");
    }
    fuzz::drive_streams(format, texts);
  }
  return 0;
}
