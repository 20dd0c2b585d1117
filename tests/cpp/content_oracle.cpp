/*
 * Builds the test oracle's content tree, an untyped JSON copy that keeps object members in text
 * order with repeats, from parsed Values or straight from scanner text, and turns it back into a
 * Value or canonical text. read_content mirrors the scanner's own value reader, so its errors and
 * positions can be compared with a view's. content_as_value reproduces, without building a Value,
 * what a round trip through Value would give: members sorted by name, last duplicate kept.
 */
#include "content_oracle.hpp"

#include <algorithm>

#include "json/error.hpp"
#include "json/write.hpp"

namespace qx::json {

// Each case reads the alternative matching kind(), which is the variant index, so the enum order
// must stay in step with Storage's alternatives.
std::string Content::describe() const {
  switch (kind()) {
    case Kind::Boolean: return describe_bool(std::get<bool>(v));
    case Kind::Unsigned: return describe_unsigned(std::get<std::uint64_t>(v));
    case Kind::Signed: return describe_signed(std::get<std::int64_t>(v));
    case Kind::Float: return describe_float(std::get<double>(v));
    case Kind::Text: return describe_string(std::get<std::string>(v));
    case Kind::Null: return describe_null();
    case Kind::List: return describe_sequence();
    case Kind::Members: return describe_map();
  }
  return {};
}

namespace {
// Recursive copy of a parsed Value; objects keep the order in which the Value iterates its
// members.
Content convert(const Value& val) {
  using Kind = Value::Kind;
  switch (val.kind()) {
    case Kind::Null: return Content{Null{}};
    case Kind::Bool: return Content{val.as_bool()};
    case Kind::Unsigned: return Content{val.as_u64()};
    case Kind::Signed: return Content{val.as_i64()};
    case Kind::Float: return Content{val.as_f64()};
    case Kind::String: return Content{val.as_string()};
    case Kind::Array: {
      ContentList list;
      list.reserve(val.as_array().size());
      for (auto& e : val.as_array()) list.push_back(convert(e));
      return Content{std::move(list)};
    }
    case Kind::Object: {
      ContentMembers members;
      members.reserve(val.as_object().size());
      for (auto& m : val.as_object()) members.push_back(ContentMember{m.key, convert(m.value)});
      return Content{std::move(members)};
    }
  }
  return Content{Null{}};
}
}  // namespace

Content content_from_value(const Value& v) { return convert(v); }
// The argument is an lvalue inside the body, so this overload reads it exactly as the const one
// does.
Content content_from_value(Value&& v) { return convert(v); }

// Objects go through Object::from_members, so repeated keys in the content are resolved by that
// call, not here.
Value value_from_content(const Content& c) {
  switch (c.kind()) {
    case Content::Kind::Boolean: return Value(std::get<bool>(c.v));
    case Content::Kind::Unsigned: return Value(std::get<std::uint64_t>(c.v));
    case Content::Kind::Signed: return Value(std::get<std::int64_t>(c.v));
    case Content::Kind::Float: return Value(std::get<double>(c.v));
    case Content::Kind::Text: return Value(std::get<std::string>(c.v));
    case Content::Kind::Null: return Value();
    case Content::Kind::List: {
      Array a;
      a.reserve(std::get<ContentList>(c.v).size());
      for (auto& e : std::get<ContentList>(c.v)) a.push_back(value_from_content(e));
      return Value(std::move(a));
    }
    case Content::Kind::Members: {
      auto& members = std::get<ContentMembers>(c.v);
      std::vector<Member> list;
      list.reserve(members.size());
      for (auto& m : members) list.push_back(Member{m.key, value_from_content(m.value)});
      return Value(Object::from_members(std::move(list)));
    }
  }
  return Value();
}

// Scalars come back as they are; lists and member lists are rebuilt level by level.
Content content_as_value(const Content& c) {
  if (auto* list = c.if_list()) {
    ContentList out;
    out.reserve(list->size());
    for (auto& e : *list) out.push_back(content_as_value(e));
    return Content{std::move(out)};
  }
  if (auto* members = c.if_members()) {
    ContentMembers out;
    out.reserve(members->size());
    for (auto& m : *members) out.push_back(ContentMember{m.key, content_as_value(m.value)});
    // The stable sort keeps same-named members in text order, so the last of each run is the last
    // in the text; e.g. keys b,a,b sort to a,b₁,b₂ and the loop below keeps a and b₂.
    std::stable_sort(out.begin(), out.end(), [](const ContentMember& a, const ContentMember& b) { return a.key < b.key; });
    // Of members with one name, the last in text order stands.
    ContentMembers unique;
    unique.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i + 1 < out.size() && out[i + 1].key == out[i].key) continue;
      unique.push_back(std::move(out[i]));
    }
    return Content{std::move(unique)};
  }
  return c;
}

// The text is whatever to_string writes for the Value, so repeats are already resolved before it
// is written.
RawValue raw_from_content(const Content& c) { return RawValue::from_canonical(to_string(value_from_content(c))); }

Result<Content> read_content(Scanner& sc) {
  // Whitespace is skipped first; a negative result means the text ended before any value.
  int c = sc.peek_ws();
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  switch (c) {
    // The first letter is consumed here and only the remaining letters are matched, so "nul" or
    // "nulx" fails inside parse_ident.
    case 'n': sc.eat(); if (auto s = sc.parse_ident("ull"); !s) return std::unexpected(s.error()); return Content{Null{}};
    case 't': sc.eat(); if (auto s = sc.parse_ident("rue"); !s) return std::unexpected(s.error()); return Content{true};
    case 'f': sc.eat(); if (auto s = sc.parse_ident("alse"); !s) return std::unexpected(s.error()); return Content{false};
    case '"': {
      sc.eat();
      std::string scratch;
      auto s = sc.parse_str(scratch);
      if (!s) return std::unexpected(s.error());
      // The key or string text is copied into the content before scratch goes out of scope.
      return Content{std::string(*s)};
    }
    case '[': {
      // enter comes before the bracket is eaten, so a nesting failure is reported at the bracket.
      if (auto s = sc.enter(); !s) return std::unexpected(s.error());
      sc.eat();
      ContentList list;
      bool first = true;
      Status st;
      while (true) {
        auto more = sc.next_element(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        auto e = read_content(sc);
        if (!e) { st = std::unexpected(e.error()); break; }
        list.push_back(std::move(*e));
      }
      // leave and end_seq run even after an element failed, so the scanner's depth is restored;
      // the element's error, passed through fix, wins over the closing bracket's error.
      sc.leave();
      auto end = sc.end_seq();
      if (!st) return std::unexpected(sc.fix(st.error()));
      if (!end) return std::unexpected(end.error());
      return Content{std::move(list)};
    }
    case '{': {
      if (auto s = sc.enter(); !s) return std::unexpected(s.error());
      sc.eat();
      ContentMembers members;
      bool first = true;
      Status st;
      std::string scratch;
      while (true) {
        auto more = sc.next_key(first);
        if (!more) { st = std::unexpected(more.error()); break; }
        if (!*more) break;
        auto k = sc.parse_str(scratch);
        if (!k) { st = std::unexpected(k.error()); break; }
        std::string key(*k);
        // A missing colon ends the loop like any other member error and is reported after the map
        // is closed.
        if (st = sc.parse_colon(); !st) break;
        auto v = read_content(sc);
        if (!v) { st = std::unexpected(v.error()); break; }
        members.push_back(ContentMember{std::move(key), std::move(*v)});
      }
      sc.leave();
      auto end = sc.end_map();
      if (!st) return std::unexpected(sc.fix(st.error()));
      if (!end) return std::unexpected(end.error());
      return Content{std::move(members)};
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        auto n = sc.parse_number();
        if (!n) return std::unexpected(n.error());
        // The scanner decides the kind: non-negative integers become Unsigned, negative ones
        // Signed, the rest fall through to Float.
        switch (n->kind) {
          case Number::Kind::Unsigned: return Content{n->u};
          case Number::Kind::Signed: return Content{n->i};
          case Number::Kind::Float: break;
        }
        return Content{n->f};
      }
      // Any other first character, such as a stray ']', is refused at its own position.
      return sc.fail_peek("expected value");
  }
}

}  // namespace qx::json
