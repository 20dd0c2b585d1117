// Declarations of the undo record (core/undo.hpp) that must not compile.
// CMakeLists.txt beside this file compiles it once per case, with
// -DQX_CASE=<n>: case 0 must compile, which shows that each other case
// fails for its own fault alone, and each other case must be refused with
// the text its line names after "refused:" (a regular expression).
#include <string>

#include "core/undo.hpp"

namespace {

#if QX_CASE == 0  // compiles
// Takes part, hooks and all, with a small state that copies without
// throwing; and an object that says it does not take part.
struct Object {
  static constexpr qx::CallUndo call_undo = qx::CallUndo::Hooks;
  void begin_call() noexcept { small.save(*this); }
  void commit_call() noexcept {}
  void roll_back_call() noexcept { small.restore(*this); }
  int count = 0;
  bool seen = false;
  qx::SmallState<&Object::count, &Object::seen> small;
};
struct Other {
  static constexpr qx::CallUndo call_undo = qx::CallUndo::None;
};
#elif QX_CASE == 1  // refused: declares .static constexpr CallUndo call_undo.
// Hooks, but no word on whether it takes part.
struct Object {
  void begin_call() noexcept {}
  void commit_call() noexcept {}
  void roll_back_call() noexcept {}
};
#elif QX_CASE == 2  // refused: declares .static constexpr CallUndo call_undo.
// A declaration of another type.
struct Object {
  static constexpr bool call_undo = true;
  void begin_call() noexcept {}
  void commit_call() noexcept {}
  void roll_back_call() noexcept {}
};
#elif QX_CASE == 3  // refused: .void begin_call.. noexcept. is missing or may throw
// A misspelled hook.
struct Object {
  static constexpr qx::CallUndo call_undo = qx::CallUndo::Hooks;
  void begin_cal() noexcept {}
  void commit_call() noexcept {}
  void roll_back_call() noexcept {}
};
#elif QX_CASE == 4  // refused: .void roll_back_call.. noexcept. is missing or may throw
// A hook that may throw.
struct Object {
  static constexpr qx::CallUndo call_undo = qx::CallUndo::Hooks;
  void begin_call() noexcept {}
  void commit_call() noexcept {}
  void roll_back_call() {}
};
#elif QX_CASE == 5  // refused: CallUndo::None, yet the object has undo hooks
// Hooks that would never be called.
struct Object {
  static constexpr qx::CallUndo call_undo = qx::CallUndo::None;
  void begin_call() noexcept {}
  void commit_call() noexcept {}
  void roll_back_call() noexcept {}
};
#elif QX_CASE == 6  // refused: a member of a SmallState may throw when copied
// A text in the small state, copied inside the noexcept hooks.
struct Object {
  static constexpr qx::CallUndo call_undo = qx::CallUndo::Hooks;
  void begin_call() noexcept { small.save(*this); }
  void commit_call() noexcept {}
  void roll_back_call() noexcept { small.restore(*this); }
  int count = 0;
  std::string name;
  qx::SmallState<&Object::count, &Object::name> small;
};
#endif

[[maybe_unused]] void one_call(Object& object) {
  qx::CallScope call(object);
  call.commit();
}

#if QX_CASE == 0
[[maybe_unused]] void two_objects(Object& object, Other& other) {
  qx::CallScope call(object, other);
  call.commit();
}
#endif

}  // namespace
