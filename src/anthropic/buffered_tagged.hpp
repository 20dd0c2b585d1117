// The tagged unions of Anthropic content, tagged by "type". They nest in one
// another (blocks hold documents, documents hold blocks) and carry large
// payloads; the framework's tagged reader reads each variant in place from
// the buffer, so nesting copies nothing.
#pragma once

#include "schema/union.hpp"

namespace qx::schema::anthropic_detail {

template <class U, Lit Name, class... Alts>
using BufferedTagged = Tagged<U, Name, "type", Catch::None, Alts...>;

}  // namespace qx::schema::anthropic_detail
