// The record-reading framework: every type that travels in a payload has a
// Codec<T> that reads it with one reader on every road and writes it
// straight to text:
//
//   static json::Status read(const TextIn& in, T& out);
//   static void write_text(json::Out& out, const T& v);
//   static json::Value write(const T& v);  scalars; other codecs' JSON value
//                                          is their text read back
//
// The reader walks a payload's text (reporting the paths of unknown members
// to the sink) or content (Rules). This header holds the primitives, lists,
// optionals, maps and free JSON values; records, enumerations and unions
// have their own headers.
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

#include "json/error.hpp"
#include "json/raw_value.hpp"
#include "json/scanner.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "schema/codec_decl.hpp"

namespace qx::schema {

// An unknown member's value: its path recorded where the record reports,
// the value skipped.
Status record_unknown_field(const TextIn& in, const Path& member, bool report);

namespace detail {
// A content error as it leaves the content read: without a position.
inline json::Error unpositioned(json::Error e) {
  if (!e.positioned()) return e;
  return json::Error(e.take_msg());
}

using json::detail::same_bytes;
[[gnu::always_inline]] inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

// ---------------------------------------------------------------- primitives

// A scalar's read: end of text, a value of the expected kind handed to
// `read`, or the invalid-type error.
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
  // A negative number: the signed type is i64, which holds it.
  if constexpr (std::is_unsigned_v<I>) return fail(json::invalid_value(json::describe_signed(n.i), name));
  out = static_cast<I>(n.i);
  return {};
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
    // A plain unsigned integer in range is taken in place; anything else
    // reads the number whole.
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
  // A string, the most common member, inline; anything else out of line.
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

// A free JSON value kept as its canonical text, written with one append.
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

// A list: each element read by C at its index and handed to `add`, after
// `out` is cleared (a plain vector's element is read in its place at the
// end). Every list codec reads through it.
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
  static constexpr unsigned shape = shape::List;
  static constexpr bool exact = exact_of<C>();
};

template <class T>
struct Codec<std::vector<T>> : ListCodec<T> {};

// ---------------------------------------------------------------- maps with free keys

// Every member is an entry, a later one replacing an earlier of its name.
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

// Reads a T as content by `r` from `text`, one checked value (with room for
// the records around values read within the nesting budget): errors carry
// no position.
namespace detail {
template <class C, class T>
Status read_content_text(std::string_view text, T& out, Rules r) {
  json::Scanner sc(text, 4 * json::Scanner::kDepthBudget);
  Path root;
  Status st = C::read(TextIn{sc, root, nullptr, r}, out);
  if (!st) return fail(unpositioned(std::move(st.error())));
  return st;
}
}  // namespace detail
template <class T>
json::Result<T> read_from_text(std::string_view text, Rules r = rules::buffered) {
  T out{};
  if (auto st = detail::read_content_text<Codec<T>>(text, out, r); !st) return std::unexpected(std::move(st.error()));
  return out;
}

// Reads a T from a JSON value by the value rules, from its canonical text.
template <class T>
json::Result<T> read_from_value(const json::Value& v) {
  std::string text;
  json::write_value(text, v);
  return read_from_text<T>(text, rules::value);
}

}  // namespace qx::schema
