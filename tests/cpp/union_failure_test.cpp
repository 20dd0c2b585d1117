// Unions read from text: the road read() takes (straight from the text
// where it can) against the road that checks the value and reads it through
// a view (a tagged union's read_through_view; else a strict skip and the view),
// over hostile values of every kind, whole results or whole errors with
// their positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "anthropic/service_tier.hpp"
#include "content_read.hpp"
#include "core/payload.hpp"
#include "open_responses/tool_choice.hpp"
#include "json/scanner.hpp"
#include "json/view.hpp"
#include "schema/enum.hpp"
#include "schema/lookup.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"
#include "schema/untagged.hpp"

namespace qx::schema {
namespace {

enum class Size { Small, Large };

struct Cat {
  std::string name;
};
struct Dog {
  std::string name;
  std::optional<bool> good;
  std::vector<std::uint32_t> toys;
  std::optional<Size> size;
};
struct Other {};
struct Pet : std::variant<Cat, Dog> {
  using variant::variant;
};
struct PetOrOther : std::variant<Cat, Dog, Other> {
  using variant::variant;
};
struct PetLast : std::variant<Cat, Dog> {
  using variant::variant;
};
struct Owner {
  std::string name;
  std::vector<Pet> pets;
};
struct Zoo : std::variant<std::string, std::vector<Pet>> {
  using variant::variant;
};
struct ZooLast : std::variant<std::string, std::vector<PetLast>> {
  using variant::variant;
};
struct Mixed : std::variant<std::uint64_t, std::vector<std::string>, Owner, Size> {
  using variant::variant;
};
struct Nested : std::variant<std::string, std::vector<Zoo>> {
  using variant::variant;
};
// A catch-all variant is read from content only, never straight from text.
struct Shelter : std::variant<std::string, std::vector<PetOrOther>> {
  using variant::variant;
};
// A last form that holds any value as its canonical text.
struct PetOrAny : std::variant<Pet, json::RawValue> {
  using variant::variant;
};
struct OwnerOrAny : std::variant<Owner, json::RawValue> {
  using variant::variant;
};
// A tagged union whose variant holds lists of unions, records (nested, in
// both forms), enumerations and optional lists of records.
struct Walk {
  std::vector<Pet> pets;
  Owner owner;
  Size size = Size::Small;
  std::optional<std::vector<Owner>> helpers;
  std::vector<PetOrOther> others;
  std::vector<Size> sizes;
  std::optional<Zoo> zoo;
  Size mood = Size::Small;
};
struct Visit {
  std::string name;
};
struct Outing : std::variant<Walk, Visit> {
  using variant::variant;
};
struct OutingOrOther : std::variant<Walk, Visit, Other> {
  using variant::variant;
};
// An exact form that reads objects: read from the text, a repeated member
// fails it where the value (the last member standing) may not.
struct Labels : std::variant<std::uint64_t, std::map<std::string, std::string>> {
  using variant::variant;
};
// Outings as an untagged union's form: refuted from the text, or read whole.
struct Trip : std::variant<std::string, std::vector<Outing>> {
  using variant::variant;
};

}  // namespace

template <>
struct Codec<Size> : Enum<Size, "small", "large"> {};
template <>
struct Codec<Cat> : VariantRecord<Cat, "Pet::Cat", Field<"name", &Cat::name>> {};
template <>
struct Codec<Dog> : VariantRecord<Dog, "Pet::Dog", Field<"name", &Dog::name>, Field<"good", &Dog::good, ShortArray>,
                                  Field<"toys", &Dog::toys, Default>, Field<"size", &Dog::size, ShortArray>> {};
template <>
struct Codec<Other> : VariantRecord<Other, "Pet::Other"> {};
template <>
struct Codec<Pet> : Tagged<Pet, "Pet", "type", Catch::None, Alt<"cat", Cat>, Alt<"dog", Dog>> {};
template <>
struct Codec<PetOrOther>
    : Tagged<PetOrOther, "PetOrOther", "type", Catch::Last, Alt<"cat", Cat>, Alt<"dog", Dog>, Alt<"other", Other>> {};
template <>
struct Codec<PetLast> : LastWins<Tagged<PetLast, "PetLast", "type", Catch::None, Alt<"cat", Cat>, Alt<"dog", Dog>>, "cat"> {
};
template <>
struct Codec<Owner>
    : Record<Owner, "Owner", Reports::No, Field<"name", &Owner::name>, Field<"pets", &Owner::pets, Default>> {};
template <>
struct Codec<Zoo> : Untagged<Zoo, "Zoo", Form<std::string>, Form<std::vector<Pet>>> {};
template <>
struct Codec<ZooLast> : Untagged<ZooLast, "ZooLast", Form<std::string>, Form<std::vector<PetLast>>> {};
template <>
struct Codec<Mixed>
    : Untagged<Mixed, "Mixed", Form<std::uint64_t>, Form<std::vector<std::string>>, Form<Owner>, Form<Size>> {};
template <>
struct Codec<Nested> : Untagged<Nested, "Nested", Form<std::string>, Form<std::vector<Zoo>>> {};
template <>
struct Codec<Shelter> : Untagged<Shelter, "Shelter", Form<std::string>, Form<std::vector<PetOrOther>>> {};
template <>
struct Codec<PetOrAny> : Untagged<PetOrAny, "PetOrAny", Form<Pet>, Form<json::RawValue>> {};
template <>
struct Codec<OwnerOrAny> : Untagged<OwnerOrAny, "OwnerOrAny", Form<Owner>, Form<json::RawValue>> {};
template <>
struct Codec<Walk>
    : VariantRecord<Walk, "Outing::Walk", Field<"pets", &Walk::pets, Default>, Field<"owner", &Walk::owner, Default>,
                    Field<"size", &Walk::size, Default>, Field<"helpers", &Walk::helpers, ShortArray>,
                    Field<"others", &Walk::others, Default>, Field<"sizes", &Walk::sizes, Default>,
                    Field<"zoo", &Walk::zoo, ShortArray>, Field<"mood", &Walk::mood, Default, ItemEnum<Size>>> {};
template <>
struct Codec<Visit> : VariantRecord<Visit, "Outing::Visit", Field<"name", &Visit::name>> {};
template <>
struct Codec<Outing> : Tagged<Outing, "Outing", "kind", Catch::None, Alt<"walk", Walk>, Alt<"visit", Visit>> {};
template <>
struct Codec<OutingOrOther>
    : Tagged<OutingOrOther, "OutingOrOther", "kind", Catch::Last, Alt<"walk", Walk>, Alt<"visit", Visit>,
             Alt<"other", Other>> {};
template <>
struct Codec<Labels> : Untagged<Labels, "Labels", Form<std::uint64_t>, Form<std::map<std::string, std::string>>> {};
template <>
struct Codec<Trip> : Untagged<Trip, "Trip", Form<std::string>, Form<std::vector<Outing>>> {};

namespace {

// Reads `text` as T by `read` (the whole text, as a payload), written back
// or the error with its position.
template <class T, class Read>
std::string outcome(std::string_view text, Read read) {
  json::Scanner sc(text);
  Path root;
  T out{};
  auto st = finish_payload(sc, read(TextIn{sc, root, nullptr}, out));
  if (!st) return st.error().text();
  std::string written;
  write_text(written, out);
  return written;
}
template <class T>
std::string read_now(std::string_view text) {
  return outcome<T>(text, [](TextIn in, T& out) { return Codec<T>::read(in, out); });
}
// The reading that checks the value first (content_read.hpp).
template <class T>
std::string read_old(std::string_view text) {
  return outcome<T>(text, [](TextIn in, T& out) { return read_checked(in, out); });
}
std::string deep(std::size_t n, std::string_view inner) {
  return std::string(n, '[') + std::string(inner) + std::string(n, ']');
}

// Pet values of every kind: right and wrong tags, repeats, wrong member
// kinds, arrays where scalars go, the array form, too deep, malformed.
std::vector<std::string> pet_values() {
  std::vector<std::string> v = {
      "null", "true", "0", "-1", "1.5", R"("s")", R"("cat")", "[]", "{}", "[0]", R"(["cat"])", R"(["cat","n"])",
      R"(["cat","n",1])", R"([1,"n"])", R"([0,"n"])", R"(["dog","n",true,[1,2],"small"])",
      R"(["dog","n",true,[1,2],"small",5])", R"(["other"])", R"(["other",1])", R"({"type":"cat"})",
      R"({"type":"cat","name":"a"})", R"({"name":"a","type":"cat"})", R"({"name":"a"})",
      R"({"type":"dog","name":"a","good":true,"toys":[1,2],"size":"large"})", R"({"type":"dog","toys":[1,-2]})",
      R"({"type":"dog","name":"a","toys":[1,"x"]})", R"({"type":"dog","name":[1,2]})",
      R"({"type":"dog","name":{"a":[1]}})", R"({"type":"dog","name":"a","good":[true]})",
      R"({"type":"dog","name":"a","good":{}})", R"({"type":"dog","name":"a","size":{"small":null}})",
      R"({"type":"dog","name":"a","size":{"small":{}}})", R"({"type":"dog","name":"a","size":[0]})",
      R"({"type":"dog","name":"a","size":"huge"})", R"({"type":"cat","name":"a","name":"b"})",
      R"({"type":"cat","name":[0],"name":"b"})", R"({"type":"cat","type":"cat","name":"a"})",
      R"({"type":"cat","name":"a","type":"dog"})", R"({"type":5,"name":"a"})", R"({"type":0,"name":"a"})",
      R"({"type":1,"name":"a"})", R"({"type":2,"name":"a"})", R"({"type":-1,"name":"a"})",
      R"({"type":1.0,"name":"a"})", R"({"type":null})", R"({"type":["cat"]})", R"({"type":"cow"})",
      R"({"type":"other"})", R"({"type":"other","x":[1,2]})", R"({"x":[1,2,3],"type":"dog","name":"d"})",
      R"({"x":[1,2,3],"name":7,"type":"dog"})", R"({"type":"dog","name":"x","extra":{"deep":[[[]]]}})",
      R"({"type":"cat","name":"\u00e9\ud83d\ude00"})", R"({"type":"cat","name":"\ud800"})",
      R"({"type":"cat","name":"a"} )", R"( {"type" : "cat" , "name" : [ 1 , 2 ] } )",
      // malformed
      R"({"type":"cat","name":"a")", R"({"type":"cat",})", R"({"type":"cat","name":[1,,2]})",
      R"({"type":"cat","name" "a"})", R"({"type":"cat",name:"a"})", R"({"type":"dog","x":[1,2})",
      R"({"type":"dog","x":tru})", R"({"type":"dog","x":01})", R"({"type":"dog","x":"\q"})", R"([1,2)", R"([)",
      "", "nul", "-", "x", R"({"type":"cat","name":"a"}})", R"({"type":"cat","name":"a"},)",
      R"({"x":)" + deep(130, "") + "}", R"({"type":"cat","name":)" + deep(125, "0") + "}",
      R"({"type":"cat","x":)" + deep(125, "0") + "}", deep(130, "0"),
      // array forms ending in a comma, and an enumeration's object form
      // (with blanks before every value): each step over the text checked
      R"(["cat",])", R"(["cat","n",])", R"(["dog","n",true,])", R"(["dog","n",true,[1,2],"small",])",
      R"(["dog","n",true,[1,2],"small",,])", R"(["other",])", R"([ "dog", "n", true, [ 1, 2 ], "small" ])",
      R"([ "dog", "n", true, [ 1, 2 ], { "small": 0 } ])", R"({"small": {"a": 1}})", R"({"small": {}})",
      R"({"small": null})", R"({"small":nul})", R"({"small":null,})", R"({"small" "x"})",
      R"({"type": "dog", "name": "a", "size": {"small": {"a": 1}}})",
      R"({"type": "dog", "name": "a", "size": {"small": {}}})",
      R"({"type": "dog", "name": "a", "size": {"large": [0]}})",
      R"({"type": "dog", "name": "a", "size": {"small": null, "large": null}})",
      R"({"name": "a", "type": "dog", "good": true, "toys": [1, 2], "size": "large"})",
      R"({"type":"dog","name":"a","size":{"small":nul}})", R"({"type":"dog","name":"a","size":{"small":null,}})",
      R"({"type":"cat"x,"name":"a"})", R"({"name":"a","type":"cat"x})", R"({"name":"a","type":0x})"};
  return v;
}

// Every value above, and lists of them for the unions whose forms are
// lists, and each cut at every byte for a few.
std::vector<std::string> hostile_values() {
  std::vector<std::string> out;
  for (auto& p : pet_values()) {
    out.push_back(p);
    out.push_back("[" + p + "]");
    out.push_back(R"([{"type":"cat","name":"a"},)" + p + "]");
    out.push_back("[" + p + R"(,{"type":"cat","name":"a"}])");
    out.push_back("[[" + p + "]]");
    out.push_back(R"({"name":"o","pets":[)" + p + "]}");
    out.push_back(R"({"pets":[)" + p + R"(],"name":"o"})");
    out.push_back(R"({"name":"o","pets":[],"pets":[]})");
  }
  for (std::string s : {R"([{"type":"dog","name":"a","toys":[1,2]},{"x":[0],"type":"cat","name":"b"}])",
                        R"({"name":"o","pets":[{"type":"cat","name":"a"}]})", R"(["a","b",3])"}) {
    for (std::size_t n = 0; n <= s.size(); ++n) out.push_back(s.substr(0, n));
  }
  return out;
}

// The value with a blank before every value inside it (after each `[`,
// `,` and `:` outside strings).
std::string spaced(std::string_view v) {
  std::string out;
  bool in_string = false, escaped = false;
  for (char c : v) {
    out += c;
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == ',' || c == ':') {
      out += ' ';
    }
  }
  return out;
}

// Outings whose members hold each pet value above at some depth: in a list
// of unions, inside a nested record (object and array forms), as an
// enumeration, in an optional list of records, beside a repeated member or
// a tag that fails, and in the array form, some with blanks before every
// value; each cut at every byte for one.
std::vector<std::string> outing_values() {
  std::vector<std::string> out;
  for (auto& p : pet_values()) {
    for (std::string s : {
             R"({"kind":"walk","pets":[)" + p + "]}",
             R"({"pets":[{"type":"cat","name":"a"},)" + p + R"(],"kind":"walk"})",
             R"({"kind":"walk","owner":{"name":"o","pets":[)" + p + "]}}",
             R"({"owner":["o",[)" + p + R"(]],"size":"large","kind":"walk"})",
             R"({"kind":"walk","owner":)" + p + "}",
             R"({"kind":"walk","size":)" + p + "}",
             R"({"kind":"walk","sizes":["small",)" + p + "]}",
             R"({"kind":"walk","helpers":[{"name":"h","pets":[)" + p + "]}]}",
             R"({"kind":"walk","helpers":)" + p + "}",
             R"({"kind":"walk","others":[)" + p + "]}",
             R"({"kind":"walk","zoo":[)" + p + "]}",
             R"({"kind":"walk","zoo":)" + p + "}",
             R"({"kind":"walk","mood":)" + p + "}",
             R"({"pets":[)" + p + R"(],"kind":"walk","kind":"walk"})",
             R"({"pets":[)" + p + R"(],"kind":[0,1]})",
             R"({"pets":[)" + p + R"(],"kind":"walk","pets":[]})",
             R"({"pets":[],"pets":[)" + p + R"(],"kind":"walk"})",
             R"({"owner":{"name":"o","pets":[)" + p + R"(]},"kind":"visit","name":"v"})",
             R"({"kind":"walk","pets":[)" + p + R"(],"size":"huge","owner":7})",
             R"({"kind":)" + p + R"(,"pets":[0]})",
             R"(["walk",[)" + p + "]]",
             R"(["walk",[],)" + p + "]",
             R"(["walk",[],{"name":"o"},"small",null,[],[],5,)" + p + "]",
             R"([0,[)" + p + "]]",
             R"([)" + p + R"(,[0]])",
             R"({"kind": "walk", "size": )" + spaced(p) + "}",
             R"({"kind": "walk", "mood": )" + spaced(p) + "}",
             R"([ "walk", [ )" + spaced(p) + "]]",
         })
      out.push_back(s);
  }
  std::string s = R"({"owner":{"name":"o","pets":[{"type":"dog","name":"d","toys":[1,2]}]},"kind":"walk","sizes":[0]})";
  for (std::size_t n = 0; n <= s.size(); ++n) out.push_back(s.substr(0, n));
  return out;
}

template <class T>
void expect_same_roads(const std::vector<std::string>& values) {
  for (auto& v : values) {
    EXPECT_EQ(read_now<T>(v), read_old<T>(v)) << v;
    // Followed by more text: an unpositioned error is positioned where
    // each road left the scanner.
    std::string trailing = v + " ,1";
    EXPECT_EQ(read_now<T>(trailing), read_old<T>(trailing)) << trailing;
  }
}

TEST(UnionFailure, TaggedReadsAsBuffered) {
  auto values = hostile_values();
  expect_same_roads<Pet>(values);
  expect_same_roads<PetOrOther>(values);
}

// Members that fail the variant at every depth.
TEST(UnionFailure, TaggedDeepMembersReadAsBuffered) { expect_same_roads<Outing>(outing_values()); }

TEST(UnionFailure, TaggedDeepMembersWithCatchAllReadAsBuffered) { expect_same_roads<OutingOrOther>(outing_values()); }

TEST(UnionFailure, UntaggedOverDeepMembersReadsAsBuffered) {
  std::vector<std::string> trips;
  for (auto& v : outing_values()) trips.push_back("[" + v + "]");
  expect_same_roads<Trip>(trips);
}

TEST(UnionFailure, UntaggedReadsAsBuffered) {
  auto values = hostile_values();
  expect_same_roads<Zoo>(values);
  expect_same_roads<ZooLast>(values);
  expect_same_roads<Mixed>(values);
  expect_same_roads<Nested>(values);
  expect_same_roads<Shelter>(values);
  expect_same_roads<PetOrAny>(values);
  expect_same_roads<OwnerOrAny>(values);
}

// Read for the outcome of the text's JSON value (as stream events are read
// straight from their text): the union's read against the value's content
// read (the text buffered, made the value's content, read on the buffered
// road), which is what it reads from the text when in doubt.
template <class T>
std::string read_now_as_value(std::string_view text) {
  return outcome<T>(text, [](TextIn in, T& out) {
    in.rules.as_value = true;
    return Codec<T>::read(in, out);
  });
}
template <class T>
std::string read_old_as_value(std::string_view text) {
  return outcome<T>(text, [](TextIn in, T& out) -> Status {
    return detail::read_checked_content(in.sc, [&] {
      return detail::read_canonical_content(
          in, [&](const TextIn& value) { return Codec<T>::read(value.as_content(rules::buffered), out); });
    });
  });
}
template <class T>
void expect_same_roads_as_value(const std::vector<std::string>& values) {
  for (auto& v : values) {
    EXPECT_EQ(read_now_as_value<T>(v), read_old_as_value<T>(v)) << v;
    std::string trailing = v + " ,1";
    EXPECT_EQ(read_now_as_value<T>(trailing), read_old_as_value<T>(trailing)) << trailing;
  }
}

TEST(UnionFailure, UntaggedAsValueReadsAsValueContent) {
  auto values = hostile_values();
  expect_same_roads_as_value<Zoo>(values);
  expect_same_roads_as_value<ZooLast>(values);
  expect_same_roads_as_value<Mixed>(values);
  expect_same_roads_as_value<Nested>(values);
  expect_same_roads_as_value<Shelter>(values);
  expect_same_roads_as_value<PetOrAny>(values);
  expect_same_roads_as_value<OwnerOrAny>(values);
  std::vector<std::string> labels = {R"({"a":"x"})", R"({"a":[0],"a":"x"})", R"({"a":"x","a":[0]})",
                                     R"({"a":"x","b":{}})", R"({"a":"x","b":7,"b":"y"})", "[0,0]"};
  labels.insert(labels.end(), values.begin(), values.end());
  expect_same_roads_as_value<Labels>(labels);
  expect_same_roads<Labels>(labels);
  std::vector<std::string> trips;
  for (auto& v : outing_values()) trips.push_back("[" + v + "]");
  expect_same_roads_as_value<Trip>(trips);
}

// The unions events carry: a tool choice (a tagged form, a record form that
// reads arrays too, a mode word) and a service tier (two string forms), over
// their own shapes, repeated members, wrong kinds at each member, and the
// hostile values above.
TEST(UnionFailure, EventUnionsAsValueReadAsValueContent) {
  std::vector<std::string> choices = {
      R"("auto")", R"("none")", R"("required")", R"("sometimes")", R"({"type":"function","name":"f"})",
      R"({"type":"function"})", R"({"type":"function","name":null})", R"({"type":"custom","name":"c"})",
      R"({"type":"custom"})", R"({"name":"f","type":"function"})", R"({"type":"function","name":[0,0]})",
      R"({"type":"function","name":{"a":[0]}})", R"({"type":"custom","name":[0],"name":"c"})",
      R"({"type":"custom","name":"c","name":[0]})", R"({"type":"function","type":"custom","name":"c"})",
      R"({"type":"custom","name":"c","type":[0]})", R"({"type":[0],"name":"c"})",
      R"({"type":"allowed_tools","tools":[{"type":"function","name":"f"}],"mode":"auto"})",
      R"({"type":"allowed_tools","tools":[],"mode":"sometimes"})", R"({"type":"allowed_tools","tools":[0,0,0]})",
      R"({"type":"allowed_tools","tools":[{"type":"function","name":"f"}],"tools":[0]})",
      R"({"type":"allowed_tools","tools":[0],"tools":[]})", R"({"type":"allowed_tools","mode":[0]})",
      R"({"type":"x","tools":[{"type":"custom","name":[0]}]})", R"({"tools":{"a":0},"type":"x"})",
      R"(["function","f"])", R"(["custom","c"])", R"(["custom",[0]])", R"(["allowed_tools",[],"auto"])",
      R"(["allowed_tools",[],"auto",0])", R"(["x",[0,0]])", R"(["x",[],null])", R"([0,0,0,0,0,0,0,0])",
      R"([[0,0],[0]])", R"({"a":[0,0,0]})", R"({"type":"function","name":"f"} )",
  };
  std::string cut = R"({"type":"allowed_tools","tools":[{"type":"custom","name":"c"}],"mode":"required"})";
  for (std::size_t n = 0; n <= cut.size(); ++n) choices.push_back(cut.substr(0, n));
  auto hostile = hostile_values();
  choices.insert(choices.end(), hostile.begin(), hostile.end());
  expect_same_roads_as_value<ToolChoice>(choices);
  std::vector<std::string> tiers = {R"("auto")", R"("standard")", R"("priority")", R"("batch")", R"("é")",
                                    R"(["auto"])", R"({"auto":null})", "[0,0,0,0]", "{}", "7", "null"};
  tiers.insert(tiers.end(), hostile.begin(), hostile.end());
  expect_same_roads_as_value<AnthropicServiceTier>(tiers);
}

// Every outcome of the tables above (the value, then the value followed by
// more text), as the readers gave them when both roads were kept side by
// side, recorded in tests/data/union_outcomes.txt: one line per value, its
// group, then its written result or its error with the position. With
// QX_RECORD_UNION_OUTCOMES set, the file is written instead.
template <class T>
void outcomes_of(std::ostream& out, std::string_view group, const std::vector<std::string>& values, bool as_value) {
  for (auto& v : values)
    for (const std::string& text : {v, v + " ,1"}) {
      std::string o = as_value ? read_now_as_value<T>(text) : read_now<T>(text);
      for (char& c : o)
        if (c == '\n') c = ' ';
      out << group << '\t' << o << '\n';
    }
}

std::string all_outcomes() {
  std::ostringstream out;
  auto hostile = hostile_values();
  auto outings = outing_values();
  std::vector<std::string> trips;
  for (auto& v : outings) trips.push_back("[" + v + "]");
  outcomes_of<Pet>(out, "Pet", hostile, false);
  outcomes_of<PetOrOther>(out, "PetOrOther", hostile, false);
  outcomes_of<Outing>(out, "Outing", outings, false);
  outcomes_of<OutingOrOther>(out, "OutingOrOther", outings, false);
  outcomes_of<Trip>(out, "Trip", trips, false);
  outcomes_of<Zoo>(out, "Zoo", hostile, false);
  outcomes_of<ZooLast>(out, "ZooLast", hostile, false);
  outcomes_of<Mixed>(out, "Mixed", hostile, false);
  outcomes_of<Nested>(out, "Nested", hostile, false);
  outcomes_of<Shelter>(out, "Shelter", hostile, false);
  outcomes_of<PetOrAny>(out, "PetOrAny", hostile, false);
  outcomes_of<OwnerOrAny>(out, "OwnerOrAny", hostile, false);
  outcomes_of<Zoo>(out, "Zoo/value", hostile, true);
  outcomes_of<ZooLast>(out, "ZooLast/value", hostile, true);
  outcomes_of<Mixed>(out, "Mixed/value", hostile, true);
  outcomes_of<Nested>(out, "Nested/value", hostile, true);
  outcomes_of<Shelter>(out, "Shelter/value", hostile, true);
  outcomes_of<PetOrAny>(out, "PetOrAny/value", hostile, true);
  outcomes_of<OwnerOrAny>(out, "OwnerOrAny/value", hostile, true);
  outcomes_of<Trip>(out, "Trip/value", trips, true);
  return out.str();
}

TEST(UnionFailure, OutcomesAsRecorded) {
  const auto path = std::filesystem::path(QX_TEST_DATA_DIR) / "union_outcomes.txt";
  std::string now = all_outcomes();
  if (std::getenv("QX_RECORD_UNION_OUTCOMES")) {
    std::ofstream(path, std::ios::binary) << now;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "cannot read " << path;
  std::stringstream recorded;
  recorded << in.rdbuf();
  std::istringstream a(now), b(recorded.str());
  std::size_t line = 0;
  for (std::string x, y; std::getline(b, y);) {
    ++line;
    ASSERT_TRUE(std::getline(a, x)) << "fewer outcomes than recorded, at line " << line;
    ASSERT_EQ(x, y) << "outcome " << line << " of " << path;
  }
  std::string extra;
  EXPECT_FALSE(std::getline(a, extra)) << "more outcomes than recorded";
}

// A variant that meets a tag member other than the one its union's
// look-ahead read (here: none, as for a default alternative) fails with an
// internal error, which travels up like any other.
TEST(UnionFailure, VariantMeetingAnUnreadTagFailsAsInternalError) {
  const std::string text = R"({"name":"a","type":"cat"})";
  json::Scanner sc(text);
  Path root;
  Pet out;
  auto st = Codec<Pet>::read_variant(TextIn{sc, root, nullptr}, out, 0);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "internal error: a variant met a tag the union did not read");
}

// A few outcomes spelt out, so that the two roads agreeing is not all.
TEST(UnionFailure, OutcomesSpeltOut) {
  struct Case {
    std::string in, out;
  };
  std::vector<Case> zoo = {
      {R"([{"type":"cat","name":"a"}])", R"([{"name":"a","type":"cat"}])"},
      // an integer tag reads on the content road of the untagged union only
      {R"([{"type":0,"name":"a"}])", R"([{"name":"a","type":"cat"}])"},
      {R"([{"type":"cat","name":[0,0,0]}])", "data did not match any variant of untagged enum Zoo at line 1 column 31"},
      {R"([{"type":"cat","name":"a"},0] )", "data did not match any variant of untagged enum Zoo at line 1 column 29"},
      {R"([{"type":"cat","name":"a"},0)", "EOF while parsing a list at line 1 column 28"},
  };
  EXPECT_EQ(read_now<Shelter>(R"([{"type":"cow","x":[0]}])"), R"([{"type":"other"}])");
  for (auto& c : zoo) {
    EXPECT_EQ(read_now<Zoo>(c.in), c.out) << c.in;
    EXPECT_EQ(read_old<Zoo>(c.in), c.out) << c.in;
  }
  std::vector<Case> pet = {
      {R"({"type":"cat","name":[0,0,0]})", "invalid type: sequence, expected a string at line 1 column 29"},
      {R"({"x":[0],"type":"dog","name":{"a":1}})", "invalid type: map, expected a string at line 1 column 37"},
      {R"({"type":"cat","name":[0],"name":"b"})", "invalid type: sequence, expected a string at line 1 column 36"},
      {R"({"type":"cat","name":[0],"type":"cat"})", "duplicate field `type` at line 1 column 31"},
      // a variant's array form ending in a comma, and an enumeration's
      // object form with a blank before its value
      {R"(["cat","n",])", "trailing comma at line 1 column 12"},
      {R"(["dog","n",true,[1,2],"small",])", "trailing comma at line 1 column 31"},
      {R"({"type":"dog","name":"a","size":{"small": {"a": 1}}})",
       "invalid type: map, expected unit at line 1 column 52"},
  };
  for (auto& c : pet) {
    EXPECT_EQ(read_now<Pet>(c.in), c.out) << c.in;
    EXPECT_EQ(read_old<Pet>(c.in), c.out) << c.in;
  }
  // the last tag member and the last of a repeated member count
  EXPECT_EQ(read_now<ZooLast>(R"([{"type":"dog","name":[0],"type":"cat","name":"a"}])"), R"([{"name":"a","type":"cat"}])");
  EXPECT_EQ(read_now<ZooLast>(R"([{"type":"cat","name":"a","name":[0]}])"),
            "data did not match any variant of untagged enum ZooLast at line 1 column 38");
}

}  // namespace
}  // namespace qx::schema
