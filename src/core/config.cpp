// Reading the per-call configuration: a plain record that skips members it
// does not know without recording them.
#include "core/format.hpp"
#include "schema/record.hpp"

namespace qx::schema {
template <>
struct Codec<ConversionConfig>
    : Record<ConversionConfig, "ConversionConfig", Reports::No,
             Field<"strip_encrypted_reasoning", &ConversionConfig::strip_encrypted_reasoning, Default>> {};
}  // namespace qx::schema

namespace qx {

json::Result<ConversionConfig> read_conversion_config(std::string_view text) {
  json::Scanner sc(text);
  schema::Path root;
  ConversionConfig config;
  json::Status st = schema::Codec<ConversionConfig>::read(schema::TextIn{sc, root, nullptr}, config);
  if (!st) return std::unexpected(sc.located(std::move(st.error())));
  if (sc.peek_ws() >= 0) return std::unexpected(sc.located(sc.peek_error("trailing characters")));
  return config;
}

}  // namespace qx
