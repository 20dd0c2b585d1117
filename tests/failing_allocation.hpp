// Running out of memory at a chosen allocation, for the test binary and the
// stream fuzz target: operator new is replaced so that, while the hook is
// armed, allocations are counted and the one numbered `fail_at` throws
// std::bad_alloc. A caller sets `fail_at` and `pending`; library_call arms
// the hook around the library's call alone, so that the caller's own
// allocations never fail.
//
// run_script drives a collector or converter through a script of calls with
// one of them failing, and the scripts below are the runs its transcript is
// compared with: a failed event must leave the object as a stream without it
// would, a failed flush or finalize as a stream that ends once, later.
//
// Include this in exactly one file of a binary: it defines the replaced
// operators.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx::testing {

struct AllocationHook {
  bool pending = false;
  bool armed = false;
  std::size_t count = 0;
  std::size_t fail_at = 0;
};
inline AllocationHook allocation_hook;

// Runs one call of the library, under the hook when a failure is pending.
template <class F>
auto library_call(F&& f) {
  struct Disarm {
    ~Disarm() { allocation_hook.armed = false; }
  } disarm;
  allocation_hook.armed = std::exchange(allocation_hook.pending, false);
  allocation_hook.count = 0;
  return f();
}

inline void* allocate(std::size_t size) {
  if (allocation_hook.armed && ++allocation_hook.count == allocation_hook.fail_at) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// The calls of a stream as a caller makes them: each step is the index of an
// event, or kEnd for the end of the stream (flush or finalize).
inline constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
using Script = std::vector<std::size_t>;

// The events in order, then the end; or that with one change.
class ScriptOf {
public:
  explicit ScriptOf(std::size_t events) : events_(events) {}
  // Event i is not sent.
  ScriptOf leaving_out(std::size_t i) const {
    ScriptOf s = *this;
    s.left_out_ = i;
    return s;
  }
  // Event i is sent a second time right after itself.
  ScriptOf sending_twice(std::size_t i) const {
    ScriptOf s = *this;
    s.twice_ = i;
    return s;
  }
  // An end comes before event i too (before the last end, when i is the
  // number of events).
  ScriptOf ending_before(std::size_t i) const {
    ScriptOf s = *this;
    s.end_before_ = i;
    return s;
  }

  Script steps() const {
    Script out;
    for (std::size_t i = 0; i <= events_; ++i) {
      if (end_before_ == i) out.push_back(kEnd);
      if (i == events_) break;
      if (left_out_ == i) continue;
      out.push_back(i);
      if (twice_ == i) out.push_back(i);
    }
    out.push_back(kEnd);
    return out;
  }

private:
  std::size_t events_;
  std::optional<std::size_t> left_out_, twice_, end_before_;
};

// Where a run fails: the allocation numbered `allocation` (from 1) of the
// step numbered `step` of the script.
struct FailAt {
  std::size_t step = 0;
  std::size_t allocation = 0;
};

struct ScriptRun {
  // Each call's output on a line, but the failed call's: it has none.
  std::string transcript;
  // How many allocations each step made (the failed one up to its failure).
  std::vector<std::size_t> allocations;
  // Whether the failing step ran out of memory.
  bool failed = false;
};

// Runs the script, `call(step)` making one call of the library through
// library_call and returning its output as text.
template <class Call>
ScriptRun run_script(const Script& script, Call&& call, std::optional<FailAt> fail = std::nullopt) {
  ScriptRun r;
  for (std::size_t s = 0; s < script.size(); ++s) {
    const bool failing = fail && fail->step == s;
    // fail_at 0 is never reached: the call's allocations are counted alone.
    allocation_hook = {.pending = true, .armed = false, .count = 0, .fail_at = failing ? fail->allocation : 0};
    try {
      r.transcript += call(script[s]);
      r.transcript += '\n';
    } catch (const std::bad_alloc&) {
      if (!failing) throw;
      r.failed = true;
    }
    allocation_hook.pending = false;
    r.allocations.push_back(allocation_hook.count);
  }
  return r;
}

}  // namespace qx::testing

void* operator new(std::size_t size) { return qx::testing::allocate(size); }
void* operator new[](std::size_t size) { return qx::testing::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return qx::testing::allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
