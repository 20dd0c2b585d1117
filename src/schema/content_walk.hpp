// A content road's outcome from text. A codec's read of buffered content
// (Codec<T>::read(content, out, road)) is found here by walking the text of
// the well-formed value the content would be built from, in the order the
// content read visits it, without building the content wherever the walk
// follows the codec: records, lists and optionals read generically, free
// values (which read any content), tagged unions (the tag member read, then a record variant walked in place),
// untagged unions (each form walked in turn), unions read on one content
// road (walked on that road), maps (each value walked), unions whose
// variants are looked up in their value (through their own walk, which
// builds no content), plain scalars and enumerations, which name an array's
// kind only (so an empty one stands in for it), and declared codecs through
// their descriptions. Any other codec
// reads the content of its own value, built then; a scalar is small and is
// always read as content. So the outcome is the content read's, result and
// error text alike, while what is held is at most the content of one value
// the walk cannot follow.
//
// A reader that must give the error of reading a big value's content (a
// stream event read as its JSON value) walks its canonical text instead of
// building the tree.
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "schema/codec.hpp"
#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/union.hpp"

namespace qx::schema::detail {

// One walk over a text. A scanner failure (text that is not well-formed)
// sets `doubt`: the walk's outcome then says nothing.
struct ContentWalk {
  json::Scanner& sc;
  bool doubt = false;
};

inline Status walk_doubt(ContentWalk& w) {
  w.doubt = true;
  return fall_back();
}

// C's read of the content of the value at the scanner, built whole.
template <class T, class C>
Status content_read_built(ContentWalk& w, Road road) {
  auto c = w.sc.read_content();
  if (!c) return walk_doubt(w);
  T v{};
  return C::read(*c, v, road);
}

// C's read of an empty array or object standing in for the one at the
// scanner (skipped), for codecs that read only its kind.
template <class T, class C>
Status content_read_kind(ContentWalk& w, Road road) {
  int c = w.sc.peek_ws();
  if (!w.sc.skip_value()) return walk_doubt(w);
  Content stand_in = c == '[' ? Content{json::ContentList{}} : Content{json::ContentMembers{}};
  T v{};
  return C::read(stand_in, v, road);
}

template <class T, class C>
Status content_read_text(ContentWalk& w, Road road);

// Unit enumerations, found by deduction like the generic codecs in union.hpp.
template <class E, Lit... Names>
Enum<E, Names...> enum_base_of(const Enum<E, Names...>*);
void enum_base_of(...);
template <class C>
using EnumBase = decltype(enum_base_of(static_cast<const C*>(nullptr)));

// Unions read on one content road whichever brought them, and maps with
// free keys, found by deduction as above.
template <Road R, class D>
struct ContentRoadParts {
  static constexpr Road road = R;
  using Inner = D;
  using Base = ContentRoad<R, D>;
};
template <Road R, class D>
ContentRoadParts<R, D> content_road_parts_of(const ContentRoad<R, D>*);
void content_road_parts_of(...);
template <class C>
using ContentRoadPartsOf = decltype(content_road_parts_of(static_cast<const C*>(nullptr)));
template <class V, class C>
struct MapParts {
  using Item = V;
  using Inner = C;
  using Base = MapCodec<V, C>;
};
template <class V, class C>
MapParts<V, C> map_parts_of(const MapCodec<V, C>*);
void map_parts_of(...);
template <class C>
using MapPartsOf = decltype(map_parts_of(static_cast<const C*>(nullptr)));

template <class T, Lit P, Lit Name, Reports R, class... Fs>
std::string record_expecting_of(const RecordCodec<T, P, Name, R, Fs...>*) {
  return record_expecting(P.view(), Name.view(), sizeof...(Fs));
}
template <class U, Lit Name, class... Fs>
constexpr std::string_view untagged_name_of(const Untagged<U, Name, Fs...>*) {
  return Name.view();
}

template <class Fields, std::size_t... I>
Status walk_field([[maybe_unused]] ContentWalk& w, [[maybe_unused]] Road road, [[maybe_unused]] std::size_t f,
                  std::index_sequence<I...>) {
  Status st;
  (void)((f == I ? (st = content_read_text<typename std::tuple_element_t<I, Fields>::Value,
                                           typename std::tuple_element_t<I, Fields>::Coder>(w, road),
                    true)
                 : false) ||
         ...);
  return st;
}

// Record codec C's read_in_place (the generic one, of its base D) on the
// object or array at the scanner (less the member `skip_key`, or the elements
// before `first`): members in text order, then the missing ones; elements by
// position, then the count.
template <class C>
Status content_read_record(ContentWalk& w, Road road, std::string_view skip_key, std::size_t first) {
  using D = RecordBase<C>;
  using Fields = typename D::Fields;
  constexpr std::size_t N = D::N;
  auto& sc = w.sc;
  int c = sc.peek_ws();
  sc.eat();
  if (c == '{') {
    std::bitset<N == 0 ? 1 : N> seen;
    bool first_member = true;
    std::string scratch;
    while (true) {
      auto more = sc.next_key(first_member);
      if (!more) return walk_doubt(w);
      if (!*more) break;
      auto k = sc.parse_str(scratch);
      if (!k || !sc.parse_colon()) return walk_doubt(w);
      std::size_t idx = (!skip_key.empty() && *k == skip_key) ? N : D::find(*k);
      if (idx == N) {
        if (!sc.skip_value()) return walk_doubt(w);
        continue;
      }
      if (seen[idx]) return fail(json::duplicate_field(D::names[idx]));
      seen[idx] = true;
      if (auto st = walk_field<Fields>(w, road, idx, std::make_index_sequence<N>{}); !st) return st;
    }
    if (!sc.end_map()) return walk_doubt(w);
    return D::check_missing(seen);
  }
  bool first_element = true;
  std::size_t at = 0;
  while (true) {
    auto more = sc.next_element(first_element);
    if (!more) return walk_doubt(w);
    if (!*more) break;
    if (at >= first && at - first < N) {
      if (auto st = walk_field<Fields>(w, road, at - first, std::make_index_sequence<N>{}); !st) return st;
    } else if (!sc.skip_value()) {
      return walk_doubt(w);
    }
    ++at;
  }
  if (!sc.end_seq()) return walk_doubt(w);
  std::size_t given = at > first ? at - first : 0;
  for (std::size_t i = given; i < N; ++i)
    if (!FieldFacts<Fields>::may_end[i])
      return fail(json::invalid_length(i, record_expecting_of(static_cast<const D*>(nullptr))));
  if (given > N) {
    if (road == Road::Value) return fail(json::invalid_length(given, "fewer elements in array"));
    return fail(json::invalid_length(given, elements_in_sequence(N)));
  }
  return {};
}

// A tag value's content: whole for a scalar, an empty one of its kind for an
// array or object (a tag of either kind is named by its kind only).
inline std::optional<Content> walk_tag_value(ContentWalk& w) {
  int c = w.sc.peek_ws();
  if (c == '[' || c == '{') {
    if (!w.sc.skip_value()) return std::nullopt;
    return c == '[' ? Content{json::ContentList{}} : Content{json::ContentMembers{}};
  }
  auto v = w.sc.read_content();
  if (!v) return std::nullopt;
  return std::move(*v);
}

// Tagged union B's read_one<I> (U its union type, read by codec C) on the
// value at `start`, less the tag member or the elements before `first`.
template <class U, class C, class B, std::size_t I>
Status content_read_alt(ContentWalk& w, Road road, json::Scanner::Mark start, std::string_view skip_key,
                        std::size_t first) {
  using Alts = typename B::Alternatives;
  using A = std::tuple_element_t<I, Alts>;
  auto& sc = w.sc;
  sc.reset(start);
  if constexpr (B::catch_rule == Catch::Last && I + 1 == std::tuple_size_v<Alts>) {
    // The unit catch-all: an array form holds nothing after its tag.
    if (sc.peek_ws() != '[') return sc.skip_value() ? Status{} : walk_doubt(w);
    sc.eat();
    bool first_element = true;
    std::size_t n = 0;
    while (true) {
      auto more = sc.next_element(first_element);
      if (!more) return walk_doubt(w);
      if (!*more) break;
      if (!sc.skip_value()) return walk_doubt(w);
      ++n;
    }
    if (!sc.end_seq()) return walk_doubt(w);
    if (n > first) return fail(json::invalid_length(n - first, elements_in_sequence(0)));
    return {};
  } else if constexpr (has_record_base<typename A::Coder>) {
    if (same_in_place<typename A::Coder>())
      return content_read_record<typename A::Coder>(w, Road::Buffered, skip_key, first);
    return content_read_built<U, C>(w, road);
  } else {
    return content_read_built<U, C>(w, road);
  }
}

// Tagged union B's content read (tagged_tag_of_content, then the variant)
// on the object or array at the scanner.
template <class U, class C, class B>
Status content_read_tagged(ContentWalk& w, Road road) {
  constexpr auto spec = B::spec();
  using Alts = typename B::Alternatives;
  auto& sc = w.sc;
  auto start = sc.mark();
  int c = sc.peek_ws();
  sc.eat();
  std::optional<std::size_t> idx;
  if (c == '{') {
    bool first_member = true;
    std::string scratch;
    while (true) {
      auto more = sc.next_key(first_member);
      if (!more) return walk_doubt(w);
      if (!*more) break;
      auto k = sc.parse_str(scratch);
      if (!k || !sc.parse_colon()) return walk_doubt(w);
      if (*k != spec.tag_key) {
        if (!sc.skip_value()) return walk_doubt(w);
        continue;
      }
      if (idx) return fail(json::duplicate_field(spec.tag_key));
      auto value = walk_tag_value(w);
      if (!value) return walk_doubt(w);
      json::ContentMembers tag;
      tag.push_back(json::ContentMember{std::string(spec.tag_key), std::move(*value)});
      auto t = tagged_tag_of_content(Content{std::move(tag)}, road, spec);
      if (!t) return fail(std::move(t.error()));
      idx = *t;
    }
    if (!idx) return fail(json::missing_field(spec.tag_key));
  } else {
    bool first_element = true;
    auto more = sc.next_element(first_element);
    if (!more) return walk_doubt(w);
    if (!*more) return fail(json::missing_field(spec.tag_key));
    auto value = walk_tag_value(w);
    if (!value) return walk_doubt(w);
    json::ContentList tag;
    tag.push_back(std::move(*value));
    auto t = tagged_tag_of_content(Content{std::move(tag)}, road, spec);
    if (!t) return fail(std::move(t.error()));
    idx = *t;
  }
  using AltReader = Status (*)(ContentWalk&, Road, json::Scanner::Mark, std::string_view, std::size_t);
  static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<AltReader, sizeof...(I)>{&content_read_alt<U, C, B, I>...};
  }(std::make_index_sequence<std::tuple_size_v<Alts>>{});
  if (c == '[') return readers[*idx](w, road, start, {}, 1);
  return readers[*idx](w, road, start, spec.tag_key, 0);
}

// Untagged union B's content read: each form on the attempt road, the first
// that reads winning; else the mismatch.
template <class B, std::size_t I>
bool walk_form(ContentWalk& w, json::Scanner::Mark start) {
  using F = std::tuple_element_t<I, typename B::FormList>;
  w.sc.reset(start);
  auto st = content_read_text<typename F::type, typename F::Coder>(w, Road::Attempt);
  return st || w.doubt;
}
template <class B>
Status content_read_untagged(ContentWalk& w) {
  auto start = w.sc.mark();
  bool read = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (walk_form<B, I>(w, start) || ...);
  }(std::make_index_sequence<std::tuple_size_v<typename B::FormList>>{});
  if (w.doubt) return fall_back();
  if (read) return {};
  w.sc.reset(start);
  if (!w.sc.skip_value()) return walk_doubt(w);
  return fail(json::untagged_mismatch(untagged_name_of(static_cast<const B*>(nullptr))));
}

// C's read (the type T) of the content of the value at the scanner, which
// the walk leaves after the value when the read succeeds.
template <class T, class C>
Status content_read_text(ContentWalk& w, Road road) {
  int c = w.sc.peek_ws();
  if (c != '[' && c != '{') return content_read_built<T, C>(w, road);
  if constexpr (plain_scalar_codec<C>) {
    return content_read_kind<T, C>(w, road);
  } else if constexpr (requires { C::walk_lookup(w); }) {
    // A union whose variants are looked up in the value's canonical text,
    // through its own walk where its content read is that union's.
    if constexpr (comparable_read<C, typename C::LookupBase, T>)
      if (same_read<C, typename C::LookupBase, T>()) return C::walk_lookup(w);
    return content_read_built<T, C>(w, road);
  } else if constexpr (std::is_same_v<C, Codec<json::Value>> || std::is_same_v<C, Codec<json::RawValue>>) {
    // A free value reads any content.
    return w.sc.skip_value() ? Status{} : walk_doubt(w);
  } else if constexpr (requires { C::content_read_text(w, road); }) {
    // A declared codec (or one that reads content as it does), through its
    // description.
    if constexpr (comparable_read<C, Codec<T>, T>)
      if (same_read<C, Codec<T>, T>()) return C::content_read_text(w, road);
    return content_read_built<T, C>(w, road);
  } else {
    using List = ListPartsOf<C>;
    using Opt = OptPartsOf<C>;
    using TaggedB = TaggedBase<C>;
    using UntaggedB = UntaggedBase<C>;
    using RoadParts = ContentRoadPartsOf<C>;
    using Map = MapPartsOf<C>;
    // An enumeration names an array's kind only, and so do the item-level
    // enumerations; a list names an object's.
    if (fails_on_kind<T, C>(c)) return content_read_kind<T, C>(w, road);
    if constexpr (comparable_read<C, typename BaseOfParts<RoadParts>::type, T>) {
      // A union read on one road whichever brought it.
      if (same_read<C, typename BaseOfParts<RoadParts>::type, T>())
        return content_read_text<T, typename RoadParts::Inner>(w, RoadParts::road);
    }
    if constexpr (comparable_read<C, typename BaseOfParts<Map>::type, T>) {
      // A map names an array's kind only; an object's members are read in
      // text order, each value by the map's codec.
      if (same_read<C, typename BaseOfParts<Map>::type, T>()) {
        if (c == '[') return content_read_kind<T, C>(w, road);
        auto& sc = w.sc;
        sc.eat();
        bool first = true;
        std::string scratch;
        while (true) {
          auto more = sc.next_key(first);
          if (!more) return walk_doubt(w);
          if (!*more) break;
          if (!sc.parse_str(scratch) || !sc.parse_colon()) return walk_doubt(w);
          if (auto st = content_read_text<typename Map::Item, typename Map::Inner>(w, road); !st) return st;
        }
        return sc.end_map() ? Status{} : walk_doubt(w);
      }
    }
    if constexpr (comparable_read<C, typename BaseOfParts<Opt>::type, T>) {
      if (same_read<C, typename BaseOfParts<Opt>::type, T>())
        return content_read_text<typename Opt::Item, typename Opt::Inner>(w, road);
    }
    if constexpr (comparable_read<C, typename BaseOfParts<List>::type, T>) {
      if (same_read<C, typename BaseOfParts<List>::type, T>()) {
        if (c == '{') return content_read_kind<T, C>(w, road);
        auto& sc = w.sc;
        sc.eat();
        bool first = true;
        while (true) {
          auto more = sc.next_element(first);
          if (!more) return walk_doubt(w);
          if (!*more) break;
          if (auto st = content_read_text<typename List::Item, typename List::Inner>(w, road); !st) return st;
        }
        return sc.end_seq() ? Status{} : walk_doubt(w);
      }
    }
    if constexpr (has_record_base<C> && comparable_read<C, RecordBase<C>, T>) {
      if (same_in_place<C>() && same_read<C, RecordBase<C>, T>()) return content_read_record<C>(w, road, {}, 0);
    }
    if constexpr (comparable_read<C, TaggedB, T>) {
      if (same_read<C, TaggedB, T>()) return content_read_tagged<T, C, TaggedB>(w, road);
    }
    if constexpr (comparable_read<C, UntaggedB, T>) {
      if (same_read<C, UntaggedB, T>()) return content_read_untagged<UntaggedB>(w);
    }
    return content_read_built<T, C>(w, road);
  }
}

template <class T, class D>
Status content_read_as(ContentWalk& w, Road road) {
  return content_read_text<T, D>(w, road);
}

}  // namespace qx::schema::detail
