// The record-reading framework: every type that travels in a payload has a
// Codec<T>, which reads it with one reader, on every road, and writes it
// straight to text:
//
//   static json::Status read(const TextIn& in, T& out);
//   static void write_text(json::Out& out, const T& v);
//   static json::Value write(const T& v);  scalars; any other codec's JSON
//                                          value is its text read back
//
// The reader walks text with a scanner. On the text road that is the
// payload's text, read under path tracking: plain records that report
// unknown members append the member's rendered path to the sink. On the
// view roads (see Road) it is the text of a checked value seen through a
// view (json/view.hpp): the value a union reads its variant from, an
// untagged union's form attempts, and JSON values (stream events, collector
// input, viewed as their canonical text, members in key order); errors
// there carry no position, and the few rules that differ by road (surplus
// elements, the forms of a unit value, integer tags) are asked of the road.
// Unions read straight from the text where that gives what the view gives,
// and through a view otherwise (union.hpp). A codec without write_text is
// written through its JSON value.
//
// This header holds the paths, the primitives, lists, optionals, maps and free
// JSON values; records, enumerations and unions have their own headers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/view.hpp"
#include "json/error.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace qx::schema {

using json::Status;
using json::View;

// Text: the payload's text. The others read a checked value through a view.
// Buffered: the value a tagged union reads its variant from (a unit value
// may be an empty object, tags may be integers). Attempt: the value an
// untagged union's form is tried on (a unit value must be null; tags may be
// integers); a tagged union met inside reads its variant on the buffered
// road again. Value: a JSON value (string tags only, "fewer elements in
// array" for surplus elements).
enum class Road : std::uint8_t { Text, Buffered, Value, Attempt };

// A compile-time string, for names in descriptions.
template <std::size_t N>
struct Lit {
  char s[N];
  constexpr Lit(const char (&a)[N]) { std::copy_n(a, N, s); }
  constexpr std::string_view view() const { return {s, N - 1}; }
};

// The location of the value being read: a chain of segments on the stack.
struct Path {
  enum class Kind : std::uint8_t { Root, Index, Key, Optional };
  Kind kind = Kind::Root;
  const Path* parent = nullptr;
  std::uint64_t index = 0;
  std::string_view key;

  static Path index_of(const Path& p, std::uint64_t i) { return Path{Kind::Index, &p, i, {}}; }
  static Path key_of(const Path& p, std::string_view k) { return Path{Kind::Key, &p, 0, k}; }
  static Path optional_of(const Path& p) { return Path{Kind::Optional, &p, 0, {}}; }
};

// "." for the root; segments joined by "." with indexes in decimal and "?"
// for a present optional value.
std::string render_path(const Path& p);

// The unknown member paths of one payload parse, in text order.
using UnknownFieldSink = std::vector<std::string>;

// What a reader reads from: the scanner, the place in the payload, where
// unknown members are reported, and how. Readers take it by const
// reference: passed by value, its 32 bytes went through the stack at every
// codec call, stored a word at a time and loaded back in wider pieces, a
// load that has to wait for the stores.
struct TextIn {
  json::Scanner& sc;
  const Path& path;
  UnknownFieldSink* sink;
  // Reading for the outcome of the text's JSON value (TextThroughValue's
  // fast road): what an untagged union reads through a view is read as that
  // value holds it, a repeated member keeping its last value.
  bool as_value = false;
  // A failure here only sends the caller to another road (an untagged
  // union trying a form whose failure on text it does not trust): a union
  // reader may then fail at once where it would read through a view to
  // find its error.
  bool attempt = false;
  Road road = Road::Text;
  // On a view road, whether the text is canonical (members sorted, each
  // name once), as are its parts.
  bool canonical = false;

  bool viewing() const { return road != Road::Text; }
  TextIn at(const Path& p) const { return TextIn{sc, p, sink, as_value, attempt, road, canonical}; }
  // The same place with nothing reported.
  TextIn quiet() const { return TextIn{sc, path, nullptr, as_value, attempt, road, canonical}; }
};

// On a view road: the value at the scanner as a view (the members the view
// being read leaves out left out of it), the scanner moved past it. Readers
// whose rules on a view road are not the text's (unions, enumerations, free
// values) read through it.
View view_at(const TextIn& in);

namespace detail {
// The scanner and the place that read a view's text on `road`.
struct ViewReading {
  Path root;
  json::Scanner sc;
  TextIn in;
  ViewReading(const View& c, Road road);
  ViewReading(const ViewReading&) = delete;
  ViewReading& operator=(const ViewReading&) = delete;
};
}  // namespace detail

// Reads through a view of a checked value with codec C's reader, on `road`:
// errors carry no position.
template <class C, class T>
Status read_view(const View& c, T& out, Road road) {
  detail::ViewReading r(c, road);
  return C::read(r.in, out);
}

using json::fail;

// Reads an unknown member's value: records its path when the record reports,
// then skips the value whole.
Status record_unknown_field(const TextIn& in, const Path& member, bool report);

template <class T, class Enable = void>
struct Codec;

// ---------------------------------------------------------------- shapes and text writing

// The kinds of JSON value a codec can read, as bits: an untagged union reads
// straight from the text when the first byte leaves one form (or only exact
// forms) in the running. A codec without `shape` may read any kind.
namespace shape {
inline constexpr unsigned Null = 1, Bool = 2, Number = 4, Text = 8, List = 16, Object = 32, Any = 63;
}  // namespace shape

// The shape bit of the value starting with byte c (0 for none).
constexpr unsigned shape_of_byte(int c) {
  switch (c) {
    case 'n': return shape::Null;
    case 't': case 'f': return shape::Bool;
    case '"': return shape::Text;
    case '[': return shape::List;
    case '{': return shape::Object;
    default: return (c == '-' || (c >= '0' && c <= '9')) ? shape::Number : 0;
  }
}

template <class C>
constexpr unsigned shape_of() {
  if constexpr (requires { C::shape; }) return C::shape;
  else return shape::Any;
}

// Exact codecs read from text exactly what they read through a view on an
// untagged union's road, with the same result: a failure on the text road
// means the form does not match. The scalars, enumerations and free values
// say so; lists, optionals and maps are as exact as their elements, records
// as their members (record.hpp); unions and declared codecs are not.
template <class C>
constexpr bool exact_of() {
  if constexpr (requires { C::exact; }) return C::exact;
  else return false;
}

// Writes v as JSON text with codec C: its own text writer, else its JSON value.
template <class C, class T>
void write_with(json::Out& out, const T& v) {
  if constexpr (requires { C::write_text(out, v); }) C::write_text(out, v);
  else json::write_value(out, C::write(v));
}

namespace detail {
// The JSON value of the text `write` appends. The text holds values read
// within the nesting budget inside the records around them, so it is read
// back with room for those records.
template <class Write>
json::Value value_of_text(Write&& write) {
  std::string text;
  if constexpr (std::is_invocable_v<Write&, json::Out&>) {
    json::Out out(text);
    write(out);
  } else {
    write(text);
  }
  json::Scanner sc(text, 4 * json::Scanner::kDepthBudget);
  auto v = sc.read_value();
  return v ? std::move(*v) : json::Value();
}
// Whether two names of the same length are equal: inline, eight bytes at a
// time (member names are short), where a library compare would be a call.
// Every read is within the n bytes; GCC 12 warns about the wider reads of
// branches that a short name's length never takes, once inlined where that
// length is known.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b, std::size_t n) {
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (n >= 8) {
    for (; n > 8; n -= 8, a += 8, b += 8)
      if (word(a) != word(b)) return false;
    // The last eight bytes, overlapping those compared already.
    return word(a + n - 8) == word(b + n - 8);
  }
  if (n >= 4) {
    std::uint32_t x, y, u, v;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    std::memcpy(&u, a + n - 4, 4);
    std::memcpy(&v, b + n - 4, 4);
    return x == y && u == v;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
#pragma GCC diagnostic pop
[[gnu::always_inline]] inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

// Adds the tag member to a written variant (replacing a member of that name).
json::Value with_tag(json::Value v, std::string_view key, std::string_view tag);
// Writes `"key":`, given whole with its comma (`,"key":`), after a comma
// unless it is the first member: one append either way.
[[gnu::always_inline]] inline void write_quoted_key(json::Out& out, std::string_view comma_quoted, bool& first) {
  out.append(comma_quoted.data() + (first ? 1 : 0), comma_quoted.size() - (first ? 1 : 0));
  first = false;
}
// Writes `"key":` after a comma unless it is the first member.
inline void write_key(json::Out& out, std::string_view key, bool& first) {
  if (!first) out += ',';
  first = false;
  out += '"';
  out += key;
  out += "\":";
}
}  // namespace detail

// Writes v as an object with the member {key: tag} merged in key order, as
// with_tag does to the written value.
template <class C, class T>
void write_tagged_with(json::Out& out, const T& v, std::string_view key, std::string_view tag) {
  if constexpr (requires { C::write_tagged_text(out, v, key, tag); }) C::write_tagged_text(out, v, key, tag);
  else if constexpr (requires { C::write_text(out, v, key, tag); }) C::write_text(out, v, key, tag);
  else
    json::write_value(out,
                      detail::with_tag(detail::value_of_text([&](json::Out& s) { write_with<C>(s, v); }), key, tag));
}

// A failure that only sends a reader from its fast road to the general one.
inline std::unexpected<json::Error> fall_back() { return std::unexpected<json::Error>(json::Error{}); }

// How a union reads a variant record's members straight from the text of
// its object: from the current position to the end of the members.
struct VariantText {
  std::string_view tag_key;  // the union's tag member (none when empty)
  std::string_view tag;      // the variant's tag: a tag member of another value fails
  bool first = true;         // no member has been read yet
  bool tag_seen = false;     // the union has read the tag member already
  bool tag_repeats = false;  // a repeated tag member is no failure
  bool* tag_read = nullptr;  // when given, set once a tag member has been read
};

// Reads a variant record's members from text; codecs without that road fail,
// which sends the union to its general road.
template <class C, class T>
Status read_variant_text_with(const TextIn& in, T& out, const VariantText& vt) {
  if constexpr (requires { C::read_variant_text(in, out, vt); }) return C::read_variant_text(in, out, vt);
  else return fall_back();
}

// ---------------------------------------------------------------- primitives

namespace detail {

// The common shape of the text-road read of a scalar: end of text, a value of
// the expected kind handed to `read`, or the invalid-type error.
template <class Accept, class Read>
Status read_scalar(const TextIn& in, std::string_view expected, Accept accept, Read read) {
  int c = in.sc.peek_ws();
  if (c < 0) return in.sc.fail_peek("EOF while parsing a value");
  if (!accept(c)) return fail(in.sc.peek_invalid_type(expected));
  Status st = read();
  if (!st) return fail(in.sc.fix(std::move(st.error())));
  return st;
}

inline bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// Checks a number against an integer type's range; the texts name the type.
template <class I>
Status integer_from(const json::Number& n, I& out, std::string_view name) {
  using json::Number;
  if (n.kind == Number::Kind::Float) return fail(json::invalid_type(json::describe_float(n.f), name));
  if (n.kind == Number::Kind::Unsigned) {
    if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
      return fail(json::invalid_value(json::describe_unsigned(n.u), name));
    out = static_cast<I>(n.u);
    return {};
  }
  if constexpr (std::is_unsigned_v<I>) {
    return fail(json::invalid_value(json::describe_signed(n.i), name));
  } else {
    if (n.i < static_cast<std::int64_t>(std::numeric_limits<I>::min()))
      return fail(json::invalid_value(json::describe_signed(n.i), name));
    out = static_cast<I>(n.i);
    return {};
  }
}


}  // namespace detail

template <class I>
  requires(std::is_same_v<I, std::uint8_t> || std::is_same_v<I, std::uint32_t> || std::is_same_v<I, std::uint64_t> ||
           std::is_same_v<I, std::int64_t>)
struct Codec<I> {
  static constexpr std::string_view name() {
    if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else return "i64";
  }
  static Status read(const TextIn& in, I& out) {
    // A plain unsigned integer in range (counts, indexes, times) is taken
    // in place; anything else, errors included, reads the number whole.
    std::uint64_t v = 0;
    if (in.sc.peek_ws() >= '0' && in.sc.parse_plain_unsigned(v)) {
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        out = static_cast<I>(v);
        return {};
      }
      return fail(in.sc.fix(json::invalid_value(json::describe_unsigned(v), name())));
    }
    return detail::read_scalar(in, name(), detail::is_number_start, [&]() -> Status {
      auto n = in.sc.parse_number();
      if (!n) return fail(std::move(n.error()));
      return detail::integer_from(*n, out, name());
    });
  }
  static json::Value write(I v) {
    if constexpr (std::is_same_v<I, std::int64_t>) return json::Value(v);
    else return json::Value(static_cast<std::uint64_t>(v));
  }
  static void write_text(json::Out& out, I v) {
    if constexpr (std::is_same_v<I, std::int64_t>) json::write_i64(out, v);
    else json::write_u64(out, static_cast<std::uint64_t>(v));
  }
  static constexpr unsigned shape = shape::Number;
  static constexpr bool exact = true;
};

template <>
struct Codec<double> {
  static Status read(const TextIn& in, double& out);
  static json::Value write(double v) { return json::Value(v); }
  static void write_text(json::Out& out, double v) { json::write_f64(out, v); }
  static constexpr unsigned shape = shape::Number;
  static constexpr bool exact = true;
};

template <>
struct Codec<bool> {
  static Status read(const TextIn& in, bool& out);
  static json::Value write(bool v) { return json::Value(v); }
  static void write_text(json::Out& out, bool v) { out += v ? "true" : "false"; }
  static constexpr unsigned shape = shape::Bool;
  static constexpr bool exact = true;
};

template <>
struct Codec<std::string> {
  // A string, the most common member, read inline; the end of the text and
  // a value of another kind go to read_other, out of line.
  static Status read(const TextIn& in, std::string& out) {
    if (in.sc.peek_ws() != '"') return read_other(in, out);
    in.sc.eat();
    auto s = in.sc.parse_str(out);
    if (!s) return fail(in.sc.fix(std::move(s.error())));
    if (s->data() != out.data()) out.assign(*s);
    return {};
  }
  static Status read_other(const TextIn& in, std::string& out);
  static json::Value write(const std::string& v) { return json::Value(v); }
  static void write_text(json::Out& out, const std::string& v) { json::write_string(out, v); }
  static constexpr unsigned shape = shape::Text;
  static constexpr bool exact = true;
};

// A free JSON value: kept whole, nothing inside it is reported.
template <>
struct Codec<json::Value> {
  static Status read(const TextIn& in, json::Value& out);
  static json::Value write(const json::Value& v) { return v; }
  static void write_text(json::Out& out, const json::Value& v) { json::write_value(out, v); }
  static constexpr unsigned shape = shape::Any;
  static constexpr bool exact = true;
};

// A free JSON value kept as its canonical text: read as the value would be
// (the same errors at the same positions), written with one append.
template <>
struct Codec<json::RawValue> {
  static Status read(const TextIn& in, json::RawValue& out);
  static json::Value write(const json::RawValue& v) { return v.value(); }
  static void write_text(json::Out& out, const json::RawValue& v) { out += v.text(); }
  static constexpr unsigned shape = shape::Any;
  static constexpr bool exact = true;
};

// ---------------------------------------------------------------- optional

// Null is absent; any other value is read at an Optional segment.
template <class T, class C = Codec<T>>
struct OptCodec {
  static Status read(const TextIn& in, std::optional<T>& out) {
    if (in.sc.peek_ws() == 'n') {
      in.sc.eat();
      out.reset();
      return in.sc.parse_ident("ull");
    }
    // Read in place; a failed read leaves the member absent.
    Path p = Path::optional_of(in.path);
    if (auto st = C::read(in.at(p), out.emplace()); !st) {
      out.reset();
      return st;
    }
    return {};
  }
  static void write_text(json::Out& out, const std::optional<T>& v) {
    if (v) write_with<C>(out, *v);
    else out += "null";
  }
  static constexpr unsigned shape = shape::Null | shape_of<C>();
  static constexpr bool exact = exact_of<C>();
};

template <class T>
struct Codec<std::optional<T>> : OptCodec<T> {};

// ---------------------------------------------------------------- lists

// A list's text road: each element read by C at its index and handed to
// `add`, after `out` is cleared once the value is known to be a list. Every
// list codec reads through it, so their errors and positions agree. A plain
// vector's element is read in its place at the end of the vector (and taken
// off again when its read fails), rather than read aside and moved in.
template <class T, class C, class Out, class Add>
Status read_list_text(const TextIn& in, Out& out, Add&& add) {
  auto& sc = in.sc;
  int c = sc.peek_ws();
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  if (c != '[') return fail(sc.peek_invalid_type("a sequence"));
  if (auto st = sc.enter(); !st) return st;
  sc.eat();
  out.clear();
  bool first = true;
  if (sc.leaves_out_elements()) sc.skip_left_out_elements(first);
  Status st;
  for (std::uint64_t i = 0;; ++i) {
    auto more = sc.next_element(first);
    if (!more) {
      st = fail(std::move(more.error()));
      break;
    }
    if (!*more) break;
    Path p = Path::index_of(in.path, i);
    if constexpr (std::is_same_v<Out, std::vector<T>>) {
      st = C::read(in.at(p), out.emplace_back());
      if (!st) {
        out.pop_back();
        break;
      }
    } else {
      T v{};
      st = C::read(in.at(p), v);
      if (!st) break;
      add(std::move(v));
    }
  }
  sc.leave();
  auto end = sc.end_seq();
  if (!st) return fail(sc.fix(std::move(st.error())));
  return end;
}

template <class T, class C = Codec<T>>
struct ListCodec {
  static Status read(const TextIn& in, std::vector<T>& out) {
    return read_list_text<T, C>(in, out, [&](T&& v) { out.push_back(std::move(v)); });
  }
  static void write_text(json::Out& out, const std::vector<T>& v) {
    out += '[';
    bool first = true;
    for (auto& e : v) {
      if (!first) out += ',';
      first = false;
      write_with<C>(out, e);
    }
    out += ']';
  }
  // The same, appended to a string that no Out is writing.
  static void write_text(std::string& s, const std::vector<T>& v) {
    json::Out out(s);
    write_text(out, v);
  }
  static constexpr unsigned shape = shape::List;
  static constexpr bool exact = exact_of<C>();
};

template <class T>
struct Codec<std::vector<T>> : ListCodec<T> {};

// ---------------------------------------------------------------- maps with free keys

// Every member is an entry; a later member replaces an earlier one of the
// same name; nothing is reported.
template <class V, class C = Codec<V>>
struct MapCodec {
  using Map = std::map<std::string, V>;
  static Status read(const TextIn& in, Map& out) {
    auto& sc = in.sc;
    int c = sc.peek_ws();
    if (c < 0) return sc.fail_peek("EOF while parsing a value");
    if (c != '{') return fail(sc.peek_invalid_type("a map"));
    if (auto st = sc.enter(); !st) return st;
    sc.eat();
    out.clear();
    bool first = true;
    bool leaving = sc.leaves_out_members();
    Status st;
    std::string scratch;
    while (true) {
      auto more = sc.next_key(first);
      if (!more) {
        st = fail(std::move(more.error()));
        break;
      }
      if (!*more) break;
      auto k = sc.parse_str(scratch);
      if (!k) {
        st = fail(std::move(k.error()));
        break;
      }
      std::string key(*k);
      if (st = sc.parse_colon(); !st) break;
      if (leaving && sc.left_out(key)) {
        if (st = sc.skip_value(); !st) break;
        continue;
      }
      Path p = Path::key_of(in.path, key);
      V v{};
      if (st = C::read(in.at(p), v); !st) break;
      out.insert_or_assign(std::move(key), std::move(v));
    }
    sc.leave();
    auto end = sc.end_map();
    if (!st) return fail(sc.fix(std::move(st.error())));
    return end;
  }
  // The map's order is the written order: keys in ascending byte order.
  static void write_text(json::Out& out, const Map& m) {
    out += '{';
    bool first = true;
    for (auto& [k, v] : m) {
      if (!first) out += ',';
      first = false;
      json::write_string(out, k);
      out += ':';
      write_with<C>(out, v);
    }
    out += '}';
  }
  static constexpr unsigned shape = shape::Object;
  static constexpr bool exact = exact_of<C>();
};

template <class V>
struct Codec<std::map<std::string, V>> : MapCodec<V> {};

// ---------------------------------------------------------------- entry points

// Reads a T through a view of a checked value, on `road`: errors carry no
// position.
template <class T>
json::Result<T> read_from_view(const View& c, Road road = Road::Buffered) {
  T out{};
  if (auto st = read_view<Codec<T>>(c, out, road); !st) return std::unexpected(std::move(st.error()));
  return out;
}

// Reads a T from a JSON value (stream events, collector input) on the value
// road, through a view of the value's text (which is its canonical text):
// errors carry no position.
template <class T>
json::Result<T> read_from_value(const json::Value& v) {
  std::string text;
  json::write_value(text, v);
  return read_from_view<T>(View(text, true), Road::Value);
}

// T's JSON value: its text read back, for a codec that writes text.
template <class T>
json::Value write_value(const T& v) {
  if constexpr (requires(json::Out& s) { Codec<T>::write_text(s, v); })
    return detail::value_of_text([&](json::Out& s) { Codec<T>::write_text(s, v); });
  else
    return Codec<T>::write(v);
}

// Appends T's JSON text to `out`: the same text as json::write_value of
// write_value(v), without the JSON value in between.
template <class T>
void write_text(json::Out& out, const T& v) {
  write_with<Codec<T>>(out, v);
}
// The same, appended to a string that no Out is writing.
template <class T>
void write_text(std::string& s, const T& v) {
  json::Out out(s);
  write_with<Codec<T>>(out, v);
}

}  // namespace qx::schema
