#include "anthropic/block_settings.hpp"

#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema {

namespace {

using CacheControlCodec = Record<CacheControl, "CacheControl", Reports::Yes, Field<"type", &CacheControl::type>,
                                 Field<"ttl", &CacheControl::ttl>>;

using CitationsConfigCodec =
    Record<CitationsConfig, "CitationsConfig", Reports::No, Field<"enabled", &CitationsConfig::enabled>>;

struct Base64Codec : VariantRecord<ImageSourceBase64, "ImageSource::Base64", Field<"data", &ImageSourceBase64::data>,
                                   Field<"media_type", &ImageSourceBase64::media_type>> {};
struct UrlCodec : VariantRecord<ImageSourceUrl, "ImageSource::Url", Field<"url", &ImageSourceUrl::url>> {};

using ImageSourceCodec = Tagged<ImageSource, "ImageSource", "type", Catch::None,
                                                          Alt<"base64", ImageSourceBase64, Base64Codec>,
                                                          Alt<"url", ImageSourceUrl, UrlCodec>>;

}  // namespace

Status Codec<CacheControl>::read(TextIn in, CacheControl& out) { return CacheControlCodec::read(in, out); }
Status Codec<CacheControl>::read(const Content& c, CacheControl& out, Road road) {
  return CacheControlCodec::read(c, out, road);
}
json::Value Codec<CacheControl>::write(const CacheControl& v) { return CacheControlCodec::write(v); }

Status Codec<CitationsConfig>::read(TextIn in, CitationsConfig& out) { return CitationsConfigCodec::read(in, out); }
Status Codec<CitationsConfig>::read(const Content& c, CitationsConfig& out, Road road) {
  return CitationsConfigCodec::read(c, out, road);
}
json::Value Codec<CitationsConfig>::write(const CitationsConfig& v) { return CitationsConfigCodec::write(v); }

Status Codec<ImageSource>::read(TextIn in, ImageSource& out) { return ImageSourceCodec::read(in, out); }
Status Codec<ImageSource>::read(const Content& c, ImageSource& out, Road road) {
  return ImageSourceCodec::read(c, out, road);
}
json::Value Codec<ImageSource>::write(const ImageSource& v) { return ImageSourceCodec::write(v); }

}  // namespace qx::schema
