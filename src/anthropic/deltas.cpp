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
template <>
struct Codec<AnthropicUnknownDelta> : VariantRecord<AnthropicUnknownDelta, "AnthropicStreamDelta::Unknown"> {};

namespace {

using DeltaTags = Tagged<AnthropicStreamDelta, "AnthropicStreamDelta", "type", Catch::Last,
                         Alt<"text_delta", AnthropicTextDelta>, Alt<"input_json_delta", AnthropicInputJsonDelta>,
                         Alt<"citations_delta", AnthropicCitationsDelta>,
                         Alt<"thinking_delta", AnthropicThinkingDelta>,
                         Alt<"signature_delta", AnthropicSignatureDelta>, Alt<"Unknown", AnthropicUnknownDelta>>;

// From text (inside an event read from its text) a delta is read straight from
// the text when the fast road can, else through its value. Read for the
// outcome of the event's value (TextIn::as_value: the event reader's direct
// road, whose failure only sends the event to its value road), a delta the
// fast road does not read fails at once: the value road reads it from the
// event's content, and a failing event's error is found there by walking its
// text, so the delta is never held as a tree of its own (which for a long
// member cost two trees, a value and its content, of the whole delta).
struct DeltaDesc : TextThroughValue<DeltaTags> {
  using TextThroughValue<DeltaTags>::read;
  static Status read(const TextIn& in, AnthropicStreamDelta& out) {
    if (!in.as_value) return TextThroughValue<DeltaTags>::read(in, out);
    return DeltaTags::read_text_fast(in.quiet(), out, std::nullopt, false) ? Status{} : fall_back();
  }
};

// AnthropicStreamDeltaType names the alternatives by position.
constexpr bool delta_type_is_position(AnthropicStreamDeltaType t, std::string_view tag) {
  return DeltaTags::tags[static_cast<std::size_t>(t)] == tag;
}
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
  for (std::size_t i = 0; i + 1 < DeltaTags::tags.size(); ++i)
    if (DeltaTags::tags[i] == tag) return i;
  return DeltaTags::tags.size() - 1;
}

}  // namespace

}  // namespace qx::schema

namespace qx {

AnthropicStreamDeltaType identify_anthropic_stream_delta_type(std::string_view tag) {
  return static_cast<AnthropicStreamDeltaType>(schema::delta_tag_position(tag));
}

}  // namespace qx
