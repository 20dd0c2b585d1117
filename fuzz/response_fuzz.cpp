// Response payloads: converted from every format to every format as the
// binding does, each success read back through its target's own parse; then
// decomposed per format, and the events of every decomposition that succeeds
// fed to that format's collector and stream converters.
#include "common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx;
  auto text = fuzz::as_text(data, size);
  for (auto source : fuzz::kFormats) {
    for (auto target : fuzz::kFormats) {
      auto out = api::convert_response(text, source, target);
      fuzz::check_not_internal(out, "convert_response");
      if (!out) continue;
      fuzz::check_warnings(warnings_to_json(std::move(out->warnings)), "response warnings");
      auto written = json::to_string(out->value);
      fuzz::check_reads_back(fuzz::Kind::Response, target, written, "converted response");
    }
  }
  for (auto format : fuzz::kFormats) {
    auto events = api::decompose_response(text, format);
    fuzz::check_not_internal(events, "decompose_response");
    if (!events) continue;
    fuzz::check_warnings(warnings_to_json(std::move(events->warnings)), "decompose warnings");
    const auto* list = events->value.if_array();
    fuzz::check(list != nullptr, "decomposition is not an array");
    std::vector<std::string> texts;
    for (const auto& e : *list) {
      json::Value again;
      fuzz::check(fuzz::read_write_event(format, e, again), "decomposed event does not read as an event",
                  json::to_string(e));
      texts.push_back(json::to_string(e));
    }
    fuzz::drive_streams(format, texts);
  }
  return 0;
}
