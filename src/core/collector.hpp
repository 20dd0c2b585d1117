// The collector interface: the events of one stream in, one complete response
// of the same format out. Events come as JSON text, read straight into their
// typed records, and the response is written straight to text, so the binding
// drives every format's collector alike.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "core/stream_converter.hpp"
#include "core/warning.hpp"

namespace qx {

class ResponseCollector {
public:
  virtual ~ResponseCollector() = default;

  // Adds one event, as JSON text. Text that is not one JSON value, or a
  // value that is not an event of the format, fails with SchemaValidation
  // (before the collector's state is consulted) and changes nothing.
  virtual Outcome<void> feed(std::string_view event) = 0;
  // Builds the response from everything fed, appends its JSON text to `out`
  // and returns every warning of the collection, those recorded while
  // feeding first. The first call finishes the collector, whether it
  // succeeds or fails; on failure `out` is left as it was.
  virtual Outcome<std::vector<ConversionWarning>> finalize(std::string& out) = 0;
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

  Outcome<void> feed(std::string_view event) override {
    auto typed = stream_detail::as_outcome(Impl::read_event(event));
    if (!typed) return failure(std::move(typed.error()));
    return impl_.feed(std::move(*typed));
  }

  // A response that cannot be written fails with SchemaValidation and its
  // warnings are discarded.
  Outcome<std::vector<ConversionWarning>> finalize(std::string& out) override {
    auto collected = impl_.finalize();
    if (!collected) return failure(std::move(collected.error()));
    const std::size_t size = out.size();
    auto written = stream_detail::run_writer([&] { return Impl::write_response(out, collected->value); });
    if (!written) {
      out.resize(size);
      return failure(std::move(written.error()));
    }
    return std::move(collected->warnings);
  }

  Impl& impl() { return impl_; }

private:
  Impl impl_;
};

}  // namespace qx
