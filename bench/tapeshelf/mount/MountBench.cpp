// `tapeshelf mount` over a generated shelf of a million entries (AVT and TDR catalogues side
// by side, the shelf of the server's load test), against a real tree of the same shape on the
// machine's own disk (folders, and sparse files of the same sizes):
//   - ready: from the start of the program to the first answer from the mount (target 1 s);
//   - `find X | wc -l` and `find X -size +1M | wc -l` over both, warm (one run untimed, then
//     `runs` timed, the median counts; target: the mount at most 3 times the disk);
//   - `du -sb` of each tape against its bytes in `tapeshelf stats`;
//   - the mount's resident memory per entry after the walks (target 100 bytes).
//
//   tapeshelf_mount_bench [runs]
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/tapeshelf/serve/ShelfGenerator.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The median wall time of a shell command over `runs` runs after one untimed run, and what it printed.
std::pair<double, std::string> Time(const std::string& command, int runs) {
  std::string printed = Output(command);
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    printed = Output(command);
    times.push_back(Seconds(start));
  }
  std::sort(times.begin(), times.end());
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  return {times[times.size() / 2], printed};
}

// The field's number in a line of JSON written by tapeshelf ("bytes":123).
unsigned long long NumberAfter(const std::string& line, const std::string& field) {
  const std::size_t at = line.find("\"" + field + "\":");
  return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + field.size() + 3, nullptr, 10);
}

long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// The same tree on disk: folders, and sparse files of the mount's sizes.
std::size_t CopyShape(const fs::path& from, const fs::path& to) {
  std::size_t made = 0;
  fs::create_directories(to);
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path target = to / fs::relative(it->path(), from);
    if (it->is_directory()) {
      fs::create_directory(target);
    } else {
      const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::ftruncate(fd, off_t(it->file_size())) != 0) throw std::runtime_error("cannot make " + target.string());
      ::close(fd);
    }
    ++made;
  }
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string tapeshelf = fixture::ProgramPath("tapeshelf");
  fixture::TempFolder folder;
  const std::string shelf = folder.Path() + "/shelf", point = folder.Path() + "/mnt", disk = folder.Path() + "/disk";
  fs::create_directories(shelf);
  fs::create_directories(point);
  const std::size_t entries = fixture::WriteGeneratedShelf(shelf);
  std::printf("shelf: %zu entries in %d catalogues (AVT and TDR)\n", entries, fixture::GeneratedShelf{}.Tapes);

  int banner[2];
  if (pipe(banner) != 0) return 1;
  const auto started = Clock::now();
  const pid_t mount = fork();
  if (mount == 0) {
    dup2(banner[1], 1);
    close(banner[0]);
    execl(tapeshelf.c_str(), "tapeshelf", "mount", shelf.c_str(), point.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(banner[1]);
  char first[512] = {};
  const ssize_t got = read(banner[0], first, sizeof first - 1);
  struct stat top {};
  const bool answered = got > 0 && ::stat((point + "/" + fixture::GeneratedTapeName(0)).c_str(), &top) == 0;
  const double ready = Seconds(started);
  int code = 0;
  try {
    if (!answered) throw std::runtime_error("the mount did not come up");
    std::printf("%sready: %.3f s from start to the first answer (target 1 s): %s\n", first, ready,
                ready <= 1.0 ? "yes" : "NO");

    const auto copying = Clock::now();
    const std::size_t copied = CopyShape(point, disk);
    std::printf("disk tree of the same shape: %zu entries made in %.1f s\n", copied, Seconds(copying));

    std::printf("%-28s %12s %12s %8s %10s\n", "walk (median of warm runs)", "mount s", "disk s", "ratio", "within 3x");
    for (const auto& [what, tail] : {std::pair<const char*, std::string>{"find X | wc -l", " | wc -l"},
                                     {"find X -size +1M | wc -l", " -size +1M | wc -l"}}) {
      const auto [onMount, mountCount] = Time("find " + point + tail, runs);
      const auto [onDisk, diskCount] = Time("find " + disk + tail, runs);
      const double ratio = onMount / onDisk;
      std::printf("%-28s %12.3f %12.3f %8.2f %10s   (%s and %s lines)\n", what, onMount, onDisk, ratio,
                  ratio <= 3.0 ? "yes" : "NO", mountCount.c_str(), diskCount.c_str());
      if (mountCount != diskCount) code = 1;
    }

    const std::string stats = Output(tapeshelf + " stats --json " + shelf);
    std::size_t same = 0, tapes = 0;
    for (std::size_t at = 0, end; (end = stats.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = stats.substr(at, end - at);
      const std::size_t name = line.find("\"tape\":\"");
      if (name == std::string::npos) continue;  // the total row
      const std::string tape = line.substr(name + 8, line.find('"', name + 8) - name - 8);
      ++tapes;
      same += std::strtoull(Output("du -sb " + point + "/" + tape).c_str(), nullptr, 10) == NumberAfter(line, "bytes");
    }
    std::printf("du -sb of a tape equals its bytes in tapeshelf stats: %zu of %zu tapes\n", same, tapes);
    if (same != tapes) code = 1;

    const long rss = StatusKb(mount, "VmRSS"), peak = StatusKb(mount, "VmHWM");
    const double perEntry = double(rss) * 1024 / double(entries);
    std::printf("resident memory: %ld KiB now (%ld KiB at most), %.1f bytes per entry (target 100): %s\n", rss, peak,
                perEntry, perEntry <= 100 ? "yes" : "NO");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapeshelf_mount_bench: %s\n", e.what());
    code = 1;
  }
  kill(mount, SIGTERM);
  int status = 0;
  waitpid(mount, &status, 0);
  close(banner[0]);
  return code;
}
