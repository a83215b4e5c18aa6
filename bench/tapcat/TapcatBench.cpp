// Runs TAPCAT on large catalogues and prints the time, the entries listed per second and the
// peak memory of each run:
//   - one area of n entries (files and sub-folders, each sub-folder holding ten files), for
//     n = 50,000, 100,000 and 200,000, so the growth with n shows;
//   - 50 areas over a catalogue of 1,005,050 entries (955,000 of them listed).
// Usage: tapcat_bench [folder to keep the files in]
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"

namespace {

using fixture::AvtNode;

// Names in no order, some of them equal, as a real tape has.
std::string NameOf(const char* prefix, std::uint32_t i) {
  const std::uint32_t scrambled = (i * 2654435761u) % 1000003u;
  return prefix + std::to_string(scrambled) + ".DAT";
}

std::vector<AvtNode> FolderOf(std::uint32_t files, std::uint32_t subFolders, std::uint32_t salt) {
  std::vector<AvtNode> entries;
  entries.reserve(files + subFolders);
  const std::uint32_t time = fixture::DosTime(2020, 1 + salt % 12, 1 + salt % 28);
  for (std::uint32_t i = 0; i < files; ++i)
    entries.push_back(fixture::File(NameOf("F", i + salt), 1000 + (i * 7919u) % 5000000u, time,
                                    i % 10 == 0 ? "Description of file " + std::to_string(i) : ""));
  for (std::uint32_t d = 0; d < subFolders; ++d) {
    std::vector<AvtNode> inner;
    for (std::uint32_t k = 0; k < 10; ++k) inner.push_back(fixture::File("PART" + std::to_string(k), 4000000000u));
    entries.push_back(fixture::Dir(NameOf("D", d + salt), std::move(inner), time));
  }
  return entries;
}

struct Measure {
  double Seconds = 0;
  long PeakKiB = 0;
  int ExitCode = -1;
};

// Runs the program with standard output discarded; the peak memory is that of the child.
Measure RunTapcat(const std::string& folder, const std::string& ini) {
  const std::string program = fixture::ProgramPath("tapcat");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), ini.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.PeakKiB = usage.ru_maxrss;
  m.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

void WriteIni(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

void Report(const char* what, std::uint64_t listed, const Measure& m, std::uint64_t listBytes) {
  std::printf("%-34s %9llu entries  %7.3f s  %10.0f entries/s  peak %7ld KiB  list %llu bytes  exit %d\n",
              what, static_cast<unsigned long long>(listed), m.Seconds, listed / m.Seconds, m.PeakKiB,
              static_cast<unsigned long long>(listBytes), m.ExitCode);
}

}  // namespace

int main(int argc, char** argv) {
  fixture::TempFolder temp;
  const std::string folder = argc > 1 ? argv[1] : temp.Path();
  std::filesystem::create_directories(folder);

  // One area, growing.
  for (const std::uint32_t n : {50000u, 100000u, 200000u}) {
    const std::uint32_t subFolders = n / 20;
    fixture::AvtTape tape;
    tape.Root = {fixture::Dir("BIG", FolderOf(n - subFolders, subFolders, 0))};
    fixture::WriteBytes(folder + "/ONE.AVT", fixture::BuildAvt(tape));
    WriteIni(folder + "/ONE.INI", {"FILENAME ONE.AVT", "OUTFILE ONE.TXT", "AREA BIG;All of it;1"});
    const Measure m = RunTapcat(folder, "ONE.INI");
    const std::string what = "one area of " + std::to_string(n);
    Report(what.c_str(), n, m, std::filesystem::file_size(folder + "/ONE.TXT"));
  }

  // Fifty areas over a million entries: each area folder holds 19,000 files and 100
  // sub-folders of ten files.
  {
    fixture::AvtTape tape;
    std::vector<std::string> ini = {"FILENAME MANY.AVT", "OUTFILE MANY.TXT"};
    std::uint64_t listed = 0;
    for (std::uint32_t a = 0; a < 50; ++a) {
      const std::string name = "AREA" + std::to_string(a);
      tape.Root.push_back(fixture::Dir(name, FolderOf(19000, 100, a * 20000)));
      ini.push_back("AREA " + name + ";Area " + std::to_string(a) + ";1");
      listed += 19100;
    }
    fixture::WriteBytes(folder + "/MANY.AVT", fixture::BuildAvt(tape));
    WriteIni(folder + "/MANY.INI", ini);
    const Measure m = RunTapcat(folder, "MANY.INI");
    Report("50 areas of 1,005,050 entries", listed, m, std::filesystem::file_size(folder + "/MANY.TXT"));
  }
  return 0;
}
