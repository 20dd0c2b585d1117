// The collector interface: the events of one stream in, one complete response
// of the same format out. Events and the response travel as JSON values, so
// the binding drives every format's collector alike.
#pragma once

#include <concepts>
#include <utility>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "core/stream_converter.hpp"
#include "core/warning.hpp"

namespace qx {

// A finalized collection: the response and every warning of the collection,
// those recorded while feeding first.
struct CollectedResponse {
  json::Value response;
  json::Array warnings;
};

class ResponseCollector {
public:
  virtual ~ResponseCollector() = default;

  // Adds one event. A value that is not an event of the format fails with
  // SchemaValidation (before the collector's state is consulted) and changes
  // nothing.
  virtual Outcome<void> feed(const json::Value& event) = 0;
  // Builds the response from everything fed. The first call finishes the
  // collector, whether it succeeds or fails.
  virtual Outcome<CollectedResponse> finalize() = 0;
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
//   static read_event(const json::Value&) -> Event, json::Result or Outcome of it
//   feed(Event&&)                         -> Outcome<void>
//   finalize()                            -> Outcome<ConversionOutput<Response>>
//   static write_response(Response&&)     -> json::Value, json::Result or Outcome of it
template <class C>
concept TypedCollector = requires(C c, const json::Value& v, typename C::Event e, typename C::Response r) {
  C::read_event(v);
  { c.feed(std::move(e)) } -> std::same_as<Outcome<void>>;
  { c.finalize() } -> std::same_as<Outcome<ConversionOutput<typename C::Response>>>;
  C::write_response(std::move(r));
};

// A typed collector behind the JSON-value interface.
template <TypedCollector Impl>
class TypedResponseCollector final : public ResponseCollector {
public:
  template <class... Args>
  explicit TypedResponseCollector(Args&&... args) : impl_(std::forward<Args>(args)...) {}

  Outcome<void> feed(const json::Value& event) override {
    auto typed = stream_detail::as_outcome(Impl::read_event(event));
    if (!typed) return failure(std::move(typed.error()));
    return impl_.feed(std::move(*typed));
  }

  // A response that cannot be written fails with SchemaValidation and its
  // warnings are discarded.
  Outcome<CollectedResponse> finalize() override {
    auto out = impl_.finalize();
    if (!out) return failure(std::move(out.error()));
    auto response = stream_detail::as_outcome(Impl::write_response(std::move(out->value)));
    if (!response) return failure(std::move(response.error()));
    return CollectedResponse{std::move(*response), warnings_to_json(std::move(out->warnings))};
  }

  Impl& impl() { return impl_; }

private:
  Impl impl_;
};

}  // namespace qx
