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
#include "core/undo.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {

// What the caller does with a call's output before the call takes effect:
// the binding turns the text into its own object here, so that a failure to
// do so (no memory, text it refuses) fails the call with the converter or
// collector as it was.
class OutputReceiver {
public:
  // Takes the output text; false when it cannot, which fails the call (the
  // receiver keeps its own account of why).
  virtual bool receive(std::string& out) = 0;

protected:
  ~OutputReceiver() = default;
};

// The failure a call returns when its receiver did not take the output.
inline ConversionFailure output_not_taken_failure() {
  return ConversionFailure::internal("the caller did not take the output");
}

class StreamConverter {
public:
  virtual ~StreamConverter();

  // One input event, as JSON text, to the output events it produces now
  // (possibly none), appended to `out` as one JSON array and then handed to
  // `receiver` (when given). Text that is not one JSON value, or a value that
  // is not an event of the source format, fails with SchemaValidation. A call
  // takes effect whole or not at all: when it fails, returning a failure or
  // throwing std::bad_alloc, the converter is as it was before the call (see
  // core/undo.hpp). On failure `out` may hold a part of the array; the caller
  // discards it.
  virtual Outcome<void> transform(std::string_view event, std::string& out, OutputReceiver* receiver) = 0;
  // End of input: the output events still owed, appended as for transform,
  // whole or not at all as well.
  virtual Outcome<void> flush(std::string& out, OutputReceiver* receiver) = 0;
  // Every warning recorded since the last call, in recorded order; the
  // converter's list is left empty.
  virtual std::vector<ConversionWarning> take_warnings() = 0;

  Outcome<void> transform(std::string_view event, std::string& out) { return transform(event, out, nullptr); }
  Outcome<void> flush(std::string& out) { return flush(out, nullptr); }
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

// What a stage's read_event returned (the event itself, or a json::Result or
// an Outcome of it): whether reading failed, the event in place, and the
// failure (called only when reading failed).
template <class R>
bool read_failed(const R& r) {
  if constexpr (IsExpected<R>::value) return !r;
  else return false;
}
template <class R>
auto& event_in(R& r) {
  if constexpr (IsExpected<R>::value) return *r;
  else return r;
}
template <class R>
ConversionFailure read_failure(R&& r) {
  return std::move(as_outcome(std::move(r)).error());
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

// Hands written events back to a stage that reuses their buffers (one with
// a recycle member); the events are dropped after it either way.
template <class S, class Event>
void recycle(S& stage, std::vector<Event>& written) {
  if constexpr (requires { stage.recycle(written); }) stage.recycle(written);
}

// A converter's list that one call gathers events in. The list is kept
// between calls so that a small event's call does not allocate one (one that
// grew large is let go); its events are destroyed when the call ends, so
// none outlives it.
template <class Event>
class CallList {
public:
  explicit CallList(std::vector<Event>& kept) noexcept : list_(kept) {
    if (list_.capacity() > 64) list_ = {};
  }
  ~CallList() { list_.clear(); }
  CallList(const CallList&) = delete;
  CallList& operator=(const CallList&) = delete;
  std::vector<Event>& get() noexcept { return list_; }

private:
  std::vector<Event>& list_;
};

// Reads a stage's input events. A stage whose read_event also takes an
// event read before (to read into its buffers) is given the one the last
// call read, kept after its transform (with what the transform left in it):
// no state of the stream, so calls neither note nor undo it. For other
// stages it keeps nothing.
template <class Stage>
class EventReader {
public:
  using Event = typename Stage::InputEvent;
  static constexpr bool recycles = requires(std::string_view text, Event&& used) {
    Stage::read_event(text, std::move(used));
  };

  auto read(std::string_view text) {
    if constexpr (recycles) return Stage::read_event(text, std::move(spare_));
    else return Stage::read_event(text);
  }
  // After the transform of an event that read.
  template <class R>
  void keep(R& typed) {
    if constexpr (recycles) spare_ = std::move(event_in(typed));
  }

private:
  struct Nothing {};
  [[no_unique_address]] std::conditional_t<recycles, Event, Nothing> spare_;
};

}  // namespace stream_detail

// Appends the events a stage's transform causes to `out`: through its
// transform_into where it has one, else from transform's own list.
template <class S, class In>
Outcome<void> append_transformed(S& stage, In&& event, std::vector<typename S::OutputEvent>& out) {
  if constexpr (requires { stage.transform_into(std::forward<In>(event), out); }) {
    return stage.transform_into(std::forward<In>(event), out);
  } else {
    auto produced = stage.transform(std::forward<In>(event));
    if (!produced) return failure(std::move(produced.error()));
    for (auto& e : *produced) out.push_back(std::move(e));
    return {};
  }
}

// A stage's transform as a list of its own, from its transform_into.
template <class S, class In>
auto transform_to_list(S& stage, In&& event) -> Outcome<std::vector<typename S::OutputEvent>> {
  std::vector<typename S::OutputEvent> out;
  if (auto st = stage.transform_into(std::forward<In>(event), out); !st) return failure(std::move(st.error()));
  return out;
}

// A typed single-stage conversion:
//   using InputEvent, OutputEvent;
//   static read_event(std::string_view text)       -> InputEvent, json::Result or Outcome of it
//   transform(InputEvent&&)                         -> Outcome<std::vector<OutputEvent>>
//   and optionally
//   static read_event(std::string_view text, InputEvent&& used) -> as above, read into used's buffers
//   transform_into(InputEvent&&, std::vector<OutputEvent>& out) -> Outcome<void>
//   flush()                                         -> Outcome<std::vector<OutputEvent>>
//   static write_event(std::string&, OutputEvent&&) -> void, json::Status or Outcome<void>
//   take_warnings()                                 -> std::vector<ConversionWarning>
// read_event reads the event's JSON text with the outcome of reading the JSON
// value it holds; transform returns the events an input event causes as a
// list of its own, and transform_into, where a stage has it, appends them to
// the caller's list instead (on failure the caller discards what it
// appended); write_event appends the event's JSON text. A stage that
// undoes its calls (core/undo.hpp) has each transform and flush taken whole
// or not at all.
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
  // Not value-initialised: that would clear the whole object (kilobytes of
  // stage state) before constructing it, and every member of a stage has an
  // initializer of its own.
  SingleStageStreamConverter() {}
  template <class... Args>
    requires(sizeof...(Args) > 0)
  explicit SingleStageStreamConverter(Args&&... args) : stage_(std::forward<Args>(args)...) {}

  using StreamConverter::flush;
  using StreamConverter::transform;

  Outcome<void> transform(std::string_view event, std::string& out, OutputReceiver* receiver) override {
    // Reading comes first, so a bad event never reaches the state.
    auto typed = reader_.read(event);
    if (stream_detail::read_failed(typed)) return failure(stream_detail::read_failure(std::move(typed)));
    CallScope call(stage_);
    stream_detail::CallList produced(out_);
    auto st = append_transformed(stage_, std::move(stream_detail::event_in(typed)), produced.get());
    reader_.keep(typed);
    if (!st) return st;
    return finish_call(call, out, receiver, std::move(produced.get()));
  }

  Outcome<void> flush(std::string& out, OutputReceiver* receiver) override {
    CallScope call(stage_);
    auto produced = stage_.flush();
    if (!produced) return failure(std::move(produced.error()));
    return finish_call(call, out, receiver, std::move(*produced));
  }

  std::vector<ConversionWarning> take_warnings() override { return stage_.take_warnings(); }

  Stage& stage() { return stage_; }

private:
  // Writes the events and hands them over; only then does the call take
  // effect.
  Outcome<void> finish_call(CallScope<Stage>& call, std::string& out, OutputReceiver* receiver,
                            std::vector<typename Stage::OutputEvent>&& events) {
    if (auto st = stream_detail::append_events<Stage>(out, std::move(events)); !st) return st;
    stream_detail::recycle(stage_, events);
    if (receiver && !receiver->receive(out)) return failure(output_not_taken_failure());
    call.commit();
    return {};
  }

  Stage stage_;
  stream_detail::EventReader<Stage> reader_;
  // The list a call gathers its output events in (see CallList).
  std::vector<typename Stage::OutputEvent> out_;
};

// Two typed stages through the Open Responses hub: stage 1 turns source events
// into hub events, which pass to stage 2 as typed events, never as JSON.
template <StreamStage Stage1, StreamStage Stage2>
  requires std::same_as<typename Stage1::OutputEvent, typename Stage2::InputEvent>
class ChainedStreamConverter final : public StreamConverter {
public:
  // Not value-initialised (see SingleStageStreamConverter).
  ChainedStreamConverter() {}
  ChainedStreamConverter(Stage1 first, Stage2 second) : first_(std::move(first)), second_(std::move(second)) {}

  using StreamConverter::flush;
  using StreamConverter::transform;

  // The first failure of either stage ends the call, and everything produced
  // in it is discarded. Stages that undo their calls (core/undo.hpp) are then
  // both as they were before it; a stage that does not keeps the advance it
  // made (stage 1 its own, stage 2 what the hub events before the failing
  // one did).
  Outcome<void> transform(std::string_view event, std::string& text, OutputReceiver* receiver) override {
    auto typed = reader_.read(event);
    if (stream_detail::read_failed(typed)) return failure(stream_detail::read_failure(std::move(typed)));
    CallScope call(first_, second_);
    stream_detail::CallList hub(hub_);
    auto st = append_transformed(first_, std::move(stream_detail::event_in(typed)), hub.get());
    reader_.keep(typed);
    if (!st) return st;
    stream_detail::CallList out(out_);
    if (auto st = pass_through(std::move(hub.get()), out.get()); !st) return st;
    return finish_call(call, text, receiver, std::move(out.get()));
  }

  // Stage 1's end of stream goes through stage 2 in order, then stage 2's own
  // end of stream follows.
  Outcome<void> flush(std::string& text, OutputReceiver* receiver) override {
    CallScope call(first_, second_);
    auto hub = first_.flush();
    if (!hub) return failure(std::move(hub.error()));
    stream_detail::CallList out(out_);
    if (auto st = pass_through(std::move(*hub), out.get()); !st) return st;
    auto tail = second_.flush();
    if (!tail) return failure(std::move(tail.error()));
    for (auto& e : *tail) out.get().push_back(std::move(e));
    return finish_call(call, text, receiver, std::move(out.get()));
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
  Outcome<void> finish_call(CallScope<Stage1, Stage2>& call, std::string& text, OutputReceiver* receiver,
                            std::vector<typename Stage2::OutputEvent>&& events) {
    if (auto st = stream_detail::append_events<Stage2>(text, std::move(events)); !st) return st;
    stream_detail::recycle(second_, events);
    if (receiver && !receiver->receive(text)) return failure(output_not_taken_failure());
    call.commit();
    return {};
  }

  Outcome<void> pass_through(std::vector<typename Stage1::OutputEvent>&& hub,
                             std::vector<typename Stage2::OutputEvent>& out) {
    for (auto& e : hub)
      if (auto st = append_transformed(second_, std::move(e), out); !st) return st;
    return {};
  }

  Stage1 first_;
  Stage2 second_;
  stream_detail::EventReader<Stage1> reader_;
  // The lists a call gathers the hub events and the output events in (see
  // CallList).
  std::vector<typename Stage1::OutputEvent> hub_;
  std::vector<typename Stage2::OutputEvent> out_;
};

}  // namespace qx
