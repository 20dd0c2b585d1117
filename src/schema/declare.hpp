// Declaring a codec in a header while its description stays in a .cpp file:
// other files read and write the type without instantiating its record
// templates again, which keeps builds short.
//
//   header, in namespace qx::schema:   QX_DECLARE_CODEC(TextConfig);
//   .cpp, in namespace qx::schema:     QX_DEFINE_CODEC(TextConfig, TextConfigDesc)
//
// A description given a name of its own (a declared codec's, or one that
// several codecs share) is named `…Desc`.
//
// A declared codec has the text road's and the view roads' readers and
// the writer, plus the text writers (plain, and with a union's tag member
// merged in) and the reader of a union variant's members straight from
// text.
#pragma once

#include "schema/codec.hpp"

#define QX_DECLARE_CODEC(T)                                                                           \
  template <>                                                                                         \
  struct Codec<T> {                                                                                   \
    static ::qx::schema::Status read(::qx::schema::TextIn in, T& out);                                \
    static ::qx::schema::Status read(const ::qx::json::View& c, T& out, ::qx::schema::Road road);     \
    static ::qx::json::Value write(const T& v);                                                       \
    static void write_text(std::string& out, const T& v);                                             \
    static void write_tagged_text(std::string& out, const T& v, std::string_view key, std::string_view tag); \
    static ::qx::schema::Status read_variant_text(::qx::schema::TextIn in, T& out,                    \
                                                  const ::qx::schema::VariantText& vt);              \
  }

#define QX_DEFINE_CODEC(T, D)                                                                            \
  ::qx::schema::Status Codec<T>::read(::qx::schema::TextIn in, T& out) { return D::read(in, out); }      \
  ::qx::schema::Status Codec<T>::read(const ::qx::json::View& c, T& out, ::qx::schema::Road road) {     \
    return D::read(c, out, road);                                                                        \
  }                                                                                                      \
  ::qx::json::Value Codec<T>::write(const T& v) { return D::write(v); }                                  \
  QX_DEFINE_CODEC_WRITERS(T, D)

// The text writers and the variant reader of a declared codec from its
// description, for a codec whose readers are written by hand.
#define QX_DEFINE_CODEC_TEXT(T, D) QX_DEFINE_CODEC_WRITERS(T, D)

#define QX_DEFINE_CODEC_WRITERS(T, D)                                                                    \
  void Codec<T>::write_text(std::string& out, const T& v) { ::qx::schema::write_with<D>(out, v); }      \
  void Codec<T>::write_tagged_text(std::string& out, const T& v, std::string_view key, std::string_view tag) { \
    ::qx::schema::write_tagged_with<D>(out, v, key, tag);                                                \
  }                                                                                                      \
  ::qx::schema::Status Codec<T>::read_variant_text(::qx::schema::TextIn in, T& out,                     \
                                                   const ::qx::schema::VariantText& vt) {               \
    return ::qx::schema::read_variant_text_with<D>(in, out, vt);                                         \
  }
