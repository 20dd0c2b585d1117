// The codec of a json::RawRunList: a list of a union with a form that keeps
// any JSON value whole (json::RawValue), which packs the kept values that are
// no objects into runs. It reads and writes what the plain list does, a run
// written with one append.
#pragma once

#include <cstdint>
#include <string_view>

#include "json/raw_run.hpp"
#include "json/raw_value.hpp"
#include "schema/codec.hpp"

namespace qx::schema {

template <class U, class C = Codec<U>>
struct RawRunListCodec {
  using List = json::RawRunList<U>;

  static Status read(const TextIn& in, List& out) {
    return read_list_text<U, C>(in, out, [&](U&& v) { out.push_back(std::move(v)); });
  }
  static void write_text(json::Out& out, const List& v) {
    out += '[';
    bool first = true;
    auto comma = [&] {
      if (!first) out += ',';
      first = false;
    };
    v.for_each_part(
        [&](const U& e) {
          comma();
          write_with<C>(out, e);
        },
        [&](std::string_view joined, std::uint64_t) {
          comma();
          out += joined;
        });
    out += ']';
  }

  static constexpr unsigned shape = shape::List;
  static constexpr bool exact = exact_of<C>();
};

}  // namespace qx::schema
