// The stream-converter interface: events of one format in, events of another
// out, every event travelling as a JSON value so that the binding drives every
// format pair alike. Single-stage converters and two-stage chains through the
// Open Responses hub are built from typed stages by the templates below.
#pragma once

#include <concepts>
#include <expected>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {

class StreamConverter {
public:
  virtual ~StreamConverter();

  // One input event to the output events it produces now (possibly none).
  // A value that is not an event of the source format fails with
  // SchemaValidation and leaves the state unchanged.
  virtual Outcome<json::Array> transform(const json::Value& event) = 0;
  // End of input: the output events still owed.
  virtual Outcome<json::Array> flush() = 0;
  // Every warning recorded since the last call, in recorded order; the
  // converter's list is left empty.
  virtual json::Array take_warnings() = 0;
};

namespace stream_detail {

// Stage functions may return a plain value, a json::Result or an Outcome;
// these bring each to an Outcome, a reading or writing error becoming
// SchemaValidation.
template <class T>
Outcome<T> as_outcome(Outcome<T>&& r) {
  return std::move(r);
}
template <class T>
Outcome<T> as_outcome(json::Result<T>&& r) {
  if (!r) return failure(ConversionFailure::schema(r.error()));
  return std::move(*r);
}
template <class T>
struct IsExpected : std::false_type {};
template <class T, class E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

template <class T>
  requires(!IsExpected<std::remove_cvref_t<T>>::value)
Outcome<std::remove_cvref_t<T>> as_outcome(T&& v) {
  return std::forward<T>(v);
}

// Writes produced events in order; the first writing failure discards them all.
template <class Stage, class Event>
Outcome<json::Array> write_events(std::vector<Event>&& events) {
  json::Array out;
  out.reserve(events.size());
  for (auto& e : events) {
    auto v = as_outcome(Stage::write_event(std::move(e)));
    if (!v) return failure(std::move(v.error()));
    out.push_back(std::move(*v));
  }
  return out;
}

}  // namespace stream_detail

// A typed single-stage conversion:
//   using InputEvent, OutputEvent;
//   static read_event(const json::Value&)   -> InputEvent, json::Result or Outcome of it
//   transform(InputEvent&&)                  -> Outcome<std::vector<OutputEvent>>
//   flush()                                  -> Outcome<std::vector<OutputEvent>>
//   static write_event(OutputEvent&&)        -> json::Value, json::Result or Outcome of it
//   take_warnings()                          -> std::vector<ConversionWarning>
template <class S>
concept StreamStage = requires(S s, const json::Value& v, typename S::InputEvent in, typename S::OutputEvent out) {
  S::read_event(v);
  { s.transform(std::move(in)) } -> std::same_as<Outcome<std::vector<typename S::OutputEvent>>>;
  { s.flush() } -> std::same_as<Outcome<std::vector<typename S::OutputEvent>>>;
  S::write_event(std::move(out));
  { s.take_warnings() } -> std::same_as<std::vector<ConversionWarning>>;
};

// One typed stage behind the JSON-value interface.
template <StreamStage Stage>
class SingleStageStreamConverter final : public StreamConverter {
public:
  template <class... Args>
  explicit SingleStageStreamConverter(Args&&... args) : stage_(std::forward<Args>(args)...) {}

  Outcome<json::Array> transform(const json::Value& event) override {
    // Reading comes first, so a bad value never reaches the state.
    auto typed = stream_detail::as_outcome(Stage::read_event(event));
    if (!typed) return failure(std::move(typed.error()));
    auto produced = stage_.transform(std::move(*typed));
    if (!produced) return failure(std::move(produced.error()));
    return stream_detail::write_events<Stage>(std::move(*produced));
  }

  Outcome<json::Array> flush() override {
    auto produced = stage_.flush();
    if (!produced) return failure(std::move(produced.error()));
    return stream_detail::write_events<Stage>(std::move(*produced));
  }

  json::Array take_warnings() override { return warnings_to_json(stage_.take_warnings()); }

  Stage& stage() { return stage_; }

private:
  Stage stage_;
};

// Two typed stages through the Open Responses hub: stage 1 turns source events
// into hub events, which pass to stage 2 as typed events, never as JSON.
template <StreamStage Stage1, StreamStage Stage2>
  requires std::same_as<typename Stage1::OutputEvent, typename Stage2::InputEvent>
class ChainedStreamConverter final : public StreamConverter {
public:
  ChainedStreamConverter() = default;
  ChainedStreamConverter(Stage1 first, Stage2 second) : first_(std::move(first)), second_(std::move(second)) {}

  // The first failure of either stage ends the call: stage 1 keeps the advance
  // it made, stage 2 keeps what the hub events before the failing one did, and
  // everything produced in this call is discarded.
  Outcome<json::Array> transform(const json::Value& event) override {
    auto typed = stream_detail::as_outcome(Stage1::read_event(event));
    if (!typed) return failure(std::move(typed.error()));
    auto hub = first_.transform(std::move(*typed));
    if (!hub) return failure(std::move(hub.error()));
    std::vector<typename Stage2::OutputEvent> out;
    if (auto st = pass_through(std::move(*hub), out); !st) return failure(std::move(st.error()));
    return stream_detail::write_events<Stage2>(std::move(out));
  }

  // Stage 1's end of stream goes through stage 2 in order, then stage 2's own
  // end of stream follows.
  Outcome<json::Array> flush() override {
    auto hub = first_.flush();
    if (!hub) return failure(std::move(hub.error()));
    std::vector<typename Stage2::OutputEvent> out;
    if (auto st = pass_through(std::move(*hub), out); !st) return failure(std::move(st.error()));
    auto tail = second_.flush();
    if (!tail) return failure(std::move(tail.error()));
    for (auto& e : *tail) out.push_back(std::move(e));
    return stream_detail::write_events<Stage2>(std::move(out));
  }

  // Stage 1's warnings, then stage 2's, each in recorded order.
  json::Array take_warnings() override {
    auto warnings = first_.take_warnings();
    auto second = second_.take_warnings();
    warnings.reserve(warnings.size() + second.size());
    for (auto& w : second) warnings.push_back(std::move(w));
    return warnings_to_json(std::move(warnings));
  }

  Stage1& first() { return first_; }
  Stage2& second() { return second_; }

private:
  Outcome<void> pass_through(std::vector<typename Stage1::OutputEvent>&& hub,
                             std::vector<typename Stage2::OutputEvent>& out) {
    for (auto& e : hub) {
      auto produced = second_.transform(std::move(e));
      if (!produced) return failure(std::move(produced.error()));
      for (auto& p : *produced) out.push_back(std::move(p));
    }
    return {};
  }

  Stage1 first_;
  Stage2 second_;
};

}  // namespace qx
