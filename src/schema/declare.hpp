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
// A declared codec exports two functions: its reader and the text writer
// (with a union's tag member `,"key":"tag"` merged in when one is given). A
// tagged union's alternative is read by its record's description, in the
// file that describes the union (a declared codec is no alternative).
#pragma once

#include "schema/codec_decl.hpp"

#define QX_DECLARE_CODEC(T)                                                                      \
  template <>                                                                                    \
  struct Codec<T> {                                                                              \
    static ::qx::schema::Status read(const ::qx::schema::TextIn& in, T& out);                    \
    static void write_text(::qx::json::Out& out, const T& v, std::string_view member = {});      \
    static ::qx::json::Value write(const T& v) {                                                 \
      return ::qx::schema::detail::value_of_text([&](::qx::json::Out& s) { write_text(s, v); }); \
    }                                                                                            \
  }

#define QX_DEFINE_CODEC(T, D)                                                                     \
  ::qx::schema::Status Codec<T>::read(const ::qx::schema::TextIn& in, T& out) { return D::read(in, out); } \
  void Codec<T>::write_text(::qx::json::Out& out, const T& v, std::string_view member) {          \
    if (member.empty()) ::qx::schema::write_with<D>(out, v);                                      \
    else ::qx::schema::write_tagged_with<D>(out, v, member);                                      \
  }
