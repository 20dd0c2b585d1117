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
  return value ? string_of(member_of(*value, "query")) : std::nullopt;
}

std::uint64_t count_chars(std::string_view text) {
  // Texts are valid UTF-8 (the reader checks); every byte that is not a
  // continuation byte starts one scalar value.
  std::uint64_t n = 0;
  for (unsigned char b : text) n += (b & 0xC0) != 0x80;
  return n;
}

StatusFromStopReason open_responses_status_from_anthropic_stop_reason(std::optional<AnthropicStopReason> stop_reason) {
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
    return std::nullopt;
  }
  const auto& text = std::get<std::string>(tier);
  if (text == "flex") return ServiceTier::Flex;
  if (text == "default") return ServiceTier::Default;
  warnings.push_formatted_warning(field, WarningAction::Dropped, "unknown Anthropic service_tier '" + text + "'");
  return std::nullopt;
}

namespace {

// The first occurrence of `needle` in `text` at or after byte `from`, before
// byte `to`. memmem's time is linear in the text whatever the needle (long
// needles take the two-way search), where a scan for the needle's first byte
// with a compare at each hit can take the product of both lengths; on prose
// it is also the faster of the two.
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from, std::size_t to) {
  if (to > text.size()) to = text.size();
  if (from >= to) return std::string_view::npos;
  const void* found = ::memmem(text.data() + from, to - from, needle.data(), needle.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

}  // namespace

std::uint64_t CitedText::chars_at(std::size_t byte, std::optional<TextMark> near) {
  TextMark base;  // the text's start
  auto distance = [byte](const TextMark& m) { return m.bytes > byte ? m.bytes - byte : byte - m.bytes; };
  auto consider = [&](const TextMark& m) {
    if (m.bytes <= text_.size() && distance(m) < distance(base)) base = m;
  };
  if (near) consider(*near);
  consider(last_found_);
  // Both places start a character, so the bytes between them hold whole ones.
  const std::uint64_t chars = base.bytes <= byte
                                  ? base.chars + count_chars(text_.substr(base.bytes, byte - base.bytes))
                                  : base.chars - count_chars(text_.substr(byte, base.bytes - byte));
  last_found_ = {.chars = chars, .bytes = byte};
  return chars;
}

std::optional<CharSpan> find_cited_text_span(std::string_view cited_text, CitedText& text,
                                             std::optional<TextMark> start_hint) {
  if (cited_text.empty()) return std::nullopt;
  const std::string_view t = text.text();
  auto span_at = [&](std::size_t byte_pos) {
    const std::uint64_t start = text.chars_at(byte_pos, start_hint);
    return CharSpan{.start = start, .end = start + count_chars(cited_text)};
  };
  // A hint at or beyond the end of the text leaves only the search from the
  // beginning. After a search from the hint finds nothing, no occurrence
  // starts at or after it, so the search from the beginning stops there.
  std::size_t end = t.size();
  if (start_hint && start_hint->bytes < t.size()) {
    if (auto found = find_bytes(t, cited_text, start_hint->bytes, t.size()); found != std::string_view::npos)
      return span_at(found);
    end = start_hint->bytes + cited_text.size() - 1;
  }
  if (auto found = find_bytes(t, cited_text, 0, end); found != std::string_view::npos) return span_at(found);
  return std::nullopt;
}

std::optional<Annotation> open_responses_annotation_from_anthropic_citation(const AnthropicCitation& citation,
                                                                            CitedText& text,
                                                                            std::optional<CitationHint> hint) {
  auto* web = std::get_if<AnthropicCitationWebSearchResultLocation>(&citation);
  if (!web) return std::nullopt;
  const std::uint64_t n = text.chars();
  CharSpan span;
  if (auto found = find_cited_text_span(web->cited_text, text, hint ? std::optional(hint->start) : std::nullopt)) {
    span = *found;
  } else if (n == 0) {
    return std::nullopt;
  } else if (!hint) {
    span = {.start = 0, .end = n};
  } else {
    const std::uint64_t s = std::min(n, hint->start.chars);
    span = {.start = s, .end = std::max(std::min(n, hint->end), s)};
  }
  return Annotation{
      UrlCitation{.url = web->url, .title = web->title, .start_index = span.start, .end_index = span.end}};
}

std::vector<Annotation> open_responses_annotation_from_citation_in_response(
    const std::vector<AnthropicCitation>& citations, std::string_view text, WarningContext& warnings) {
  std::vector<Annotation> out;
  if (citations.empty()) return out;
  out.reserve(citations.size());
  CitedText cited(text);
  for (const auto& c : citations) {
    if (auto a = open_responses_annotation_from_anthropic_citation(c, cited, std::nullopt))
      out.push_back(std::move(*a));
    else
      warnings.push_warning("citation", WarningAction::Dropped, "non-URL citation type or cited text not found");
  }
  return out;
}

WebSearchSource open_responses_source_from_web_search_result(const AnthropicWebSearchResult& result,
                                                             WarningContext& warnings) {
  constexpr std::string_view kNotSupported = "not supported in Open Responses";
  if (!result.title.empty()) warnings.push_warning("web_search_result.title", WarningAction::Dropped, kNotSupported);
  if (!result.encrypted_content.empty())
    warnings.push_warning("web_search_result.encrypted_content", WarningAction::Dropped, kNotSupported);
  if (result.page_age) warnings.push_warning("web_search_result.page_age", WarningAction::Dropped, kNotSupported);
  return WebSearchSource{.type = "url", .url = result.url};
}

WebSearchSources open_responses_sources_from_web_search_result(
    const std::vector<AnthropicWebSearchToolResultItem>& entries, WarningContext& warnings) {
  WebSearchSources out;
  for (const auto& e : entries)
    if (std::holds_alternative<AnthropicWebSearchToolResultError>(e)) {
      out.status = WebSearchStatus::Failed;
      return out;
    }
  out.sources.reserve(entries.size());
  for (const auto& e : entries)
    out.sources.push_back(
        open_responses_source_from_web_search_result(std::get<AnthropicWebSearchResult>(e), warnings));
  return out;
}

std::vector<Tool> function_tools_from_tool_references(const std::vector<AnthropicToolReference>& references) {
  std::vector<Tool> out;
  out.reserve(references.size());
  for (const auto& r : references) {
    FunctionTool tool;
    tool.name = r.tool_name;
    out.push_back(Tool{std::move(tool)});
  }
  return out;
}

Usage open_responses_usage_from_anthropic(const AnthropicUsage& usage) {
  const std::uint64_t cache_read = usage.cache_read_input_tokens.value_or(0);
  const std::uint64_t cache_creation = usage.cache_creation_input_tokens.value_or(0);
  Usage out;
  out.input_tokens = saturating_add(saturating_add(usage.input_tokens, cache_read), cache_creation);
  out.output_tokens = usage.output_tokens;
  out.total_tokens = saturating_add(out.input_tokens, out.output_tokens);
  InputTokensDetails input_details;
  input_details.cached_tokens = cache_read;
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
    out.input_tokens = saturating_sub(out.input_tokens, d->cached_tokens);
    out.cache_read_input_tokens = d->cached_tokens;
    if (d->cache_write_tokens && *d->cache_write_tokens != 0) {
      out.input_tokens = saturating_sub(out.input_tokens, *d->cache_write_tokens);
      out.cache_creation_input_tokens = *d->cache_write_tokens;
    }
  }
  out.output_tokens = usage.output_tokens;
  if (usage.output_tokens_details && usage.output_tokens_details->reasoning_tokens != 0)
    out.output_tokens_details = AnthropicOutputTokensDetails{usage.output_tokens_details->reasoning_tokens};
  return out;
}

}  // namespace qx
