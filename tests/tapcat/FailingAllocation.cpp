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
bool FailingAllocation::Reached() const { return g_allocationsLeft.load() < 0; }

}  // namespace tapcat_test

namespace {

// Null when the allocation is made to fail.
void* Allocate(std::size_t size) {
  if (g_allocationsLeft.load() >= 0 && g_allocationsLeft.fetch_sub(1) == 0) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every form that the sanitizers' run-time would otherwise provide, so that allocation and
// release always meet in the same pair.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
