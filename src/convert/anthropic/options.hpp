// The fixed settings that every conversion between Open Responses and
// Anthropic Messages works with, the context that carries them together with
// the warnings of one conversion, and the small helpers of the request
// conversion to Anthropic: data URLs, media types guessed from a name, the
// document source of an input file and the model test for system messages in
// the middle of a conversation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "anthropic/request_blocks.hpp"
#include "open_responses/enums.hpp"
#include "core/warning.hpp"

namespace qx {

// One row of the thinking-budget table: the effort whose share of max_tokens
// is at most `fraction`.
struct EffortBudgetRow {
  ReasoningEffort effort;
  double fraction;
};

// The settings are constants except strip_encrypted_reasoning, which the two
// request conversions take from the call's config; everything else passes
// false. Texts are views of static literals, so building the options costs
// nothing.
struct AnthropicConversionOptions {
  // Ascending fractions; the efforts none and max have no row.
  std::array<EffortBudgetRow, 5> effort_budget_table{{{ReasoningEffort::Minimal, 0.05},
                                                      {ReasoningEffort::Low, 0.1},
                                                      {ReasoningEffort::Medium, 0.25},
                                                      {ReasoningEffort::High, 0.5},
                                                      {ReasoningEffort::XHigh, 0.8}}};
  std::string_view web_search_tool_type = "web_search_20260209";
  std::string_view web_search_tool_name = "web_search";
  std::string_view tool_search_tool_type = "tool_search_tool_bm25_20251119";
  std::string_view tool_search_tool_name = "tool_search_tool_bm25";
  std::uint64_t default_max_tokens = 32000;
  bool strip_encrypted_reasoning = false;
};

// What every function of an Anthropic conversion receives and passes down:
// one warning list for the whole conversion, in push order, and the options.
struct AnthropicConversionContext {
  WarningContext warnings;
  AnthropicConversionOptions options;

  AnthropicConversionContext() = default;
  explicit AnthropicConversionContext(bool strip_encrypted_reasoning) {
    options.strip_encrypted_reasoning = strip_encrypted_reasoning;
  }
};

inline constexpr std::string_view kMalformedDataUrlWarning =
    "malformed data URL: missing ;base64, segment, using empty data";

// A "data:" URL split into its payload and media type. A URL without the
// ";base64," marker gives empty data, "application/octet-stream" and the
// warning text, which the caller pushes.
struct DataUrlParsed {
  std::string data;
  std::string media_type;
  std::optional<WarningMessage> warning;
};
// Any text that does not begin with "data:" (exact bytes), unchanged.
struct NotDataUrl {
  std::string url;
};
using DataUrlParse = std::variant<DataUrlParsed, NotDataUrl>;

DataUrlParse parse_data_url(std::string url);

// "application/pdf" when the name, cut at its first "?", ends in ".pdf"
// (lower case) after its last dot; "text/plain" for anything else.
std::string_view media_type_from_url(std::string_view url);

// The source of the document block made from an input_file part: the URL
// when there is one, else the file data as base64 with a media type guessed
// from the filename; neither gives no source.
std::optional<DocumentSource> document_source_from_file_part(std::optional<std::string> file_url,
                                                             std::optional<std::string> file_data,
                                                             const std::optional<std::string>& filename);

// Whether the model may see system messages in the middle of a conversation:
// "claude-opus-4-8" alone or followed by "-", ASCII case folded, and never a
// name behind a provider prefix ("/").
bool model_allows_mid_conversation_system(std::string_view model);

// The effort of the first table row whose fraction reaches
// budget_tokens / max_tokens (the last row above it). For max_tokens >= 2;
// smaller values are the caller's case.
ReasoningEffort effort_for_budget(const AnthropicConversionOptions& options, std::uint64_t budget_tokens,
                                  std::uint64_t max_tokens);

}  // namespace qx
