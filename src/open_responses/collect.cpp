/*
 * Rebuilds one Open Responses response from its stream of events. feed keeps the response of the
 * latest header event (created, queued, in progress) and of the latest terminal event (completed,
 * failed, incomplete), notes a repeated terminal event, and turns unknown events into warnings.
 * finalize, gated by the lifecycle, prefers the terminal response; failing that, it marks the
 * header response incomplete with a warning; with neither, it fails. The warnings gathered while
 * feeding move into the output ahead of any that finalize adds.
 */
#include "open_responses/collect.hpp"

#include <type_traits>
#include <utility>

namespace qx {

namespace {

constexpr std::string_view kUnknownEventDropped = "unknown Open Responses stream event dropped";
constexpr std::string_view kMultipleTerminalEvents = "multiple terminal events in stream; used the last one";
constexpr std::string_view kNoTerminalEvent =
    "stream ended without a terminal event (response.completed / response.incomplete / response.failed); "
    "response was reconstructed from the last header event and marked incomplete";
constexpr std::string_view kNoHeaderOrTerminal = "cannot collect stream: no response header or terminal event found";
constexpr std::string_view kNoTerminalReason = "stream_ended_without_terminal_event";

template <class V>
constexpr bool is_header_event =
    std::is_same_v<V, ore::ResponseCreated> || std::is_same_v<V, ore::ResponseQueued> ||
    std::is_same_v<V, ore::ResponseInProgress>;
template <class V>
constexpr bool is_terminal_event =
    std::is_same_v<V, ore::ResponseCompleted> || std::is_same_v<V, ore::ResponseFailed> ||
    std::is_same_v<V, ore::ResponseIncomplete>;

}  // namespace

Outcome<void> OpenResponsesCollector::feed(Event&& event) {
  if (auto st = lifecycle_.check_feed(); !st) return st;
  // Only the warning can fail (for want of memory), and it comes before any
  // change: the responses move in without allocating, and the event counts
  // as received last. So a feed takes effect whole or not at all.
  std::visit(
      [&](auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (is_header_event<V>) {
          // A later header event replaces an earlier one, so only the last snapshot is kept.
          header_response_ = std::move(v.response);
        } else if constexpr (is_terminal_event<V>) {
          // The flag is checked before the overwrite, so two terminal events make finalize warn
          // while the last one is used.
          if (terminal_response_) multiple_terminal_events_ = true;
          terminal_response_ = std::move(v.response);
        } else if constexpr (std::is_same_v<V, ore::Unknown>) {
          warnings_.push_back(ConversionWarning{
              .field = "type", .action = WarningAction::Dropped, .message = std::string(kUnknownEventDropped)});
        }
        // Every other event, an error event included, plays no part.
      },
      static_cast<OpenResponsesStreamEvent::variant&>(event));
  lifecycle_.mark_received();
  return {};
}

Outcome<ConversionOutput<OpenResponsesResponse>> OpenResponsesCollector::finalize() {
  if (auto st = lifecycle_.begin_finalize(); !st) return failure(std::move(st.error()));
  ConversionOutput<OpenResponsesResponse> out;
  if (terminal_response_) {
    out.value = std::move(*terminal_response_);
    terminal_response_.reset();
    out.warnings = std::exchange(warnings_, {});
    // This warning comes after the fed warnings, since they were moved in first.
    if (multiple_terminal_events_)
      out.append_warning("response", WarningAction::Changed, std::string(kMultipleTerminalEvents));
    return out;
  }
  // Without either response there is nothing to rebuild, and the call fails as invalid input.
  if (!header_response_) return failure(ConversionFailure::invalid_input(std::string(kNoHeaderOrTerminal)));
  out.value = std::move(*header_response_);
  header_response_.reset();
  out.value.status = ResponseStatus::Incomplete;
  // A reason already present in the header response is kept; the stream's own reason is set only
  // when there is none.
  if (!out.value.incomplete_details) out.value.incomplete_details = IncompleteDetails{std::string(kNoTerminalReason)};
  out.warnings = std::exchange(warnings_, {});
  out.append_warning("response", WarningAction::Changed, std::string(kNoTerminalEvent));
  return out;
}

std::unique_ptr<ResponseCollector> make_open_responses_collector() {
  // The wrapper exposes this collector through the ResponseCollector interface.
  return std::make_unique<TypedResponseCollector<OpenResponsesCollector>>();
}

}  // namespace qx
