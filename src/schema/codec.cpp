/*
 * Out-of-line parts of the codec framework: path rendering, unknown-member handling, and readers
 * for doubles, booleans, strings, free JSON values and raw values. The scalar readers go through
 * read_scalar, which checks the first byte and positions any error.
 */
#include "schema/codec.hpp"

namespace qx::schema {

// Four times the depth budget leaves room for the records around values nested within the budget;
// a failed read yields a default Value.
json::Value detail::value_of_written(std::string_view text) {
  json::Scanner sc(text, 4 * json::Scanner::kDepthBudget);
  auto v = sc.read_value();
  return v ? std::move(*v) : json::Value();
}

std::string render_path(const Path& p) {
  if (p.kind == Path::Kind::Root) return ".";
  std::vector<const Path*> chain;
  // Segments are gathered from the leaf up to the root, then emitted root first: key "tools",
  // index 2, key "name" renders as "tools.2.name".
  for (const Path* q = &p; q && q->kind != Path::Kind::Root; q = q->parent) chain.push_back(q);
  std::string out;
  for (std::size_t i = chain.size(); i-- > 0;) {
    const Path* q = chain[i];
    switch (q->kind) {
      case Path::Kind::Index: out += std::to_string(q->index); break;
      case Path::Kind::Key: out += q->key; break;
      case Path::Kind::Optional: out += '?'; break;
      case Path::Kind::Root: break;
    }
    if (i) out += '.';
  }
  return out;
}

Status record_unknown_field(const TextIn& in, const Path& member, bool report) {
  if (report && in.sink) in.sink->push_back(render_path(member));
  return in.sc.skip_value();
}

Status Codec<double>::read(const TextIn& in, double& out) {
  return detail::read_scalar(in, "f64", detail::is_number_start, [&]() -> Status {
    auto n = in.sc.parse_number();
    if (!n) return fail(std::move(n.error()));
    using K = json::Number::Kind;
    out = n->kind == K::Float ? n->f : n->kind == K::Signed ? static_cast<double>(n->i) : static_cast<double>(n->u);
    return {};
  });
}

Status Codec<bool>::read(const TextIn& in, bool& out) {
  return detail::read_scalar(
      in, "a boolean", [](int c) { return c == 't' || c == 'f'; },
      [&]() -> Status {
        bool t = in.sc.peek() == 't';
        in.sc.eat();
        out = t;
        // Only the first byte was checked by accept; the rest of the word is matched here, so
        // "tru" or "fals" fails.
        return in.sc.parse_ident(t ? "rue" : "alse");
      });
}

Status Codec<std::string>::read_other(const TextIn& in, std::string& out) {
  return detail::read_scalar(
      in, "a string", [](int c) { return c == '"'; },
      [&]() -> Status {
        in.sc.eat();
        auto s = in.sc.parse_str(out);
        if (!s) return fail(std::move(s.error()));
        // parse_str may return a view into the text rather than filling out; the bytes are copied
        // only then.
        if (s->data() != out.data()) out.assign(*s);
        return {};
      });
}

Status Codec<json::Value>::read(const TextIn& in, json::Value& out) {
  auto v = in.sc.read_value();
  if (!v) return fail(std::move(v.error()));
  out = std::move(*v);
  return {};
}

Status Codec<json::RawValue>::read(const TextIn& in, json::RawValue& out) {
  auto v = json::read_raw_value(in.sc);
  if (!v) return fail(std::move(v.error()));
  out = std::move(*v);
  return {};
}

}  // namespace qx::schema
