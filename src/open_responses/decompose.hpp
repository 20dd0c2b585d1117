// The Open Responses decomposer: turns one complete response into the events
// a server streaming it would have sent: "response.created" and
// "response.in_progress" with a header copy of the response, the events of
// each output item in output order, and one terminal event carrying the
// response itself. Sequence numbers run 0, 1, 2, ... without gaps.
//
// A function or custom tool call is announced with empty arguments (input);
// the text follows as one delta and is repeated whole by the done event, as
// real streams do. Announcing the complete text and then streaming it again
// would make every consumer that appends deltas to the announced item see it
// twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/format.hpp"
#include "json/value.hpp"
#include "open_responses/events.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

// Never fails. The one possible warning: a response whose status is not
// terminal (in_progress, queued) ends with "response.completed" carrying
// status completed, and says so on the field "status".
ConversionOutput<std::vector<OpenResponsesStreamEvent>> decompose_open_responses_response_to_stream(
    OpenResponsesResponse response);

// Appends the events of one output item; `counter` is the next sequence
// number and advances by the number of events. An item of unknown kind
// appends nothing.
void decompose_open_responses_output_item(std::vector<OpenResponsesStreamEvent>& events, std::uint64_t& counter,
                                          std::uint64_t output_index, const OutputItem& item);

// The copy of a function call, custom tool call or web search call that its
// "response.output_item.added" event announces: status in_progress, and for
// the two tool calls empty arguments (input). Other kinds come back unchanged.
OutputItem in_progress_output_item(const OutputItem& item);

// "Completed", "Failed", "InProgress", "Incomplete" or "Queued".
std::string_view write_response_status_name(ResponseStatus status);

// The decomposition as a JSON array of events.
ConversionOutput<json::Value> decompose_open_responses_response_to_json(OpenResponsesResponse response);

// Reads a response payload and decomposes it; the payload's unknown-member
// warnings come first.
Outcome<ConversionOutput<json::Value>> decompose_open_responses_payload(std::string_view payload);
// The same, appending the JSON array of the events to `out`: each event is
// written as it is made and dropped, so that only one output item's events
// are held at a time.
Outcome<std::vector<ConversionWarning>> append_open_responses_decomposition(std::string_view payload,
                                                                           std::string& out);

}  // namespace qx
