/*
 * Describes the container and the response records field by field, both with Reports::Yes so
 * unknown members are reported, and defines their codecs. parse_anthropic_response then reads a
 * payload through the shared payload parser, and the two writers produce the same record as a JSON
 * value or as text.
 */
#include "anthropic/response.hpp"

#include "core/payload.hpp"
#include "schema/record.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using ContainerDesc =
    Record<AnthropicContainer, "AnthropicContainer", Reports::Yes, Field<"id", &AnthropicContainer::id>,
           Field<"expires_at", &AnthropicContainer::expires_at>>;

using ResponseDesc =
    Record<AnthropicResponse, "AnthropicResponse", Reports::Yes, Field<"id", &AnthropicResponse::id>,
           Field<"type", &AnthropicResponse::type>, Field<"role", &AnthropicResponse::role>,
           Field<"model", &AnthropicResponse::model>, Field<"content", &AnthropicResponse::content>,
           Field<"stop_reason", &AnthropicResponse::stop_reason>,
           Field<"stop_sequence", &AnthropicResponse::stop_sequence>,
           Field<"usage", &AnthropicResponse::usage>, Field<"container", &AnthropicResponse::container>,
           Field<"service_tier", &AnthropicResponse::service_tier>>;

}  // namespace

QX_DEFINE_CODEC(AnthropicContainer, ContainerDesc)
QX_DEFINE_CODEC(AnthropicResponse, ResponseDesc)

}  // namespace qx::schema

namespace qx {

// The format and kind label what the shared parser reads, while content, usage and service_tier
// use codecs from their own files.
Outcome<ConversionOutput<AnthropicResponse>> parse_anthropic_response(std::string_view text) {
  return parse_payload<AnthropicResponse>(text, WireFormat::AnthropicMessages, PayloadKind::Response);
}

// Both writers use the ResponseDesc codec defined above.
json::Value write_anthropic_response(const AnthropicResponse& response) { return schema::write_value(response); }
void append_anthropic_response(std::string& out, const AnthropicResponse& response) { schema::write_text(out, response); }

}  // namespace qx
