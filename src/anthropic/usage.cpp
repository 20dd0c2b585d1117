/*
 * Describes the usage record and its three sub-records field by field, each with Reports::Yes, so
 * unknown members are reported. Every Field binds a JSON member name to the struct member of the
 * same name. AnthropicUsage nests the sub-records as optional members, along with service_tier,
 * whose codec lives in service_tier.cpp.
 */
#include "anthropic/usage.hpp"

#include "schema/record.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using OutputTokensDetailsDesc =
    Record<AnthropicOutputTokensDetails, "AnthropicOutputTokensDetails", Reports::Yes,
           Field<"thinking_tokens", &AnthropicOutputTokensDetails::thinking_tokens>>;

using CacheCreationDesc =
    Record<AnthropicCacheCreation, "AnthropicCacheCreation", Reports::Yes,
           Field<"ephemeral_5m_input_tokens", &AnthropicCacheCreation::ephemeral_5m_input_tokens>,
           Field<"ephemeral_1h_input_tokens", &AnthropicCacheCreation::ephemeral_1h_input_tokens>>;

using ServerToolUsageDesc =
    Record<AnthropicServerToolUsage, "AnthropicServerToolUsage", Reports::Yes,
           Field<"web_search_requests", &AnthropicServerToolUsage::web_search_requests>,
           Field<"web_fetch_requests", &AnthropicServerToolUsage::web_fetch_requests>>;

using UsageDesc =
    Record<AnthropicUsage, "AnthropicUsage", Reports::Yes, Field<"input_tokens", &AnthropicUsage::input_tokens>,
           Field<"output_tokens", &AnthropicUsage::output_tokens>,
           Field<"output_tokens_details", &AnthropicUsage::output_tokens_details>,
           Field<"cache_creation_input_tokens", &AnthropicUsage::cache_creation_input_tokens>,
           Field<"cache_read_input_tokens", &AnthropicUsage::cache_read_input_tokens>,
           Field<"cache_creation", &AnthropicUsage::cache_creation>,
           Field<"server_tool_use", &AnthropicUsage::server_tool_use>,
           Field<"service_tier", &AnthropicUsage::service_tier>,
           Field<"inference_geo", &AnthropicUsage::inference_geo>>;

}  // namespace

// Each macro binds a type declared in usage.hpp to its description above, so the response and
// stream event descriptions that include usage.hpp use these codecs.
QX_DEFINE_CODEC(AnthropicOutputTokensDetails, OutputTokensDetailsDesc)
QX_DEFINE_CODEC(AnthropicCacheCreation, CacheCreationDesc)
QX_DEFINE_CODEC(AnthropicServerToolUsage, ServerToolUsageDesc)
QX_DEFINE_CODEC(AnthropicUsage, UsageDesc)

}  // namespace qx::schema
