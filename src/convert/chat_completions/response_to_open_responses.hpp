// A complete Chat Completions response into an Open Responses response. Only
// the first choice is read: its message becomes the output items (the
// message, then one item per tool call, then the reasoning), its finish
// reason the status; usage, service tier and the identifying fields are
// carried; everything else is dropped with a warning.
#pragma once

#include <string_view>
#include <vector>

#include "chat_completions_openai/response.hpp"
#include "core/format.hpp"
#include "convert/open_responses_id.hpp"
#include "open_responses/response.hpp"
#include "core/warning.hpp"

namespace qx {

// Fails only for an empty choices list (InvalidInput, no warnings).
Outcome<ConversionOutput<OpenResponsesResponse>> chat_completions_response_to_open_responses(
    ChatCompletionsOpenAiResponse&& response);
// As above, for a response that goes on to another format, which drops the
// output items' IDs: they are left empty rather than derived.
Outcome<ConversionOutput<OpenResponsesResponse>> chat_completions_response_through_open_responses(
    ChatCompletionsOpenAiResponse&& response);

// The output items of the first choice's message, in output order; `seed` is
// the response id, from which every item ID is derived (or none, where the
// IDs are dropped).
std::vector<OutputItem> assistant_message_to_open_responses_output(ItemIdSeed seed,
                                                                   ChatCompletionsAssistantMessage message,
                                                                   WarningContext& warnings);

}  // namespace qx
