// The main function of the Windows test programs, in place of GoogleTest's own.
//
// GoogleTest keeps a helper thread for each thread that uses its per-thread state (a
// SCOPED_TRACE, a failed or skipped check): the helper is started at that first use and waits
// for the thread to end. When the first use comes at the end of a short test, the program
// ends while the helper is still being set up, and under wine a thread stopped at that point
// takes the whole process down with a segmentation fault after the test has passed. So the
// main thread's helper is started here, before the first test, and the tests begin only once
// the helper is running.
#include "tests/support/WindowsTestMain.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>

namespace {

// Set once a new thread has started; kept open for the program's life, since a thread may
// start at any time.
std::atomic<HANDLE> g_threadStarted{nullptr};

// The loader calls this in every new thread once the thread is fully set up, before the
// thread's own function runs.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH) return;
  if (const HANDLE started = g_threadStarted.load()) ::SetEvent(started);
}

// The program's thread callbacks lie between the C runtime's bounds, .CRT$XLA and .CRT$XLZ.
[[gnu::section(".CRT$XLY"), gnu::used]] const PIMAGE_TLS_CALLBACK kOnThreadEvent = OnThreadEvent;

// Starts GoogleTest's helper thread of this thread, when there is none yet, and waits until
// it runs (ten seconds at most: a helper that never comes only leaves things as they were).
void StartTheFrameworksThread() {
  const HANDLE started = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (started == nullptr) return;
  g_threadStarted = started;
  const int before = fixture::ThreadsOfThisProcess();
  { const testing::ScopedTrace first(__FILE__, __LINE__, "the main thread's first trace"); }
  if (fixture::ThreadsOfThisProcess() > before) ::WaitForSingleObject(started, 10000);
}

}  // namespace

namespace fixture {

int ThreadsOfThisProcess() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD process = ::GetCurrentProcessId();
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == process) ++count;
  ::CloseHandle(snapshot);
  return count;
}

}  // namespace fixture

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  StartTheFrameworksThread();
  return RUN_ALL_TESTS();
}
