/*
 * Defines the JSON codecs of the content-part types: each description maps a struct's members to
 * their JSON names, the tagged unions choose a variant by the "type" member, and the untagged
 * unions accept either a plain string or a list of parts. The text, output text, image and file
 * descriptions are templates over their error-text name, so ContentPart and InputContentPart reuse
 * one member list each. The identify functions look names up in those same lists, and
 * static_asserts tie each field enumerator's position to the name at that position, so a reordered
 * or extended description that leaves its enumeration behind fails to compile.
 */
#include "open_responses/content.hpp"

#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using ImageDetailField = OptCodec<ImageDetail, ItemEnum<ImageDetail>>;

// The parts shared by content parts and input content parts; each union names
// its own variants in error texts.
template <Lit Name>
using InputTextDesc = VariantRecord<InputTextContent, Name, Field<"text", &InputTextContent::text>>;
// The member order here (text, annotations, logprobs) is the order OutputTextPartField's
// enumerators index, as the static_assert further down checks.
template <Lit Name>
using OutputTextDesc = VariantRecord<OutputTextContent, Name, Field<"text", &OutputTextContent::text>,
                                     Field<"annotations", &OutputTextContent::annotations, Default>,
                                     Field<"logprobs", &OutputTextContent::logprobs, Default>>;
// The detail member is read through ImageDetailField, an optional enum codec matching the struct's
// std::optional<ImageDetail>. The order image_url, detail is the order ImagePartField indexes.
template <Lit Name>
using ImageDesc =
    VariantRecord<InputImageContent, Name, Field<"image_url", &InputImageContent::image_url>,
                  Field<"detail", &InputImageContent::detail, None, ImageDetailField>>;
// All three members are optional strings; the order filename, file_data, file_url is the order
// FilePartField indexes.
template <Lit Name>
using FileDesc = VariantRecord<InputFileContent, Name, Field<"filename", &InputFileContent::filename>,
                               Field<"file_data", &InputFileContent::file_data>,
                               Field<"file_url", &InputFileContent::file_url>>;

using UrlCitationDesc =
    VariantRecord<UrlCitation, "Annotation::UrlCitation", Field<"url", &UrlCitation::url>,
                  Field<"title", &UrlCitation::title>, Field<"start_index", &UrlCitation::start_index>,
                  Field<"end_index", &UrlCitation::end_index>>;
using AnnotationDesc =
    Tagged<Annotation, "Annotation", "type", Catch::None, Alt<"url_citation", UrlCitation, UrlCitationDesc>>;

using TopLogProbDesc = Record<TopLogProb, "TopLogProb", Reports::No, Field<"token", &TopLogProb::token>,
                              Field<"logprob", &TopLogProb::logprob>, Field<"bytes", &TopLogProb::bytes>>;
using LogProbDesc =
    Record<LogProb, "LogProb", Reports::No, Field<"token", &LogProb::token>, Field<"logprob", &LogProb::logprob>,
           Field<"bytes", &LogProb::bytes>, Field<"top_logprobs", &LogProb::top_logprobs>>;
using SummaryContentDesc =
    Record<SummaryContent, "SummaryContent", Reports::No,
           Field<"type", &SummaryContent::type, None, ItemEnum<SummaryContentType>>,
           Field<"text", &SummaryContent::text>>;

using ContentPartDesc =
    Tagged<ContentPart, "ContentPart", "type", Catch::None,
           Alt<"input_text", InputTextContent, InputTextDesc<"ContentPart::InputText">>,
           Alt<"output_text", OutputTextContent, OutputTextDesc<"ContentPart::OutputText">>,
           Alt<"text", TextContent, VariantRecord<TextContent, "ContentPart::Text", Field<"text", &TextContent::text>>>,
           Alt<"summary_text", SummaryTextContent,
               VariantRecord<SummaryTextContent, "ContentPart::SummaryText", Field<"text", &SummaryTextContent::text>>>,
           Alt<"reasoning_text", ReasoningTextContent,
               VariantRecord<ReasoningTextContent, "ContentPart::ReasoningText",
                             Field<"text", &ReasoningTextContent::text>>>,
           Alt<"refusal", RefusalContent,
               VariantRecord<RefusalContent, "ContentPart::Refusal", Field<"refusal", &RefusalContent::refusal>>>,
           Alt<"input_image", InputImageContent, ImageDesc<"ContentPart::InputImage">>,
           Alt<"input_file", InputFileContent, FileDesc<"ContentPart::InputFile">>>;

using InputContentPartDesc =
    Tagged<InputContentPart, "InputContentPart", "type", Catch::None,
           Alt<"input_text", InputTextContent, InputTextDesc<"InputContentPart::Text">>,
           Alt<"output_text", OutputTextContent, OutputTextDesc<"InputContentPart::OutputText">>,
           Alt<"input_image", InputImageContent, ImageDesc<"InputContentPart::Image">>,
           Alt<"input_file", InputFileContent, FileDesc<"InputContentPart::File">>>;

using InputContentDesc =
    Untagged<InputContent, "InputContent", Form<std::string>, Form<std::vector<InputContentPart>>>;
using FunctionCallOutputValueDesc =
    Untagged<FunctionCallOutputValue, "FunctionCallOutputValue", Form<std::string>,
             Form<std::vector<InputContentPart>>>;

}  // namespace

// Each definition pairs a type declared with QX_DECLARE_CODEC in content.hpp with its description
// above.
QX_DEFINE_CODEC(::qx::Annotation, AnnotationDesc)
QX_DEFINE_CODEC(::qx::TopLogProb, TopLogProbDesc)
QX_DEFINE_CODEC(::qx::LogProb, LogProbDesc)
QX_DEFINE_CODEC(::qx::SummaryContent, SummaryContentDesc)
QX_DEFINE_CODEC(::qx::ContentPart, ContentPartDesc)
QX_DEFINE_CODEC(::qx::InputContentPart, InputContentPartDesc)
QX_DEFINE_CODEC(::qx::InputContent, InputContentDesc)
QX_DEFINE_CODEC(::qx::FunctionCallOutputValue, FunctionCallOutputValueDesc)

}  // namespace qx::schema

namespace qx {

namespace {

// Scans the list in order and returns the first matching position cast to the enumeration, so
// enumerator i must stand for names[i]. Example: "annotations" against {"text", "annotations",
// "logprobs"} matches at 1, giving OutputTextPartField::Annotations; "Text" matches nothing,
// because the comparison is exact, and gives nullopt.
template <class E, std::size_t N>
std::optional<E> identify(std::string_view name, const std::string_view (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

// The field enumerations name the descriptions' members by position.
namespace {
using OutputTextNames = schema::OutputTextDesc<"ContentPart::OutputText">;
using ImageNames = schema::ImageDesc<"ContentPart::InputImage">;
using FileNames = schema::FileDesc<"ContentPart::InputFile">;
// constexpr so that the static_asserts below can evaluate it at compile time.
template <class D, class E>
constexpr bool names_member(E e, std::string_view name) {
  return D::names[static_cast<std::size_t>(e)] == name;
}
// The N check catches a member added to the description that the enumeration lacks; the name
// checks catch a reordering.
static_assert(OutputTextNames::N == 3 && names_member<OutputTextNames>(OutputTextPartField::Text, "text") &&
              names_member<OutputTextNames>(OutputTextPartField::Annotations, "annotations") &&
              names_member<OutputTextNames>(OutputTextPartField::Logprobs, "logprobs"));
static_assert(ImageNames::N == 2 && names_member<ImageNames>(ImagePartField::ImageUrl, "image_url") &&
              names_member<ImageNames>(ImagePartField::Detail, "detail"));
static_assert(FileNames::N == 3 && names_member<FileNames>(FilePartField::Filename, "filename") &&
              names_member<FileNames>(FilePartField::FileData, "file_data") &&
              names_member<FileNames>(FilePartField::FileUrl, "file_url"));
}  // namespace

// Uses the same ContentPart instantiation the static_assert checked; the instantiations differ
// only in their error-text name, not in their member names.
std::optional<OutputTextPartField> identify_output_text_part_field(std::string_view name) {
  return identify<OutputTextPartField>(name, schema::OutputTextDesc<"ContentPart::OutputText">::names);
}
std::optional<ImagePartField> identify_image_part_field(std::string_view name) {
  return identify<ImagePartField>(name, schema::ImageDesc<"ContentPart::InputImage">::names);
}
std::optional<FilePartField> identify_file_part_field(std::string_view name) {
  return identify<FilePartField>(name, schema::FileDesc<"ContentPart::InputFile">::names);
}

// Writes through the LogProb codec defined above.
json::Value write_log_prob(const LogProb& l) { return schema::write_value(l); }

}  // namespace qx
