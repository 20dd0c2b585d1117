/*
 * Defines the JSON codecs of cache control, the citations setting and image sources. Each record
 * is described as a list of JSON keys bound to struct members. The image source is a union that
 * the "type" member selects, "base64" or "url", and each alternative has its own field list.
 */
#include "anthropic/block_settings.hpp"

#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

namespace {

using CacheControlDesc = Record<CacheControl, "CacheControl", Reports::Yes, Field<"type", &CacheControl::type>,
                                 Field<"ttl", &CacheControl::ttl>>;

using CitationsConfigDesc =
    Record<CitationsConfig, "CitationsConfig", Reports::No, Field<"enabled", &CitationsConfig::enabled>>;

// The base64 form carries the encoded bytes and their media type side by side.
struct Base64Desc : VariantRecord<ImageSourceBase64, "ImageSource::Base64", Field<"data", &ImageSourceBase64::data>,
                                   Field<"media_type", &ImageSourceBase64::media_type>> {};
struct UrlDesc : VariantRecord<ImageSourceUrl, "ImageSource::Url", Field<"url", &ImageSourceUrl::url>> {};

using ImageSourceDesc = Tagged<ImageSource, "ImageSource", "type", Catch::None,
                                                          Alt<"base64", ImageSourceBase64, Base64Desc>,
                                                          Alt<"url", ImageSourceUrl, UrlDesc>>;

}  // namespace

// Ties each type declared in the header to its description above.
QX_DEFINE_CODEC(CacheControl, CacheControlDesc)

QX_DEFINE_CODEC(CitationsConfig, CitationsConfigDesc)

QX_DEFINE_CODEC(ImageSource, ImageSourceDesc)

}  // namespace qx::schema
