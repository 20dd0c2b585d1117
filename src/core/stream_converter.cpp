#include "core/stream_converter.hpp"

namespace qx {

// Out of line so that the interface's vtable lives in one object file.
StreamConverter::~StreamConverter() = default;

}  // namespace qx
