// The Open Responses stream collector: gathers the events of one stream into
// one response. It does not rebuild the response from the item and delta
// events: it keeps the response of the last header event (created, queued,
// in_progress) and of the last terminal event (completed, failed, incomplete)
// and returns the terminal one unchanged, or else the header one marked
// incomplete.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/collector.hpp"
#include "open_responses/events.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

class OpenResponsesCollector {
public:
  using Event = OpenResponsesStreamEvent;
  using Response = OpenResponsesResponse;

  static json::Result<Event> read_event(std::string_view text) { return read_open_responses_stream_event_text(text); }
  static void write_response(std::string& out, const Response& response) {
    append_open_responses_response(out, response);
  }

  // Fails only after finalize, with "cannot feed events after finalize".
  Outcome<void> feed(Event&& event);
  // A feed needs no undoing: its one step that can fail (the warning for an
  // unknown event) comes before it changes anything.
  static constexpr CallUndo call_undo = CallUndo::None;
  // The first call finishes the collector, whether it succeeds or fails.
  Outcome<ConversionOutput<Response>> finalize();

private:
  CollectorLifecycle lifecycle_;
  std::optional<Response> header_response_;
  std::optional<Response> terminal_response_;
  std::vector<ConversionWarning> warnings_;
  bool multiple_terminal_events_ = false;
};

// The collector behind the text interface, empty.
std::unique_ptr<ResponseCollector> make_open_responses_collector();

}  // namespace qx
