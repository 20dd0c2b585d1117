// The collector interface: the events of one stream in, one complete response
// of the same format out. Events come as JSON text, read straight into their
// typed records, and the response is written straight to text, so the binding
// drives every format's collector alike.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "core/stream_converter.hpp"
#include "core/undo.hpp"
#include "core/warning.hpp"

namespace qx {

// What the caller does with a finalized response before the collector is
// finished: the binding writes the warnings after the response and turns the
// whole into its own object here.
class ResponseReceiver {
public:
  // Takes the response text and the warnings; false when it cannot, which
  // fails the call (the receiver keeps its own account of why).
  virtual bool receive(std::string& out, std::vector<ConversionWarning>& warnings) = 0;

protected:
  ~ResponseReceiver() = default;
};

class ResponseCollector {
public:
  virtual ~ResponseCollector() = default;

  // Adds one event, as JSON text. Text that is not one JSON value, or a
  // value that is not an event of the format, fails with SchemaValidation
  // (before the collector's state is consulted) and changes nothing. A feed
  // that runs out of memory (std::bad_alloc) leaves the collector as it was.
  virtual Outcome<void> feed(std::string_view event) = 0;
  // Builds the response from everything fed, appends its JSON text to `out`
  // and returns every warning of the collection, those recorded while
  // feeding first; `receiver` (when given) takes both before the collector is
  // finished. The first call that fails for a reason of the stream (nothing
  // fed, a response that cannot be written) or succeeds finishes the
  // collector; one that runs out of memory (std::bad_alloc) or whose output
  // the receiver does not take leaves it as it was, able to finalize again.
  // On failure `out` is left as it was.
  virtual Outcome<std::vector<ConversionWarning>> finalize(std::string& out, ResponseReceiver* receiver) = 0;

  Outcome<std::vector<ConversionWarning>> finalize(std::string& out) { return finalize(out, nullptr); }
};

// The failures every collector shares once finished or when never fed.
inline ConversionFailure feed_after_finalize_failure() {
  return ConversionFailure::invalid_input("cannot feed events after finalize");
}
inline ConversionFailure finalized_twice_failure() {
  return ConversionFailure::invalid_input("collector has already been finalized");
}
inline ConversionFailure no_events_failure() {
  return ConversionFailure::invalid_input("cannot collect stream: no events received");
}

// The lifecycle flags every collector keeps. A collector calls
// check_feed() first in its feed, marks an event as received where its own
// rules say, and calls begin_finalize() first in its finalize.
class CollectorLifecycle {
public:
  Outcome<void> check_feed() const {
    if (finalized_) return failure(feed_after_finalize_failure());
    return {};
  }
  void mark_received() { received_ = true; }
  // Finishes the collector; fails when it was already finished or when no
  // event was ever received (that failure finishes it too).
  Outcome<void> begin_finalize() {
    if (finalized_) return failure(finalized_twice_failure());
    finalized_ = true;
    if (!received_) return failure(no_events_failure());
    return {};
  }
  bool finalized() const { return finalized_; }
  bool received() const { return received_; }

private:
  bool received_ = false;
  bool finalized_ = false;
};

// A typed collector:
//   using Event, Response;
//   static read_event(std::string_view text)           -> Event, json::Result or Outcome of it
//   feed(Event&&)                                       -> Outcome<void>
//   finalize()                                          -> Outcome<ConversionOutput<Response>>
//   static write_response(std::string&, const Response&) -> void, json::Status or Outcome<void>
// read_event reads the event's JSON text with the outcome of reading the JSON
// value it holds; write_response appends the response's JSON text.
template <class C>
concept TypedCollector = requires(C c, std::string_view text, std::string& buffer, typename C::Event e,
                                  const typename C::Response& r) {
  C::read_event(text);
  { c.feed(std::move(e)) } -> std::same_as<Outcome<void>>;
  { c.finalize() } -> std::same_as<Outcome<ConversionOutput<typename C::Response>>>;
  C::write_response(buffer, r);
};

// A typed collector behind the text interface.
template <TypedCollector Impl>
class TypedResponseCollector final : public ResponseCollector {
public:
  template <class... Args>
  explicit TypedResponseCollector(Args&&... args) : impl_(std::forward<Args>(args)...) {}

  using ResponseCollector::finalize;

  // A failure that the collector returns is its own rule and stands (an
  // Anthropic error event counts as received); running out of memory leaves
  // the collector as it was (core/undo.hpp).
  Outcome<void> feed(std::string_view event) override {
    auto typed = Impl::read_event(event);
    if (stream_detail::read_failed(typed)) return failure(stream_detail::read_failure(std::move(typed)));
    CallScope call(impl_);
    auto fed = impl_.feed(std::move(stream_detail::event_in(typed)));
    call.commit();
    return fed;
  }

  // A response that cannot be written fails with SchemaValidation and its
  // warnings are discarded. Finalizing hands nearly all the collected
  // content over to the response, so a copy of the collector is taken first
  // and put back when the call runs out of memory or its output is not
  // taken: one copy per stream, as much as noting each piece as it moves
  // would copy.
  Outcome<std::vector<ConversionWarning>> finalize(std::string& out, ResponseReceiver* receiver) override {
    static_assert(std::is_nothrow_move_assignable_v<Impl>);
    const std::size_t size = out.size();
    Impl before = impl_;
    try {
      auto collected = impl_.finalize();
      if (!collected) return failure(std::move(collected.error()));
      auto written = stream_detail::run_writer([&] { return Impl::write_response(out, collected->value); });
      if (!written) {
        out.resize(size);
        return failure(std::move(written.error()));
      }
      if (receiver && !receiver->receive(out, collected->warnings)) {
        impl_ = std::move(before);
        if (out.size() > size) out.resize(size);
        return failure(output_not_taken_failure());
      }
      return std::move(collected->warnings);
    } catch (...) {
      impl_ = std::move(before);
      out.resize(size);
      throw;
    }
  }

  Impl& impl() { return impl_; }

private:
  Impl impl_;
};

}  // namespace qx
