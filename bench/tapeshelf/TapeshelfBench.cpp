// Generates a shelf of AVT and TDR catalogues (1,000 catalogues, 10 million entries by
// default, the two formats taking turns) and, beside it, the same entries as text: the REELLS
// /R listing of each AVT catalogue and a listing of the same layout for each TDR catalogue,
// joined into one file. Then, side by side on the same machine:
//   - grep -F -c of a word over the listings, and tapeshelf find of a name pattern holding
//     that word over the shelf: the seconds of each, their ratio, tapeshelf's peak memory
//     against 64 MB plus three times the largest catalogue for each thread;
//   - tapeshelf export --json of the whole shelf: entries per second.
// Each run is timed three times after one run that fills the file cache; the best counts.
//
//   tapeshelf_bench [--jobs N] [--keep FOLDER] [catalogues [entries]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Sequence.h"
#include "tests/support/TdrBuilder.h"

namespace {

namespace fs = std::filesystem;

// The word the benchmark searches for: about one name in a hundred holds it.
constexpr const char* kWord = "REPORT";

using fixture::Sequence;

// Entries of catalogue `index`: between half and one and a half times the mean, the last
// catalogue taking what is left so that the shelf holds exactly `total`.
std::vector<std::size_t> EntryCounts(std::size_t catalogues, std::size_t total) {
  std::vector<std::size_t> counts(catalogues);
  const std::size_t mean = total / catalogues;
  Sequence random(7);
  std::size_t used = 0;
  for (std::size_t i = 0; i + 1 < catalogues; ++i) {
    counts[i] = mean / 2 + random.Next(std::uint32_t(mean + 1));
    used += counts[i];
  }
  counts.back() = total > used ? total - used : 1;
  return counts;
}

std::string Digits(std::uint32_t value, int width) {
  std::string text = std::to_string(value);
  while (int(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

// ---- AVT catalogues: long names in code page 1251, folders of about a hundred files --------

const char* const kAvtWords[] = {"Track", "\xCE\xF2\xF7\xB8\xF2", "Photo", "Backup", "\xCF\xE8\xF1\xFC\xEC\xEE", "Notes",
                                 "Invoice", "\xC0\xF0\xF5\xE8\xE2"};  // Отчёт, Письмо, Архив

fixture::AvtNode AvtFile(Sequence& random, std::uint32_t n) {
  std::string name;
  if (random.Next(100) == 0)
    name = fixture::Join({kWord, " ", Digits(n, 6), ".doc"});
  else
    name = fixture::Join({kAvtWords[random.Next(8)], " ", Digits(n, 6), random.Next(3) == 0 ? " final" : "", ".dat"});
  const std::uint32_t time =
      fixture::DosTime(1990 + int(random.Next(30)), 1 + int(random.Next(12)), 1 + int(random.Next(28)),
                       int(random.Next(24)), int(random.Next(60)), 2 * int(random.Next(30)));
  return fixture::File(name, 1000 + random.Next(5000000), time,
                       random.Next(10) == 0 ? "A description of this file on the tape" : "");
}

// `count` entries in folders of a hundred files, ten folders to a parent.
std::vector<fixture::AvtNode> AvtTree(Sequence& random, std::size_t count) {
  std::vector<fixture::AvtNode> level;
  std::uint32_t n = 0;
  std::size_t made = 0;
  while (made < count) {
    std::vector<fixture::AvtNode> files;
    for (int i = 0; i < 100 && made + 1 < count; ++i, ++made) files.push_back(AvtFile(random, n++));
    level.push_back(fixture::Dir(fixture::Join({"Folder ", Digits(n, 6)}), std::move(files), fixture::DosTime(2001, 2, 3)));
    ++made;
  }
  while (level.size() > 10) {
    std::vector<fixture::AvtNode> upper;
    for (std::size_t i = 0; i < level.size(); i += 10) {
      std::vector<fixture::AvtNode> group(std::make_move_iterator(level.begin() + long(i)),
                                          std::make_move_iterator(level.begin() + long(std::min(i + 10, level.size()))));
      upper.push_back(fixture::Dir(fixture::Join({"Group ", Digits(std::uint32_t(i), 6)}), std::move(group),
                                   fixture::DosTime(2001, 2, 3)));
    }
    level = std::move(upper);
  }
  return level;
}

std::size_t CountNodes(const std::vector<fixture::AvtNode>& nodes) {
  std::size_t count = nodes.size();
  for (const auto& node : nodes) count += CountNodes(node.Children);
  return count;
}

// ---- TDR catalogues: 8.3 names in code page 866 ------------------------------------------

struct TdrListing {
  std::string Text;  // the entries as REELLS /R lays them out
};

std::string Field(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text.substr(0, width);
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return digits;
}

std::string ItemLine(const std::string& name, std::uint64_t size, bool folder, std::uint16_t date, std::uint16_t time,
                     const std::string& description) {
  const std::string sizeText = folder ? "<" + Grouped(size) + ">" : Grouped(size) + " ";
  char when[32];
  std::snprintf(when, sizeof when, "%02d.%02d.%04d %02d:%02d", date & 31, date >> 5 & 15, 1980 + (date >> 9),
                time >> 11, time >> 5 & 63);
  std::string line = Field(name, 20, false) + Field(sizeText, 15, true) + " " + when;
  if (!description.empty()) line += "  " + description;
  return line + "\r\n";
}

fixture::TdrFileRow TdrFile(Sequence& random, std::uint32_t n) {
  std::string name = random.Next(100) == 0 ? fixture::Join({kWord, Digits(n % 100, 2), ".DOC"})
                                           : fixture::Join({"F", Digits(n, 7), random.Next(2) ? ".DAT" : ".TXT"});
  fixture::TdrFileRow file = fixture::TdrFile(name, 1000 + random.Next(5000000))
                                  .Dated(fixture::TdrDate(1990 + int(random.Next(30)), 1 + int(random.Next(12)),
                                                          1 + int(random.Next(28))),
                                         fixture::TdrTime(int(random.Next(24)), int(random.Next(60)), 0));
  if (random.Next(10) == 0) file = file.Described("\x8E\xAF\xA8\xE1\xA0\xAD\xA8\xA5 of this file on the tape");
  return file;
}

fixture::TdrTape TdrShelfTape(Sequence& random, std::size_t count) {
  std::vector<fixture::TdrFolderRow> level;
  std::uint32_t n = 0;
  std::size_t made = 0;
  while (made < count) {
    std::vector<fixture::TdrFileRow> files;
    for (int i = 0; i < 100 && made + 1 < count; ++i, ++made) files.push_back(TdrFile(random, n++));
    level.push_back(fixture::TdrFolder("D" + Digits(n, 7), std::move(files)));
    ++made;
  }
  while (level.size() > 10) {
    std::vector<fixture::TdrFolderRow> upper;
    for (std::size_t i = 0; i < level.size(); i += 10) {
      std::vector<fixture::TdrFolderRow> group(level.begin() + long(i), level.begin() + long(std::min(i + 10, level.size())));
      upper.push_back(fixture::TdrFolder("G" + Digits(std::uint32_t(i), 7), {}, std::move(group)));
    }
    level = std::move(upper);
  }
  fixture::TdrTape tape;
  tape.Root = fixture::TdrFolder("", {}, std::move(level));
  return tape;
}

std::uint64_t FolderSize(const fixture::TdrFolderRow& folder) {
  std::uint64_t size = 0;
  for (const auto& f : folder.Files) size += f.Size;
  for (const auto& f : folder.Folders) size += FolderSize(f);
  return size;
}

// The listing REELLS /R would give of the tape: folders first, in table order here (the names
// are made in order), then files.
void ListTdrFolder(const fixture::TdrFolderRow& folder, const std::string& path, std::string& out) {
  out += path.empty() ? "[Root]\r\n" : path + "\r\n";
  for (const auto& f : folder.Folders)
    out += ItemLine(f.Name, FolderSize(f), true, f.Date, f.Time, f.Description.value_or(""));
  for (const auto& f : folder.Files) out += ItemLine(f.Name, f.Size, false, f.Date, f.Time, f.Description.value_or(""));
  out += "\r\n";
  for (const auto& f : folder.Folders) ListTdrFolder(f, path + "\\" + f.Name, out);
}

// ---- Running the programs ---------------------------------------------------------------

struct Measure {
  double Seconds;
  long PeakKilobytes;
  int ExitCode;
  double CpuSeconds;  // user and system time of all its threads
};

Measure Run(std::vector<std::string> args, const std::string& output = "/dev/null") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int error = posix_spawnp(&child, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {0, 0, -1, 0};
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto cpu = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          cpu(usage.ru_utime) + cpu(usage.ru_stime)};
}

// The best of three runs after one that fills the file cache.
Measure Best(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  Run(args, output);
  Measure best{1e9, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const Measure m = Run(args, output);
    if (m.Seconds < best.Seconds) best = m;
  }
  return best;
}

std::string CataloguePath(const std::string& shelf, std::size_t index) {
  const std::string name = fixture::Join({"TAPE", Digits(std::uint32_t(index), 4), index % 2 == 0 ? ".AVT" : ".TDR"});
  return shelf + "/" + Digits(std::uint32_t(index / 100), 2) + "/" + name;
}

// tapeshelf_bench --make SHELF LISTINGS FIRST COUNT CATALOGUES ENTRIES: writes catalogues
// FIRST to FIRST+COUNT-1 and their listings.
int MakeCatalogues(const std::string& shelf, const std::string& listings, std::size_t first, std::size_t count,
                   std::size_t catalogues, std::size_t entries) {
  const std::vector<std::size_t> counts = EntryCounts(catalogues, entries);
  const std::string reells = fixture::ProgramPath("reells");
  for (std::size_t i = first; i < first + count && i < catalogues; ++i) {
    Sequence random(std::uint32_t(1000 + i));
    const std::string path = CataloguePath(shelf, i);
    const std::string listing = listings + "/" + Digits(std::uint32_t(i), 4) + ".txt";
    if (i % 2 == 0) {
      fixture::AvtTape tape;
      tape.TapeName = "TAPE";
      tape.Root = AvtTree(random, counts[i]);
      fixture::WriteBytes(path, fixture::BuildAvt(tape));
      if (Run({reells, path, "/R"}, listing).ExitCode != 0) return 1;
    } else {
      const fixture::TdrTape tape = TdrShelfTape(random, counts[i]);
      fixture::WriteTdr(path, tape);
      std::string text = "Processing file " + path + "\r\n\r\n";
      ListTdrFolder(tape.Root, "", text);
      std::ofstream(listing, std::ios::binary) << text;
    }
  }
  return 0;
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::size_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::string(argv[1]) == "--make")
    return MakeCatalogues(argv[2], argv[3], std::size_t(std::atol(argv[4])), std::size_t(std::atol(argv[5])),
                          std::size_t(std::atol(argv[6])), std::size_t(std::atol(argv[7])));
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string keep, jobs;
  for (std::size_t i = 0; i + 1 < args.size();) {
    if (args[i] == "--keep" || args[i] == "--jobs") {
      (args[i] == "--keep" ? keep : jobs) = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    } else {
      ++i;
    }
  }
  const std::size_t catalogues = args.size() >= 1 ? std::size_t(std::atol(args[0].c_str())) : 1000;
  const std::size_t entries = args.size() >= 2 ? std::size_t(std::atol(args[1].c_str())) : 10000000;
  const std::string self = fixture::ProgramPath("tapeshelf_bench");
  const std::string tapeshelf = fixture::ProgramPath("tapeshelf");

  fixture::TempFolder temp;
  const std::string root = keep.empty() ? temp.Path() : keep;
  const std::string shelf = root + "/shelf", listings = root + "/listings", joined = root + "/listing.txt";
  if (!fs::exists(joined)) {
    fs::create_directories(listings);
    std::printf("generating %zu catalogues of %zu entries in %s ...\n", catalogues, entries, root.c_str());
    std::fflush(stdout);
    const std::size_t workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::size_t slice = (catalogues + workers - 1) / workers;
    std::vector<std::thread> makers;
    bool failed = false;
    for (std::size_t w = 0; w < workers; ++w)
      makers.emplace_back([&, w] {
        if (Run({self, "--make", shelf, listings, std::to_string(w * slice), std::to_string(slice),
                 std::to_string(catalogues), std::to_string(entries)})
                .ExitCode != 0)
          failed = true;
      });
    for (auto& t : makers) t.join();
    if (failed) return 1;
    std::ofstream out(joined, std::ios::binary);
    for (std::size_t i = 0; i < catalogues; ++i) {
      std::ifstream in(listings + "/" + Digits(std::uint32_t(i), 4) + ".txt", std::ios::binary);
      out << in.rdbuf();
    }
  }

  std::uintmax_t shelfBytes = 0, largest = 0;
  for (const auto& entry : fs::recursive_directory_iterator(shelf))
    if (entry.is_regular_file()) {
      shelfBytes += entry.file_size();
      largest = std::max(largest, entry.file_size());
    }
  const unsigned threads = jobs.empty() ? std::max(1u, std::thread::hardware_concurrency()) : unsigned(std::atoi(jobs.c_str()));
  std::vector<std::string> jobOption;
  if (!jobs.empty()) jobOption = {"--jobs", jobs};
  const double mb = 1024.0 * 1024.0;
  double load[1] = {0};
  if (getloadavg(load, 1) != 1) load[0] = 0;
  std::printf("shelf: %zu catalogues, %zu entries, %.1f MB (largest catalogue %.2f MB); listings %.1f MB; %u threads; load average %.1f on %u cores\n",
              catalogues, entries, double(shelfBytes) / mb, double(largest) / mb, double(fs::file_size(joined)) / mb,
              threads, load[0], std::thread::hardware_concurrency());

  // Both write their answers into files: grep stops at the first match when its output is
  // the null device.
  const std::string pattern = std::string("*") + kWord + "*";
  const Measure grep = Best({"grep", "-F", "-c", kWord, joined}, root + "/grep.out");
  std::vector<std::string> find = {tapeshelf, "find", pattern, shelf};
  find.insert(find.end(), jobOption.begin(), jobOption.end());
  const Measure found = Best(find, root + "/find.out");
  std::vector<std::string> exportJson = {tapeshelf, "export", "--json", shelf};
  exportJson.insert(exportJson.end(), jobOption.begin(), jobOption.end());
  const Measure exported = Best(exportJson);

  const double limitMb = 64 + 3 * double(largest) / mb * threads;
  std::printf("\n%-34s %9s %12s %10s %10s\n", "run", "seconds", "CPU seconds", "peak MB", "exit code");
  const auto row = [](const std::string& name, const Measure& m) {
    std::printf("%-34s %9.3f %12.3f %10.1f %10d\n", name.c_str(), m.Seconds, m.CpuSeconds,
                double(m.PeakKilobytes) / 1024.0, m.ExitCode);
  };
  row("grep -F -c " + std::string(kWord) + " (listings)", grep);
  row("tapeshelf find '" + pattern + "'", found);
  row("tapeshelf export --json", exported);
  std::printf("\nfind / grep: %.2f (at most 1 wanted); grep counted %s lines, find found %zu entries\n",
              found.Seconds / grep.Seconds, FirstLine(root + "/grep.out").c_str(), CountLines(root + "/find.out"));
  std::printf("find peak memory: %.1f MB, limit 64 MB + 3 x %.2f MB x %u threads = %.1f MB\n",
              double(found.PeakKilobytes) / 1024.0, double(largest) / mb, threads, limitMb);
  std::printf("export --json: %.0f entries/s (peak %.1f MB)\n", double(entries) / exported.Seconds,
              double(exported.PeakKilobytes) / 1024.0);
  return 0;
}
