// The codec of a json::RawRunList: a list of a union with a form that keeps
// any JSON value whole as read (json::RawValue). Each element is read by the
// union's own codec and appended to the list, which packs the kept values
// that are no objects into runs.
// Results, errors and their positions are the plain list's (the same reads
// in the same order); written, a run gives its elements' texts joined by
// commas with one append, so the output is the plain list's too.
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

  // ListCodec's reader, element for element.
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
