// Running out of memory inside a call. The allocation hook below makes the
// Nth allocation of one call throw std::bad_alloc, for every N up to the
// call's last allocation, at every call of a stream (each event, then the
// flush or finalize) of every collector and stream converter. The library
// lets std::bad_alloc pass through to its caller (the binding turns it into
// MemoryError); the object must then be as it was before the call. So the
// whole transcript (every call's output, the warnings, the final output) of
// a stream whose call failed must equal that of a stream without that call:
//   - a failed event is skipped, and the stream goes on with the next one,
//     as a stream that never had that event;
//   - a failed event is sent again, as a stream that had it once: this also
//     catches a member that only the same event consults again;
//   - a failed flush or finalize, made before any event and the end, is
//     followed by the rest of the stream, as a stream that ends once, later.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "api/api.hpp"
#include "core/collector.hpp"
#include "core/stream_converter.hpp"
#include "core/warning.hpp"
#include "../failing_allocation.hpp"
#include "fixtures.hpp"

namespace {

// The hook of failing_allocation.hpp: only this test binary replaces
// operator new; the subject arms it around the library's call alone.
using qx::testing::library_call;

using qx::WireFormat;

std::string failure_text(const qx::ConversionFailure& f) {
  return "error " + std::to_string(static_cast<int>(f.kind)) + ": " + f.message;
}

std::string warnings_text(std::vector<qx::ConversionWarning>&& warnings) {
  std::string out;
  qx::append_warnings(out, std::move(warnings));
  return out;
}

// One collector or converter behind the calls of a stream: call sends an
// event, end ends the stream (flush or finalize).
class Subject {
public:
  virtual ~Subject() = default;
  virtual std::string call(std::string_view event) = 0;
  virtual std::string end() = 0;
};

class ConverterSubject final : public Subject {
public:
  explicit ConverterSubject(std::unique_ptr<qx::StreamConverter> c) : c_(std::move(c)) {}
  std::string call(std::string_view event) override {
    std::string out;
    auto st = library_call([&] { return c_->transform(event, out); });
    return st ? out : failure_text(st.error());
  }
  // The flush, then every warning of the stream.
  std::string end() override {
    std::string out;
    auto st = library_call([&] { return c_->flush(out); });
    return (st ? out : failure_text(st.error())) + "\n" + warnings_text(c_->take_warnings());
  }

private:
  std::unique_ptr<qx::StreamConverter> c_;
};

class CollectorSubject final : public Subject {
public:
  explicit CollectorSubject(std::unique_ptr<qx::ResponseCollector> c) : c_(std::move(c)) {}
  std::string call(std::string_view event) override {
    auto st = library_call([&] { return c_->feed(event); });
    return st ? "fed" : failure_text(st.error());
  }
  // The response and its warnings.
  std::string end() override {
    std::string out;
    auto warnings = library_call([&] { return c_->finalize(out); });
    return warnings ? out + "\n" + warnings_text(std::move(*warnings)) : failure_text(warnings.error());
  }

private:
  std::unique_ptr<qx::ResponseCollector> c_;
};

using Maker = std::unique_ptr<Subject> (*)(WireFormat source, WireFormat target);

std::unique_ptr<Subject> make_converter(WireFormat source, WireFormat target) {
  auto c = qx::api::make_stream_converter(source, target);
  EXPECT_TRUE(c.has_value());
  return std::make_unique<ConverterSubject>(std::move(*c));
}
std::unique_ptr<Subject> make_collector(WireFormat source, WireFormat) {
  auto c = qx::api::make_collector(source);
  EXPECT_TRUE(c.has_value());
  return std::make_unique<CollectorSubject>(std::move(*c));
}

using qx::testing::FailAt;
using qx::testing::kEnd;
using qx::testing::ScriptOf;

// The calls of the script through a new subject; a failed call adds nothing.
qx::testing::ScriptRun run(Maker make, WireFormat source, WireFormat target, const std::vector<std::string>& events,
                           const ScriptOf& script, std::optional<FailAt> fail = std::nullopt) {
  auto subject = make(source, target);
  return qx::testing::run_script(
      script.steps(), [&](std::size_t step) { return step == kEnd ? subject->end() : subject->call(events[step]); },
      fail);
}

struct Case {
  const char* stream;  // under tests/data
  WireFormat source;
};

std::vector<std::string> stream_lines(const char* name) {
  return qx::testdata::read_lines(std::filesystem::path(QX_TEST_DATA_DIR) / name);
}

// Two transcripts compared whole; a difference is shown as the first line
// (one call's output) where they part, which is where the object was not
// left as it was.
testing::AssertionResult same_transcript(const std::string& got, const std::string& expected) {
  if (got == expected) return testing::AssertionSuccess();
  std::size_t at = 0, line = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
    if (got[at] == '\n') ++line;
    ++at;
  }
  auto line_at = [&](const std::string& t) {
    std::size_t from = t.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    std::string l = t.substr(from, t.find('\n', from) - from);
    return l.size() > 400 ? l.substr(0, 400) + "..." : l;
  };
  return testing::AssertionFailure() << "transcripts part at line " << line << " (a call's output)\n  got:      "
                                     << line_at(got) << "\n  expected: " << line_at(expected);
}

// Every call of the stream, every allocation of each call: the loop over a
// call's allocations ends once the one chosen to fail lies past the last
// allocation the call makes (its count in that run), since how many a call
// makes is known only by running it. An allocation that fails without an
// exception (a nothrow one, which the standard library meets with a slower
// road) lets the call complete: the stream is then the whole one.
void fail_every_allocation(Maker make, WireFormat source, WireFormat target, const std::vector<std::string>& events) {
  const std::size_t n = events.size();
  const ScriptOf whole(n);
  const auto reference = run(make, source, target, events, whole);
  for (std::size_t i = 0; i < n; ++i) {
    const auto without = run(make, source, target, events, whole.leaving_out(i));
    for (std::size_t a = 1;; ++a) {
      SCOPED_TRACE("event " + std::to_string(i) + ", allocation " + std::to_string(a));
      const auto skipped = run(make, source, target, events, whole, FailAt{i, a});
      ASSERT_TRUE(same_transcript(skipped.transcript, skipped.failed ? without.transcript : reference.transcript))
          << "skipped";
      if (skipped.allocations[i] < a) break;
      const auto resent = run(make, source, target, events, whole.sending_twice(i), FailAt{i, a});
      if (resent.failed) {
        ASSERT_TRUE(same_transcript(resent.transcript, reference.transcript)) << "sent again";
      }
    }
  }
  // An end that fails before event i (before the last end, at i == n): the
  // stream goes on as if it had not been called. One that does not fail
  // ends the stream early, which is not what is checked here.
  for (std::size_t i = 0; i <= n; ++i) {
    for (std::size_t a = 1;; ++a) {
      SCOPED_TRACE("end before event " + std::to_string(i) + ", allocation " + std::to_string(a));
      const auto r = run(make, source, target, events, whole.ending_before(i), FailAt{i, a});
      if (r.failed) {
        ASSERT_TRUE(same_transcript(r.transcript, reference.transcript));
      }
      if (r.allocations[i] < a) break;
    }
  }
}

const Case kCases[] = {
    {"recorded/chat-stream-parallel-tool-calls.jsonl", WireFormat::OpenAiChatCompletions},
    {"recorded/chat-stream-refusal.jsonl", WireFormat::OpenAiChatCompletions},
    {"streams/chat-reasoning-refusal-custom-tool.jsonl", WireFormat::OpenAiChatCompletions},
    // A tool call named before its ID comes, one chunk touching it twice,
    // and its ID replaced after it was announced.
    {"streams/chat-tool-call-id-late.jsonl", WireFormat::OpenAiChatCompletions},
    {"recorded/responses-stream-text-basic.jsonl", WireFormat::OpenResponses},
    {"recorded/responses-stream-function-call-args-delta.jsonl", WireFormat::OpenResponses},
    {"recorded/responses-stream-reasoning-summary-trimmed.jsonl", WireFormat::OpenResponses},
    {"streams/responses-every-item.jsonl", WireFormat::OpenResponses},
    {"recorded/anthropic-stream-thinking-signature.jsonl", WireFormat::AnthropicMessages},
    {"recorded/anthropic-stream-tool-use-input-json-delta.jsonl", WireFormat::AnthropicMessages},
    {"streams/anthropic-every-block.jsonl", WireFormat::AnthropicMessages},
    // Blocks kept whole that are no objects, packed into runs of the list.
    {"streams/anthropic-raw-blocks.jsonl", WireFormat::AnthropicMessages},
};

// A stream and what it goes through: 0 the collector of its format, 1 and 2
// the converters to the other two formats.
class AllocationFailure : public testing::TestWithParam<std::tuple<Case, int>> {};

WireFormat target_of(WireFormat source, int object) {
  constexpr WireFormat kFormats[] = {WireFormat::OpenResponses, WireFormat::OpenAiChatCompletions,
                                     WireFormat::AnthropicMessages};
  return kFormats[(static_cast<int>(source) + object) % 3];
}

TEST_P(AllocationFailure, IsAsBefore) {
  const auto& [c, object] = GetParam();
  const WireFormat target = target_of(c.source, object);
  fail_every_allocation(object == 0 ? make_collector : make_converter, c.source, target, stream_lines(c.stream));
}

// The stream's file name and what it goes through.
std::string param_name(const testing::TestParamInfo<std::tuple<Case, int>>& info) {
  const auto& [c, object] = info.param;
  std::string name = std::filesystem::path(c.stream).stem().string();
  name += object == 0 ? "_collector" : "_to_" + std::string(qx::format_name(target_of(c.source, object)));
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Streams, AllocationFailure,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(0, 1, 2)), param_name);

}  // namespace
