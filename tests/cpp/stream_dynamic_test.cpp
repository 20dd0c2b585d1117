#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/collector.hpp"
#include "json/scanner.hpp"
#include "json/write.hpp"
#include "core/stream_converter.hpp"
#include "stream_util.hpp"

namespace {

using qx::ConversionFailure;
using qx::ConversionWarning;
using qx::Outcome;
using qx::WarningAction;
using qx::json::Value;

qx::json::Result<std::uint64_t> read_count(std::string_view text) {
  auto v = qx::json::parse_value(text);
  if (!v) return std::unexpected(std::move(v.error()));
  if (v->kind() != Value::Kind::Unsigned) return qx::json::fail(qx::json::invalid_type("other", "u64"));
  return v->as_u64();
}

// Source stage: event n yields the hub events "s<n>_0" .. "s<n>_<n-1>";
// 13 fails; 0 records a warning. Its flush yields "end".
struct SourceStage {
  using InputEvent = std::uint64_t;
  using OutputEvent = std::string;
  // Neither this nor the stages below undo a failed call: the wrappers then
  // keep the advance it made.
  static constexpr qx::CallUndo call_undo = qx::CallUndo::None;
  std::vector<ConversionWarning> warnings;

  static qx::json::Result<std::uint64_t> read_event(std::string_view text) { return read_count(text); }
  Outcome<std::vector<std::string>> transform(std::uint64_t n) {
    if (n == 13) return qx::failure(ConversionFailure::invalid_input("unlucky"));
    if (n == 0) warnings.push_back({"src", WarningAction::Dropped, "empty"});
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < n; ++i) {
      std::string item = "s";
      item += std::to_string(n);
      item += '_';
      item += std::to_string(i);
      out.push_back(std::move(item));
    }
    return out;
  }
  Outcome<std::vector<std::string>> flush() { return std::vector<std::string>{"end"}; }
  static void write_event(std::string& out, const std::string& s) { qx::json::write_string(out, s); }
  std::vector<ConversionWarning> take_warnings() { return std::exchange(warnings, {}); }
};

// Target stage: numbers what passes through it ("b<k>:<hub event>"); fails on
// "s3_1"; cannot write "b...:s4_0"; warns on the hub's "end"; flush yields "fin".
struct TargetStage {
  using InputEvent = std::string;
  using OutputEvent = std::string;
  static constexpr qx::CallUndo call_undo = qx::CallUndo::None;
  int passed = 0;
  std::vector<ConversionWarning> warnings;

  static std::string read_event(std::string_view text) { return std::string(text); }  // unused as a second stage
  Outcome<std::vector<std::string>> transform(std::string s) {
    if (s == "s3_1") return qx::failure(ConversionFailure::unsupported("stage two refuses"));
    if (s == "end") warnings.push_back({"tgt", WarningAction::Added, "closing"});
    std::string item = "b";
    item += std::to_string(++passed);
    item += ':';
    item += s;
    return std::vector<std::string>{std::move(item)};
  }
  Outcome<std::vector<std::string>> flush() { return std::vector<std::string>{"fin"}; }
  static qx::json::Status write_event(std::string& out, const std::string& s) {
    if (s.ends_with(":s4_0")) return qx::json::fail("cannot write");
    qx::json::write_string(out, s);
    return {};
  }
  std::vector<ConversionWarning> take_warnings() { return std::exchange(warnings, {}); }
};

std::string text(const Outcome<std::string>& r) {
  if (!r) return "error(" + std::to_string(static_cast<int>(r.error().kind)) + "): " + r.error().message;
  return *r;
}
Outcome<std::string> transform(qx::StreamConverter& c, std::string_view event) {
  return qx::testdata::transform_text(c, event);
}
Outcome<std::string> flush(qx::StreamConverter& c) { return qx::testdata::flush_text(c); }
std::string warnings(qx::StreamConverter& c) {
  return qx::json::to_string(Value(qx::testdata::take_warning_values(c)));
}

TEST(SingleStageStreamConverter, TransformFlushAndWarnings) {
  std::unique_ptr<qx::StreamConverter> c = std::make_unique<qx::SingleStageStreamConverter<SourceStage>>();
  EXPECT_EQ(text(transform(*c, "2")), R"(["s2_0","s2_1"])");
  EXPECT_EQ(text(transform(*c, "0")), "[]");
  // A value of the wrong shape is a schema failure with the reader's text.
  EXPECT_EQ(text(transform(*c, R"("x")")), "error(2): invalid type: other, expected u64");
  EXPECT_EQ(text(transform(*c, "13")), "error(0): unlucky");
  EXPECT_EQ(text(flush(*c)), R"(["end"])");
  EXPECT_EQ(warnings(*c), R"([{"action":"dropped","field":"src","message":"empty"}])");
  EXPECT_EQ(warnings(*c), "[]");
}

using Chain = qx::ChainedStreamConverter<SourceStage, TargetStage>;

TEST(ChainedStreamConverter, PassesEveryHubEventThroughStageTwoInOrder) {
  Chain c;
  EXPECT_EQ(text(transform(c, "2")), R"(["b1:s2_0","b2:s2_1"])");
  // Bad shape: neither stage moves, so numbering goes on at b3.
  EXPECT_EQ(text(transform(c, "-1")), "error(2): invalid type: other, expected u64");
  EXPECT_EQ(text(transform(c, "1")), R"(["b3:s1_0"])");
  // Stage one's flush output goes through stage two, then stage two's flush.
  EXPECT_EQ(text(flush(c)), R"(["b4:end","fin"])");
}

TEST(ChainedStreamConverter, FailureKeepsAdvanceAndDiscardsOutput) {
  Chain c;
  // Stage two fails on the second hub event: the first one advanced it, the
  // third never reaches it, and nothing of the call is returned.
  EXPECT_EQ(text(transform(c, "3")), "error(1): stage two refuses");
  EXPECT_EQ(text(transform(c, "1")), R"(["b2:s1_0"])");
  // Stage one's own failure leaves stage two untouched.
  EXPECT_EQ(text(transform(c, "13")), "error(0): unlucky");
  // An event that cannot be written fails the call with a schema failure
  // after both stages advanced.
  EXPECT_EQ(text(transform(c, "4")), "error(2): cannot write");
  EXPECT_EQ(text(transform(c, "1")), R"(["b7:s1_0"])");
}

TEST(ChainedStreamConverter, WarningsComeStageOneFirst) {
  Chain c;
  ASSERT_TRUE(flush(c));           // stage two warns ("end")
  ASSERT_TRUE(transform(c, "0"));  // then stage one warns
  EXPECT_EQ(warnings(c),
            R"([{"action":"dropped","field":"src","message":"empty"},)"
            R"({"action":"added","field":"tgt","message":"closing"}])");
  EXPECT_EQ(warnings(c), "[]");
}

// Sums the numbers fed; 0 counts as received but warns; 7 fails after being
// received.
struct SumCollector {
  using Event = std::uint64_t;
  using Response = std::uint64_t;
  static constexpr qx::CallUndo call_undo = qx::CallUndo::None;
  qx::CollectorLifecycle life;
  std::uint64_t sum = 0;
  std::vector<ConversionWarning> warnings;

  static qx::json::Result<std::uint64_t> read_event(std::string_view text) { return read_count(text); }
  Outcome<void> feed(std::uint64_t n) {
    if (auto st = life.check_feed(); !st) return st;
    life.mark_received();
    if (n == 7) return qx::failure(ConversionFailure::invalid_input("seven"));
    if (n == 0) warnings.push_back({"n", WarningAction::Changed, "zero"});
    sum += n;
    return {};
  }
  Outcome<qx::ConversionOutput<std::uint64_t>> finalize() {
    if (auto st = life.begin_finalize(); !st) return qx::failure(std::move(st.error()));
    return qx::ConversionOutput<std::uint64_t>{sum, std::exchange(warnings, {})};
  }
  static void write_response(std::string& out, const std::uint64_t& n) { qx::json::write_u64(out, n); }
};

std::string text(const Outcome<void>& r) { return r ? "ok" : r.error().message; }
std::string finalized(qx::ResponseCollector& c) {
  std::string response;
  auto r = c.finalize(response);
  if (!r) return r.error().message;
  return response + " " + qx::json::to_string(Value(qx::warnings_to_json(std::move(*r))));
}

TEST(ResponseCollector, FinishedStateTexts) {
  std::unique_ptr<qx::ResponseCollector> c = std::make_unique<qx::TypedResponseCollector<SumCollector>>();
  EXPECT_EQ(text(c->feed("2")), "ok");
  EXPECT_EQ(text(c->feed("0")), "ok");
  EXPECT_EQ(text(c->feed(R"("x")")), "invalid type: other, expected u64");
  EXPECT_EQ(text(c->feed("7")), "seven");
  EXPECT_EQ(finalized(*c), R"(2 [{"action":"changed","field":"n","message":"zero"}])");
  EXPECT_EQ(text(c->feed("1")), "cannot feed events after finalize");
  // Reading comes before the collector is consulted.
  EXPECT_EQ(text(c->feed("true")), "invalid type: other, expected u64");
  EXPECT_EQ(finalized(*c), "collector has already been finalized");
}

TEST(ResponseCollector, NeverFedFinishesOnFirstFinalize) {
  qx::TypedResponseCollector<SumCollector> c;
  // A value that cannot be read is not a received event.
  EXPECT_EQ(text(c.feed(R"("x")")), "invalid type: other, expected u64");
  std::string response;
  auto first = c.finalize(response);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind, ConversionFailure::Kind::InvalidInput);
  EXPECT_EQ(first.error().message, "cannot collect stream: no events received");
  EXPECT_EQ(finalized(c), "collector has already been finalized");
  EXPECT_EQ(text(c.feed("1")), "cannot feed events after finalize");
}

}  // namespace
