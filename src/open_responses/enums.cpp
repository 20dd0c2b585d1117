/*
 * Defines the Include codec as an untagged choice tried in order: KnownInclude, then any string.
 */
#include "open_responses/enums.hpp"

#include "schema/untagged.hpp"

namespace qx::schema {

namespace {

using IncludeDesc = Untagged<Include, "Include", Form<KnownInclude>, Form<std::string>>;

}  // namespace

QX_DEFINE_CODEC(Include, IncludeDesc)

}  // namespace qx::schema
