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
// A declared codec has the three roads' readers and writer, plus the text
// writers (plain, and with a union's tag member merged in), the reader of
// a union variant's members straight from text, and the check whether its
// content read surely fails on a value, from the value's text (see
// detail::refutes in union.hpp; a .cpp that defines a codec includes it),
// with a small stand-in for such a value that the content read fails on
// alike (detail::reduced there), and the outcome of its content read from
// the value's text (content_walk.hpp, which union.hpp includes).
#pragma once

#include "schema/codec.hpp"

namespace qx::schema::detail {
template <class T, class D>
bool refutes_as(json::Scanner& sc, Road road, bool as_value);
template <class T, class D>
std::optional<Content> reduced_as(json::Scanner& sc, Road road);
struct ContentWalk;
template <class T, class D>
Status content_read_as(ContentWalk& w, Road road);
template <class T, class C>
Status content_read_built(ContentWalk& w, Road road);
}  // namespace qx::schema::detail

#define QX_DECLARE_CODEC(T)                                                                           \
  template <>                                                                                         \
  struct Codec<T> {                                                                                   \
    static ::qx::schema::Status read(::qx::schema::TextIn in, T& out);                                \
    static ::qx::schema::Status read(const ::qx::schema::Content& c, T& out, ::qx::schema::Road road); \
    static ::qx::json::Value write(const T& v);                                                       \
    static void write_text(std::string& out, const T& v);                                             \
    static void write_tagged_text(std::string& out, const T& v, std::string_view key, std::string_view tag); \
    static ::qx::schema::Status read_variant_text(::qx::schema::TextIn in, T& out,                    \
                                                  const ::qx::schema::VariantText& vt);              \
    static bool refutes(::qx::json::Scanner& sc, ::qx::schema::Road road, bool as_value);            \
    static std::optional<::qx::schema::Content> reduced(::qx::json::Scanner& sc, ::qx::schema::Road road); \
    static ::qx::schema::Status content_read_text(::qx::schema::detail::ContentWalk& w,              \
                                                  ::qx::schema::Road road);                          \
  }

#define QX_DEFINE_CODEC(T, D)                                                                            \
  ::qx::schema::Status Codec<T>::read(::qx::schema::TextIn in, T& out) { return D::read(in, out); }      \
  ::qx::schema::Status Codec<T>::read(const ::qx::schema::Content& c, T& out, ::qx::schema::Road road) { \
    return D::read(c, out, road);                                                                        \
  }                                                                                                      \
  ::qx::json::Value Codec<T>::write(const T& v) { return D::write(v); }                                  \
  bool Codec<T>::refutes(::qx::json::Scanner& sc, ::qx::schema::Road road, bool as_value) {             \
    return ::qx::schema::detail::refutes_as<T, D>(sc, road, as_value);                                  \
  }                                                                                                      \
  std::optional<::qx::schema::Content> Codec<T>::reduced(::qx::json::Scanner& sc, ::qx::schema::Road road) { \
    return ::qx::schema::detail::reduced_as<T, D>(sc, road);                                             \
  }                                                                                                      \
  ::qx::schema::Status Codec<T>::content_read_text(::qx::schema::detail::ContentWalk& w,                \
                                                   ::qx::schema::Road road) {                           \
    return ::qx::schema::detail::content_read_as<T, D>(w, road);                                        \
  }                                                                                                      \
  QX_DEFINE_CODEC_WRITERS(T, D)

// The text writers and the variant reader of a declared codec from its
// description; a codec whose readers are written by hand uses it alone (its
// content read not being the description's, it never refutes a value).
#define QX_DEFINE_CODEC_TEXT(T, D)                                                                       \
  bool Codec<T>::refutes(::qx::json::Scanner&, ::qx::schema::Road, bool) { return false; }             \
  std::optional<::qx::schema::Content> Codec<T>::reduced(::qx::json::Scanner&, ::qx::schema::Road) {      \
    return std::nullopt;                                                                                 \
  }                                                                                                      \
  ::qx::schema::Status Codec<T>::content_read_text(::qx::schema::detail::ContentWalk& w,                \
                                                   ::qx::schema::Road road) {                           \
    return ::qx::schema::detail::content_read_built<T, Codec<T>>(w, road);                              \
  }                                                                                                      \
  QX_DEFINE_CODEC_WRITERS(T, D)

#define QX_DEFINE_CODEC_WRITERS(T, D)                                                                    \
  void Codec<T>::write_text(std::string& out, const T& v) { ::qx::schema::write_with<D>(out, v); }      \
  void Codec<T>::write_tagged_text(std::string& out, const T& v, std::string_view key, std::string_view tag) { \
    ::qx::schema::write_tagged_with<D>(out, v, key, tag);                                                \
  }                                                                                                      \
  ::qx::schema::Status Codec<T>::read_variant_text(::qx::schema::TextIn in, T& out,                     \
                                                   const ::qx::schema::VariantText& vt) {               \
    return ::qx::schema::read_variant_text_with<D>(in, out, vt);                                         \
  }
