/*
 * Defines the service tier's untagged codec, listing the known tier enum before plain string text.
 */
#include "anthropic/service_tier.hpp"

#include "schema/untagged.hpp"

namespace qx::schema {

namespace {

using ServiceTierDesc = Untagged<AnthropicServiceTier, "AnthropicServiceTier", Form<AnthropicKnownServiceTier>,
                                  Form<std::string>>;

}  // namespace

QX_DEFINE_CODEC(AnthropicServiceTier, ServiceTierDesc)

}  // namespace qx::schema
