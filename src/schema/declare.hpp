// Declaring a codec in a header while its description stays in a .cpp file:
// other files read and write the type without instantiating its record
// templates again, which keeps builds short.
//
//   header, in namespace qx::schema:   QX_DECLARE_CODEC(TextConfig);
//   .cpp, in namespace qx::schema:     QX_DEFINE_CODEC(TextConfig, TextConfigDescription)
#pragma once

#include "schema/codec.hpp"

#define QX_DECLARE_CODEC(T)                                                                           \
  template <>                                                                                         \
  struct Codec<T> {                                                                                   \
    static ::qx::schema::Status read(::qx::schema::TextIn in, T& out);                                \
    static ::qx::schema::Status read(const ::qx::schema::Content& c, T& out, ::qx::schema::Road road); \
    static ::qx::json::Value write(const T& v);                                                       \
  }

#define QX_DEFINE_CODEC(T, D)                                                                            \
  ::qx::schema::Status Codec<T>::read(::qx::schema::TextIn in, T& out) { return D::read(in, out); }      \
  ::qx::schema::Status Codec<T>::read(const ::qx::schema::Content& c, T& out, ::qx::schema::Road road) { \
    return D::read(c, out, road);                                                                        \
  }                                                                                                      \
  ::qx::json::Value Codec<T>::write(const T& v) { return D::write(v); }
