// `tapeshelf serve` over a generated shelf (the shelf of the load test, AVT and TDR catalogues
// side by side; 20 tapes make a million entries, 200 ten million): the time from the start to
// the first answer, the server's resident memory and, measured in this process on the same
// catalogues, what the name indexes add to the tapes as held; then each search's first page,
// a round trip on loopback from the request to the last byte. Name searches with three
// literal characters in a row are looked up (target: median of the ten at most 10 ms, none
// over 50 ms); a whole-path pattern looks up the entries below the names that hold its runs,
// the others scan every entry (target: 100 ms for each of these). Each search runs once to warm
// up, then `runs` times; the median and the slowest count.
//
//   tapeshelf_serve_bench [--tapes N] [--runs N]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tapeshelf/engine/Shelf.h"
#include "tapeshelf/serve/FolderIndex.h"
#include "tapeshelf/serve/NameIndex.h"
#include "tests/support/Files.h"
#include "tests/tapeshelf/serve/ServerProcess.h"
#include "tests/tapeshelf/serve/ShelfGenerator.h"

namespace {

using Clock = std::chrono::steady_clock;

// The number of hits a page or an API answer tells.
std::string HitsOf(const std::string& body) {
  for (const char* mark : {"<p id=\"summary\">", "\"matches\":"}) {
    const std::size_t at = body.find(mark);
    if (at == std::string::npos) continue;
    std::string digits;
    for (std::size_t i = at + std::strlen(mark); i < body.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(body[i]);
      if (c >= '0' && c <= '9') digits += char(c);
      else if (c != 0xE2 && c != 0x80 && c != 0xAF) break;  // the thin space between groups
    }
    return digits;
  }
  return "?";
}

// Resident memory of a process in MB ("self" for this one).
double ResidentMb(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// The tapes as the server holds them, without and with their name indexes.
void MeasureIndexMemory(const std::string& folder) {
  const double before = ResidentMb("self");
  std::vector<tapeshelf::LoadedCatalogue> loaded =
      tapeshelf::LoadShelf(tapeshelf::ScanShelf({folder}).Catalogues, tapeshelf::DefaultJobs());
  std::vector<std::unique_ptr<tapeshelf::serve::FolderIndex>> folders;
  for (const auto& c : loaded)
    if (c.Loaded) folders.push_back(std::make_unique<tapeshelf::serve::FolderIndex>(*c.Loaded));
  const double tapes = ResidentMb("self") - before;
  const auto started = Clock::now();
  std::vector<tapeshelf::serve::NameIndex> names;
  std::size_t bytes = 0;
  for (const auto& c : loaded)
    if (c.Loaded) bytes += names.emplace_back(*c.Loaded).Bytes();
  const double took = std::chrono::duration<double>(Clock::now() - started).count();
  const double withNames = ResidentMb("self") - before;
  std::printf("in this process: tapes and folder indexes %.0f MB; with name indexes %.0f MB (x%.2f; indexes %.0f MB, "
              "built in %.2f s on one thread)\n",
              tapes, withNames, withNames / tapes, double(bytes) / (1024 * 1024), took);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  fixture::GeneratedShelf shape;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--tapes") == 0) shape.Tapes = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  fixture::TempFolder folder;
  const auto generating = Clock::now();
  const std::size_t entries = fixture::WriteGeneratedShelf(folder.Path(), shape);
  std::printf("shelf: %zu entries in %d catalogues, generated in %.1f s\n", entries, shape.Tapes,
              std::chrono::duration<double>(Clock::now() - generating).count());

  const auto starting = Clock::now();
  fixture::ServerProcess server(fixture::ProgramPath("tapeshelf"), {folder.Path()});
  httplib::Client client(server.Host(), server.Port());
  client.set_keep_alive(true);
  client.set_url_encode(false);  // the targets are written encoded
  client.set_read_timeout(120);
  const auto first = client.Get("/api/tapes");
  std::printf("start-up to the first answer: %.2f s (%s)\n", std::chrono::duration<double>(Clock::now() - starting).count(),
              first && first->status == 200 ? "200" : "failed");
  std::printf("server resident: %.0f MB\n", ResidentMb(std::to_string(server.Pid())));
  MeasureIndexMemory(folder.Path());

  struct Case {
    const char* What;
    std::string Target;
    bool LookedUp;
  } cases[] = {
      {"prefix F0001*", "/find?pattern=F0001*", true},
      {"Cyrillic файл 0024*", "/find?pattern=%D1%84%D0%B0%D0%B9%D0%BB+0024*", true},
      {"inner *123*", "/find?pattern=*123*", true},
      {"inner *0199*", "/find?pattern=*0199*", true},
      {"whole F00042.DAT", "/find?pattern=F00042.DAT", true},
      {"Cyrillic *АЙЛ 0012*", "/find?pattern=*%D0%90%D0%99%D0%9B+0012*", true},
      {"folder S07", "/find?pattern=S07", true},
      {"with ? F0?199.DAT", "/find?pattern=F0%3F199.DAT", true},
      {"and a filter *217*", "/find?pattern=*217*&type=f&larger=1K", true},
      {"nothing NOTHING*", "/find?pattern=NOTHING*", true},
      {"every file *.dat", "/find?pattern=*.dat", false},
      {"set and range", "/find?pattern=F%5B0-2%5D%3F1%5B5-9%5D*", false},
      {"whole path", "/find?pattern=*/S07/F*1.DAT&path=1", false},
      {"description text", "/find?description=%D0%BE%D1%82%D1%87%D1%91%D1%82+%D0%B7%D0%B0+2001", false},
      {"filters only", "/find?pattern=*&type=f&larger=9K&newer=2015-01-01", false},
  };
  std::printf("%-26s %10s %10s %10s %10s\n", "search (first page)", "median ms", "max ms", "hits", "bytes");
  std::vector<double> lookedUpMedians;
  double lookedUpSlowest = 0;
  for (const Case& c : cases) {
    if (&c == &cases[10]) std::printf("-- searches that scan (or match every file), and the whole path:\n");
    std::vector<double> times;
    std::size_t bytes = 0;
    std::string hits;
    for (int r = 0; r <= runs; ++r) {
      const auto sent = Clock::now();
      const auto answer = client.Get(c.Target);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      if (!answer || answer->status != 200) {
        std::fprintf(stderr, "%s failed\n", c.Target.c_str());
        return 1;
      }
      bytes = answer->body.size();
      hits = HitsOf(answer->body);
      if (r > 0) times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2], slowest = times.back();
    if (c.LookedUp) {
      lookedUpMedians.push_back(median);
      lookedUpSlowest = std::max(lookedUpSlowest, slowest);
    }
    std::printf("%-26s %10.1f %10.1f %10s %10zu\n", c.What, median, slowest, hits.c_str(), bytes);
  }
  std::sort(lookedUpMedians.begin(), lookedUpMedians.end());
  const double median = lookedUpMedians[lookedUpMedians.size() / 2];
  std::printf("looked-up name searches: median %.1f ms (target 10), slowest %.1f ms (target 50)\n", median, lookedUpSlowest);
  server.Stop();
  return 0;
}
