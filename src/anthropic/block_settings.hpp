// The small records that Anthropic content blocks share: cache control,
// the citations setting of documents and search results, and image sources.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "schema/codec_decl.hpp"
#include "schema/declare.hpp"

namespace qx {

// Read from the text (the request's own cache_control) it reports unknown
// members; read from buffered content (everywhere else) it ignores them.
struct CacheControl {
  std::string type;
  std::optional<std::string> ttl;
  bool operator==(const CacheControl&) const = default;
};

struct CitationsConfig {
  std::optional<bool> enabled;
  bool operator==(const CitationsConfig&) const = default;
};

struct ImageSourceBase64 {
  std::string data;
  std::string media_type;
  bool operator==(const ImageSourceBase64&) const = default;
};

struct ImageSourceUrl {
  std::string url;
  bool operator==(const ImageSourceUrl&) const = default;
};

// Tagged on "type": base64, url.
struct ImageSource : std::variant<ImageSourceBase64, ImageSourceUrl> {
  using variant::variant;
  using Base64 = ImageSourceBase64;
  using Url = ImageSourceUrl;
};

}  // namespace qx

namespace qx::schema {

QX_DECLARE_CODEC(CacheControl);

QX_DECLARE_CODEC(CitationsConfig);

QX_DECLARE_CODEC(ImageSource);

}  // namespace qx::schema
