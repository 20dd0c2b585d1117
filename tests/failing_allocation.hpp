// Running out of memory at a chosen allocation, for the test binary and the
// stream fuzz target: operator new is replaced so that, while the hook is
// armed, allocations are counted and the one numbered `fail_at` throws
// std::bad_alloc. A caller sets `fail_at` and `pending`; library_call arms
// the hook around the library's call alone, so that the caller's own
// allocations never fail.
//
// Include this in exactly one file of a binary: it defines the replaced
// operators.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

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
