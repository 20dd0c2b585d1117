// Declares the codec of a Chat Completions type whose description lives in a
// .cpp file of this family, so that other files can read and write it
// without instantiating the description's templates again.
#pragma once

#include "schema/codec.hpp"

#define QX_CHAT_DECLARE_CODEC(T)                                          \
  template <>                                                             \
  struct Codec<T> {                                                       \
    static Status read(TextIn in, T& out);                                \
    static Status read(const Content& c, T& out, Road road);              \
    static json::Value write(const T& v);                                 \
  }

// Defines the three functions of a declared codec by forwarding to a
// description.
#define QX_CHAT_DEFINE_CODEC(T, Desc)                                                         \
  Status Codec<T>::read(TextIn in, T& out) { return Desc::read(in, out); }                    \
  Status Codec<T>::read(const Content& c, T& out, Road road) { return Desc::read(c, out, road); } \
  json::Value Codec<T>::write(const T& v) { return Desc::write(v); }
