// The main function of the Windows test programs (WindowsTestMain.cpp), and what its test reads.
#pragma once

namespace fixture {

// The number of threads of this process now, this one included.
int ThreadsOfThisProcess();

}  // namespace fixture
