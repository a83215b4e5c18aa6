// The Windows test programs' main function: GoogleTest's helper thread for the main thread is
// already running when the tests begin, so no test starts a thread that the program could end
// on while that thread is still starting.
#include <gtest/gtest.h>

#include "tests/support/WindowsTestMain.h"

namespace {

TEST(WindowsTestMain, TheFirstTraceOfATestStartsNoThread) {
  const int before = fixture::ThreadsOfThisProcess();
  ASSERT_GE(before, 1);
  { SCOPED_TRACE("the first trace of this thread"); }
  EXPECT_EQ(fixture::ThreadsOfThisProcess(), before);
}

}  // namespace
