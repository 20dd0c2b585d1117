/*
 * Helpers of the request conversion to Anthropic. They split a data URL into payload and media
 * type, guess a media type from a file name and pick a document source for an input file. They
 * also test a model name for system messages in the middle of a conversation and map a thinking
 * budget to an effort through the options' table. Each function stands alone and keeps no state.
 */
#include "convert/anthropic/options.hpp"

#include <utility>

namespace qx {

DataUrlParse parse_data_url(std::string url) {
  constexpr std::string_view kPrefix = "data:";
  constexpr std::string_view kMarker = ";base64,";
  // The prefix test is case-sensitive, so a text beginning "DATA:" passes through unchanged as an
  // ordinary URL.
  if (!std::string_view(url).starts_with(kPrefix)) return NotDataUrl{std::move(url)};
  // The search starts after "data:", so the media type is whatever lies between prefix and marker,
  // e.g. "data:image/png;base64,abc" gives "image/png" and data "abc".
  auto marker = url.find(kMarker, kPrefix.size());
  if (marker == std::string::npos)
    return DataUrlParsed{
        .data = std::string(),
        .media_type = "application/octet-stream",
        .warning = WarningMessage(kMalformedDataUrlWarning)};
  std::string media_type = url.substr(kPrefix.size(), marker - kPrefix.size());
  // The payload is most of the text: keep it in the URL's own buffer.
  url.erase(0, marker + kMarker.size());
  return DataUrlParsed{.data = std::move(url), .media_type = std::move(media_type), .warning = std::nullopt};
}

std::string_view media_type_from_url(std::string_view url) {
  // e.g. "doc.pdf?x=1" is cut to "doc.pdf" and gives application/pdf, while "doc.PDF" gives
  // text/plain because the comparison keeps case.
  if (auto query = url.find('?'); query != std::string_view::npos) url = url.substr(0, query);
  auto dot = url.rfind('.');
  if (dot != std::string_view::npos && url.substr(dot + 1) == "pdf") return "application/pdf";
  return "text/plain";
}

std::optional<DocumentSource> document_source_from_file_part(std::optional<std::string> file_url,
                                                             std::optional<std::string> file_data,
                                                             const std::optional<std::string>& filename) {
  // A URL wins even when data is present too; the data is then ignored.
  if (file_url) return DocumentSource{DocumentSource::Url{std::move(*file_url)}};
  if (!file_data) return std::nullopt;
  std::string_view media_type = filename ? media_type_from_url(*filename) : std::string_view("text/plain");
  return DocumentSource{DocumentSource::Base64{std::move(*file_data), std::string(media_type)}};
}

bool model_allows_mid_conversation_system(std::string_view model) {
  constexpr std::string_view kModel = "claude-opus-4-8";
  if (model.find('/') != std::string_view::npos || model.size() < kModel.size()) return false;
  for (std::size_t i = 0; i < kModel.size(); ++i) {
    char c = model[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kModel[i]) return false;
  }
  // A matching prefix alone is not enough: the character after it must be '-', so a name that
  // continues with anything else fails.
  return model.size() == kModel.size() || model[kModel.size()] == '-';
}

ReasoningEffort effort_for_budget(const AnthropicConversionOptions& options, std::uint64_t budget_tokens,
                                  std::uint64_t max_tokens) {
  // e.g. budget 8000 of max 32000 gives 0.25, which the Medium row reaches exactly; 30000 of 32000
  // gives about 0.94, above every row, so the fallback below returns XHigh.
  double ratio = static_cast<double>(budget_tokens) / static_cast<double>(max_tokens);
  for (const auto& row : options.effort_budget_table)
    if (row.fraction >= ratio) return row.effort;
  return options.effort_budget_table.back().effort;
}

}  // namespace qx
