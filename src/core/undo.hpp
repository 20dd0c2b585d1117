// Calls that take effect whole or not at all. A collector or a stream
// converter takes an event whole or not at all: when a call fails, whether
// it returns a failure or runs out of memory (std::bad_alloc, the one
// exception that passes through the library to the binding), the object is
// as it was before the call.
//
// An object that keeps this promise has three members, none of which throws:
//   begin_call()     notes what the call may change: it copies the few
//                    small members and the lengths of the texts and lists
//                    that events only append to;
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
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace qx {

template <class T>
concept UndoesCalls = requires(T& t) {
  { t.begin_call() } noexcept;
  { t.commit_call() } noexcept;
  { t.roll_back_call() } noexcept;
};

// One call of the given objects: begun on construction, rolled back on
// destruction unless committed. An object that does not undo its calls is
// left to itself.
template <class... T>
class CallScope {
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
    if constexpr (UndoesCalls<U>) o.begin_call();
  }
  template <class U>
  static void commit(U& o) noexcept {
    if constexpr (UndoesCalls<U>) o.commit_call();
  }
  template <class U>
  static void roll_back(U& o) noexcept {
    if constexpr (UndoesCalls<U>) o.roll_back_call();
  }

  std::tuple<T&...> objects_;
  bool committed_ = false;
};

// A copy of a member taken before a call first changes it.
template <class T>
class Saved {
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
