/*
 * Finds and checks a tagged union's tag. match_tag maps a name to an alternative by exact name,
 * then by alias, then to the catch-all last alternative. tag_from_content reads the tag as a
 * string or, where allowed, as an integer index. tagged_check scans a whole object or array for
 * its single tag and skips every other value. with_tag adds a tag member to a value being written.
 */
#include "schema/tagged.hpp"

namespace qx::schema::detail {

namespace {

std::string tagged_expecting(const TagSpec& spec) {
  return "internally tagged enum " + std::string(spec.union_name);
}

// A tag's value, checked: its errors positioned where the tag ends.
json::Result<std::size_t> checked_tag(json::Scanner& sc, bool integer_tags, const TagSpec& spec) {
  // Checking for EOF here means the error names a value rather than a variant identifier.
  if (sc.peek_ws() < 0) return sc.fail_peek("EOF while parsing a value");
  auto t = tag_from_content(sc, integer_tags, spec);
  if (!t) return std::unexpected(sc.fix(std::move(t.error())));
  return t;
}

// The tag member (or element 0) of the object's members (or the array's
// elements) from the current position, every other one skipped.
json::Result<std::size_t> tag_pass(json::Scanner& sc, bool elements, bool integer_tags, const TagSpec& spec) {
  std::optional<std::size_t> tag;
  bool first = true;
  std::string scratch;
  while (true) {
    // In the array form only element 0 is the tag; in the object form the key read below decides.
    bool is_tag = elements && first;
    auto more = elements ? sc.next_element(first) : sc.next_key(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (!elements) {
      auto k = sc.parse_str(scratch);
      if (!k) return std::unexpected(std::move(k.error()));
      is_tag = same_name(*k, spec.tag_key);
      // A second tag key fails as a duplicate only once a first has been read; non-tag values are
      // skipped without checking them against any record.
      if (is_tag && tag) return std::unexpected(json::duplicate_field(spec.tag_key));
      if (auto st = sc.parse_colon(); !st) return std::unexpected(std::move(st.error()));
    }
    if (!is_tag) {
      if (auto st = sc.skip_value(); !st) return std::unexpected(std::move(st.error()));
      continue;
    }
    auto t = checked_tag(sc, integer_tags, spec);
    if (!t) return t;
    tag = *t;
  }
  if (!tag) return std::unexpected(json::missing_field(spec.tag_key));
  return *tag;
}

}  // namespace

json::Result<std::size_t> tag_from_content(json::Scanner& sc, bool integer_tags, const TagSpec& spec) {
  int c = sc.peek_ws();
  if (c == '"') {
    sc.eat();
    std::string scratch;
    auto s = sc.parse_str(scratch);
    if (!s) return std::unexpected(std::move(s.error()));
    return match_tag(*s, spec);
  }
  // A number that is not unsigned (say 1.5) or fails to parse rewinds, so the type error below
  // points at its start; with 3 tags, 1 selects index 1, while 5 selects index 2 under catch_last
  // and otherwise fails with "0 <= i < 3".
  if (integer_tags && c >= '0' && c <= '9') {
    auto mark = sc.mark();
    auto n = sc.parse_number();
    if (n && n->kind == json::Number::Kind::Unsigned) {
      if (n->u < spec.tags.size()) return static_cast<std::size_t>(n->u);
      if (spec.catch_last) return spec.tags.size() - 1;
      return std::unexpected(
          json::invalid_value(n->describe(), "variant index 0 <= i < " + std::to_string(spec.tags.size())));
    }
    sc.reset(mark);
  }
  return std::unexpected(sc.peek_invalid_type("variant identifier"));
}

json::Result<std::size_t> match_tag(std::string_view s, const TagSpec& spec) {
  for (std::size_t i = 0; i < spec.tags.size(); ++i)
    if (same_name(spec.tags[i], s)) return i;
  // Aliases are tried in order after no exact name matches; one ending in '*' matches any tag
  // starting with the text before the star, so "img-*" matches "img-2".
  for (auto& a : spec.aliases) {
    bool prefix = a.tag.ends_with('*');
    if (prefix ? s.starts_with(a.tag.substr(0, a.tag.size() - 1)) : a.tag == s) return a.index;
  }
  if (spec.catch_last) return spec.tags.size() - 1;
  return std::unexpected(json::unknown_variant(s, spec.tags));
}

json::Result<std::size_t> tagged_check(json::Scanner& sc, bool integer_tags, const TagSpec& spec) {
  int c = sc.peek_ws();
  if (c < 0) return sc.fail_peek("EOF while parsing a value");
  if (c != '{' && c != '[') return std::unexpected(sc.peek_invalid_type(tagged_expecting(spec)));
  if (auto st = sc.enter(); !st) return std::unexpected(std::move(st.error()));
  sc.eat();
  // leave and the closing bracket or brace always run, even after a failed pass; a pass error
  // takes precedence over an end error.
  auto r = tag_pass(sc, c == '[', integer_tags, spec);
  sc.leave();
  auto end = c == '{' ? sc.end_map() : sc.end_seq();
  if (!r) return std::unexpected(sc.fix(std::move(r.error())));
  if (!end) return std::unexpected(std::move(end.error()));
  return r;
}

json::Value with_tag(json::Value v, std::string_view key, std::string_view tag) {
  // An object gets the tag inserted among its members; any other value is replaced by an object
  // holding only the tag.
  if (auto* o = v.if_object()) {
    o->insert(std::string(key), json::Value(tag));
    return v;
  }
  json::Object o;
  o.insert(std::string(key), json::Value(tag));
  return json::Value(std::move(o));
}

}  // namespace qx::schema::detail
