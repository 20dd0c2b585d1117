/*
 * Reads and writes the records of a web search: a source, and an action that is a tagged union on
 * its "type" member with three alternatives (search, open_page, find_in_page). Each alternative is
 * a variant record read from inside the union's object, so the tag member is handled by the union
 * and not listed among its fields. Sources are plain records whose unknown members are not
 * reported to the sink.
 */
#include "open_responses/web_search.hpp"

#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/declare.hpp"

namespace qx::schema {

namespace {

using SourceDesc = Record<WebSearchSource, "WebSearchSource", Reports::No, Field<"type", &WebSearchSource::type>,
                          Field<"url", &WebSearchSource::url>>;
// A search's lists default to empty (also past the end of a short array) and
// are written only when not empty.
using SearchDesc =
    VariantRecord<WebSearchSearch, "WebSearchAction::Search", Field<"query", &WebSearchSearch::query>,
                  Field<"queries", &WebSearchSearch::queries, Default | SkipEmpty>,
                  Field<"sources", &WebSearchSearch::sources, Default | SkipEmpty>>;
using OpenPageDesc =
    VariantRecord<WebSearchOpenPage, "WebSearchAction::OpenPage", Field<"url", &WebSearchOpenPage::url>>;
using FindInPageDesc = VariantRecord<WebSearchFindInPage, "WebSearchAction::FindInPage",
                                     Field<"pattern", &WebSearchFindInPage::pattern>,
                                     Field<"url", &WebSearchFindInPage::url>>;
using ActionDesc =
    Tagged<WebSearchAction, "WebSearchAction", "type", Catch::None, Alt<"search", WebSearchSearch, SearchDesc>,
           Alt<"open_page", WebSearchOpenPage, OpenPageDesc>, Alt<"find_in_page", WebSearchFindInPage, FindInPageDesc>>;

}  // namespace

// Only the source and the action get codecs; the three action records are reached through the
// action's union.
QX_DEFINE_CODEC(::qx::WebSearchSource, SourceDesc)
QX_DEFINE_CODEC(::qx::WebSearchAction, ActionDesc)

}  // namespace qx::schema

namespace qx {

}  // namespace qx
