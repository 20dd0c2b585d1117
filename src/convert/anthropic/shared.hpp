// The mappings between Anthropic Messages and Open Responses that the request,
// response and stream conversions share, so that each rule lives once: stop
// reason to status, service tiers both ways, citations to annotations and
// back, web search results to sources and back, tool references to function
// tools, and usage both ways. Warnings go into the caller's WarningContext,
// under whatever path the caller has pushed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "anthropic/citations.hpp"
#include "anthropic/search_results.hpp"
#include "anthropic/service_tier.hpp"
#include "anthropic/usage.hpp"
#include "convert/anthropic/cited_text.hpp"
#include "open_responses/content.hpp"
#include "open_responses/enums.hpp"
#include "open_responses/response.hpp"
#include "open_responses/tools.hpp"
#include "open_responses/web_search.hpp"
#include "core/warning.hpp"
#include "json/raw_value.hpp"

namespace qx {

// a + b, stopping at the largest 64-bit value instead of wrapping.
constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
// a - b, stopping at 0.
constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// ---- Free-form values ----
// Raw tool inputs are held as canonical text (json::RawValue) and looked into
// through views of it (convert/free_value.hpp): a large value is neither
// copied nor built into a tree.

// A web search's query: the member "query" of its input when that is a string.
std::optional<std::string> web_search_query(const json::RawValue& input);
// The same of input given as JSON text (streamed), read as parse_value reads
// it (the whole text, the nesting limit, of repeated members the last) but
// without building it: none when the text is not one JSON value.
std::optional<std::string> web_search_query_of_text(std::string_view text);

// ---- Anthropic Messages to Open Responses ----

struct StatusFromStopReason {
  ResponseStatus status = ResponseStatus::Completed;
  std::optional<std::string> incomplete_reason;  // "max_output_tokens", "stop_sequence", "pause_turn"
};
// max_tokens, stop_sequence and pause_turn make the response incomplete with
// that reason; every other stop reason, and none, completed.
StatusFromStopReason open_responses_status_from_anthropic_stop_reason(std::optional<AnthropicStopReason> stop_reason);

// auto, standard (as default), priority, and the texts "flex" and "default";
// any other text gives none and the warning {field, dropped, "unknown
// Anthropic service_tier '<value>'"}.
std::optional<ServiceTier> open_responses_service_tier_from_anthropic(const AnthropicServiceTier& tier,
                                                                      WarningContext& warnings, std::string_view field);

// The hint of a citation that arrived while its text was streamed: the place
// the text had reached, and the span's end to clamp to when the cited text is
// not found.
struct CitationHint {
  TextMark start;
  std::uint64_t end = 0;
};

// A citation of a text block to place, with its hint when it arrived while
// the text was streamed.
struct CitationToPlace {
  const AnthropicCitation* citation = nullptr;
  std::optional<CitationHint> hint;
};

// The annotations of one text block's citations, in order: a
// web_search_result_location citation as a url_citation over the span of its
// cited text in `text`; not found: the hint's span (start, end in
// characters) clamped to the text, or the whole text without a hint; none
// for an empty text and for every other citation kind, counted in `dropped`.
// The block's cited texts are placed together (CitedText::find_spans).
struct PlacedAnnotations {
  std::vector<Annotation> annotations;
  std::size_t dropped = 0;
};
PlacedAnnotations open_responses_annotations_from_anthropic_citations(std::span<const CitationToPlace> citations,
                                                                     CitedText& text);

// The annotations of one complete text block; each citation that gives none
// adds {"citation", dropped, "non-URL citation type or cited text not found"}.
std::vector<Annotation> open_responses_annotation_from_citation_in_response(
    const std::vector<AnthropicCitation>& citations, std::string_view text, WarningContext& warnings);

struct WebSearchSources {
  WebSearchStatus status = WebSearchStatus::Completed;
  std::vector<WebSearchSource> sources;
};
// Any error entry: failed and no sources. Otherwise completed, with one url
// source per result, warning for each title, encrypted content and page age
// that cannot be carried.
WebSearchSources open_responses_sources_from_web_search_result(
    const std::vector<AnthropicWebSearchToolResultItem>& entries, WarningContext& warnings);
WebSearchSource open_responses_source_from_web_search_result(const AnthropicWebSearchResult& result,
                                                             WarningContext& warnings);

// One function tool per reference, named by its tool_name, nothing else set.
std::vector<Tool> function_tools_from_tool_references(const std::vector<AnthropicToolReference>& references);

// input = input + cache reads + cache creations, total = input + output (all
// saturating); both details always present.
Usage open_responses_usage_from_anthropic(const AnthropicUsage& usage);

// ---- Open Responses to Anthropic Messages ----

// Each url_citation as a web_search_result_location with its url and title and
// empty cited text and encrypted index; offsets are not carried.
std::vector<AnthropicCitation> anthropic_citations_from_annotations(const std::vector<Annotation>& annotations);

// Each source as a web_search_result with its url, empty title and encrypted
// content and no page age.
std::vector<AnthropicWebSearchToolResultItem> anthropic_web_search_results_from_sources(
    std::vector<WebSearchSource> sources);

// auto, default (as standard), flex (as standard, with the warning
// {"service_tier", changed, ...}), priority.
AnthropicServiceTier anthropic_service_tier_from_open_responses(ServiceTier tier, WarningContext& warnings);

// input = input - cached - cache writes (when not 0), each stopping at 0;
// cache reads present exactly when input details are; cache creation and
// thinking tokens only when not 0.
AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage);

}  // namespace qx
