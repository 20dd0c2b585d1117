// The stream-converter interface: events of one format in, events of another
// out, every event travelling as JSON text so that the binding drives every
// format pair alike: the input event is read straight from its text into its
// typed record, and the output events are written straight to one text.
// Single-stage converters and two-stage chains through the Open Responses hub
// are built from typed stages by the templates below.
#pragma once

#include <concepts>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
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

  // One input event, as JSON text, to the output events it produces now
  // (possibly none), appended to `out` as one JSON array. Text that is not
  // one JSON value, or a value that is not an event of the source format,
  // fails with SchemaValidation and leaves the state unchanged. On failure
  // `out` may hold a part of the array; the caller discards it.
  virtual Outcome<void> transform(std::string_view event, std::string& out) = 0;
  // End of input: the output events still owed, appended as for transform.
  virtual Outcome<void> flush(std::string& out) = 0;
  // Every warning recorded since the last call, in recorded order; the
  // converter's list is left empty.
  virtual std::vector<ConversionWarning> take_warnings() = 0;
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
  requires(!std::is_void_v<T>)
Outcome<T> as_outcome(json::Result<T>&& r) {
  if (!r) return failure(ConversionFailure::schema(r.error()));
  return std::move(*r);
}
inline Outcome<void> as_outcome(json::Status&& r) {
  if (!r) return failure(ConversionFailure::schema(r.error()));
  return {};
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

// Runs a writer that returns nothing or a status, as an Outcome.
template <class F>
Outcome<void> run_writer(F&& write) {
  if constexpr (std::is_void_v<decltype(write())>) {
    write();
    return {};
  } else {
    return as_outcome(write());
  }
}

// Appends the produced events, in order, as one JSON array; the first
// writing failure ends the call (the caller discards the text).
template <class Stage, class Event>
Outcome<void> append_events(std::string& out, std::vector<Event>&& events) {
  out += '[';
  bool first = true;
  for (auto& e : events) {
    if (!first) out += ',';
    first = false;
    if (auto st = run_writer([&] { return Stage::write_event(out, std::move(e)); }); !st) return st;
  }
  out += ']';
  return {};
}

}  // namespace stream_detail

// A typed single-stage conversion:
//   using InputEvent, OutputEvent;
//   static read_event(std::string_view text)       -> InputEvent, json::Result or Outcome of it
//   transform(InputEvent&&)                         -> Outcome<std::vector<OutputEvent>>
//   flush()                                         -> Outcome<std::vector<OutputEvent>>
//   static write_event(std::string&, OutputEvent&&) -> void, json::Status or Outcome<void>
//   take_warnings()                                 -> std::vector<ConversionWarning>
// read_event reads the event's JSON text with the outcome of reading the JSON
// value it holds; write_event appends the event's JSON text.
template <class S>
concept StreamStage = requires(S s, std::string_view text, std::string& buffer, typename S::InputEvent in,
                               typename S::OutputEvent out) {
  S::read_event(text);
  { s.transform(std::move(in)) } -> std::same_as<Outcome<std::vector<typename S::OutputEvent>>>;
  { s.flush() } -> std::same_as<Outcome<std::vector<typename S::OutputEvent>>>;
  S::write_event(buffer, std::move(out));
  { s.take_warnings() } -> std::same_as<std::vector<ConversionWarning>>;
};

// One typed stage behind the text interface.
template <StreamStage Stage>
class SingleStageStreamConverter final : public StreamConverter {
public:
  template <class... Args>
  explicit SingleStageStreamConverter(Args&&... args) : stage_(std::forward<Args>(args)...) {}

  Outcome<void> transform(std::string_view event, std::string& out) override {
    // Reading comes first, so a bad event never reaches the state.
    auto typed = stream_detail::as_outcome(Stage::read_event(event));
    if (!typed) return failure(std::move(typed.error()));
    auto produced = stage_.transform(std::move(*typed));
    if (!produced) return failure(std::move(produced.error()));
    return stream_detail::append_events<Stage>(out, std::move(*produced));
  }

  Outcome<void> flush(std::string& out) override {
    auto produced = stage_.flush();
    if (!produced) return failure(std::move(produced.error()));
    return stream_detail::append_events<Stage>(out, std::move(*produced));
  }

  std::vector<ConversionWarning> take_warnings() override { return stage_.take_warnings(); }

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
  Outcome<void> transform(std::string_view event, std::string& text) override {
    auto typed = stream_detail::as_outcome(Stage1::read_event(event));
    if (!typed) return failure(std::move(typed.error()));
    auto hub = first_.transform(std::move(*typed));
    if (!hub) return failure(std::move(hub.error()));
    std::vector<typename Stage2::OutputEvent> out;
    if (auto st = pass_through(std::move(*hub), out); !st) return failure(std::move(st.error()));
    return stream_detail::append_events<Stage2>(text, std::move(out));
  }

  // Stage 1's end of stream goes through stage 2 in order, then stage 2's own
  // end of stream follows.
  Outcome<void> flush(std::string& text) override {
    auto hub = first_.flush();
    if (!hub) return failure(std::move(hub.error()));
    std::vector<typename Stage2::OutputEvent> out;
    if (auto st = pass_through(std::move(*hub), out); !st) return failure(std::move(st.error()));
    auto tail = second_.flush();
    if (!tail) return failure(std::move(tail.error()));
    for (auto& e : *tail) out.push_back(std::move(e));
    return stream_detail::append_events<Stage2>(text, std::move(out));
  }

  // Stage 1's warnings, then stage 2's, each in recorded order.
  std::vector<ConversionWarning> take_warnings() override {
    auto warnings = first_.take_warnings();
    auto second = second_.take_warnings();
    warnings.reserve(warnings.size() + second.size());
    for (auto& w : second) warnings.push_back(std::move(w));
    return warnings;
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
