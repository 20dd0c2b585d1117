// The content parts of Open Responses messages and reasoning items, the
// annotations and log-probabilities of output text, and reasoning summary
// entries. They are read where they stand, by the readers of their
// descriptions: straight from the text of a request, a response or a stream
// event, by the content rules inside a union's variant. Members they do not
// know are skipped without a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "schema/declare.hpp"
#include "open_responses/enums.hpp"

namespace qx {

struct UrlCitation {
  std::string url;
  std::string title;
  std::uint64_t start_index = 0;
  std::uint64_t end_index = 0;
};

// A citation attached to output text; "url_citation" is its only kind.
struct Annotation : std::variant<UrlCitation> {
  using variant::variant;
};

struct TopLogProb {
  std::string token;
  double logprob = 0;
  std::vector<std::uint8_t> bytes;
};

struct LogProb {
  std::string token;
  double logprob = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<TopLogProb> top_logprobs;
};

enum class SummaryContentType : std::uint8_t { SummaryText };

// One entry of a reasoning summary.
struct SummaryContent {
  SummaryContentType type = SummaryContentType::SummaryText;
  std::string text;
};

// The variants of content parts. The input text, output text, image and file
// parts are shared with the request's input content parts.
struct InputTextContent {
  std::string text;
};
struct OutputTextContent {
  std::string text;
  std::vector<Annotation> annotations;
  std::vector<LogProb> logprobs;
};
struct TextContent {
  std::string text;
};
struct SummaryTextContent {
  std::string text;
};
struct ReasoningTextContent {
  std::string text;
};
struct RefusalContent {
  std::string refusal;
};
struct InputImageContent {
  std::optional<std::string> image_url;
  std::optional<ImageDetail> detail;
};
struct InputFileContent {
  std::optional<std::string> filename;
  std::optional<std::string> file_data;
  std::optional<std::string> file_url;
};

// One part of an output message's content, or of a reasoning item's summary
// or content. A tag given as an integer selects the variant by position.
struct ContentPart : std::variant<InputTextContent, OutputTextContent, TextContent, SummaryTextContent,
                                  ReasoningTextContent, RefusalContent, InputImageContent, InputFileContent> {
  using variant::variant;
};

// One content part of a request's input message, and the list form of a tool
// call's output. A tag given as an integer selects the variant by position.
struct InputContentPart : std::variant<InputTextContent, OutputTextContent, InputImageContent, InputFileContent> {
  using variant::variant;
};

// A message's content: one text, or a list of parts (possibly none).
struct InputContent : std::variant<std::string, std::vector<InputContentPart>> {
  using variant::variant;
};

// The output of a function call or custom tool call: a text, or a list of
// input content parts (possibly none).
struct FunctionCallOutputValue : std::variant<std::string, std::vector<InputContentPart>> {
  using variant::variant;
};

// Member matchers of the shared parts: which member a name denotes, exactly
// and case-sensitively; nothing for a name the part does not know.
enum class OutputTextPartField : std::uint8_t { Text, Annotations, Logprobs };
enum class ImagePartField : std::uint8_t { ImageUrl, Detail };
enum class FilePartField : std::uint8_t { Filename, FileData, FileUrl };
std::optional<OutputTextPartField> identify_output_text_part_field(std::string_view name);
std::optional<ImagePartField> identify_image_part_field(std::string_view name);
std::optional<FilePartField> identify_file_part_field(std::string_view name);

// Writers, as plain functions.
json::Value write_log_prob(const LogProb& l);

}  // namespace qx

namespace qx::schema {

template <>
struct Codec<SummaryContentType> : Enum<SummaryContentType, "summary_text"> {};

QX_DECLARE_CODEC(::qx::Annotation);
QX_DECLARE_CODEC(::qx::TopLogProb);
QX_DECLARE_CODEC(::qx::LogProb);
QX_DECLARE_CODEC(::qx::SummaryContent);
QX_DECLARE_CODEC(::qx::ContentPart);

QX_DECLARE_CODEC(::qx::InputContentPart);
QX_DECLARE_CODEC(::qx::InputContent);
QX_DECLARE_CODEC(::qx::FunctionCallOutputValue);

}  // namespace qx::schema
