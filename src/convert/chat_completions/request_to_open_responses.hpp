// A Chat Completions request to an Open Responses request. Never fails:
// whatever the hub cannot hold is dropped, coerced or filled in, with a
// warning. The top-level settings are converted here; messages, tools and the
// tool choice have their own files.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "chat_completions_openai/request.hpp"
#include "open_responses/request.hpp"
#include "core/warning.hpp"

namespace qx {

ConversionOutput<OpenResponsesRequest> chat_completions_request_to_open_responses(
    ChatCompletionsOpenAiRequest&& request);

// The text members of metadata (in key order), then user under "user".
// Nothing when the map would be empty.
std::optional<std::map<std::string, std::string>> chat_completions_metadata_to_open_responses(
    std::optional<json::RawValue>&& metadata, std::optional<std::string>&& user, WarningContext& warnings);

// scale becomes priority; an unknown text gives nothing; both warn on `field`.
std::optional<ServiceTier> map_chat_completions_request_service_tier(ChatCompletionsServiceTier&& value,
                                                                     WarningContext& warnings,
                                                                     std::string_view field);

}  // namespace qx
