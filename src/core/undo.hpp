// Calls that take effect whole or not at all. A collector or a stream
// converter takes an event whole or not at all: when a call fails, whether
// it returns a failure or runs out of memory (std::bad_alloc, the one
// exception that passes through the library to the binding), the object is
// as it was before the call.
//
// An object that keeps this promise has three members, none of which throws:
//   begin_call()     notes what the call may change: it copies the few
//                    small members (SmallState) and the lengths of the
//                    texts and lists that events only append to (Grown);
//   commit_call()    keeps the call's changes and drops what was noted;
//   roll_back_call() puts back what was noted.
// Between begin_call and the end of the call, a member that the call is
// about to change other than by appending is copied first (Saved::keep,
// Grown::keep). That copy may throw, and is taken before the change, so a
// failure there too leaves the object as it was. Appends cost nothing more,
// and the copies are taken where an item or block closes, once per item:
// no event pays for a copy of everything gathered before it.
//
// The wrappers (core/stream_converter.hpp, core/collector.hpp) open a
// CallScope around every event, flush and finalize, and commit it once the
// output is written and taken by the caller.
//
// Each object a CallScope is given says whether it takes part, as
//   static constexpr CallUndo call_undo = CallUndo::Hooks;   (or ::None)
// and CallScope checks the declaration when it is compiled: one that takes
// part must have the three members, each noexcept; one that does not must
// have none of them; one that says nothing is refused. So a misspelled hook,
// or one that may throw, is a compile error instead of a call left undone.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace qx {

enum class CallUndo : std::uint8_t {
  // The object undoes a failed call: begin_call, commit_call and
  // roll_back_call, each noexcept.
  Hooks,
  // The object has no hooks, and a failed call leaves what it changed. Right
  // for an object whose calls change nothing before their last step that can
  // fail (its declaration says why that holds).
  None,
};

template <class T>
concept DeclaresCallUndo = requires {
  requires std::same_as<std::remove_cv_t<decltype(T::call_undo)>, CallUndo>;
};

// The three hooks, each `void ...() noexcept`.
template <class T>
concept BeginsCalls = requires(T& t) {
  { t.begin_call() } noexcept -> std::same_as<void>;
};
template <class T>
concept CommitsCalls = requires(T& t) {
  { t.commit_call() } noexcept -> std::same_as<void>;
};
template <class T>
concept RollsBackCalls = requires(T& t) {
  { t.roll_back_call() } noexcept -> std::same_as<void>;
};

// An object that declares CallUndo::Hooks and has them.
template <class T>
concept TakesPartInUndo = DeclaresCallUndo<T> && T::call_undo == CallUndo::Hooks && BeginsCalls<T> &&
                          CommitsCalls<T> && RollsBackCalls<T>;

// Checks an object's declaration against its members (see above); true, so
// that it can stand in a static_assert of its own.
template <class T>
consteval bool undo_declaration_holds() {
  static_assert(DeclaresCallUndo<T>,
                "a collector or stream stage declares `static constexpr CallUndo call_undo` (core/undo.hpp)");
  if constexpr (DeclaresCallUndo<T>) {
    if constexpr (T::call_undo == CallUndo::Hooks) {
      static_assert(BeginsCalls<T>, "CallUndo::Hooks: `void begin_call() noexcept` is missing or may throw");
      static_assert(CommitsCalls<T>, "CallUndo::Hooks: `void commit_call() noexcept` is missing or may throw");
      static_assert(RollsBackCalls<T>, "CallUndo::Hooks: `void roll_back_call() noexcept` is missing or may throw");
    } else {
      static_assert(!requires(T& t) { t.begin_call(); } && !requires(T& t) { t.commit_call(); } &&
                        !requires(T& t) { t.roll_back_call(); },
                    "CallUndo::None, yet the object has undo hooks: declare CallUndo::Hooks");
    }
  }
  return true;
}

// One call of the given objects: begun on construction, rolled back on
// destruction unless committed. An object that declares CallUndo::None is
// left to itself.
template <class... T>
class CallScope {
  static_assert((undo_declaration_holds<T>() && ...));

public:
  explicit CallScope(T&... objects) noexcept : objects_(objects...) {
    std::apply([](auto&... o) { (begin(o), ...); }, objects_);
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope() {
    if (!committed_) std::apply([](auto&... o) { (roll_back(o), ...); }, objects_);
  }
  void commit() noexcept {
    committed_ = true;
    std::apply([](auto&... o) { (commit(o), ...); }, objects_);
  }

private:
  template <class U>
  static void begin(U& o) noexcept {
    if constexpr (TakesPartInUndo<U>) o.begin_call();
  }
  template <class U>
  static void commit(U& o) noexcept {
    if constexpr (TakesPartInUndo<U>) o.commit_call();
  }
  template <class U>
  static void roll_back(U& o) noexcept {
    if constexpr (TakesPartInUndo<U>) o.roll_back_call();
  }

  std::tuple<T&...> objects_;
  bool committed_ = false;
};

namespace undo_detail {
template <auto Member>
struct MemberOf;
template <class C, class M, M C::*Member>
struct MemberOf<Member> {
  using Class = C;
  using Type = M;
};
}  // namespace undo_detail

// The small members of an object (counters, flags, small optionals), listed
// once by member pointer, copied whole at the start of every call and put
// back when it is undone:
//   SmallState<&C::phase_, &C::next_index_, ...> small;
// The copy's type follows from the list, so no second list can drift from
// it; and since the copy is taken and put back inside noexcept hooks, a
// member whose copy may throw (a string, a list) does not compile here: it
// belongs in Saved or Grown.
template <auto First, auto... Rest>
class SmallState {
  using C = typename undo_detail::MemberOf<First>::Class;
  static_assert((std::same_as<typename undo_detail::MemberOf<Rest>::Class, C> && ...),
                "SmallState lists members of one class");
  static_assert(std::is_nothrow_copy_assignable_v<typename undo_detail::MemberOf<First>::Type> &&
                    (std::is_nothrow_copy_assignable_v<typename undo_detail::MemberOf<Rest>::Type> && ...),
                "a member of a SmallState may throw when copied: keep it with Saved or Grown");

public:
  void save(const C& object) noexcept { copy_ = std::tie(object.*First, object.*Rest...); }
  void restore(C& object) const noexcept { std::tie(object.*First, object.*Rest...) = copy_; }

private:
  std::tuple<typename undo_detail::MemberOf<First>::Type, typename undo_detail::MemberOf<Rest>::Type...> copy_;
};

// A copy of a member taken before a call first changes it.
template <class T>
class Saved {
  static_assert(std::is_nothrow_move_assignable_v<T>, "a Saved member is put back without throwing");

public:
  // The first keep of a call copies the member; later ones keep that copy.
  void keep(const T& value) {
    if (!copy_) copy_.emplace(value);
  }
  // Puts the copy back; false when the call took none.
  bool restore(T& value) noexcept {
    if (!copy_) return false;
    value = std::move(*copy_);
    copy_.reset();
    return true;
  }
  void drop() noexcept { copy_.reset(); }

private:
  std::optional<T> copy_;
};

// A text or list that events append to: its length at the start of the call
// is enough to undo appends. A call that empties or replaces it keeps a copy
// first; that copy holds what the call appended before, which the length
// cuts off again.
template <class T>
class Grown {
  static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>,
                "a Grown member is taken and put back without throwing");

public:
  void begin(const T& value) noexcept { size_ = value.size(); }
  // The length at the start of the call.
  std::size_t begun_size() const noexcept { return size_; }
  void keep(const T& value) {
    if (!saved_) saved_.emplace(value);
  }
  // Empties the member for a call that reads its content and drops it,
  // without a copy: the content moves to the keep (or, when the call kept it
  // before, to a scratch place) and the caller reads it there until the call
  // ends.
  const T& take(T& value) noexcept {
    std::optional<T>& to = saved_ ? scratch_ : saved_;
    to.emplace(std::move(value));
    value.clear();
    return *to;
  }
  void restore(T& value) noexcept {
    if (saved_) value = std::move(*saved_);
    if (value.size() > size_) value.erase(value.begin() + static_cast<std::ptrdiff_t>(size_), value.end());
    drop();
  }
  void drop() noexcept {
    saved_.reset();
    scratch_.reset();
  }

private:
  std::size_t size_ = 0;
  std::optional<T> saved_;
  std::optional<T> scratch_;
};

}  // namespace qx
