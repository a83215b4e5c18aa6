// Allocation failures on demand, for the test program that links FailingAllocation.cpp: it
// replaces the program's allocation functions with ones that can be made to fail.
#pragma once

namespace tapcat_test {

// While the object lives, `allowed` more allocations succeed and the next one fails (throws
// std::bad_alloc, or gives null for the no-throw forms); those after it succeed again.
class FailingAllocation {
 public:
  explicit FailingAllocation(long allowed);
  ~FailingAllocation();
  // True once the failing allocation has been made (a caller may have coped with it).
  bool Reached() const;
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

}  // namespace tapcat_test
