// Anthropic citations: the location in a source that a piece of text cites,
// carried by request and response text blocks and by citations_delta events.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "schema/codec_decl.hpp"
#include "schema/declare.hpp"

namespace qx {

struct AnthropicCitationCharLocation {
  std::string cited_text;
  std::uint64_t document_index = 0;
  std::string document_title;
  std::uint64_t start_char_index = 0;
  std::uint64_t end_char_index = 0;
  bool operator==(const AnthropicCitationCharLocation&) const = default;
};

struct AnthropicCitationPageLocation {
  std::string cited_text;
  std::uint64_t document_index = 0;
  std::string document_title;
  std::uint64_t start_page_number = 0;
  std::uint64_t end_page_number = 0;
  bool operator==(const AnthropicCitationPageLocation&) const = default;
};

struct AnthropicCitationContentBlockLocation {
  std::string cited_text;
  std::uint64_t document_index = 0;
  std::string document_title;
  std::uint64_t start_block_index = 0;
  std::uint64_t end_block_index = 0;
  bool operator==(const AnthropicCitationContentBlockLocation&) const = default;
};

struct AnthropicCitationWebSearchResultLocation {
  std::string cited_text;
  std::string encrypted_index;
  std::string title;
  std::string url;
  bool operator==(const AnthropicCitationWebSearchResultLocation&) const = default;
};

struct AnthropicCitationSearchResultLocation {
  std::string cited_text;
  std::uint64_t search_result_index = 0;
  std::uint64_t start_block_index = 0;
  std::uint64_t end_block_index = 0;
  std::string source;
  std::string title;
  bool operator==(const AnthropicCitationSearchResultLocation&) const = default;
};

// Tagged on "type": char_location, page_location, content_block_location,
// web_search_result_location, search_result_location (in this order, which
// integer tags select by). Every field of every variant is required.
struct AnthropicCitation
    : std::variant<AnthropicCitationCharLocation, AnthropicCitationPageLocation, AnthropicCitationContentBlockLocation,
                   AnthropicCitationWebSearchResultLocation, AnthropicCitationSearchResultLocation> {
  using variant::variant;
  using CharLocation = AnthropicCitationCharLocation;
  using PageLocation = AnthropicCitationPageLocation;
  using ContentBlockLocation = AnthropicCitationContentBlockLocation;
  using WebSearchResultLocation = AnthropicCitationWebSearchResultLocation;
  using SearchResultLocation = AnthropicCitationSearchResultLocation;
};

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(AnthropicCitation);

}  // namespace qx::schema
