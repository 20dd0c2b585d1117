// Unions whose variants are read from a JSON value by looking their members
// up, for records whose rules are lenient (tool definitions):
//
//   using ToolDesc = LookupTagged<Tool, "Tool", "type", Names<"function", "custom">, rules::buffered,
//                                 Alt<"function", FunctionTool, FunctionToolDesc>, ...>;
//
// The value is read whole first, as its canonical text (one string, no
// tree), and its members are found by name in that text. A missing tag
// member, or one that is not a string, is a missing field; the tag selects
// its alternative as in a tagged union (further tags and prefixes included),
// and an unknown tag fails naming `Listed`. The variant's members are looked
// up in declaration order, so the first failing one in that order is
// reported: missing or null optional members are absent, a WrongKindAbsent
// member of a kind its codec never reads counts as absent (a required one is
// then missing), a free value kept as text takes the member's text, any
// other member is read strictly on road R from the member's value, and the
// Kept member takes every other member less the tag. The canonical text
// holds what the value tree held (the last of a repeated name, numbers and
// strings as the tree has them), so every result and error is the one the
// tree gave. Writing is the tagged union's.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace qx::schema {

// The alternatives' names as an unknown-tag error lists them.
template <Lit... Ns>
struct Names {
  static constexpr std::array<std::string_view, sizeof...(Ns)> names = {Ns.view()...};
};

namespace detail {

// The kind of a canonical text, from its first byte.
inline unsigned shape_of_text(std::string_view v) {
  switch (v[0]) {
    case 'n': return shape::Null;
    case 't':
    case 'f': return shape::Bool;
    case '"': return shape::Text;
    case '[': return shape::List;
    case '{': return shape::Object;
    default: return shape::Number;
  }
}

// Codecs that take a member's canonical text as a free value.
template <class C>
constexpr bool raw_member_coder =
    std::is_same_v<C, Codec<json::RawValue>> || std::is_same_v<C, Codec<std::optional<json::RawValue>>>;

template <class F, class T>
Status lookup_member(const json::RawValue& obj, T& out, Rules r) {
  if constexpr ((F::flags & Kept) != 0) {
    return {};
  } else {
    std::optional<std::string_view> m = obj.find_text(F::name);
    if constexpr ((F::flags & WrongKindAbsent) != 0) {
      if (m && !(shape_of_text(*m) & shape_of<typename F::Coder>())) m.reset();
    }
    if (!m) {
      if constexpr (F::optional || (F::flags & Default) != 0) return {};
      else return fail(json::missing_field(F::name));
    }
    // A free value kept as text takes the member's text as it is (null
    // absent where optional); any other codec reads the member through a
    // its canonical text as content.
    if constexpr (raw_member_coder<typename F::Coder>) {
      if (shape_of_text(*m) == shape::Null && F::optional) F::get(out) = {};
      else F::get(out) = json::RawValue::from_canonical(std::string(*m));
      return {};
    } else {
      return read_content_text<typename F::Coder>(*m, F::get(out), r);
    }
  }
}

// The members not named by the description, less the tag, into the Kept
// member (when there is one), names ascending: a free value kept as text
// takes them as one object text (left null when there are none), a map by
// name takes the values as trees.
template <class D, class F, class T>
void keep_members(const json::RawValue& obj, T& out, std::string_view tag_key) {
  if constexpr ((F::flags & Kept) != 0) {
    auto& kept = F::get(out);
    constexpr bool as_text = std::is_same_v<std::remove_cvref_t<decltype(kept)>, json::RawValue>;
    auto taken = [&](const std::string& name) { return name != tag_key && D::find(name) == D::N; };
    std::string text;
    if constexpr (as_text) {
      // Sized first, so that a large member is copied once into a text of
      // its own size.
      std::size_t size = 1;
      std::string spelt;
      obj.for_each_member([&](std::string& name, std::string_view value) {
        if (!taken(name)) return;
        spelt.clear();
        json::write_string(spelt, name);
        size += spelt.size() + value.size() + 2;
      });
      text.reserve(size);
    }
    obj.for_each_member([&](std::string& name, std::string_view value) {
      if (!taken(name)) return;
      if constexpr (as_text) {
        text += text.empty() ? '{' : ',';
        json::write_string(text, name);
        text += ':';
        text += value;
      } else {
        kept.insert_or_assign(name, json::RawValue::from_canonical(std::string(value)).value());
      }
    });
    if constexpr (as_text)
      if (!text.empty()) kept = json::RawValue::from_canonical(std::move(text += '}'));
  }
}

// Whether a variant's members are all texts, flags, free values kept whole
// or the optional members above, with no Kept member: for those the strict text road, when it reads
// the object, gives what the lookups give (a repeated member, a wrong kind or
// a missing name fails it, and the value road then decides).
template <class C>
constexpr bool plain_lookup_coder =
    std::is_same_v<C, Codec<std::string>> || std::is_same_v<C, Codec<std::optional<std::string>>> ||
    std::is_same_v<C, Codec<bool>> || std::is_same_v<C, Codec<std::optional<bool>>> ||
    std::is_same_v<C, Codec<json::Value>> || std::is_same_v<C, Codec<std::optional<json::Value>>> ||
    std::is_same_v<C, Codec<json::RawValue>> || std::is_same_v<C, Codec<std::optional<json::RawValue>>>;

}  // namespace detail

// Whether T's codec, where it reads a value from text, reads what it reads
// from that value on the value road: a description that knows so for a
// record it declares says so here, so that lookups taking it as an optional
// member may be read from text as well.
template <class T>
constexpr bool text_reads_as_value = false;

namespace detail {

// Optional members read on the value road that the text road reads alike:
// unit enumerations (a string, or one member whose value is null, on both
// roads) and the records declared so above.
template <class C>
constexpr bool optional_lookup_coder = false;
template <class T>
constexpr bool optional_lookup_coder<Codec<std::optional<T>>> =
    text_reads_as_value<T> || requires { Codec<T>::names, Codec<T>::name_of(T{}); };
// Required members holding a record declared so above: missing, null or of
// another kind, the text road fails and the value road decides.
template <class C>
constexpr bool record_lookup_coder = false;
template <class T>
constexpr bool record_lookup_coder<Codec<T>> = text_reads_as_value<T>;
template <class... Fs>
constexpr bool plain_lookup_fields(std::tuple<Fs...>*) {
  return (((plain_lookup_coder<typename Fs::Coder> || optional_lookup_coder<typename Fs::Coder> ||
            record_lookup_coder<typename Fs::Coder>) &&
           (Fs::flags & Kept) == 0) &&
          ...);
}

}  // namespace detail

// Whether a record description's members all read from text as they read
// from a JSON value on every road: texts, flags, free values kept whole,
// unit enumerations and records declared so, none keeping unknown members.
// Its text road then reads what its value road reads (a repeated member
// fails the text road only), so a description may declare its record
// text_reads_as_value with it.
template <class D>
constexpr bool reads_as_value_members = detail::plain_lookup_fields(static_cast<typename D::Fields*>(nullptr));

namespace detail {

template <class D, class T, class... Fs>
Status lookup_record(const json::RawValue& obj, T& out, Rules r, std::string_view tag_key, std::tuple<Fs...>*) {
  Status st;
  (void)((st = lookup_member<Fs>(obj, out, r)) && ...);
  if (!st) return st;
  (keep_members<D, Fs>(obj, out, tag_key), ...);
  return {};
}

}  // namespace detail

template <class U, Lit Name, Lit TagKey, class Listed, Rules R, class... Alts>
struct LookupTagged : Tagged<U, Name, TagKey, Catch::None, Alts...> {
  using Base = Tagged<U, Name, TagKey, Catch::None, Alts...>;
  using Union = U;

  template <std::size_t I>
  static Status read_alt(const json::RawValue& obj, U& out) {
    using A = std::tuple_element_t<I, std::tuple<Alts...>>;
    using D = typename A::Coder;
    return detail::lookup_record<D>(obj, out.template emplace<I>(), R, TagKey.view(),
                                    static_cast<typename D::Fields*>(nullptr));
  }
  using Reader = Status (*)(const json::RawValue&, U&);
  template <std::size_t... I>
  static constexpr std::array<Reader, sizeof...(Alts)> make_readers(std::index_sequence<I...>) {
    return {&read_alt<I>...};
  }
  static constexpr std::array<Reader, sizeof...(Alts)> readers = make_readers(std::index_sequence_for<Alts...>{});

  // Reads from a value's canonical text, its members found by name.
  static Status read_raw(const json::RawValue& v, U& out) {
    std::optional<std::string_view> tag = v.find_text(TagKey.view());
    if (!tag || detail::shape_of_text(*tag) != shape::Text) return fail(json::missing_field(TagKey.view()));
    json::Value name = json::RawValue::from_canonical(std::string(*tag)).value();
    detail::TagSpec spec = Base::spec();
    spec.catch_last = false;
    auto idx = detail::match_tag(name.as_string(), spec);
    if (!idx) return fail(json::unknown_variant(name.as_string(), Listed::names));
    return readers[*idx](v, out);
  }
  static constexpr std::array<bool, sizeof...(Alts)> plain = {
      detail::plain_lookup_fields(static_cast<typename Alts::Coder::Fields*>(nullptr))...};

  static constexpr bool any_plain = [] {
    for (bool p : plain)
      if (p) return true;
    return false;
  }();

  // The fast road: an object whose string tag (the first tag member, found
  // by a search when it is not the first member) selects a plain variant is
  // read straight from the text, quietly and with strict skips. Anything
  // else (a repeated tag, a repeated member, a kind the lookups would drop,
  // any error) rewinds to the value road, so results and errors are the
  // value road's.
  static bool read_text_fast(const TextIn& in, U& out) {
    if constexpr (!any_plain) {
      return false;
    } else {
      auto& sc = in.sc;
      if (sc.peek_ws() != '{') return false;
      auto start = sc.mark();
      json::Scanner::StrictSkips strict(sc);
      auto found = Base::find_tag(sc, false);
      if (found && plain[found->idx] && Base::read_variant(in, out, *found, R)) return true;
      sc.reset(start);
      return false;
    }
  }

  // The general road from text: the value read whole as canonical text
  // (its errors and positions are the value reader's), then looked up.
  static Status read_through_value(const TextIn& in, U& out) {
    auto v = json::read_raw_value(in.sc);
    if (!v) return fail(std::move(v.error()));
    return read_raw(*v, out);
  }
  static Status read(const TextIn& in, U& out) {
    if (read_text_fast(in, out)) return {};
    return read_through_value(in, out);
  }

};

}  // namespace qx::schema
