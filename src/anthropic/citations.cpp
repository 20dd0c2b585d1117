/*
 * Defines the codec of Anthropic citations: a union that the "type" member selects among five
 * location kinds. Each kind is described as a record whose quoted names are the JSON keys, each
 * bound to a member of the matching struct. The Alt entries are listed in the same order as the
 * alternatives of the AnthropicCitation variant.
 */
#include "anthropic/citations.hpp"

#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

namespace {

using CharLocation = AnthropicCitationCharLocation;
using PageLocation = AnthropicCitationPageLocation;
using ContentBlockLocation = AnthropicCitationContentBlockLocation;
using WebSearchResultLocation = AnthropicCitationWebSearchResultLocation;
using SearchResultLocation = AnthropicCitationSearchResultLocation;

// Cites a span of characters in a document, given by start and end character indexes together with
// the document's index and title.
struct CharLocationDesc
    : VariantRecord<CharLocation, "AnthropicCitation::CharLocation", Field<"cited_text", &CharLocation::cited_text>,
                    Field<"document_index", &CharLocation::document_index>,
                    Field<"document_title", &CharLocation::document_title>,
                    Field<"start_char_index", &CharLocation::start_char_index>,
                    Field<"end_char_index", &CharLocation::end_char_index>> {};

// Same shape as the character form, but the span is given by start and end page numbers.
struct PageLocationDesc
    : VariantRecord<PageLocation, "AnthropicCitation::PageLocation", Field<"cited_text", &PageLocation::cited_text>,
                    Field<"document_index", &PageLocation::document_index>,
                    Field<"document_title", &PageLocation::document_title>,
                    Field<"start_page_number", &PageLocation::start_page_number>,
                    Field<"end_page_number", &PageLocation::end_page_number>> {};

// Cites a range of content blocks in a document by start and end block index.
struct ContentBlockLocationDesc
    : VariantRecord<ContentBlockLocation, "AnthropicCitation::ContentBlockLocation",
                    Field<"cited_text", &ContentBlockLocation::cited_text>,
                    Field<"document_index", &ContentBlockLocation::document_index>,
                    Field<"document_title", &ContentBlockLocation::document_title>,
                    Field<"start_block_index", &ContentBlockLocation::start_block_index>,
                    Field<"end_block_index", &ContentBlockLocation::end_block_index>> {};

// Has no document index or title; instead it points at a web search result through
// encrypted_index, title and url.
struct WebSearchResultLocationDesc
    : VariantRecord<WebSearchResultLocation, "AnthropicCitation::WebSearchResultLocation",
                    Field<"cited_text", &WebSearchResultLocation::cited_text>,
                    Field<"encrypted_index", &WebSearchResultLocation::encrypted_index>,
                    Field<"title", &WebSearchResultLocation::title>, Field<"url", &WebSearchResultLocation::url>> {};

// Indexes a search result rather than a document, and carries the result's source and title along
// with the block range inside it.
struct SearchResultLocationDesc
    : VariantRecord<SearchResultLocation, "AnthropicCitation::SearchResultLocation",
                    Field<"cited_text", &SearchResultLocation::cited_text>,
                    Field<"search_result_index", &SearchResultLocation::search_result_index>,
                    Field<"start_block_index", &SearchResultLocation::start_block_index>,
                    Field<"end_block_index", &SearchResultLocation::end_block_index>,
                    Field<"source", &SearchResultLocation::source>, Field<"title", &SearchResultLocation::title>> {};

using CitationDesc =
    Tagged<AnthropicCitation, "AnthropicCitation", "type", Catch::None,
           Alt<"char_location", CharLocation, CharLocationDesc>, Alt<"page_location", PageLocation, PageLocationDesc>,
           Alt<"content_block_location", ContentBlockLocation, ContentBlockLocationDesc>,
           Alt<"web_search_result_location", WebSearchResultLocation, WebSearchResultLocationDesc>,
           Alt<"search_result_location", SearchResultLocation, SearchResultLocationDesc>>;

}  // namespace

// The tag strings here and the alternative order must stay in step with the variant in
// citations.hpp, since the header says integer tags select by that order.
QX_DEFINE_CODEC(AnthropicCitation, CitationDesc)

}  // namespace qx::schema
