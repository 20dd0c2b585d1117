// Stream events of one format per input: the first byte chooses the source
// format (its value modulo 3: 0 Open Responses, 1 Chat Completions, 2
// Anthropic Messages) and whether an allocation fails (below); each line of
// the rest is one event text, the whole cut at kMaxInput bytes so that every
// input stays cheap. Every line is read as an event of the format from its
// text, which must give what reading the JSON value it holds gives; an event
// that reads, written back, reads back as the same event; and the lines go
// through the format's collector and both of its stream converters, as a
// caller feeding that format's stream would.
//
// With an odd first byte / 3, the input checks only this: the two bytes
// after the first choose a call of the stream (each event, then the end) of
// one of the three objects and an allocation of that call, which fails with
// std::bad_alloc (the operator new below counts while armed, so only this
// target's binary changes); the object must then be as it was before the
// call: sent again, the call and the rest of the stream give what a run
// without the failure gives.
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "../tests/failing_allocation.hpp"
#include "common.hpp"

namespace {

// Inputs past this size are cut, so that each costs little: the events of a
// stream are small (nine in ten of the recorded ones below 500 bytes), and
// the seeds of a few consecutive events each (fuzz/run.sh) stay below it.
constexpr std::size_t kMaxInput = 1024;

using namespace qx;
using qx::testing::library_call;
auto& hook = qx::testing::allocation_hook;

std::string failure_text(const ConversionFailure& f) {
  return "error " + std::to_string(static_cast<int>(f.kind)) + ": " + f.message;
}

// Every call's output, the final output and the warnings of one object over
// the stream; with `fail` = {call, N}, the Nth allocation of that call fails
// and the call is sent again. `object` 0 is the collector, 1 and 2 the
// converters to the other two formats.
std::string transcript(WireFormat source, int object, const std::vector<std::string>& events,
                       std::optional<std::pair<std::size_t, std::size_t>> fail) {
  std::unique_ptr<ResponseCollector> collector;
  std::unique_ptr<StreamConverter> converter;
  if (object == 0) {
    collector = std::move(*api::make_collector(source));
  } else {
    WireFormat target = fuzz::kFormats[(static_cast<int>(source) + object) % 3];
    converter = std::move(*api::make_stream_converter(source, target));
  }
  auto one = [&](std::size_t i) -> std::string {
    std::string out;
    if (i < events.size()) {
      if (collector) {
        auto st = library_call([&] { return collector->feed(events[i]); });
        return st ? "fed" : failure_text(st.error());
      }
      auto st = library_call([&] { return converter->transform(events[i], out); });
      return st ? out : failure_text(st.error());
    }
    if (collector) {
      auto warnings = library_call([&] { return collector->finalize(out); });
      if (!warnings) return failure_text(warnings.error());
      std::string text = out + "\n";
      append_warnings(text, std::move(*warnings));
      return text;
    }
    auto st = library_call([&] { return converter->flush(out); });
    std::string text = (st ? out : failure_text(st.error())) + "\n";
    append_warnings(text, converter->take_warnings());
    return text;
  };
  std::string all;
  for (std::size_t i = 0; i <= events.size(); ++i) {
    if (fail && fail->first == i) {
      hook = {.pending = true, .armed = false, .count = 0, .fail_at = fail->second};
      try {
        all += one(i) + "\n";
        continue;
      } catch (const std::bad_alloc&) {
      }
    }
    all += one(i) + "\n";
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const WireFormat format = fuzz::kFormats[data[0] % 3];
  const bool inject = (data[0] / 3) % 2 == 1;
  std::size_t skip = 1;
  std::uint8_t call_byte = 0, allocation_byte = 0;
  if (inject) {
    if (size < 3) return 0;
    call_byte = data[1];
    allocation_byte = data[2];
    skip = 3;
  }
  auto text = fuzz::as_text(data + skip, std::min(size - skip, kMaxInput));

  std::vector<std::string> texts;
  for (auto line : fuzz::lines(text)) texts.emplace_back(line);

  if (inject) {
    // The stream through one object twice, and nothing else: the checks of
    // the events and outputs below are the other inputs' work.
    const int object = call_byte % 3;
    const std::size_t call = (call_byte / 3) % (texts.size() + 1);
    const std::size_t allocation = 1 + allocation_byte;
    fuzz::check_same(transcript(format, object, texts, std::nullopt),
                     transcript(format, object, texts, std::pair{call, allocation}),
                     "a call that ran out of memory changed the object");
    return 0;
  }

  for (const auto& line : texts) {
    auto written = fuzz::check_event_text_reads_as_value(format, line);
    if (!written) continue;
    auto again = fuzz::read_write_event_text(format, *written);
    fuzz::check(again.has_value(), "written event does not read back", *written);
    fuzz::check_same(*written, *again, "written event changes when read back");
  }
  fuzz::drive_streams(format, texts);
  return 0;
}
