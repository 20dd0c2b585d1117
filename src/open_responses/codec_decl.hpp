// Declares the Codec of a type whose description lives in a family's .cpp
// file, so that other files can read and write the type without
// instantiating its record templates again.
#pragma once

#include "schema/codec.hpp"

#define QX_DECLARE_CODEC(T)                                                                       \
  template <>                                                                                     \
  struct Codec<T> {                                                                               \
    static ::qx::schema::Status read(::qx::schema::TextIn in, T& out);                            \
    static ::qx::schema::Status read(const ::qx::schema::Content& c, T& out, ::qx::schema::Road r); \
    static ::qx::json::Value write(const T& v);                                                   \
  }

// Defines the three functions of a declared Codec by handing them to the
// description D.
#define QX_DEFINE_CODEC(T, D)                                                                                   \
  ::qx::schema::Status Codec<T>::read(::qx::schema::TextIn in, T& out) { return D::read(in, out); }             \
  ::qx::schema::Status Codec<T>::read(const ::qx::schema::Content& c, T& out, ::qx::schema::Road r) {           \
    return D::read(c, out, r);                                                                                  \
  }                                                                                                             \
  ::qx::json::Value Codec<T>::write(const T& v) { return D::write(v); }
