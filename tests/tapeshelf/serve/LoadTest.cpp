// Load on loopback: `tapeshelf serve` over a generated shelf of a million entries, 50 clients
// sending 100 requests each (pages, folders, searches and API calls mixed), every answer
// checked. Bounded in count and time: each request may take at most 30 s and the whole run
// 5 minutes. Prints the requests per second and the latencies; fails on any failed request.
//
//   tapeshelf_load_test [--report FILE] [clients [requests per client]]
//
// With --report the figures are written into FILE as well.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tests/support/Files.h"
#include "tests/tapeshelf/serve/ServerProcess.h"
#include "tests/tapeshelf/serve/ShelfGenerator.h"

namespace {

using Clock = std::chrono::steady_clock;

// What each client asks, one after the other from a different starting point; with what the
// answer's body must hold.
struct Ask {
  std::string Target;
  std::string Holds;
};

std::vector<Ask> RequestMix(const fixture::GeneratedShelf& shelf) {
  // Each search must show a hit, not only echo its parameters.
  std::vector<Ask> mix = {
      {"/", "SHELF00"},
      {"/?sort=bytes&order=desc", "SHELF"},
      {"/api/tapes", "\"total\""},
      {"/style.css", "body"},
      {"/find?pattern=F0001*", ">F00010.DAT<"},
      {"/find?pattern=%D1%84%D0%B0%D0%B9%D0%BB+0024*", ">Файл 00240.dat<"},  // файл 0024*
      {"/find?pattern=*.dat&type=f&larger=9K&page=3", "id=\"hits\""},
      {"/find?description=%D0%BE%D1%82%D1%87%D1%91%D1%82+%D0%B7%D0%B0+2001", ">Отчёт за 2001<"},  // отчёт за 2001
      {"/find?pattern=*/S07/*&path=1&newer=2015-01-01&older=2016-01-01", "/S07</a>"},
      {"/api/find?pattern=F002*&type=f", "\"path\":\"D"},
      {"/api/find?pattern=S1*&type=d", "\"kind\":\"folder\""},
  };
  for (int tape = 0; tape < shelf.Tapes; tape += 3) {
    const std::string name = fixture::GeneratedTapeName(tape);
    mix.push_back({"/tape/" + name + "/", "D9"});
    mix.push_back({"/tape/" + name + "/D" + std::to_string(tape % 10) + "/", "S19"});
    // A marked entry: F00123.DAT on TDR tapes, "Файл 00123.dat" on AVT tapes.
    mix.push_back({"/tape/" + name + "/D3/S1" + std::to_string(tape % 10) + "/?mark=" +
                       (tape % 2 ? "F00123.DAT" : "%D0%A4%D0%B0%D0%B9%D0%BB%2000123.dat"),
                   "id=\"marked\""});
    mix.push_back({"/api/ls?tape=" + name + "&path=D1/S05", "\"entries\""});
  }
  return mix;
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[512];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string reportFile;
  if (args.size() >= 2 && args[0] == "--report") {
    reportFile = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const int clients = !args.empty() ? std::atoi(args[0].c_str()) : 50;
  const int requestsEach = args.size() > 1 ? std::atoi(args[1].c_str()) : 100;
  if (clients <= 0 || requestsEach <= 0) {
    std::fprintf(stderr, "usage: tapeshelf_load_test [--report FILE] [clients [requests per client]]\n");
    return 2;
  }
  std::string report;
  const auto say = [&](const std::string& line) {
    std::printf("%s\n", line.c_str());
    report += line + "\n";
  };

  fixture::TempFolder folder;
  const fixture::GeneratedShelf shelf;
  const auto generating = Clock::now();
  const std::size_t entries = fixture::WriteGeneratedShelf(folder.Path(), shelf);
  say(Format("load: generated %d catalogues, %zu entries, in %.1f s", shelf.Tapes, entries,
             std::chrono::duration<double>(Clock::now() - generating).count()));

  const auto starting = Clock::now();
  fixture::ServerProcess server(fixture::ProgramPath("tapeshelf"), {folder.Path()});
  say(Format("load: server ready in %.1f s: %s", std::chrono::duration<double>(Clock::now() - starting).count(),
             server.Banner().substr(0, server.Banner().find('\n')).c_str()));

  const std::vector<Ask> mix = RequestMix(shelf);
  const auto deadline = Clock::now() + std::chrono::minutes(5);
  std::vector<std::vector<double>> latencies{std::size_t(clients)};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  const auto began = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client(server.Host(), server.Port());
      client.set_keep_alive(true);
      client.set_url_encode(false);  // the targets are written encoded
      client.set_connection_timeout(30);
      client.set_read_timeout(30);
      auto& mine = latencies[std::size_t(c)];
      for (int r = 0; r < requestsEach && Clock::now() < deadline; ++r) {
        const Ask& ask = mix[std::size_t(c * 7 + r) % mix.size()];
        const auto sent = Clock::now();
        const auto answer = client.Get(ask.Target);
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!answer || answer->status != 200 || answer->body.find(ask.Holds) == std::string::npos) {
          if (failed.fetch_add(1) < 10)
            std::fprintf(stderr, "load: %s failed: %s\n", ask.Target.c_str(),
                         answer ? std::to_string(answer->status).c_str() : httplib::to_string(answer.error()).c_str());
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();

  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  const auto at = [&](double share) { return all.empty() ? 0.0 : all[std::min(all.size() - 1, std::size_t(share * double(all.size())))]; };
  const std::size_t expected = std::size_t(clients) * std::size_t(requestsEach);
  say(Format("load: %d clients x %d requests: %zu sent, %d failed, %.2f s, %.0f requests/s", clients, requestsEach,
             all.size(), failed.load(), seconds, double(all.size()) / seconds));
  say(Format("load: latency p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms", at(0.5), at(0.9), at(0.99),
             all.empty() ? 0.0 : all.back()));
  if (!reportFile.empty()) fixture::WriteText(reportFile, report);
  const int stopped = server.Stop();
  if (stopped != 0) std::fprintf(stderr, "load: the server ended with %d\n", stopped);
  return failed == 0 && all.size() == expected && stopped == 0 ? 0 : 1;
}
