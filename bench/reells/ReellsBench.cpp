// Generates catalogues of one million entries in three shapes and reports, for the lister with
// no option, /R and /D, the best time of some runs, the entries listed per second and the peak
// memory of the run, against the floor of the recursive listing: a single-threaded byte-order
// sort of the flat catalogue's own /R output (the same lines put in order without reading any
// catalogue), run in turn with the lister. The lister writes code page 866 (--cp866); the
// flat /R listing is also written in UTF-8 (--utf8), in turn with the 866 runs, against which
// it is given.
//
//   reells_bench [entries [runs]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"

namespace {

using fixture::AvtNode;

std::uint32_t g_time = fixture::DosTime(2001, 2, 3, 4, 5);

AvtNode NumberedFile(std::size_t i) {
  // Names in no particular order, some of them sharing a key, so the sort has work to do.
  const std::size_t scrambled = (i * 2654435761u) % 1000003u;
  return fixture::File(fixture::Join({"F", std::to_string(scrambled), ".DAT"}), std::uint32_t(1000 + i % 50000), g_time,
                       i % 10 == 0 ? "A description of this file" : "");
}

// Every entry in the root folder.
fixture::AvtTape Flat(std::size_t entries) {
  fixture::AvtTape tape;
  tape.Root.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) tape.Root.push_back(NumberedFile(i));
  return tape;
}

// Folders ten wide and four deep; the files spread over the lowest folders.
fixture::AvtTape Balanced(std::size_t entries) {
  constexpr int kWidth = 10, kDepth = 4;
  std::size_t folders = 0, leaves = 1;
  for (int level = 0; level < kDepth; ++level) {
    leaves *= kWidth;
    folders += leaves;
  }
  const std::size_t perLeaf = entries > folders ? (entries - folders) / leaves : 0;
  std::size_t next = 0;
  std::vector<AvtNode> level;
  for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
    std::vector<AvtNode> files;
    for (std::size_t i = 0; i < perLeaf; ++i) files.push_back(NumberedFile(next++));
    level.push_back(fixture::Dir(fixture::Join({"LEAF", std::to_string(leaf)}), std::move(files), g_time));
  }
  for (int depth = 1; depth < kDepth; ++depth) {
    std::vector<AvtNode> upper;
    for (std::size_t i = 0; i < level.size(); i += kWidth) {
      std::vector<AvtNode> children(std::make_move_iterator(level.begin() + long(i)),
                                    std::make_move_iterator(level.begin() + long(i + kWidth)));
      upper.push_back(fixture::Dir(fixture::Join({"D", std::to_string(depth), "_", std::to_string(i / kWidth)}), std::move(children), g_time));
    }
    level = std::move(upper);
  }
  fixture::AvtTape tape;
  tape.Root = std::move(level);
  return tape;
}

// A chain of 10,000 folders, each holding its share of the files and the next folder.
fixture::AvtTape Deep(std::size_t entries) {
  constexpr std::size_t kDepth = 10000;
  const std::size_t perLevel = entries / kDepth > 1 ? entries / kDepth - 1 : 0;
  std::size_t next = 0;
  AvtNode inner = fixture::Dir("BOTTOM", {}, g_time);
  for (std::size_t depth = 0; depth < kDepth; ++depth) {
    std::vector<AvtNode> children;
    children.push_back(std::move(inner));
    for (std::size_t i = 0; i < perLevel; ++i) children.push_back(NumberedFile(next++));
    inner = fixture::Dir(fixture::Join({"LEVEL", std::to_string(kDepth - depth)}), std::move(children), g_time);
  }
  fixture::AvtTape tape;
  tape.Root.push_back(std::move(inner));
  return tape;
}

std::size_t CountEntries(const std::vector<AvtNode>& nodes) {
  std::size_t count = 0;
  std::vector<const std::vector<AvtNode>*> pending{&nodes};
  while (!pending.empty()) {
    const auto* list = pending.back();
    pending.pop_back();
    count += list->size();
    for (const auto& node : *list) pending.push_back(&node.Children);
  }
  return count;
}

struct Measure {
  double Seconds;
  long PeakKilobytes;
  int ExitCode;
};

// Runs a program (found on the PATH when the name has no "/") with standard output to a file,
// the null device by default. A child's peak memory counts what it shares with this process at
// the start, so this process stays small: the catalogues are made by a child of their own.
Measure Run(std::vector<std::string> args, const std::string& output = "/dev/null", bool cLocale = false) {
  const std::string program = args[0];
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v)
    if (!cLocale || std::strncmp(*v, "LC_", 3) != 0) variables.emplace_back(*v);
  if (cLocale) variables.emplace_back("LC_ALL=C");
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {0, 0, -1};
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The best time and the highest peak of several runs.
struct Best {
  Measure Of{1e9, 0, 0};
  void Add(const Measure& m) {
    Of.Seconds = std::min(Of.Seconds, m.Seconds);
    Of.PeakKilobytes = std::max(Of.PeakKilobytes, m.PeakKilobytes);
    if (m.ExitCode != 0) Of.ExitCode = m.ExitCode;
  }
};

struct Shape {
  const char* Name;
  fixture::AvtTape (*Make)(std::size_t);
};
const Shape kShapes[] = {{"flat", Flat}, {"balanced", Balanced}, {"deep", Deep}};

// reells_bench --make SHAPE ENTRIES FILE: writes one catalogue, prints its entry count.
int MakeCatalogue(const std::string& name, std::size_t entries, const std::string& path) {
  for (const Shape& shape : kShapes)
    if (shape.Name == name) {
      const fixture::AvtTape tape = shape.Make(entries);
      fixture::WriteBytes(path, fixture::BuildAvt(tape));
      std::printf("%zu\n", CountEntries(tape.Root));
      return 0;
    }
  return 1;
}

std::size_t ReadCount(const std::string& path) {
  std::size_t count = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(f, "%zu", &count) != 1) count = 0;
    std::fclose(f);
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--make") return MakeCatalogue(argv[2], std::size_t(std::atol(argv[3])), argv[4]);
  const std::size_t entries = argc >= 2 ? std::size_t(std::atol(argv[1])) : 1000000;
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string program = fixture::ProgramPath("reells");
  const std::string self = fixture::ProgramPath("reells_bench");
  fixture::TempFolder folder;

  std::printf("%-9s %-6s %9s %10s %8s %12s %9s %9s\n", "shape", "option", "entries", "file MB", "seconds",
              "entries/s", "peak MB", "limit MB");
  double flatSeconds[3] = {};
  for (const Shape& shape : kShapes) {
    const std::string path = folder.File(std::string(shape.Name) + ".avt");
    const std::string countFile = path + ".count";
    if (Run({self, "--make", shape.Name, std::to_string(entries), path}, countFile).ExitCode != 0) return 1;
    const std::size_t count = ReadCount(countFile);
    const double fileMb = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    const bool flat = std::string(shape.Name) == "flat";
    // The floor: the flat catalogue's /R lines sorted, timed in turn with the lister's /R.
    const std::string listing = path + ".R.txt";
    Best sort, utf8;
    if (flat) Run({program, path, "/R", "--cp866"}, listing);
    const char* options[] = {"", "/R", "/D"};
    for (int o = 0; o < 3; ++o) {
      std::vector<std::string> args{program, path};
      if (*options[o]) args.push_back(options[o]);
      args.push_back("--cp866");
      Best best;
      for (int r = 0; r < runs; ++r) {
        best.Add(Run(args));
        if (flat && o == 1) {
          sort.Add(Run({"sort", "--parallel=1", "-o", "/dev/null", listing}, "/dev/null", true));
          utf8.Add(Run({program, path, "/R", "--utf8"}));
        }
      }
      const Measure& m = best.Of;
      if (flat) flatSeconds[o] = m.Seconds;
      std::printf("%-9s %-6s %9zu %10.1f %8.3f %12.0f %9.1f %9.1f", shape.Name, *options[o] ? options[o] : "-",
                  count, fileMb, m.Seconds, double(count) / m.Seconds, double(m.PeakKilobytes) / 1024.0,
                  2 * fileMb + 16);
      if (!flat) std::printf("  (%.2f x flat)", m.Seconds / flatSeconds[o]);
      if (flat && o == 1) std::printf("  (%.2f x sort)", m.Seconds / sort.Of.Seconds);
      if (m.ExitCode != 0) std::printf("  exit code %d", m.ExitCode);
      std::printf("\n");
      if (flat && o == 1) {
        const Measure& u = utf8.Of;
        std::printf("%-9s %-6s %9zu %10.1f %8.3f %12.0f %9.1f %9.1f  (%.2f x code page 866)", shape.Name, "/R utf8",
                    count, fileMb, u.Seconds, double(count) / u.Seconds, double(u.PeakKilobytes) / 1024.0,
                    2 * fileMb + 16, u.Seconds / m.Seconds);
        if (u.ExitCode != 0) std::printf("  exit code %d", u.ExitCode);
        std::printf("\n");
      }
    }
    if (flat) {
      const double lines = double(count) + 5;
      std::printf("%-9s %-6s %9.0f %10.1f %8.3f %12.0f %9.1f %9s  (LC_ALL=C sort --parallel=1 of the /R lines)\n", "sort", "-",
                  lines, double(std::filesystem::file_size(listing)) / (1024.0 * 1024.0), sort.Of.Seconds,
                  lines / sort.Of.Seconds, double(sort.Of.PeakKilobytes) / 1024.0, "");
      std::filesystem::remove(listing);
    }
  }
  return 0;
}
