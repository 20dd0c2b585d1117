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
// after the first choose a call of the stream (an event, or the end: flush
// or finalize) of one of the three objects and an allocation of that call,
// which fails with std::bad_alloc (the operator new of
// tests/failing_allocation.hpp counts while armed, so only this target's
// binary changes); the object must then be as it was before the call. The
// first byte / 6, modulo 3, chooses how that is seen (the seeds' "3" to "5"
// choose 2):
//   2  the failed event is skipped and the stream goes on: all that follows
//      is what a stream without that event gives;
//   0  the failed event is sent again: the stream gives what it gives
//      without the failure;
//   1  an end fails before the chosen event, and the stream goes on: it
//      gives what it gives without that end.
// A failed end at the end of the stream is followed by the end again, as in
// 1, whichever is chosen.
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

std::string failure_text(const ConversionFailure& f) {
  return "error " + std::to_string(static_cast<int>(f.kind)) + ": " + f.message;
}

// Every call's output, the final output and the warnings of one object over
// the script's calls, the failed call (of `fail`) giving none. `object` 0 is
// the collector, 1 and 2 the converters to the other two formats.
qx::testing::ScriptRun transcript(WireFormat source, int object, const std::vector<std::string>& events,
                                  const qx::testing::ScriptOf& script,
                                  std::optional<qx::testing::FailAt> fail = std::nullopt) {
  std::unique_ptr<ResponseCollector> collector;
  std::unique_ptr<StreamConverter> converter;
  if (object == 0) {
    collector = std::move(*api::make_collector(source));
  } else {
    WireFormat target = fuzz::kFormats[(static_cast<int>(source) + object) % 3];
    converter = std::move(*api::make_stream_converter(source, target));
  }
  auto one = [&](std::size_t step) -> std::string {
    std::string out;
    if (step != qx::testing::kEnd) {
      if (collector) {
        auto st = library_call([&] { return collector->feed(events[step]); });
        return st ? "fed" : failure_text(st.error());
      }
      auto st = library_call([&] { return converter->transform(events[step], out); });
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
  return qx::testing::run_script(script.steps(), one, fail);
}

// One failed call, seen as the first byte chooses (see the top).
void check_failed_call(WireFormat format, int object, std::size_t call, std::size_t allocation, int mode,
                       const std::vector<std::string>& events) {
  using qx::testing::FailAt;
  const qx::testing::ScriptOf whole(events.size());
  constexpr std::string_view kWhat = "a call that ran out of memory changed the object";
  if (mode == 1 || call == events.size()) {
    auto r = transcript(format, object, events, whole.ending_before(call), FailAt{call, allocation});
    // An end that did not fail ended the stream early: nothing to compare.
    if (r.failed) fuzz::check_same(transcript(format, object, events, whole).transcript, r.transcript, kWhat);
  } else if (mode == 0) {
    auto r = transcript(format, object, events, whole.sending_twice(call), FailAt{call, allocation});
    if (r.failed) fuzz::check_same(transcript(format, object, events, whole).transcript, r.transcript, kWhat);
  } else {
    auto r = transcript(format, object, events, whole, FailAt{call, allocation});
    auto expected = transcript(format, object, events, r.failed ? whole.leaving_out(call) : whole);
    fuzz::check_same(expected.transcript, r.transcript, kWhat);
  }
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
    // The stream through one object twice at most, and nothing else: the
    // checks of the events and outputs below are the other inputs' work.
    check_failed_call(format, call_byte % 3, (call_byte / 3) % (texts.size() + 1), 1 + allocation_byte,
                      data[0] / 6 % 3, texts);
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
