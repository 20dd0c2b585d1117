#include "anthropic/block_settings.hpp"

#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema {

namespace {

using CacheControlCodec = Record<CacheControl, "CacheControl", Reports::Yes, Field<"type", &CacheControl::type>,
                                 Field<"ttl", &CacheControl::ttl, ArrayRequired>>;

using CitationsConfigCodec =
    Record<CitationsConfig, "CitationsConfig", Reports::No, Field<"enabled", &CitationsConfig::enabled, ArrayRequired>>;

struct Base64Codec : VariantRecord<ImageSourceBase64, "ImageSource::Base64", Field<"data", &ImageSourceBase64::data>,
                                   Field<"media_type", &ImageSourceBase64::media_type>> {};
struct UrlCodec : VariantRecord<ImageSourceUrl, "ImageSource::Url", Field<"url", &ImageSourceUrl::url>> {};

using ImageSourceCodec = Tagged<ImageSource, "ImageSource", "type", Catch::None,
                                                          Alt<"base64", ImageSourceBase64, Base64Codec>,
                                                          Alt<"url", ImageSourceUrl, UrlCodec>>;

}  // namespace

QX_DEFINE_CODEC(CacheControl, CacheControlCodec)

QX_DEFINE_CODEC(CitationsConfig, CitationsConfigCodec)

QX_DEFINE_CODEC(ImageSource, ImageSourceCodec)

}  // namespace qx::schema
