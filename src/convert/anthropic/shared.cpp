/*
 * Implements the mappings that the Anthropic request, response and stream conversions share,
 * turning values from one side into values of the other and reporting anything that cannot be
 * carried as a warning in the caller's WarningContext. Citations are placed in two passes: the
 * cited texts of web_search_result_location citations are gathered into queries and found together
 * by CitedText, then a second walk over the same citations uses those results in order and falls
 * back to hints or the whole text. Usage moves cache reads and cache creations into the input
 * count going to Open Responses and takes them back out going to Anthropic, with 64-bit saturation
 * both ways.
 */
#include "convert/anthropic/shared.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "convert/free_value.hpp"

namespace qx {

std::optional<std::string> web_search_query(const json::RawValue& input) {
  return string_of(member_of(view_of(input), "query"));
}

std::optional<std::string> web_search_query_of_text(std::string_view text) {
  // Of repeated "query" members the last is the one the value reader keeps,
  // and member_of takes it from text that is not canonical.
  auto value = view_of_text(text);
  // A text that does not read as one JSON value gives no view, and so no query, before any member
  // is looked up.
  return value ? string_of(member_of(*value, "query")) : std::nullopt;
}

StatusFromStopReason open_responses_status_from_anthropic_stop_reason(std::optional<AnthropicStopReason> stop_reason) {
  // No stop reason gives the struct's defaults: Completed and no incomplete reason.
  if (!stop_reason) return {};
  switch (*stop_reason) {
    case AnthropicStopReason::MaxTokens:
      return {.status = ResponseStatus::Incomplete, .incomplete_reason = "max_output_tokens"};
    case AnthropicStopReason::StopSequence:
      return {.status = ResponseStatus::Incomplete, .incomplete_reason = "stop_sequence"};
    case AnthropicStopReason::PauseTurn:
      return {.status = ResponseStatus::Incomplete, .incomplete_reason = "pause_turn"};
    case AnthropicStopReason::EndTurn:
    case AnthropicStopReason::ToolUse:
    // End turn, tool use and refusal leave the switch and share the completed default below with
    // any value outside the listed cases.
    case AnthropicStopReason::Refusal: break;
  }
  return {};
}

std::optional<ServiceTier> open_responses_service_tier_from_anthropic(const AnthropicServiceTier& tier,
                                                                      WarningContext& warnings,
                                                                      std::string_view field) {
  if (auto* known = std::get_if<AnthropicKnownServiceTier>(&tier)) {
    switch (*known) {
      case AnthropicKnownServiceTier::Auto: return ServiceTier::Auto;
      case AnthropicKnownServiceTier::Standard: return ServiceTier::Default;
      case AnthropicKnownServiceTier::Priority: return ServiceTier::Priority;
    }
    // Reached only for a value outside the three enumerators; no warning is pushed in that case.
    return std::nullopt;
  }
  // Otherwise the tier arrived as free text; only the exact, case-sensitive texts "flex" and
  // "default" are recognized.
  const auto& text = std::get<std::string>(tier);
  if (text == "flex") return ServiceTier::Flex;
  if (text == "default") return ServiceTier::Default;
  warnings.push_formatted_warning(field, WarningAction::Dropped, "unknown Anthropic service_tier '" + text + "'");
  return std::nullopt;
}

PlacedAnnotations open_responses_annotations_from_anthropic_citations(std::span<const CitationToPlace> citations,
                                                                     CitedText& text) {
  // First pass: one query per web_search_result_location citation only, in citation order, so
  // found[i] belongs to the i-th web citation and not to the i-th citation.
  std::vector<CitedTextQuery> queries;
  queries.reserve(citations.size());
  for (const auto& c : citations) {
    if (auto* web = std::get_if<AnthropicCitationWebSearchResultLocation>(c.citation))
      queries.push_back({web->cited_text, c.hint ? std::optional(c.hint->start) : std::nullopt});
  }
  // Resolving every query in one call lets CitedText place the block's cited texts together rather
  // than one at a time.
  const std::vector<std::optional<CharSpan>> found = text.find_spans(queries);

  PlacedAnnotations out;
  out.annotations.reserve(citations.size());
  // The text's length in characters, used for the whole-text fallback and for clamping hint spans.
  const std::uint64_t n = text.chars();
  // Advanced only for web citations, mirroring the first pass so each one reads its own entry of
  // found.
  std::size_t next = 0;
  for (const auto& [citation, hint] : citations) {
    auto* web = std::get_if<AnthropicCitationWebSearchResultLocation>(citation);
    // Any other citation kind is counted as dropped and does not consume an entry of found.
    if (!web) {
      ++out.dropped;
      continue;
    }
    CharSpan span;
    // The entry is consumed here even when it is empty, so the later fallback branches stay
    // aligned with the next web citation.
    if (const auto& f = found[next++]) {
      span = *f;
    } else if (n == 0) {
      ++out.dropped;
      continue;
    } else if (!hint) {
      span = {.start = 0, .end = n};
    } else {
      // Both ends are clamped to n and the end is kept at or after the start: n=10 with hint start
      // 3, end 7 gives [3,7]; start 12, end 15 gives [10,10]; start 5, end 2 gives [5,5].
      const std::uint64_t s = std::min(n, hint->start.chars);
      span = {.start = s, .end = std::max(std::min(n, hint->end), s)};
    }
    out.annotations.push_back(
        UrlCitation{.url = web->url, .title = web->title, .start_index = span.start, .end_index = span.end});
  }
  return out;
}

std::vector<Annotation> open_responses_annotation_from_citation_in_response(
    const std::vector<AnthropicCitation>& citations, std::string_view text, WarningContext& warnings) {
  // Returns early so no CitedText is built for a block without citations.
  if (citations.empty()) return {};
  CitedText cited(text);
  std::vector<CitationToPlace> to_place;
  to_place.reserve(citations.size());
  // A complete block has no streaming hints, so a cited text that is not found spans the whole
  // text when the text is not empty.
  for (const auto& c : citations) to_place.push_back({&c, std::nullopt});
  auto placed = open_responses_annotations_from_anthropic_citations(to_place, cited);
  // One warning per dropped citation, with a single message covering both causes.
  for (std::size_t i = 0; i < placed.dropped; ++i)
    warnings.push_warning("citation", WarningAction::Dropped, "non-URL citation type or cited text not found");
  return std::move(placed.annotations);
}

WebSearchSource open_responses_source_from_web_search_result(const AnthropicWebSearchResult& result,
                                                             WarningContext& warnings) {
  constexpr std::string_view kNotSupported = "not supported in Open Responses";
  // Each non-empty field that a url source cannot carry is reported once; only the url crosses
  // over.
  if (!result.title.empty()) warnings.push_warning("web_search_result.title", WarningAction::Dropped, kNotSupported);
  if (!result.encrypted_content.empty())
    warnings.push_warning("web_search_result.encrypted_content", WarningAction::Dropped, kNotSupported);
  // page_age warns whenever it is present, even if its value is empty.
  if (result.page_age) warnings.push_warning("web_search_result.page_age", WarningAction::Dropped, kNotSupported);
  return WebSearchSource{.type = "url", .url = result.url};
}

WebSearchSources open_responses_sources_from_web_search_result(
    const std::vector<AnthropicWebSearchToolResultItem>& entries, WarningContext& warnings) {
  WebSearchSources out;
  // A single error entry anywhere makes the whole result failed with no sources, even if other
  // entries are results.
  for (const auto& e : entries)
    if (std::holds_alternative<AnthropicWebSearchToolResultError>(e)) {
      out.status = WebSearchStatus::Failed;
      return out;
    }
  out.sources.reserve(entries.size());
  // Second pass: after the first loop no entry is an error, so each one is read as a result.
  for (const auto& e : entries)
    out.sources.push_back(
        open_responses_source_from_web_search_result(std::get<AnthropicWebSearchResult>(e), warnings));
  return out;
}

std::vector<Tool> function_tools_from_tool_references(const std::vector<AnthropicToolReference>& references) {
  std::vector<Tool> out;
  out.reserve(references.size());
  for (const auto& r : references) {
    // Every field other than the name keeps its default.
    FunctionTool tool;
    tool.name = r.tool_name;
    out.push_back(Tool{std::move(tool)});
  }
  return out;
}

Usage open_responses_usage_from_anthropic(const AnthropicUsage& usage) {
  // Absent cache counts count as 0.
  const std::uint64_t cache_read = usage.cache_read_input_tokens.value_or(0);
  const std::uint64_t cache_creation = usage.cache_creation_input_tokens.value_or(0);
  Usage out;
  // E.g. input 100, cache reads 50, cache creations 20 give input_tokens 170; with output 30 the
  // total is 200.
  out.input_tokens = saturating_add(saturating_add(usage.input_tokens, cache_read), cache_creation);
  out.output_tokens = usage.output_tokens;
  out.total_tokens = saturating_add(out.input_tokens, out.output_tokens);
  InputTokensDetails input_details;
  input_details.cached_tokens = cache_read;
  // cached_tokens is always set, even to 0, while cache_write_tokens is set only when non-zero.
  if (cache_creation != 0) input_details.cache_write_tokens = cache_creation;
  out.input_tokens_details = input_details;
  out.output_tokens_details =
      OutputTokensDetails{usage.output_tokens_details ? usage.output_tokens_details->thinking_tokens : 0};
  return out;
}

std::vector<AnthropicCitation> anthropic_citations_from_annotations(const std::vector<Annotation>& annotations) {
  std::vector<AnthropicCitation> out;
  out.reserve(annotations.size());
  for (const auto& a : annotations) {
    // Expects every annotation to hold a UrlCitation; std::get throws std::bad_variant_access for
    // any other kind.
    const auto& u = std::get<UrlCitation>(a);
    out.push_back(AnthropicCitation{AnthropicCitationWebSearchResultLocation{
        .cited_text = {}, .encrypted_index = {}, .title = u.title, .url = u.url}});
  }
  return out;
}

std::vector<AnthropicWebSearchToolResultItem> anthropic_web_search_results_from_sources(
    std::vector<WebSearchSource> sources) {
  std::vector<AnthropicWebSearchToolResultItem> out;
  out.reserve(sources.size());
  for (auto& s : sources)
    out.push_back(AnthropicWebSearchResult{
        .url = std::move(s.url), .title = {}, .encrypted_content = {}, .page_age = std::nullopt});
  return out;
}

AnthropicServiceTier anthropic_service_tier_from_open_responses(ServiceTier tier, WarningContext& warnings) {
  switch (tier) {
    case ServiceTier::Auto: return AnthropicKnownServiceTier::Auto;
    // Default and Flex leave the switch and both become Standard; only Flex warns.
    case ServiceTier::Default: break;
    case ServiceTier::Flex:
      warnings.push_warning("service_tier", WarningAction::Changed,
                            "service_tier=flex is not available in Anthropic and was mapped to standard");
      break;
    case ServiceTier::Priority: return AnthropicKnownServiceTier::Priority;
  }
  return AnthropicKnownServiceTier::Standard;
}

AnthropicUsage anthropic_usage_from_open_responses_usage(const Usage& usage) {
  AnthropicUsage out;
  out.input_tokens = usage.input_tokens;
  if (const auto& d = usage.input_tokens_details) {
    // The reverse of the addition in open_responses_usage_from_anthropic: input 170, cached 50,
    // writes 20 give 100 again; a cached count larger than the input leaves 0.
    out.input_tokens = saturating_sub(out.input_tokens, d->cached_tokens);
    // Set even when 0, so the cache read count is present exactly when input details are.
    out.cache_read_input_tokens = d->cached_tokens;
    if (d->cache_write_tokens && *d->cache_write_tokens != 0) {
      out.input_tokens = saturating_sub(out.input_tokens, *d->cache_write_tokens);
      out.cache_creation_input_tokens = *d->cache_write_tokens;
    }
  }
  out.output_tokens = usage.output_tokens;
  // Reasoning tokens become thinking tokens only when non-zero; otherwise the output details stay
  // absent.
  if (usage.output_tokens_details && usage.output_tokens_details->reasoning_tokens != 0)
    out.output_tokens_details = AnthropicOutputTokensDetails{usage.output_tokens_details->reasoning_tokens};
  return out;
}

}  // namespace qx
