// The commands from "which tape holds it" to getting it back, timed beside what they are held
// against, on a shelf generated as tapeshelf_bench generates it (1,000 catalogues, 10 million
// entries by default):
//   - check of a local tree of 100,000 files (copies of TDR tape files, one in ten with another
//     size) against the shelf: at most twice tapeshelf find '*' over the shelf plus
//     find DIR -printf '%s %T@ %p\n' over the tree;
//   - copies over the shelf: at most twice export to /dev/null, peak memory at most 64 bytes
//     per entry plus export's peak;
//   - verify of a TDR tape of 1 million entries against its restored tree: at most twice
//     find DIR -printf over that tree.
// Local files are sparse (made by truncation) and dated as UTC; the commands run with --tz UTC0.
//
//   tapeshelf_restore_bench [--keep FOLDER] [catalogues [entries [local-files [verify-entries]]]]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/tapeshelf/Measure.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using bench::Best;
using bench::Measure;
using bench::Run;

// Writes catalogues [0, catalogues) of a shelf of `entries` entries, by tapeshelf_bench's maker,
// on several workers.
bool MakeShelf(const std::string& root, std::size_t first, std::size_t count, std::size_t catalogues,
               std::size_t entries) {
  const std::string maker = fixture::ProgramPath("tapeshelf_bench");
  const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>({8, std::thread::hardware_concurrency(), count}));
  const std::size_t slice = (count + workers - 1) / workers;
  std::vector<std::thread> threads;
  bool failed = false;
  for (std::size_t w = 0; w < workers; ++w)
    threads.emplace_back([&, w] {
      if (Run({maker, "--make", root + "/shelf", root + "/listings", std::to_string(first + w * slice),
               std::to_string(std::min(slice, first + count - std::min(first + count, first + w * slice))),
               std::to_string(catalogues), std::to_string(entries)})
              .ExitCode != 0)
        failed = true;
    });
  for (auto& t : threads) t.join();
  return !failed;
}

std::time_t UtcSeconds(const std::string& iso) {
  std::tm parts{};
  parts.tm_year = std::atoi(iso.substr(0, 4).c_str()) - 1900;
  parts.tm_mon = std::atoi(iso.substr(5, 2).c_str()) - 1;
  parts.tm_mday = std::atoi(iso.substr(8, 2).c_str());
  parts.tm_hour = std::atoi(iso.substr(11, 2).c_str());
  parts.tm_min = std::atoi(iso.substr(14, 2).c_str());
  parts.tm_sec = std::atoi(iso.substr(17, 2).c_str());
  return timegm(&parts);
}

// Makes the files of a catalogue's listing (ls -R --json) below `dir`, at most `limit` of them;
// every `altered`-th file gets another size (0: none). Gives the number of files made.
std::size_t Restore(const std::string& tapeshelf, const std::string& catalogue, const std::string& dir,
                    std::size_t limit, std::size_t altered, const std::string& scratch) {
  const std::string listing = scratch + "/listing.json";
  if (Run({tapeshelf, "ls", "-R", "--json", catalogue}, listing).ExitCode != 0) return 0;
  std::ifstream in(listing);
  std::size_t made = 0;
  for (std::string line; made < limit && std::getline(in, line);) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    const std::string path = dir + "/" + entry["path"].get<std::string>();
    if (entry["kind"] == "folder") {
      fs::create_directories(path);
      continue;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) continue;
    const std::uint64_t size = entry["size"].get<std::uint64_t>() + (altered != 0 && made % altered == 0 ? 1 : 0);
    if (::ftruncate(fd, off_t(size)) != 0) std::perror("ftruncate");
    if (entry["date"].is_string()) {
      const std::time_t t = UtcSeconds(entry["date"].get<std::string>());
      const timespec times[2] = {{t, 0}, {t, 0}};
      ::futimens(fd, times);
    }
    ::close(fd);
    ++made;
  }
  return made;
}

std::string CataloguePath(const std::string& shelf, std::size_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "%02zu/TAPE%04zu%s", index / 100, index, index % 2 == 0 ? ".AVT" : ".TDR");
  return shelf + "/" + name;
}

void Row(const std::string& name, const Measure& m) {
  std::printf("%-44s %9.3f %12.3f %10.1f %6d\n", name.c_str(), m.Seconds, m.CpuSeconds, double(m.PeakKilobytes) / 1024.0,
              m.ExitCode);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string keep;
  if (args.size() >= 2 && args[0] == "--keep") {
    keep = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const auto number = [&](std::size_t at, std::size_t fallback) {
    return args.size() > at ? std::size_t(std::atoll(args[at].c_str())) : fallback;
  };
  const std::size_t catalogues = number(0, 1000), entries = number(1, 10000000), localFiles = number(2, 100000),
                    verifyEntries = number(3, 1000000);
  const std::string tapeshelf = fixture::ProgramPath("tapeshelf");
  fixture::TempFolder temp;
  const std::string root = keep.empty() ? temp.Path() : keep;
  const std::string shelf = root + "/shelf", local = root + "/local", vroot = root + "/verify",
                    restored = root + "/restored";
  fs::create_directories(root + "/listings");
  fs::create_directories(vroot + "/listings");

  if (!fs::exists(shelf)) {
    std::printf("generating %zu catalogues of %zu entries ...\n", catalogues, entries);
    std::fflush(stdout);
    if (!MakeShelf(root, 0, catalogues, catalogues, entries)) return 1;
  }
  if (!fs::exists(local)) {
    std::size_t made = 0;
    for (std::size_t i = 1; i < catalogues && made < localFiles; i += 2)
      made += Restore(tapeshelf, CataloguePath(shelf, i), local, localFiles - made, 10, root);
    std::printf("local tree: %zu files\n", made);
  }
  // One TDR catalogue (the second of a shelf of two) of about verify-entries entries.
  const std::string vcatalogue = CataloguePath(vroot + "/shelf", 1);
  if (!fs::exists(vcatalogue) && !MakeShelf(vroot, 1, 1, 2, 2 * verifyEntries)) return 1;
  if (!fs::exists(restored)) {
    const std::size_t made = Restore(tapeshelf, vcatalogue, restored, SIZE_MAX, 0, vroot);
    std::printf("restored tree: %zu files\n", made);
  }
  std::fflush(stdout);

  // Every output goes to the null device, so that what is timed is the same work.
  const Measure check = Best({tapeshelf, "check", local, shelf, "--tz", "UTC0"});
  const Measure findAll = Best({tapeshelf, "find", "*", shelf});
  const Measure findLocal = Best({"find", local, "-printf", "%s %T@ %p\\n"});
  const Measure copies = Best({tapeshelf, "copies", shelf});
  const Measure copiesTapes = Best({tapeshelf, "copies", "--tapes", shelf});
  const Measure exported = Best({tapeshelf, "export", shelf});
  const Measure verify = Best({tapeshelf, "verify", vcatalogue, restored, "--tz", "UTC0"});
  const Measure findRestored = Best({"find", restored, "-printf", "%s %T@ %p\\n"});

  std::printf("\n%-44s %9s %12s %10s %6s\n", "run", "seconds", "CPU seconds", "peak MB", "exit");
  Row("tapeshelf check LOCAL SHELF", check);
  Row("tapeshelf find '*' SHELF", findAll);
  Row("find LOCAL -printf", findLocal);
  Row("tapeshelf copies SHELF", copies);
  Row("tapeshelf copies --tapes SHELF", copiesTapes);
  Row("tapeshelf export SHELF", exported);
  Row("tapeshelf verify TAPE RESTORED", verify);
  Row("find RESTORED -printf", findRestored);
  std::printf("\ncheck / (find '*' + find -printf): %.2f (at most 2 wanted)\n",
              check.Seconds / (findAll.Seconds + findLocal.Seconds));
  std::printf("copies / export: %.2f (at most 2 wanted); copies --tapes / export: %.2f\n",
              copies.Seconds / exported.Seconds, copiesTapes.Seconds / exported.Seconds);
  const double limitMb = (64.0 * double(entries) + double(exported.PeakKilobytes) * 1024.0) / (1024.0 * 1024.0);
  std::printf("copies peak memory: %.1f MB, limit 64 B x %zu entries + export's %.1f MB = %.1f MB\n",
              double(copies.PeakKilobytes) / 1024.0, entries, double(exported.PeakKilobytes) / 1024.0, limitMb);
  std::printf("verify / find -printf: %.2f (at most 2 wanted)\n", verify.Seconds / findRestored.Seconds);
  return 0;
}
