// Request payloads: the text is converted from every format to every format
// (with and without the config's strip_encrypted_reasoning), as the binding
// does through the dispatch table, so pairs join the target as they are
// built. A conversion that succeeds must give a payload that reads back
// through its target's own parse without warnings (check_reads_back).
#include "common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx;
  auto text = fuzz::as_text(data, size);
  for (bool strip : {false, true}) {
    ConversionConfig config;
    config.strip_encrypted_reasoning = strip;
    for (auto source : fuzz::kFormats) {
      for (auto target : fuzz::kFormats) {
        auto out = api::convert_request(text, source, target, config);
        fuzz::check_not_internal(out, "convert_request");
        if (!out) continue;
        fuzz::check_warnings(warnings_to_json(std::move(out->warnings)), "request warnings");
        auto written = json::to_string(out->value);
        fuzz::check_reads_back(fuzz::Kind::Request, target, written, "converted request");
      }
    }
  }
  return 0;
}
