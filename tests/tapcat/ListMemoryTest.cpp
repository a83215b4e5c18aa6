// A list generation that runs out of memory at any point keeps the old list as it was and
// leaves no new file behind. Each allocation of the run is made to fail in turn, in this
// process (see FailingAllocation.h).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <variant>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "avt/AvtImage.h"
#include "console/Output.h"
#include "tapcat/Config.h"
#include "tapcat/ListGenerator.h"
#include "tests/support/AvtBuilder.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"
#include "tests/tapcat/FailingAllocation.h"

namespace tapcat_test {
namespace {

namespace fs = std::filesystem;
using fixture::Dir;
using fixture::DosTime;
using fixture::File;

// The console output of the runs goes nowhere, while the test's own output stays.
class ConsoleToNowhere {
 public:
  ConsoleToNowhere() {
    std::fflush(stdout);
#ifdef _WIN32
    saved_ = _dup(1);
    const int nowhere = _open("NUL", _O_WRONLY);
    _dup2(nowhere, 1);
    _close(nowhere);
#else
    saved_ = dup(1);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, 1);
    close(nowhere);
#endif
  }
  ~ConsoleToNowhere() {
    console::Flush();
    std::fflush(stdout);
#ifdef _WIN32
    _dup2(saved_, 1);
    _close(saved_);
#else
    dup2(saved_, 1);
    close(saved_);
#endif
  }

 private:
  int saved_;
};

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(ListMemory, NoMemoryAtAnyPointKeepsTheOldList) {
  fixture::TempFolder folder;
  fixture::AvtTape tape;
  tape.Root = {Dir("DOCS", {File("A.TXT", 10, DosTime(2026, 12, 1), "first"), File("B.TXT", 20),
                            Dir("SUB", {File("C.TXT", 30)})})};
  fixture::WriteBytes(folder.File("TAPE7.Avt"), fixture::BuildAvt(tape));
  fixture::WriteText(folder.File("TAPE7.Tit"), "title\r\n");
  fixture::WriteText(folder.File("TAPE7.Ini"), "COMMENT x\r\nAREA DOCS;Docs;1\r\nAREA MISSING\r\nAREA DOCS\r\n");
  const std::string oldList = "the old list\r\n";
  const std::set<std::string> names = {"TAPE7.Avt", "TAPE7.Tit", "TAPE7.Ini", "TAPE7.Txt"};
  fixture::SetEnvironment("TAPCAT_CLOCK", "2026-12-15 07:16:05");

  tapcat::Settings settings = tapcat::DeriveNames(folder.File("TAPE7"));
  ASSERT_TRUE(tapcat::ReadConfiguration(settings, settings.IniName).Opened);
  // Checked inside the loop while the console goes nowhere, reported after it.
  long failures = 0;
  std::string fault;
  {
    ConsoleToNowhere quiet;
    for (long allowed = 0; allowed < 100000 && fault.empty(); ++allowed) {
      fixture::WriteText(folder.File("TAPE7.Txt"), oldList);
      auto opened = avt::AvtImage::Open(settings.FileName);
      if (!std::holds_alternative<avt::AvtImage>(opened)) {
        fault = "the catalogue cannot be opened";
        break;
      }
      bool failed = false, reached = false;
      {
        FailingAllocation failing(allowed);
        try {
          tapcat::GenerateList(settings, std::move(std::get<avt::AvtImage>(opened)));
        } catch (const std::bad_alloc&) {
          failed = true;
        }
        reached = failing.Reached();
      }
      if (!reached) break;  // the run made fewer allocations: every one has failed once
      if (!failed) continue;  // one the run copes with (a sort's scratch memory)
      ++failures;
      if (fixture::ReadText(folder.File("TAPE7.Txt")) != oldList)
        fault = "the old list changed at allocation " + std::to_string(allowed);
      else if (Names(folder.Path()) != names)
        fault = "files other than the old ones at allocation " + std::to_string(allowed);
    }
  }
  EXPECT_EQ(fault, "");
  fixture::SetEnvironment("TAPCAT_CLOCK", std::nullopt);
  EXPECT_GT(failures, 20);  // the run allocates all the way through
  const std::string list = fixture::ReadText(folder.File("TAPE7.Txt"));
  EXPECT_EQ(list.rfind("title\r\n\r\nThis list created at Tue, 15 Dec 2026, 07:16\r\n", 0), 0u);
  EXPECT_EQ(Names(folder.Path()), names);
}

}  // namespace
}  // namespace tapcat_test
