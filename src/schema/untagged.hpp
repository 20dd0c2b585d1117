// Untagged unions:
//
//   template <> struct Codec<InputContent>
//       : Untagged<InputContent, "InputContent", Form<std::string>, Form<std::vector<InputContentPart>>> {};
//
// The forms are tried in order on the value as content; the first that
// reads wins, and when none does the error is "data did not match any
// variant of untagged enum " + its name. From text, the forms are tried on
// the text first while their outcome holds.
#pragma once

#include <string>

#include "schema/tagged.hpp"

namespace qx::schema {

template <class U, Lit Name, class... Forms>
struct Untagged {
  static_assert(detail::in_variant_order<U, std::tuple<Forms...>>(std::index_sequence_for<Forms...>{}),
                "an untagged union lists every form of its variant, in order");
  // In content: the forms whose kinds take the value's, in order, by the
  // form rules; for a JSON value's outcome only the first of them. When
  // none reads it, the scanner is past the value.
  template <std::size_t I>
  static bool try_content(const TextIn& in, U& out, json::Scanner::Mark start, unsigned bit, bool& go_on) {
    using F = std::tuple_element_t<I, std::tuple<Forms...>>;
    if (!go_on || !(shapes[I] & bit)) return false;
    go_on = !in.rules.as_value;
    in.sc.reset(start);
    return static_cast<bool>(F::Coder::read(in.as_content(rules::form), out.template emplace<I>()));
  }
  static Status read_content(const TextIn& in, U& out) {
    auto& sc = in.sc;
    unsigned bit = shape_of_byte(sc.peek_ws());
    auto start = sc.mark();
    // For a JSON value's outcome: the first form that may read the value
    // reads it as it stands (as the canonical text would: a repeated member
    // fails it), else the forms read the canonical text.
    bool go_on = true;
    if ([&]<std::size_t... I>(std::index_sequence<I...>) {
          return (try_content<I>(in, out, start, bit, go_on) || ...);
        }(std::index_sequence_for<Forms...>{}))
      return {};
    sc.reset(start);
    if (in.rules.as_value) {
      TextIn plain = in;
      plain.rules.as_value = false;
      return detail::read_canonical_content(plain, [&](const TextIn& value) { return read_content(value, out); });
    }
    if (auto st = sc.skip_value(); !st) return st;
    return fail(json::untagged_mismatch(Name.view()));
  }
  static constexpr unsigned shapes[sizeof...(Forms)] = {shape_of<typename Forms::Coder>()...};
  static constexpr bool exacts[sizeof...(Forms)] = {exact_of<typename Forms::Coder>()...};

  // From text, the forms whose kinds take the value's are read from the
  // text in order while their outcome is content's: a success always, a
  // failure only of an exact form.
  template <std::size_t I>
  static bool try_text(const TextIn& in, U& out, unsigned bit, json::Scanner::Mark mark, bool& go_on) {
    using F = std::tuple_element_t<I, std::tuple<Forms...>>;
    if (!go_on || !(shapes[I] & bit)) return false;
    // A form that is not exact is read on trial.
    TextIn q = in.quiet();
    q.rules.trial = in.rules.trial || !exacts[I];
    if (F::Coder::read(q, out.template emplace<I>())) return true;
    in.sc.reset(mark);
    go_on = exacts[I];
    return false;
  }

  // The forms tried on the text; else the value checked by a strict skip
  // and its forms tried as content.
  static Status read(const TextIn& in, U& out) {
    if (in.rules.content) return read_content(in, out);
    unsigned bit = shape_of_byte(in.sc.peek_ws());
    {
      json::Scanner::StrictSkips strict(in.sc);
      auto mark = in.sc.mark();
      bool go_on = true;
      if ([&]<std::size_t... I>(std::index_sequence<I...>) {
            return (try_text<I>(in, out, bit, mark, go_on) || ...);
          }(std::index_sequence_for<Forms...>{}))
        return {};
    }
    if (in.rules.trial) return fall_back();
    return detail::read_checked_content(in.sc, [&]() -> Status {
      if (!(shape & bit)) return fail(json::untagged_mismatch(Name.view()));
      return read_content(in, out);
    });
  }


  template <std::size_t... I>
  static void write_forms_text(json::Out& out, const U& u, std::index_sequence<I...>) {
    (void)((u.index() == I
                ? (write_with<typename std::tuple_element_t<I, std::tuple<Forms...>>::Coder>(out, std::get<I>(u)), true)
                : false) ||
           ...);
  }
  static void write_text(json::Out& out, const U& u) {
    write_forms_text(out, u, std::index_sequence_for<Forms...>{});
  }

  static constexpr unsigned shape = (shape_of<typename Forms::Coder>() | ...);
};

}  // namespace qx::schema
