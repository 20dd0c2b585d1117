/*
 * Defines the schema codecs for the messages of a Chat Completions request by composing the schema
 * templates: an enum, untagged unions, records, and variants tagged by "type" or "role". Only
 * cache control, content and message get out-of-line codec functions, through QX_DEFINE_CODEC,
 * matching the declarations in the header. The other specializations appear only in this file and
 * are the building blocks for those three. Message reading and content-part reading nest: a
 * message's content uses the content codec, whose list form uses the tagged part codec, which uses
 * the payload records.
 */
#include "chat_completions_openai/messages.hpp"

#include "open_responses/enums.hpp"
#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

// ---------------------------------------------------------------- cache control

// Reports on the text road (the request's own cache_control); a text part's
// is read from buffered content, where nothing is reported.
using CacheControlDesc = Record<ChatCompletionsCacheControl, "ChatCompletionsCacheControl", Reports::Yes,
                                Field<"type", &ChatCompletionsCacheControl::type>,
                                Field<"ttl", &ChatCompletionsCacheControl::ttl>>;
// Defined out of line, so other files read and write cache control without instantiating
// CacheControlDesc themselves.
QX_DEFINE_CODEC(ChatCompletionsCacheControl, CacheControlDesc)

// ---------------------------------------------------------------- content parts

template <>
struct Codec<ChatCompletionsKnownImageDetail> : Enum<ChatCompletionsKnownImageDetail, "auto", "low", "high"> {};
// The known names are listed first, so "low" reads as ChatCompletionsKnownImageDetail::Low, while
// an unlisted name such as "ultra" is kept as a string.
template <>
struct Codec<ChatCompletionsImageDetail>
    : Untagged<ChatCompletionsImageDetail, "ChatCompletionsImageDetail",
               Form<ChatCompletionsKnownImageDetail>, Form<std::string>> {
};

// Reports::No: unknown members inside image_url are not reported, in line with nothing inside a
// message being reported.
template <>
struct Codec<ChatCompletionsImageUrl> : Record<ChatCompletionsImageUrl, "ChatCompletionsImageUrl", Reports::No,
                                               Field<"url", &ChatCompletionsImageUrl::url>,
                                               Field<"detail", &ChatCompletionsImageUrl::detail>> {};
// format is free text and is not checked against any list of names.
template <>
struct Codec<ChatCompletionsInputAudio>
    : Record<ChatCompletionsInputAudio, "ChatCompletionsInputAudio", Reports::No,
             Field<"data", &ChatCompletionsInputAudio::data>, Field<"format", &ChatCompletionsInputAudio::format>> {};
// All three members are optional strings, so each may be absent independently of the others.
template <>
struct Codec<ChatCompletionsFileData> : Record<ChatCompletionsFileData, "ChatCompletionsFileData", Reports::No,
                                               Field<"file_data", &ChatCompletionsFileData::file_data>,
                                               Field<"file_id", &ChatCompletionsFileData::file_id>,
                                               Field<"filename", &ChatCompletionsFileData::filename>> {};

// The part records carry no "type" field of their own; the tagged part codec below names the tag
// and its values.
template <>
struct Codec<ChatCompletionsContentPartText>
    : VariantRecord<ChatCompletionsContentPartText, "ChatCompletionsContentPart::Text",
                    Field<"text", &ChatCompletionsContentPartText::text>,
                    Field<"cache_control", &ChatCompletionsContentPartText::cache_control>> {};
// Holds only the nested image_url record; url and detail are read by that record's codec.
template <>
struct Codec<ChatCompletionsContentPartImageUrl>
    : VariantRecord<ChatCompletionsContentPartImageUrl, "ChatCompletionsContentPart::ImageUrl",
                    Field<"image_url", &ChatCompletionsContentPartImageUrl::image_url>> {};
template <>
struct Codec<ChatCompletionsContentPartInputAudio>
    : VariantRecord<ChatCompletionsContentPartInputAudio, "ChatCompletionsContentPart::InputAudio",
                    Field<"input_audio", &ChatCompletionsContentPartInputAudio::input_audio>> {};
// The file payload record is nested under the "file" member.
template <>
struct Codec<ChatCompletionsContentPartFile>
    : VariantRecord<ChatCompletionsContentPartFile, "ChatCompletionsContentPart::File",
                    Field<"file", &ChatCompletionsContentPartFile::file>> {};
// The alternatives are listed in the same order as the variant's alternatives (text, image_url,
// input_audio, file), which the header's note on positions 0 to 3 relies on.
template <>
struct Codec<ChatCompletionsContentPart>
    : Tagged<ChatCompletionsContentPart, "ChatCompletionsContentPart", "type", Catch::None,
             Alt<"text", ChatCompletionsContentPartText>, Alt<"image_url", ChatCompletionsContentPartImageUrl>,
             Alt<"input_audio", ChatCompletionsContentPartInputAudio>, Alt<"file", ChatCompletionsContentPartFile>> {};

// A failing part makes the whole content fail with the content's own text.
using ContentDesc = Untagged<ChatCompletionsContent, "ChatCompletionsContent", Form<std::string>,
                             Form<std::vector<ChatCompletionsContentPart>>>;
// A JSON string selects the string form, and an array selects the list of parts.
QX_DEFINE_CODEC(ChatCompletionsContent, ContentDesc)

// ---------------------------------------------------------------- messages

template <>
struct Codec<ChatCompletionsSystemMessage>
    : VariantRecord<ChatCompletionsSystemMessage, "ChatCompletionsMessage::System",
                    Field<"content", &ChatCompletionsSystemMessage::content>,
                    Field<"name", &ChatCompletionsSystemMessage::name>> {};
template <>
struct Codec<ChatCompletionsDeveloperMessage>
    : VariantRecord<ChatCompletionsDeveloperMessage, "ChatCompletionsMessage::Developer",
                    Field<"content", &ChatCompletionsDeveloperMessage::content>,
                    Field<"name", &ChatCompletionsDeveloperMessage::name>> {};
template <>
struct Codec<ChatCompletionsUserMessage>
    : VariantRecord<ChatCompletionsUserMessage, "ChatCompletionsMessage::User",
                    Field<"content", &ChatCompletionsUserMessage::content>,
                    Field<"name", &ChatCompletionsUserMessage::name>> {};
template <>
struct Codec<ChatCompletionsRequestAssistantMessage>
    : VariantRecord<
          ChatCompletionsRequestAssistantMessage, "ChatCompletionsMessage::Assistant",
          Field<"content", &ChatCompletionsRequestAssistantMessage::content>,
          Field<"name", &ChatCompletionsRequestAssistantMessage::name>,
          Field<"tool_calls", &ChatCompletionsRequestAssistantMessage::tool_calls>,
          Field<"refusal", &ChatCompletionsRequestAssistantMessage::refusal>,
          Field<"reasoning_content", &ChatCompletionsRequestAssistantMessage::reasoning_content>> {};
template <>
struct Codec<ChatCompletionsToolMessage>
    : VariantRecord<ChatCompletionsToolMessage, "ChatCompletionsMessage::Tool",
                    Field<"content", &ChatCompletionsToolMessage::content>,
                    Field<"tool_call_id", &ChatCompletionsToolMessage::tool_call_id>> {};

using MessageDesc =
    Tagged<ChatCompletionsMessage, "ChatCompletionsMessage", "role", Catch::None,
           Alt<"system", ChatCompletionsSystemMessage>, Alt<"developer", ChatCompletionsDeveloperMessage>,
           Alt<"user", ChatCompletionsUserMessage>, Alt<"assistant", ChatCompletionsRequestAssistantMessage>,
           Alt<"tool", ChatCompletionsToolMessage>>;
// Role values map, in the variant's order, to system, developer, user, assistant and tool. The
// system, developer and user records have the same fields and differ only in their tag.
// "assistant" selects the request assistant record, in which every field is optional.
QX_DEFINE_CODEC(ChatCompletionsMessage, MessageDesc)

}  // namespace qx::schema
