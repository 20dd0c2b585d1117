#include "chat_completions_openai/request.hpp"

#include "open_responses/enums.hpp"
#include "open_responses/request.hpp"
#include "core/payload.hpp"
#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema {

// ---------------------------------------------------------------- tools

template <>
struct Codec<ChatCompletionsFunctionDef>
    : Record<ChatCompletionsFunctionDef, "ChatCompletionsFunctionDef", Reports::No,
             Field<"name", &ChatCompletionsFunctionDef::name>,
             Field<"description", &ChatCompletionsFunctionDef::description, ArrayRequired>,
             Field<"parameters", &ChatCompletionsFunctionDef::parameters, ArrayRequired>,
             Field<"strict", &ChatCompletionsFunctionDef::strict, ArrayRequired>> {};
template <>
struct Codec<ChatCompletionsCustomToolDef>
    : Record<ChatCompletionsCustomToolDef, "ChatCompletionsCustomToolDef", Reports::No,
             Field<"name", &ChatCompletionsCustomToolDef::name>,
             Field<"description", &ChatCompletionsCustomToolDef::description, ArrayRequired>,
             Field<"format", &ChatCompletionsCustomToolDef::format, ArrayRequired>> {};

// Written by hand: a tool is read whole as a JSON value first, and its
// variant is chosen by a prefix of the "type" text (any "web_search_..." is a
// web search tool, whose unnamed members are all kept), which no tagged
// description expresses.
template <>
struct Codec<ChatCompletionsTool> {
  static bool is_web_search(std::string_view t) { return t == "web_search" || t.starts_with("web_search_"); }

  static void read_web_search(const json::Object& obj, WebSearchInner& out) {
    std::optional<json::Value>* settings[] = {&out.search_context_size, &out.user_location, &out.filters,
                                              &out.domains, &out.search_content_types};
    static constexpr std::string_view setting_names[] = {"search_context_size", "user_location", "filters",
                                                         "domains", "search_content_types"};
    for (auto& m : obj) {
      if (m.key == "type") continue;
      std::size_t i = 0;
      while (i < std::size(setting_names) && setting_names[i] != m.key) ++i;
      if (i < std::size(setting_names)) {
        if (!m.value.is_null()) *settings[i] = m.value;
      } else {
        out.extra.insert_or_assign(m.key, m.value);
      }
    }
  }

  template <class Def>
  static Status read_payload(const json::Object& obj, std::string_view name, Def& out) {
    const json::Value* payload = obj.find(name);
    if (!payload) return fail(json::missing_field(name));
    return Codec<Def>::read(json::content_from_value(*payload), out, Road::Buffered);
  }

  static Status from_value(const json::Value& v, ChatCompletionsTool& out) {
    const json::Object* obj = v.if_object();
    const json::Value* type = obj ? obj->find("type") : nullptr;
    if (!type || !type->is_string()) return fail(json::missing_field("type"));
    const std::string& t = type->as_string();
    if (is_web_search(t)) {
      WebSearchInner w;
      read_web_search(*obj, w);
      out = std::move(w);
      return {};
    }
    if (t == "function") {
      ChatCompletionsFunctionTool f;
      if (auto st = read_payload(*obj, "function", f.function); !st) return st;
      out = std::move(f);
      return {};
    }
    if (t == "custom") {
      ChatCompletionsCustomTool c;
      if (auto st = read_payload(*obj, "custom", c.custom); !st) return st;
      out = std::move(c);
      return {};
    }
    return fail(json::unknown_variant(t, {"function", "custom"}));
  }

  static Status read(TextIn in, ChatCompletionsTool& out) {
    json::Value v;
    if (auto st = Codec<json::Value>::read(in, v); !st) return st;
    return from_value(v, out);
  }
  static Status read(const Content& c, ChatCompletionsTool& out, Road) {
    return from_value(json::value_from_content(c), out);
  }

  static json::Value write(const ChatCompletionsTool& tool) {
    json::Object o;
    if (auto* f = std::get_if<ChatCompletionsFunctionTool>(&tool)) {
      o.insert("function", Codec<ChatCompletionsFunctionDef>::write(f->function));
      o.insert("type", json::Value("function"));
    } else if (auto* c = std::get_if<ChatCompletionsCustomTool>(&tool)) {
      o.insert("custom", Codec<ChatCompletionsCustomToolDef>::write(c->custom));
      o.insert("type", json::Value("custom"));
    } else {
      auto& w = std::get<WebSearchInner>(tool);
      // The kept members go in first, so that none of them can replace the
      // type or a named setting of a tool built in memory.
      for (auto& [k, v] : w.extra) o.insert(k, v);
      o.insert("type", json::Value("web_search"));
      auto put = [&](std::string_view name, const std::optional<json::Value>& v) {
        if (v) o.insert(std::string(name), *v);
      };
      put("search_context_size", w.search_context_size);
      put("user_location", w.user_location);
      put("filters", w.filters);
      put("domains", w.domains);
      put("search_content_types", w.search_content_types);
    }
    return json::Value(std::move(o));
  }
};

// ---------------------------------------------------------------- tool choice

template <>
struct Codec<ChatCompletionsAllowedTools>
    : Record<ChatCompletionsAllowedTools, "ChatCompletionsAllowedTools", Reports::No,
             Field<"mode", &ChatCompletionsAllowedTools::mode>, Field<"tools", &ChatCompletionsAllowedTools::tools>> {};
template <>
struct Codec<ChatCompletionsAllowedToolChoice>
    : Record<ChatCompletionsAllowedToolChoice, "ChatCompletionsAllowedToolChoice", Reports::No,
             Field<"type", &ChatCompletionsAllowedToolChoice::type>,
             Field<"allowed_tools", &ChatCompletionsAllowedToolChoice::allowed_tools>> {};
template <>
struct Codec<ChatCompletionsNamedToolChoiceFunction>
    : Record<ChatCompletionsNamedToolChoiceFunction, "ChatCompletionsNamedToolChoiceFunction", Reports::No,
             Field<"name", &ChatCompletionsNamedToolChoiceFunction::name>> {};
template <>
struct Codec<ChatCompletionsNamedToolChoice>
    : Record<ChatCompletionsNamedToolChoice, "ChatCompletionsNamedToolChoice", Reports::No,
             Field<"type", &ChatCompletionsNamedToolChoice::type>,
             Field<"function", &ChatCompletionsNamedToolChoice::function>> {};
template <>
struct Codec<ChatCompletionsNamedToolChoiceCustomData>
    : Record<ChatCompletionsNamedToolChoiceCustomData, "ChatCompletionsNamedToolChoiceCustomData", Reports::No,
             Field<"name", &ChatCompletionsNamedToolChoiceCustomData::name>> {};
template <>
struct Codec<ChatCompletionsNamedToolChoiceCustom>
    : Record<ChatCompletionsNamedToolChoiceCustom, "ChatCompletionsNamedToolChoiceCustom", Reports::No,
             Field<"type", &ChatCompletionsNamedToolChoiceCustom::type>,
             Field<"custom", &ChatCompletionsNamedToolChoiceCustom::custom>> {};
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
             Field<"description", &ChatCompletionsJsonSchemaConfig::description, ArrayRequired>,
             Field<"schema", &ChatCompletionsJsonSchemaConfig::schema, ArrayRequired>,
             Field<"strict", &ChatCompletionsJsonSchemaConfig::strict, ArrayRequired>> {};
template <>
struct Codec<ChatCompletionsResponseFormatText>
    : VariantRecord<ChatCompletionsResponseFormatText, "ChatCompletionsResponseFormat::Text"> {};
template <>
struct Codec<ChatCompletionsResponseFormatJsonObject>
    : VariantRecord<ChatCompletionsResponseFormatJsonObject, "ChatCompletionsResponseFormat::JsonObject"> {};
template <>
struct Codec<ChatCompletionsResponseFormatJsonSchema>
    : VariantRecord<ChatCompletionsResponseFormatJsonSchema, "ChatCompletionsResponseFormat::JsonSchema",
                    Field<"json_schema", &ChatCompletionsResponseFormatJsonSchema::json_schema>> {};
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
template <>
struct Codec<ChatCompletionsReasoningSummary>
    : Enum<ChatCompletionsReasoningSummary, "auto", "concise", "detailed"> {};
// Written by the Open Responses request's writer: both enumerations hold
// low, medium and high in this order.
template <>
struct Codec<ChatCompletionsVerbosity> : Enum<ChatCompletionsVerbosity, "low", "medium", "high"> {
  static json::Value write(ChatCompletionsVerbosity v) { return write_verbosity(static_cast<Verbosity>(v)); }
};
static_assert(static_cast<int>(ChatCompletionsVerbosity::Low) == static_cast<int>(Verbosity::Low) &&
              static_cast<int>(ChatCompletionsVerbosity::Medium) == static_cast<int>(Verbosity::Medium) &&
              static_cast<int>(ChatCompletionsVerbosity::High) == static_cast<int>(Verbosity::High));
template <>
struct Codec<ChatCompletionsKnownServiceTier>
    : Enum<ChatCompletionsKnownServiceTier, "auto", "default", "flex", "scale", "priority"> {};

template <>
struct Codec<ChatCompletionsReasoningConfig>
    : Record<ChatCompletionsReasoningConfig, "ChatCompletionsReasoningConfig", Reports::No,
             Field<"effort", &ChatCompletionsReasoningConfig::effort, ArrayRequired>,
             Field<"summary", &ChatCompletionsReasoningConfig::summary, ArrayRequired>> {};
template <>
struct Codec<ChatCompletionsReasoning>
    : Untagged<ChatCompletionsReasoning, "ChatCompletionsReasoning", Form<ChatCompletionsReasoningConfig>, Form<bool>> {
};
template <>
struct Codec<ChatCompletionsServiceTier>
    : Untagged<ChatCompletionsServiceTier, "ChatCompletionsServiceTier",
               Form<ChatCompletionsKnownServiceTier>, Form<std::string>> {};

// ---------------------------------------------------------------- stream options, stop

template <>
struct Codec<ChatCompletionsStreamOptions>
    : Record<ChatCompletionsStreamOptions, "ChatCompletionsStreamOptions", Reports::Yes,
             Field<"include_usage", &ChatCompletionsStreamOptions::include_usage, ArrayRequired>,
             Field<"include_obfuscation", &ChatCompletionsStreamOptions::include_obfuscation, ArrayRequired>> {};
template <>
struct Codec<ChatCompletionsStop>
    : Untagged<ChatCompletionsStop, "ChatCompletionsStop", Form<std::string>, Form<std::vector<std::string>>> {};

// ---------------------------------------------------------------- request

using Req = ChatCompletionsOpenAiRequest;
template <>
struct Codec<Req>
    : Record<Req, "ChatCompletionsOpenAiRequest", Reports::Yes, Field<"model", &Req::model>,
             Field<"messages", &Req::messages>, Field<"temperature", &Req::temperature, ArrayRequired>,
             Field<"top_p", &Req::top_p, ArrayRequired>,
             Field<"frequency_penalty", &Req::frequency_penalty, ArrayRequired>,
             Field<"presence_penalty", &Req::presence_penalty, ArrayRequired>,
             Field<"max_completion_tokens", &Req::max_completion_tokens, ArrayRequired>,
             Field<"max_tokens", &Req::max_tokens, ArrayRequired>, Field<"stop", &Req::stop, ArrayRequired>,
             Field<"n", &Req::n, ArrayRequired>, Field<"seed", &Req::seed, ArrayRequired>,
             Field<"logit_bias", &Req::logit_bias, ArrayRequired>, Field<"logprobs", &Req::logprobs, ArrayRequired>,
             Field<"top_logprobs", &Req::top_logprobs, ArrayRequired>, Field<"stream", &Req::stream, ArrayRequired>,
             Field<"stream_options", &Req::stream_options, ArrayRequired>, Field<"tools", &Req::tools, ArrayRequired>,
             Field<"tool_choice", &Req::tool_choice, ArrayRequired>,
             Field<"parallel_tool_calls", &Req::parallel_tool_calls, ArrayRequired>,
             Field<"response_format", &Req::response_format, ArrayRequired>,
             Field<"reasoning_effort", &Req::reasoning_effort, ArrayRequired>,
             Field<"reasoning", &Req::reasoning, ArrayRequired>, Field<"user", &Req::user, ArrayRequired>,
             Field<"service_tier", &Req::service_tier, ArrayRequired>, Field<"store", &Req::store, ArrayRequired>,
             Field<"modalities", &Req::modalities, ArrayRequired>, Field<"audio", &Req::audio, ArrayRequired>,
             Field<"prediction", &Req::prediction, ArrayRequired>,
             Field<"web_search_options", &Req::web_search_options, ArrayRequired>,
             Field<"metadata", &Req::metadata, ArrayRequired>,
             Field<"cache_control", &Req::cache_control, ArrayRequired>,
             Field<"safety_identifier", &Req::safety_identifier, ArrayRequired>,
             Field<"prompt_cache_key", &Req::prompt_cache_key, ArrayRequired>,
             Field<"prompt_cache_retention", &Req::prompt_cache_retention, ArrayRequired>,
             Field<"verbosity", &Req::verbosity, ArrayRequired>> {};

}  // namespace qx::schema

namespace qx {

Outcome<ConversionOutput<ChatCompletionsOpenAiRequest>> parse_chat_completions_request(std::string_view text) {
  return parse_payload<ChatCompletionsOpenAiRequest>(text, WireFormat::OpenAiChatCompletions, PayloadKind::Request);
}

json::Value write_chat_completions_request(const ChatCompletionsOpenAiRequest& request) {
  return schema::write_value(request);
}
void append_chat_completions_request(std::string& out, const ChatCompletionsOpenAiRequest& request) { schema::write_text(out, request); }

}  // namespace qx
