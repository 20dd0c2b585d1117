// Tagged unions (schema/tagged.hpp) whose alternatives must not compile.
// CMakeLists.txt beside this file compiles it once per case, with
// -DQX_CASE=<n>: case 0 must compile, and each other case must be refused
// with the text its line names after "refused:" (a regular expression).
#include <string>
#include <variant>

#include "schema/declare.hpp"
#include "schema/enum.hpp"
#include "schema/record.hpp"
#include "schema/tagged.hpp"

namespace {

struct Cat {
  std::string name;
};
enum class Size { Small, Large };

}  // namespace

// Outside the anonymous namespace: a declared codec's functions are defined
// in another file, so its type must have linkage (clang refuses it otherwise).
namespace declared {
struct Named {
  std::string name;
};
}  // namespace declared
using declared::Named;

namespace qx::schema {

template <>
struct Codec<Cat> : VariantRecord<Cat, "Pet::Cat", Field<"name", &Cat::name>> {};
template <>
struct Codec<Size> : Enum<Size, "small", "large"> {};
// A codec declared in a header, its description in a .cpp file.
QX_DECLARE_CODEC(Named);

}  // namespace qx::schema

namespace {

#if QX_CASE == 0  // compiles
// Every alternative a record.
struct Pet : std::variant<Cat> {
  using variant::variant;
};
using PetDesc = qx::schema::Tagged<Pet, "Pet", "type", qx::schema::Catch::None, qx::schema::Alt<"cat", Cat>>;
#elif QX_CASE == 1  // refused: a tagged union's alternative is read by a record's codec
// An enumeration as an alternative: it has no members to read.
struct Pet : std::variant<Cat, Size> {
  using variant::variant;
};
using PetDesc = qx::schema::Tagged<Pet, "Pet", "type", qx::schema::Catch::None, qx::schema::Alt<"cat", Cat>,
                                   qx::schema::Alt<"size", Size>>;
#elif QX_CASE == 2  // refused: a tagged union's alternative is read by a record's codec
// A declared codec: its description is out of sight.
struct Pet : std::variant<Cat, Named> {
  using variant::variant;
};
using PetDesc = qx::schema::Tagged<Pet, "Pet", "type", qx::schema::Catch::None, qx::schema::Alt<"cat", Cat>,
                                   qx::schema::Alt<"named", Named>>;
#endif

[[maybe_unused]] qx::schema::Status read(const qx::schema::TextIn& in, Pet& out) { return PetDesc::read(in, out); }

}  // namespace
