// The Anthropic Messages decomposer: turns one complete response into the
// events a server streaming it would have sent: message_start with an empty
// header copy, each content block as start, its deltas (each field whole, in
// one delta) and stop, then message_delta with the stop reason and the full
// usage, and message_stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "anthropic/events.hpp"
#include "anthropic/response.hpp"
#include "core/format.hpp"
#include "json/value.hpp"
#include "core/warning.hpp"

namespace qx {

// Never fails and never warns.
ConversionOutput<std::vector<AnthropicStreamEvent>> decompose_anthropic_response_to_stream(AnthropicResponse response);

// The block that content_block_start announces: texts emptied and tool
// inputs the empty object; blocks that arrive whole come back unchanged.
AnthropicOutputContentBlock empty_anthropic_block_for_start(const AnthropicOutputContentBlock& block);

// Appends the content_block_delta events of one block at `index`.
void anthropic_deltas_for_block(std::vector<AnthropicStreamEvent>& events, std::uint64_t index,
                                const AnthropicOutputContentBlock& block);

// The decomposition as a JSON array of events.
ConversionOutput<json::Value> decompose_anthropic_response_to_json(AnthropicResponse response);

// Reads a response payload and decomposes it; the payload's unknown-member
// warnings are the only warnings.
Outcome<ConversionOutput<json::Value>> decompose_anthropic_payload(std::string_view payload);
// The same, appending the JSON array of the events to `out` without a tree
// of every event.
Outcome<std::vector<ConversionWarning>> append_anthropic_decomposition(std::string_view payload, std::string& out);

}  // namespace qx
