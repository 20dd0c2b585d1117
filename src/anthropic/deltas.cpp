/*
 * Declares how each content_block_delta payload reads from and writes to JSON. Each delta struct
 * maps to its one field. The union picks its alternative by the "type" member, and the field-free
 * Unknown is the last alternative and the catch-all. A static_assert ties
 * AnthropicStreamDeltaType's values to the tags' positions, which lets
 * identify_anthropic_stream_delta_type turn a tag's position into the enum with a plain cast.
 */
#include "anthropic/deltas.hpp"

#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

template <>
struct Codec<AnthropicTextDelta>
    : VariantRecord<AnthropicTextDelta, "AnthropicStreamDelta::TextDelta", Field<"text", &AnthropicTextDelta::text>> {};
template <>
struct Codec<AnthropicInputJsonDelta>
    : VariantRecord<AnthropicInputJsonDelta, "AnthropicStreamDelta::InputJsonDelta",
                    Field<"partial_json", &AnthropicInputJsonDelta::partial_json>> {};
template <>
struct Codec<AnthropicCitationsDelta>
    : VariantRecord<AnthropicCitationsDelta, "AnthropicStreamDelta::CitationsDelta",
                    Field<"citation", &AnthropicCitationsDelta::citation>> {};
template <>
struct Codec<AnthropicThinkingDelta>
    : VariantRecord<AnthropicThinkingDelta, "AnthropicStreamDelta::ThinkingDelta",
                    Field<"thinking", &AnthropicThinkingDelta::thinking>> {};
template <>
struct Codec<AnthropicSignatureDelta>
    : VariantRecord<AnthropicSignatureDelta, "AnthropicStreamDelta::SignatureDelta",
                    Field<"signature", &AnthropicSignatureDelta::signature>> {};
// With no fields, an Unknown delta keeps nothing of the object it was read from.
template <>
struct Codec<AnthropicUnknownDelta> : VariantRecord<AnthropicUnknownDelta, "AnthropicStreamDelta::Unknown"> {};

namespace {

using DeltaTags = Tagged<AnthropicStreamDelta, "AnthropicStreamDelta", "type", Catch::Last,
                         Alt<"text_delta", AnthropicTextDelta>, Alt<"input_json_delta", AnthropicInputJsonDelta>,
                         Alt<"citations_delta", AnthropicCitationsDelta>,
                         Alt<"thinking_delta", AnthropicThinkingDelta>,
                         Alt<"signature_delta", AnthropicSignatureDelta>, Alt<"Unknown", AnthropicUnknownDelta>>;

// A delta arrives inside a content_block_delta event, read as the event is
// (see read_event_text).
using DeltaDesc = DeltaTags;

// AnthropicStreamDeltaType names the alternatives by position.
constexpr bool delta_type_is_position(AnthropicStreamDeltaType t, std::string_view tag) {
  return DeltaTags::tags[static_cast<std::size_t>(t)] == tag;
}
// Reordering either the tags or the enum stops the build here, instead of letting the tag lookup
// return the wrong type.
static_assert(delta_type_is_position(AnthropicStreamDeltaType::TextDelta, "text_delta") &&
              delta_type_is_position(AnthropicStreamDeltaType::InputJsonDelta, "input_json_delta") &&
              delta_type_is_position(AnthropicStreamDeltaType::CitationsDelta, "citations_delta") &&
              delta_type_is_position(AnthropicStreamDeltaType::ThinkingDelta, "thinking_delta") &&
              delta_type_is_position(AnthropicStreamDeltaType::SignatureDelta, "signature_delta") &&
              static_cast<std::size_t>(AnthropicStreamDeltaType::Unknown) + 1 == DeltaTags::tags.size());

}  // namespace

QX_DEFINE_CODEC(AnthropicStreamDelta, DeltaDesc)

namespace {

// The description's tags, the catch-all's "Unknown" last.
std::size_t delta_tag_position(std::string_view tag) {
  // The search stops before the last tag, so the text "Unknown" gets the catch-all's position just
  // as an unrecognised tag does: "text_delta" gives 0, "citations_delta" 2 and "foo" 5.
  for (std::size_t i = 0; i + 1 < DeltaTags::tags.size(); ++i)
    if (DeltaTags::tags[i] == tag) return i;
  return DeltaTags::tags.size() - 1;
}

}  // namespace

}  // namespace qx::schema

namespace qx {

AnthropicStreamDeltaType identify_anthropic_stream_delta_type(std::string_view tag) {
  // The cast is valid because the static_assert above fixes each enum value to its tag's position.
  return static_cast<AnthropicStreamDeltaType>(schema::delta_tag_position(tag));
}

}  // namespace qx
