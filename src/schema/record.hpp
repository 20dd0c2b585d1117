// Records: a description lists the members (Field, field.hpp) and the
// record's name; the reader takes a record from an object by name or from an
// array by position.
//
//   template <> struct Codec<TextConfig>
//       : Record<TextConfig, "TextConfig", Reports::Yes,
//                Field<"format", &TextConfig::format>,
//                Field<"verbosity", &TextConfig::verbosity>> {};
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "schema/codec.hpp"
#include "schema/field.hpp"

namespace qx::schema {

// The generic record reader and writer; Prefix is "struct " or "struct
// variant " (a union's variant).
template <class T, Lit Prefix, Lit Name, Reports Report, class... Fs>
struct RecordCodec {
  static constexpr std::size_t N = sizeof...(Fs);
  static constexpr std::string_view names[N == 0 ? 1 : N] = {Fs::name...};
  using Fields = std::tuple<Fs...>;
  // A member keeps the unknown members (written merged in).
  static constexpr bool has_kept = (((Fs::flags & Kept) != 0) || ... || false);
  static_assert((((Fs::flags & Kept) != 0) + ... + 0) <= 1, "one member keeps the unknown members");

  static std::string expecting() {
    std::string s(Prefix.view());
    s += Name.view();
    return s;
  }

  // For records of more than 6 members, a name is compared with those of its
  // length only: `by_length` lists the member indexes (but the kept one) by
  // length, names of length L from `starts[L]` to `starts[L + 1]`.
  static constexpr std::size_t longest = [] {
    std::size_t m = 0;
    for (std::size_t i = 0; i < N; ++i) m = std::max(m, names[i].size());
    return m;
  }();
  struct LengthIndex {
    std::array<std::size_t, N == 0 ? 1 : N> by_length{};
    std::array<std::size_t, longest + 2> starts{};
  };
  static constexpr LengthIndex length_index = [] {
    constexpr bool kept[N == 0 ? 1 : N] = {((Fs::flags & Kept) != 0)...};
    LengthIndex x;
    std::size_t n = 0;
    for (std::size_t len = 0; len <= longest; ++len) {
      x.starts[len] = n;
      for (std::size_t i = 0; i < N; ++i)
        if (!kept[i] && names[i].size() == len) x.by_length[n++] = i;
    }
    x.starts[longest + 1] = n;
    return x;
  }();

  // A wire name's member; the member that keeps unknown ones has none.
  static std::size_t find(std::string_view key) {
    constexpr bool kept[N == 0 ? 1 : N] = {((Fs::flags & Kept) != 0)...};
    if constexpr (N > 6) {
      if (key.size() > longest) return N;
      for (std::size_t k = length_index.starts[key.size()]; k < length_index.starts[key.size() + 1]; ++k) {
        std::size_t i = length_index.by_length[k];
        if (detail::same_bytes(names[i].data(), key.data(), key.size())) return i;
      }
      return N;
    } else {
      for (std::size_t i = 0; i < N; ++i)
        if (detail::same_name(names[i], key) && !kept[i]) return i;
      return N;
    }
  }

  // Member `idx` (below N) read by its codec.
  template <std::size_t I = 0>
  [[gnu::always_inline]] static Status read_text_field([[maybe_unused]] std::size_t idx,
                                                       [[maybe_unused]] const TextIn& in, [[maybe_unused]] T& out) {
    if constexpr (N == 0) {
      return {};
    } else {
      using F = std::tuple_element_t<I, std::tuple<Fs...>>;
      if constexpr (I + 1 == N) {
        return F::Coder::read(in, F::get(out));
      } else {
        if (idx == I) return F::Coder::read(in, F::get(out));
        return read_text_field<I + 1>(idx, in, out);
      }
    }
  }

  // Which members must occur (neither optional, nor defaulted, nor kept).
  static constexpr bool required[N == 0 ? 1 : N] = {(!Fs::optional && (Fs::flags & (Default | Kept)) == 0)...};
  // The first required member (in declaration order) that did not occur.
  static Status check_missing(const std::bitset<N == 0 ? 1 : N>& seen) {
    if constexpr (N <= 64) {
      constexpr std::uint64_t required_bits = [] {
        std::uint64_t b = 0;
        for (std::size_t i = 0; i < N; ++i)
          if (required[i]) b |= std::uint64_t{1} << i;
        return b;
      }();
      if (std::uint64_t missing = required_bits & ~static_cast<std::uint64_t>(seen.to_ullong()))
        return fail(json::missing_field(names[std::countr_zero(missing)]));
      return {};
    } else {
      for (std::size_t i = 0; i < N; ++i)
        if (!seen[i] && required[i]) return fail(json::missing_field(names[i]));
      return {};
    }
  }

  // Members that a value of a kind their codec never reads leaves absent.
  static constexpr bool any_wrong_kind_absent = (((Fs::flags & WrongKindAbsent) != 0) || ... || false);
  static constexpr bool (*absent_kind[N == 0 ? 1 : N])(int) = {&Fs::absent_kind...};

  // The members from the current position to the object's end (the closing
  // brace is the caller's), or a union's array form's elements. A union's
  // tag member is left out; an unknown member goes to the kept member, where
  // there is one (in reading order).
  static Status read_variant_text(const TextIn& in, T& out, const VariantText& vt) {
    if (vt.elements) return read_elements_text(in, out, vt.first);
    constexpr bool kept[N == 0 ? 1 : N] = {((Fs::flags & Kept) != 0)...};
    auto& sc = in.sc;
    std::bitset<N == 0 ? 1 : N> seen;
    std::string scratch;
    bool first = vt.first;
    bool tag_met = vt.tag_seen;
    // A likely name is never the union's tag (left out below).
    std::size_t tag_member = vt.tag_key.empty() ? N : find(vt.tag_key);
    std::size_t previous = N;
    while (true) {
      auto more = sc.next_key(first);
      if (!more) return fail(std::move(more.error()));
      if (!*more) break;
      std::size_t idx = N;
      std::string_view key;
      // A member met before goes the full road, which reports the repeat.
      auto takes = [&](std::size_t g) __attribute__((always_inline)) {
        return g < N && !kept[g] && g != tag_member && !seen[g] && sc.take_name(names[g]);
      };
      std::size_t g = N;
      if (takes(likely_next[previous].sorted)) g = likely_next[previous].sorted;
      else if (takes(likely_next[previous].declared)) g = likely_next[previous].declared;
      if (g < N) {
        idx = g;
        key = names[g];
      } else {
        auto k = sc.parse_str(scratch);
        if (!k) return fail(std::move(k.error()));
        if (!vt.tag_key.empty() && detail::same_name(*k, vt.tag_key)) {
          if (tag_met) return fail(json::duplicate_field(vt.tag_key));
          tag_met = true;
          if (auto st = sc.parse_colon(); !st) return st;
          // The union read this tag's value to choose the variant; any
          // other is a fault of the look-ahead.
          sc.peek_ws();
          if (sc.position() != vt.tag_at)
            return fail(json::internal_error("a variant met a tag the union did not read"));
          sc.skip_to(vt.tag_end);
          continue;
        }
        idx = find(*k);
        if (idx < N && seen[idx]) return fail(json::duplicate_field(names[idx]));
        // The key views the text or this loop's scratch, which no nested read touches.
        key = *k;
        if (auto st = sc.parse_colon(); !st) return st;
      }
      Path p = Path::key_of(in.path, key);
      if (idx == N) {
        if constexpr (has_kept) {
          if (auto st = detail::keep_member(sc, key, kept_of(out)); !st) return st;
        } else if (auto st = record_unknown_field(in, p, static_cast<bool>(Report)); !st) {
          return st;
        }
        continue;
      }
      if constexpr (any_wrong_kind_absent) {
        if (absent_kind[idx](sc.peek_ws())) {
          if (auto st = sc.skip_value(); !st) return st;
          continue;
        }
      }
      seen[idx] = true;
      previous = idx;
      if (auto st = read_text_field(idx, in.at(p), out); !st) return st;
    }
    return check_missing(seen);
  }

  // The elements from the current position to the array's end (the closing
  // bracket is the caller's); not `first` after a union's tag element.
  static Status read_elements_text(const TextIn& in, T& out, bool first = true) {
    auto& sc = in.sc;
    constexpr bool defaulted[N == 0 ? 1 : N] = {Fs::may_end_array...};
    for (std::size_t i = 0; i < N; ++i) {
      auto more = sc.next_element(first);
      if (!more) return fail(std::move(more.error()));
      if (!*more) {
        if (defaulted[i]) continue;
        return fail(json::invalid_length(i, detail::record_expecting(Prefix.view(), Name.view(), N)));
      }
      Path p = Path::index_of(in.path, i);
      if (auto st = read_text_field(i, in.at(p), out); !st) return st;
    }
    // Surplus elements: in a payload's text the closing bracket's check.
    if (in.rules.content) return detail::no_surplus_elements(in, first, N);
    return {};
  }

  static Status read(const TextIn& in, T& out) {
    auto& sc = in.sc;
    int c = sc.peek_ws();
    if (c < 0) return sc.fail_peek("EOF while parsing a value");
    if (c != '{' && c != '[') return fail(sc.peek_invalid_type(expecting()));
    if (auto st = sc.enter(); !st) return st;
    sc.eat();
    Status st = c == '{' ? read_variant_text(in, out, VariantText{}) : read_elements_text(in, out);
    sc.leave();
    auto end = c == '{' ? sc.end_map() : sc.end_seq();
    if (!st) return fail(sc.fix(std::move(st.error())));
    return end;
  }

  // The members in ascending byte order of their names, the written order.
  static constexpr std::array<std::size_t, N> write_order() {
    std::array<std::size_t, N> order{};
    for (std::size_t i = 0; i < N; ++i) order[i] = i;
    for (std::size_t i = 1; i < N; ++i)
      for (std::size_t j = i; j > 0 && names[order[j]] < names[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    return order;
  }
  static constexpr std::array<std::size_t, N> order = write_order();

  // The members likely to follow each member (or to come first, at N): the
  // next by name (sorted text) and the next declared (the services' order).
  // A likely name is compared in place, and used only where the bytes
  // confirm it: the guesses change the speed alone, alike for every payload.
  static_assert(N < 255, "a record has fewer than 255 members");
  struct Likely {
    std::uint8_t sorted = N;
    std::uint8_t declared = N;
  };
  static constexpr std::array<Likely, N + 1> likely_next = [] {
    std::array<Likely, N + 1> t{};
    std::array<std::size_t, N + 1> rank{};
    for (std::size_t k = 0; k < N; ++k) rank[order[k]] = k;
    for (std::size_t prev = 0; prev <= N; ++prev) {
      std::size_t after_sorted = prev == N ? 0 : rank[prev] + 1;
      t[prev].sorted = static_cast<std::uint8_t>(after_sorted < N ? order[after_sorted] : N);
      std::size_t after_declared = prev == N ? 0 : prev + 1;
      t[prev].declared = static_cast<std::uint8_t>(after_declared < N ? after_declared : N);
    }
    return t;
  }();

  // Members From to To of the written order.
  template <std::size_t From, std::size_t To>
  static void write_range([[maybe_unused]] json::Out& out, [[maybe_unused]] const T& v,
                          [[maybe_unused]] bool& first) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (std::tuple_element_t<order[From + K], std::tuple<Fs...>>::write_text(v, out, first), ...);
    }(std::make_index_sequence<To - From>{});
  }
  // A record with kept members: the kept members, the named members over
  // them and the tag (none when tag_key is empty) over both, merged as one
  // JSON value. Only rare records keep members.
  static void write_kept_text(json::Out& out, const T& v, std::string_view tag_key, std::string_view tag) {
    std::string named;
    {
      json::Out text(named);
      text += '{';
      bool first = true;
      write_range<0, N>(text, v, first);
      text += '}';
    }
    detail::write_merged(out, detail::kept_object(kept_of(v)), named, tag_key, tag);
  }
  template <class V>
  static auto& kept_of(V& v) {
    constexpr std::size_t at = [] {
      constexpr bool kept[N == 0 ? 1 : N] = {((Fs::flags & Kept) != 0)...};
      std::size_t i = 0;
      while (!kept[i]) ++i;
      return i;
    }();
    return std::tuple_element_t<at, std::tuple<Fs...>>::get(v);
  }

  static void write_text(json::Out& out, const T& v) {
    if constexpr (has_kept) {
      write_kept_text(out, v, {}, {});
      return;
    }
    out += '{';
    bool first = true;
    write_range<0, N>(out, v, first);
    out += '}';
  }

  // With a union's tag member merged in where its key sorts (replacing a
  // member of that name): `member` is its text after a comma, `,"key":"tag"`,
  // its key `Key` where known when compiled.
  static constexpr std::size_t tag_slot(std::string_view key) {
    for (std::size_t k = 0; k < N; ++k)
      if (!(names[order[k]] < key)) return k;
    return N;
  }
  template <Lit Key = "">
  static void write_tagged_text(json::Out& out, const T& v, std::string_view member) {
    const std::string_view key = Key.view().empty() ? detail::key_of_member(member) : Key.view();
    if constexpr (has_kept) {
      write_kept_text(out, v, key, detail::tag_of_member(member));
      return;
    }
    constexpr std::size_t known = tag_slot(Key.view());
    const std::size_t slot = Key.view().empty() ? tag_slot(key) : known;
    const std::size_t replaced = slot < N && names[order[slot]] == key ? slot : N;
    out += '{';
    bool first = true;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((K == slot ? detail::write_quoted_key(out, member, first) : void(),
        K == replaced ? void() : std::tuple_element_t<order[K], std::tuple<Fs...>>::write_text(v, out, first)),
       ...);
    }(std::make_index_sequence<N>{});
    if (slot == N) detail::write_quoted_key(out, member, first);
    out += '}';
  }

  // A default record whose text and list members own the emptied buffers of
  // `used`'s: a stream's next event read without allocating them again.
  static T recycled(T&& used) {
    T fresh{};
    (recycle_member<Fs>(fresh, used), ...);
    return fresh;
  }
  template <class F>
  static void recycle_member(T& fresh, T& used) {
    using V = typename F::Value;
    if constexpr ((F::flags & Kept) == 0 && (std::is_same_v<V, std::string> || is_vector<V>)) {
      V& to = F::get(fresh);
      V& from = F::get(used);
      if (to.empty() && from.capacity() > to.capacity()) {
        from.clear();
        to.swap(from);
      }
    }
  }

  static constexpr unsigned shape = shape::Object | shape::List;
  // Exact when every member is (a repeated member fails both roads).
  static constexpr bool exact = (exact_of<typename Fs::Coder>() && ... && true);

};

template <class T, Lit Name, Reports Report, class... Fs>
using Record = RecordCodec<T, "struct ", Name, Report, Fs...>;

// The record of a union variant ("struct variant U::V" in error texts).
template <class T, Lit Name, class... Fs>
using VariantRecord = RecordCodec<T, "struct variant ", Name, Reports::No, Fs...>;

}  // namespace qx::schema
