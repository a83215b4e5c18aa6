// The first page of a search in `tapeshelf serve` over a generated shelf of a million entries
// (the shelf of the load test: AVT and TDR catalogues side by side): each search's round trip
// on loopback, from the request to the last byte of the page, against the target of 100 ms.
// Each search runs once to warm up, then `runs` times; the median and the slowest count.
//
//   tapeshelf_serve_bench [runs]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/tapeshelf/serve/ServerProcess.h"
#include "tests/tapeshelf/serve/ShelfGenerator.h"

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

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  fixture::TempFolder folder;
  const std::size_t entries = fixture::WriteGeneratedShelf(folder.Path());
  fixture::ServerProcess server(fixture::ProgramPath("tapeshelf"), {folder.Path()});
  std::printf("shelf: %zu entries generated; %s\n", entries, server.Banner().substr(0, server.Banner().find('\n')).c_str());

  struct Case {
    const char* What;
    std::string Target;
  } cases[] = {
      {"name prefix", "/find?pattern=F0001*"},
      {"name suffix, every file", "/find?pattern=*.dat"},
      {"Cyrillic name, any case", "/find?pattern=%D1%84%D0%B0%D0%B9%D0%BB+0024*"},
      {"inner text", "/find?pattern=*123*"},
      {"set and range", "/find?pattern=F%5B0-2%5D%3F1%5B5-9%5D*"},
      {"whole path", "/find?pattern=*/S07/F*1.DAT&path=1"},
      {"description text", "/find?description=%D0%BE%D1%82%D1%87%D1%91%D1%82+%D0%B7%D0%B0+2001"},
      {"filters only", "/find?pattern=*&type=f&larger=9K&newer=2015-01-01"},
      {"nothing matches", "/find?pattern=NOTHING*"},
      {"API, 1000 hits", "/api/find?pattern=*.dat&per_page=1000"},
  };
  httplib::Client client(server.Host(), server.Port());
  client.set_keep_alive(true);
  client.set_url_encode(false);  // the targets are written encoded
  client.set_read_timeout(60);
  std::printf("%-26s %10s %10s %10s %10s  %s\n", "search (first page)", "median ms", "max ms", "hits", "bytes",
              "within 100 ms");
  bool allWithin = true;
  for (const Case& c : cases) {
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
    allWithin = allWithin && slowest <= 100.0;
    std::printf("%-26s %10.1f %10.1f %10s %10zu  %s\n", c.What, median, slowest, hits.c_str(), bytes,
                slowest <= 100.0 ? "yes" : "NO");
  }
  server.Stop();
  return allWithin ? 0 : 1;
}
