#include "anthropic/service_tier.hpp"

#include "schema/union.hpp"

namespace qx::schema {

namespace {

using ServiceTierCodec = Untagged<AnthropicServiceTier, "AnthropicServiceTier", Form<AnthropicKnownServiceTier>,
                                  Form<std::string>>;

}  // namespace

Status Codec<AnthropicServiceTier>::read(TextIn in, AnthropicServiceTier& out) {
  return ServiceTierCodec::read(in, out);
}
Status Codec<AnthropicServiceTier>::read(const Content& c, AnthropicServiceTier& out, Road road) {
  return ServiceTierCodec::read(c, out, road);
}
json::Value Codec<AnthropicServiceTier>::write(const AnthropicServiceTier& v) { return ServiceTierCodec::write(v); }

}  // namespace qx::schema
