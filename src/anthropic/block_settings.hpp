// The small records that Anthropic content blocks share: cache control,
// the citations setting of documents and search results, and image sources.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "schema/codec.hpp"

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

template <>
struct Codec<CacheControl> {
  static Status read(TextIn in, CacheControl& out);
  static Status read(const Content& c, CacheControl& out, Road road);
  static json::Value write(const CacheControl& v);
};

template <>
struct Codec<CitationsConfig> {
  static Status read(TextIn in, CitationsConfig& out);
  static Status read(const Content& c, CitationsConfig& out, Road road);
  static json::Value write(const CitationsConfig& v);
};

template <>
struct Codec<ImageSource> {
  static Status read(TextIn in, ImageSource& out);
  static Status read(const Content& c, ImageSource& out, Road road);
  static json::Value write(const ImageSource& v);
};

}  // namespace qx::schema
