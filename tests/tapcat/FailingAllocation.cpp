#include "tests/tapcat/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// When not negative: the allocations that still succeed before one fails.
std::atomic<long> g_allocationsLeft{-1};

}  // namespace

namespace tapcat_test {

FailingAllocation::FailingAllocation(long allowed) { g_allocationsLeft = allowed; }
FailingAllocation::~FailingAllocation() { g_allocationsLeft = -1; }

}  // namespace tapcat_test

// The other forms (arrays, no-throw) call these.
void* operator new(std::size_t size) {
  if (g_allocationsLeft.load() >= 0 && g_allocationsLeft.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
