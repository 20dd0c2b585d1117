// Lists of a union with a form that keeps any JSON value whole as read
// (json::RawValue) and, beside its forms, a json::RawRun alternative that no
// form reads. Each element is read by the union's own codec; one read as a
// value kept whole that is no object joins the run at the end of the list (a
// new run when the list ends otherwise or that run is full), so that a long
// stretch of such elements takes about the bytes of its text instead of a
// union apiece.
// Results, errors and their positions are the plain list's (the same reads
// in the same order); written, a run gives its elements' texts joined by
// commas, so the output is the plain list's too.
//
// Objects kept whole stay elements of their own, as consumers look inside
// them (a server tool, a block of another type); every consumer treats a kept
// value that is no object alike whatever it holds, so it can take a run's
// elements in order, counting each for its index.
#pragma once

#include <cstddef>
#include <type_traits>
#include <variant>
#include <vector>

#include "json/raw_run.hpp"
#include "json/raw_value.hpp"
#include "schema/codec.hpp"

namespace qx::schema {

namespace detail {
template <class T, class V>
struct variant_index;
template <class T, class... Ts>
struct variant_index<T, std::variant<Ts...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    for (std::size_t i = 0; i < sizeof...(Ts); ++i)
      if (same[i]) return i;
    return sizeof...(Ts);
  }();
};
}  // namespace detail

// The form of a run in its union: never read (only the list makes runs);
// written as what the list holds for its elements, their texts joined by
// commas. A run lives only inside a list, whose codec writes it.
struct RawRunForm {
  static Status read(TextIn, json::RawRun&) { return fall_back(); }
  static Status read(const View&, json::RawRun&, Road) { return fall_back(); }
  // As a value, outside a list: the array of its elements.
  static json::Value write(const json::RawRun& r) {
    json::Array a;
    r.for_each([&](json::RawValue&& e) { a.push_back(e.value()); });
    return json::Value(std::move(a));
  }
  static void write_text(std::string& out, const json::RawRun& r) { out += r.joined(); }
  static constexpr unsigned shape = 0;
  static constexpr bool exact = true;
};

template <class U, class C = Codec<U>>
struct RawRunList {
  using List = std::vector<U>;
  using V = typename U::variant;
  static constexpr std::size_t raw_index = detail::variant_index<json::RawValue, V>::value;
  static constexpr std::size_t run_index = detail::variant_index<json::RawRun, V>::value;
  static_assert(raw_index < std::variant_size_v<V> && run_index < std::variant_size_v<V>,
                "a list of raw runs holds a union with a raw value and a run");

  // Appends an element read, a value kept whole that is no object to the
  // run at the end (a new one when that run is full).
  static void add(List& out, U&& v) {
    if (v.index() == raw_index) {
      const auto& raw = std::get<raw_index>(v);
      if (!raw.is_object()) {
        if (out.empty() || out.back().index() != run_index ||
            !std::get<run_index>(out.back()).has_room(raw.text().size()))
          out.emplace_back(std::in_place_index<run_index>);
        std::get<run_index>(out.back()).push(raw.text());
        return;
      }
    }
    out.push_back(std::move(v));
  }

  // ListCodec's text road, element for element.
  static Status read(TextIn in, List& out) {
    return read_list_text<U, C>(in, out, [&](U&& v) { add(out, std::move(v)); });
  }
  // ListCodec's view road, without reserving an element for each value
  // (runs take fewer).
  static Status read(const View& c, List& out, Road road) {
    if (!c.is_list()) return fail(json::invalid_type(c.describe(), "a sequence"));
    out.clear();
    auto elements = c.elements();
    for (View e; elements.next(e);) {
      U v{};
      if (auto st = C::read(e, v, road); !st) return st;
      add(out, std::move(v));
    }
    return {};
  }

  static json::Value write(const List& v) {
    json::Array a;
    a.reserve(v.size());
    for (auto& e : v) {
      if (e.index() == run_index)
        std::get<run_index>(e).for_each([&](json::RawValue&& x) { a.push_back(x.value()); });
      else
        a.push_back(C::write(e));
    }
    return json::Value(std::move(a));
  }
  static void write_text(std::string& out, const List& v) {
    out += '[';
    bool first = true;
    for (auto& e : v) {
      if (!first) out += ',';
      first = false;
      if (e.index() == run_index) out += std::get<run_index>(e).joined();
      else write_with<C>(out, e);
    }
    out += ']';
  }

  static constexpr unsigned shape = shape::List;
  static constexpr bool exact = exact_of<C>();
};

}  // namespace qx::schema
