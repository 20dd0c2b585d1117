/*
 * Maps each Chat Completions request type onto its JSON form by specialising schema codecs: plain
 * records, records read as one alternative of a union, unions tagged by "type", unions told apart
 * by shape, and enumerations of fixed words. Reading starts at parse_chat_completions_request,
 * which hands the text to parse_payload. That drives Codec<Req>, which reads each member through
 * the codec of its type. Writing goes the other way, either through write_value or by appending
 * text. Only the request record and stream_options are declared Reports::Yes here; every nested
 * tool, tool choice, format and reasoning record uses Reports::No.
 */
#include "chat_completions_openai/request.hpp"

#include "open_responses/enums.hpp"
#include "open_responses/request.hpp"
#include "core/payload.hpp"
#include "schema/enum.hpp"
#include "schema/lookup.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"

namespace qx::schema {

// ---------------------------------------------------------------- tools

template <>
struct Codec<ChatCompletionsFunctionDef>
    : Record<ChatCompletionsFunctionDef, "ChatCompletionsFunctionDef", Reports::No,
             Field<"name", &ChatCompletionsFunctionDef::name>,
             Field<"description", &ChatCompletionsFunctionDef::description>,
             Field<"parameters", &ChatCompletionsFunctionDef::parameters>,
             Field<"strict", &ChatCompletionsFunctionDef::strict>> {};
// Read like the function definition above, but with a free-valued format member and no strict
// flag.
template <>
struct Codec<ChatCompletionsCustomToolDef>
    : Record<ChatCompletionsCustomToolDef, "ChatCompletionsCustomToolDef", Reports::No,
             Field<"name", &ChatCompletionsCustomToolDef::name>,
             Field<"description", &ChatCompletionsCustomToolDef::description>,
             Field<"format", &ChatCompletionsCustomToolDef::format>> {};

// Both definitions hold texts, flags and free values only: exact, so tools
// read them in place.
static_assert(exact_of<Codec<ChatCompletionsFunctionDef>>() && exact_of<Codec<ChatCompletionsCustomToolDef>>());

// Holds only the "function" member. The "type" tag that picks this alternative is read by the
// ChatCompletionsTool codec below.
template <>
struct Codec<ChatCompletionsFunctionTool>
    : VariantRecord<ChatCompletionsFunctionTool, "ChatCompletionsTool::Function",
                    Field<"function", &ChatCompletionsFunctionTool::function>> {};
// The custom counterpart: only the "custom" member, chosen when the tool's "type" is "custom".
template <>
struct Codec<ChatCompletionsCustomTool>
    : VariantRecord<ChatCompletionsCustomTool, "ChatCompletionsTool::Custom",
                    Field<"custom", &ChatCompletionsCustomTool::custom>> {};
// The settings are kept as canonical text (null is absent); every other
// member but "type" is kept by name, and written merged with the settings
// and the type in name order.
template <>
struct Codec<WebSearchInner>
    : VariantRecord<WebSearchInner, "ChatCompletionsTool::WebSearch",
                    Field<"search_context_size", &WebSearchInner::search_context_size, ShortArray>,
                    Field<"user_location", &WebSearchInner::user_location, ShortArray>,
                    Field<"filters", &WebSearchInner::filters, ShortArray>, Field<"domains", &WebSearchInner::domains, ShortArray>,
                    Field<"search_content_types", &WebSearchInner::search_content_types, ShortArray>,
                    Field<"extra", &WebSearchInner::extra, Kept>> {};

// A tool is read whole as canonical text first and its members looked up; any
// type beginning "web_search_" is a web search tool (written back as
// "web_search"), which an unknown type's error does not list. The payload
// records are read on the buffered road.
template <>
struct Codec<ChatCompletionsTool>
    : LookupTagged<ChatCompletionsTool, "ChatCompletionsTool", "type", Names<"function", "custom">, rules::buffered,
                   Alt<"function", ChatCompletionsFunctionTool>, Alt<"custom", ChatCompletionsCustomTool>,
                   Alt<"web_search", WebSearchInner, Codec<WebSearchInner>, "web_search_*">> {};

// ---------------------------------------------------------------- tool choice

// A list of free values kept as the canonical text of its array: an array
// is read whole as a free value is, anything else fails as a list does.
struct RawListCodec {
  // Peeks at the next non-space character without reading past it and rejects anything but an
  // array before the generic raw reader sees it. For example, the input "x" gives c == '"', so it
  // fails with an invalid-type error expecting "a sequence", not as a free value.
  static Status read(const TextIn& in, json::RawValue& out) {
    auto& sc = in.sc;
    int c = sc.peek_ws();
    // A negative peek means the text ended before any value, which gets its own end-of-input
    // error.
    if (c < 0) return sc.fail_peek("EOF while parsing a value");
    if (c != '[') return fail(sc.peek_invalid_type("a sequence"));
    // Only an opening bracket gets here, and the raw-value codec then takes the whole array,
    // brackets included, as one value.
    return Codec<json::RawValue>::read(in, out);
  }
  // Writing as a value hands back the parsed form of the kept array.
  static json::Value write(const json::RawValue& v) { return v.value(); }
  // Writing as text appends the stored array text unchanged, with no reparse.
  static void write_text(json::Out& out, const json::RawValue& v) { out += v.text(); }
  // Declared a list shape and exact so that the unions built on it treat it as an array that reads
  // the same from text as from a view.
  static constexpr unsigned shape = shape::List;
  static constexpr bool exact = true;
};

// tools goes through RawListCodec, so a non-array there fails as a list would, while an array
// keeps its exact text.
template <>
struct Codec<ChatCompletionsAllowedTools>
    : Record<ChatCompletionsAllowedTools, "ChatCompletionsAllowedTools", Reports::No,
             Field<"mode", &ChatCompletionsAllowedTools::mode>,
             Field<"tools", &ChatCompletionsAllowedTools::tools, None, RawListCodec>> {};
// The three object forms of a tool choice read from text what they read
// through a view (texts, records of texts and a list kept as text, unknown
// members ignored on both roads), so the union tries them on the text first.
template <>
struct Codec<ChatCompletionsAllowedToolChoice>
    : Record<ChatCompletionsAllowedToolChoice, "ChatCompletionsAllowedToolChoice", Reports::No,
             Field<"type", &ChatCompletionsAllowedToolChoice::type>,
             Field<"allowed_tools", &ChatCompletionsAllowedToolChoice::allowed_tools>> {};
// The inner object of a named function choice: only the tool's name.
template <>
struct Codec<ChatCompletionsNamedToolChoiceFunction>
    : Record<ChatCompletionsNamedToolChoiceFunction, "ChatCompletionsNamedToolChoiceFunction", Reports::No,
             Field<"name", &ChatCompletionsNamedToolChoiceFunction::name>> {};
// Matches the object form that carries a "function" member next to "type".
template <>
struct Codec<ChatCompletionsNamedToolChoice>
    : Record<ChatCompletionsNamedToolChoice, "ChatCompletionsNamedToolChoice", Reports::No,
             Field<"type", &ChatCompletionsNamedToolChoice::type>,
             Field<"function", &ChatCompletionsNamedToolChoice::function>> {};
// The inner object of a named custom choice: only the tool's name.
template <>
struct Codec<ChatCompletionsNamedToolChoiceCustomData>
    : Record<ChatCompletionsNamedToolChoiceCustomData, "ChatCompletionsNamedToolChoiceCustomData", Reports::No,
             Field<"name", &ChatCompletionsNamedToolChoiceCustomData::name>> {};
// Matches the object form that carries a "custom" member next to "type".
template <>
struct Codec<ChatCompletionsNamedToolChoiceCustom>
    : Record<ChatCompletionsNamedToolChoiceCustom, "ChatCompletionsNamedToolChoiceCustom", Reports::No,
             Field<"type", &ChatCompletionsNamedToolChoiceCustom::type>,
             Field<"custom", &ChatCompletionsNamedToolChoiceCustom::custom>> {};
// The forms are tried in the order listed. Any JSON string is taken by the first form unchecked,
// so "auto", "required" or an unknown word all stay as plain text. Only objects go on to the three
// record forms.
template <>
struct Codec<ChatCompletionsToolChoice>
    : Untagged<ChatCompletionsToolChoice, "ChatCompletionsToolChoice", Form<std::string>,
               Form<ChatCompletionsAllowedToolChoice>, Form<ChatCompletionsNamedToolChoice>,
               Form<ChatCompletionsNamedToolChoiceCustom>> {};

// ---------------------------------------------------------------- response format

template <>
struct Codec<ChatCompletionsJsonSchemaConfig>
    : Record<ChatCompletionsJsonSchemaConfig, "ChatCompletionsJsonSchemaConfig", Reports::No,
             Field<"name", &ChatCompletionsJsonSchemaConfig::name>,
             Field<"description", &ChatCompletionsJsonSchemaConfig::description>,
             Field<"schema", &ChatCompletionsJsonSchemaConfig::schema>,
             Field<"strict", &ChatCompletionsJsonSchemaConfig::strict>> {};
// Carries nothing but its tag.
template <>
struct Codec<ChatCompletionsResponseFormatText>
    : VariantRecord<ChatCompletionsResponseFormatText, "ChatCompletionsResponseFormat::Text"> {};
// Carries nothing but its tag, like the text format.
template <>
struct Codec<ChatCompletionsResponseFormatJsonObject>
    : VariantRecord<ChatCompletionsResponseFormatJsonObject, "ChatCompletionsResponseFormat::JsonObject"> {};
// The only format with a body: the json_schema settings, whose schema is kept as a free value.
template <>
struct Codec<ChatCompletionsResponseFormatJsonSchema>
    : VariantRecord<ChatCompletionsResponseFormatJsonSchema, "ChatCompletionsResponseFormat::JsonSchema",
                    Field<"json_schema", &ChatCompletionsResponseFormatJsonSchema::json_schema>> {};
// Dispatches on "type" to one of the three alternatives above, and declares Catch::None.
template <>
struct Codec<ChatCompletionsResponseFormat>
    : Tagged<ChatCompletionsResponseFormat, "ChatCompletionsResponseFormat", "type", Catch::None,
             Alt<"text", ChatCompletionsResponseFormatText>,
             Alt<"json_object", ChatCompletionsResponseFormatJsonObject>,
             Alt<"json_schema", ChatCompletionsResponseFormatJsonSchema>> {};

// ---------------------------------------------------------------- reasoning, verbosity, service tier

template <>
struct Codec<ChatCompletionsReasoningEffort>
    : Enum<ChatCompletionsReasoningEffort, "none", "minimal", "low", "medium", "high", "xhigh", "max"> {};
// The three summary words, in the order of ChatCompletionsReasoningSummary.
template <>
struct Codec<ChatCompletionsReasoningSummary>
    : Enum<ChatCompletionsReasoningSummary, "auto", "concise", "detailed"> {};
// Written by the Open Responses request's writer: both enumerations hold
// low, medium and high in this order.
template <>
struct Codec<ChatCompletionsVerbosity> : Enum<ChatCompletionsVerbosity, "low", "medium", "high"> {
  // Reuses the Open Responses writer by casting. This is only right while the static_assert below
  // holds; for example, Medium is 1 in this enumeration and must be 1 in Verbosity.
  static json::Value write(ChatCompletionsVerbosity v) { return write_verbosity(static_cast<Verbosity>(v)); }
};
// Stops the build if either enumeration is reordered, instead of letting the cast above write the
// wrong word.
static_assert(static_cast<int>(ChatCompletionsVerbosity::Low) == static_cast<int>(Verbosity::Low) &&
              static_cast<int>(ChatCompletionsVerbosity::Medium) == static_cast<int>(Verbosity::Medium) &&
              static_cast<int>(ChatCompletionsVerbosity::High) == static_cast<int>(Verbosity::High));
// Only these five tiers map to the enumeration; the ChatCompletionsServiceTier union below takes
// other text.
template <>
struct Codec<ChatCompletionsKnownServiceTier>
    : Enum<ChatCompletionsKnownServiceTier, "auto", "default", "flex", "scale", "priority"> {};

// Both members are optional enumerations, so an empty object reads as a config with neither set.
template <>
struct Codec<ChatCompletionsReasoningConfig>
    : Record<ChatCompletionsReasoningConfig, "ChatCompletionsReasoningConfig", Reports::No,
             Field<"effort", &ChatCompletionsReasoningConfig::effort>,
             Field<"summary", &ChatCompletionsReasoningConfig::summary>> {};
// The object form is tried first; a bare true or false fails as a config and is then read as bool.
template <>
struct Codec<ChatCompletionsReasoning>
    : Untagged<ChatCompletionsReasoning, "ChatCompletionsReasoning", Form<ChatCompletionsReasoningConfig>, Form<bool>> {
};
// The enumeration is tried before the string, so "flex" reads as the known tier, while an unlisted
// word such as "custom" falls through and is kept as text.
template <>
struct Codec<ChatCompletionsServiceTier>
    : Untagged<ChatCompletionsServiceTier, "ChatCompletionsServiceTier",
               Form<ChatCompletionsKnownServiceTier>, Form<std::string>> {};

// ---------------------------------------------------------------- stream options, stop

template <>
struct Codec<ChatCompletionsStreamOptions>
    : Record<ChatCompletionsStreamOptions, "ChatCompletionsStreamOptions", Reports::Yes,
             Field<"include_usage", &ChatCompletionsStreamOptions::include_usage>,
             Field<"include_obfuscation", &ChatCompletionsStreamOptions::include_obfuscation>> {};
// A single string is tried first, then an array of strings.
template <>
struct Codec<ChatCompletionsStop>
    : Untagged<ChatCompletionsStop, "ChatCompletionsStop", Form<std::string>, Form<std::vector<std::string>>> {};

// ---------------------------------------------------------------- request

using Req = ChatCompletionsOpenAiRequest;
// Declared Reports::Yes, unlike the nested tool and format records, so members this list does not
// name are reported rather than silently dropped. Members typed as raw values (audio, prediction,
// web_search_options, metadata) are kept without inner checks.
template <>
struct Codec<Req>
    : Record<Req, "ChatCompletionsOpenAiRequest", Reports::Yes, Field<"model", &Req::model>,
             Field<"messages", &Req::messages>, Field<"temperature", &Req::temperature>,
             Field<"top_p", &Req::top_p>,
             Field<"frequency_penalty", &Req::frequency_penalty>,
             Field<"presence_penalty", &Req::presence_penalty>,
             Field<"max_completion_tokens", &Req::max_completion_tokens>,
             Field<"max_tokens", &Req::max_tokens>, Field<"stop", &Req::stop>,
             Field<"n", &Req::n>, Field<"seed", &Req::seed>,
             Field<"logit_bias", &Req::logit_bias>, Field<"logprobs", &Req::logprobs>,
             Field<"top_logprobs", &Req::top_logprobs>, Field<"stream", &Req::stream>,
             Field<"stream_options", &Req::stream_options>, Field<"tools", &Req::tools>,
             Field<"tool_choice", &Req::tool_choice>,
             Field<"parallel_tool_calls", &Req::parallel_tool_calls>,
             Field<"response_format", &Req::response_format>,
             Field<"reasoning_effort", &Req::reasoning_effort>,
             Field<"reasoning", &Req::reasoning>, Field<"user", &Req::user>,
             Field<"service_tier", &Req::service_tier>, Field<"store", &Req::store>,
             Field<"modalities", &Req::modalities>, Field<"audio", &Req::audio>,
             Field<"prediction", &Req::prediction>,
             Field<"web_search_options", &Req::web_search_options>,
             Field<"metadata", &Req::metadata>,
             Field<"cache_control", &Req::cache_control>,
             Field<"safety_identifier", &Req::safety_identifier>,
             Field<"prompt_cache_key", &Req::prompt_cache_key>,
             Field<"prompt_cache_retention", &Req::prompt_cache_retention>,
             Field<"verbosity", &Req::verbosity>> {};

}  // namespace qx::schema

namespace qx {

// Reads one tool from text on either road, with a fresh root path and no third context argument.
// It returns one string for both success and failure, so the two roads can be compared directly.
std::string chat_completions_tool_outcome(std::string_view text, bool whole) {
  json::Scanner sc(text);
  schema::Path root;
  schema::TextIn in{sc, root, nullptr};
  ChatCompletionsTool tool;
  using C = schema::Codec<ChatCompletionsTool>;
  // whole chooses read_through_value, which reads the tool as a whole value first; otherwise read
  // works from the text. Either status passes through finish_payload with the same scanner.
  auto st = finish_payload(sc, whole ? C::read_through_value(in, tool) : C::read(in, tool));
  // A failure returns the error's text in place of the written tool.
  if (!st) return st.error().text();
  std::string out;
  // On success the tool is written back through its codec, so a type such as "web_search_preview"
  // comes out as "web_search".
  schema::write_text(out, tool);
  return out;
}

// Fixes the wire format and payload kind for the generic payload reader, which runs Codec<Req>
// over the text.
Outcome<ConversionOutput<ChatCompletionsOpenAiRequest>> parse_chat_completions_request(std::string_view text) {
  return parse_payload<ChatCompletionsOpenAiRequest>(text, WireFormat::OpenAiChatCompletions, PayloadKind::Request);
}

// Builds the request as a JSON value through Codec<Req>.
json::Value write_chat_completions_request(const ChatCompletionsOpenAiRequest& request) {
  return schema::write_value(request);
}
// Writes the same members straight to text, appended after whatever out already holds.
void append_chat_completions_request(std::string& out, const ChatCompletionsOpenAiRequest& request) { schema::write_text(out, request); }

}  // namespace qx
