/*
 * Turns the serve command line into a running web server and an exit code. The calling thread runs
 * the server, a watcher thread keeps the shelf fresh, and a stopper thread waits for the signal
 * that ends both. A request goes from the server to the site, which takes the shelf to answer from
 * out of the keeper. The order of the setup matters: signals are blocked before the first thread
 * is started, and the port is bound before the host rule and the printed address are made from it.
 */
#include "tapeshelf/serve/Serve.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tapeshelf/engine/Options.h"
#include "tapeshelf/engine/Shelf.h"
#include "tapeshelf/serve/HostRule.h"
#include "tapeshelf/serve/ShelfKeeper.h"
#include "tapeshelf/serve/Site.h"
#include "tapeshelf/serve/WebServer.h"

namespace tapeshelf::serve {

namespace {

// How often the catalogues are looked at for changes.
constexpr std::chrono::milliseconds kWatchInterval{500};

// The default port stands here as plain text, so a change of kDefaultPort has to be made here too.
const char* const kHelp =
    "Usage: tapeshelf serve [OPTION]... PATH...\n"
    "Serves the shelf of the catalogues and folders PATH... as web pages and a JSON API.\n"
    "\n"
    "      --port N         listen on port N (default 8740; 0 for any free port)\n"
    "      --bind ADDRESS   listen on this address (default 127.0.0.1, this machine only)\n"
    "      --allow-host NAME[:PORT]\n"
    "                       answer requests for this host too (repeatable, for a\n"
    "                       reverse proxy); those for hosts not its own get 403\n"
    "  -j, --jobs N         read N catalogues at once (default: one per core)\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "The catalogues are read again when their files change. Stop with Ctrl+C.\n";

// The command line once read. Jobs left at 0 is not a thread count: ShelfKeeper replaces it with
// DefaultJobs().
struct ServeLine {
  int Port = kDefaultPort;
  std::string Bind = "127.0.0.1";
  unsigned Jobs = 0;
  bool Help = false;
  std::vector<AllowedHost> AllowedHosts;
  std::vector<std::string> Paths;
};

// Takes decimal digits only, so an empty text, a sign or a space gives nothing. The limit of nine
// characters keeps the value under 1000000000, which cannot overflow even a 32-bit unsigned long;
// leading zeros count towards it. With `most` 65535, "8740" grows as 8, 87, 874, 8740 and is
// returned, while "70000" gives nothing.
std::optional<unsigned long> Number(const std::string& text, unsigned long most) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= most ? std::optional<unsigned long>(value) : std::nullopt;
}

// The option handlers hold `line` by reference and fill it in, so they must not be used after this
// function returns.
ServeLine ParseServeLine(const std::vector<std::string>& arguments) {
  ServeLine line;
  const std::vector<Option> options = {
      {{"--help", "-h"}, false, [&](const std::string&, const std::string&) { line.Help = true; }},
      {{"--port"}, true,
       [&](const std::string&, const std::string& text) {
         const auto port = Number(text, 65535);
         if (!port) throw UsageError("invalid port '" + text + "' (0 to 65535)");
         line.Port = int(*port);
       }},
      {{"--bind"}, true,
       [&](const std::string&, const std::string& address) {
         if (address.empty()) throw UsageError("option --bind needs an address");
         line.Bind = address;
       }},
      {{"--allow-host"}, true,
       [&](const std::string&, const std::string& text) {
         const std::optional<AllowedHost> host = AllowedHost::Parse(text);
         if (!host) throw UsageError("invalid host '" + text + "' for --allow-host (NAME or NAME:PORT)");
         line.AllowedHosts.push_back(*host);
       }},
      JobsOption(line.Jobs),
  };
  line.Paths = ReadOptions(arguments, 0, options);
  // Asking for help is accepted without a path, so this check has to come after the options are
  // read.
  if (!line.Help && line.Paths.empty()) throw UsageError("serve needs at least one catalogue or folder");
  return line;
}

}  // namespace

int RunServe(const std::vector<std::string>& arguments) {
  ServeLine line;
  try {
    line = ParseServeLine(arguments);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "tapeshelf: %s\nTry 'tapeshelf serve --help' for more information.\n", e.what());
    return 2;
  }
  if (line.Help) {
    std::fputs(kHelp, stdout);
    return 0;
  }

  // Interruptions are taken by one thread of their own; every other thread, the server's
  // and the readers' included, inherits the blocked signals. Writes to a connection the
  // browser closed fail as errors instead of ending the program.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // The constructor reads the whole shelf before it returns, so the port is opened only once there
  // is something to show.
  ShelfKeeper keeper(line.Paths, line.Jobs);
  const std::shared_ptr<const Shelf> first = keeper.Current();
  for (const DamagedCatalogue& d : first->Damaged)
    std::fprintf(stderr, "tapeshelf: %s: %s\n", d.Catalogue.c_str(), d.Fault.c_str());
  // A folder without catalogues is only a warning here: the server keeps watching it.
  for (const std::string& folder : ScanShelf(line.Paths).Empty)
    std::fprintf(stderr, "tapeshelf: %s: %s\n", folder.c_str(), kNoCatalogueFound);

  // The site gets a function instead of a shelf, so that it can pick up the one a refresh has
  // swapped in. The lambdas refer to `keeper` and `site`, which therefore have to be declared
  // before `server` and outlive it.
  Site site([&keeper] { return keeper.Current(); });
  WebServer server([&site](std::string_view method, std::string_view target) { return site.Answer(method, target); },
                   [&site](int status, std::string_view path) { return site.LibraryError(status, path); });
  int port;
  try {
    // With --port 0 the port is known only from the result of Bind, so the host rule and the
    // printed address use `port` and not line.Port.
    port = server.Bind(line.Bind, line.Port);
    server.CheckHosts(HostRule(line.Bind, port, line.AllowedHosts));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapeshelf: %s%s\n", e.what(),
                 line.Port != 0 ? " (in use? choose another with --port)" : "");
    // No watcher or stopper has been started yet, so this return has no thread to join.
    return 2;
  }
  std::printf("tapeshelf: %zu %s, %llu entries", first->Tapes.size(), first->Tapes.size() == 1 ? "tape" : "tapes",
              static_cast<unsigned long long>(first->Total.Entries));
  if (!first->Damaged.empty()) std::printf(", %zu damaged", first->Damaged.size());
  std::printf("\nOpen %s in a browser; stop with Ctrl+C.\n", AddressToOpen(line.Bind, port).c_str());
  // Output to a pipe or file is held in a buffer, and without the flush the address could stay
  // unseen for as long as the server runs.
  std::fflush(stdout);

  std::thread watcher([&keeper] { keeper.Watch(kWatchInterval); });
  std::atomic<bool> interrupted{false};
  std::thread stopper([&server, &keeper, &interrupted, stopSignals] {
    int signal = 0;
    // A signal that came while the shelf was loading is still pending, since it was blocked, and
    // is taken here at once.
    sigwait(&stopSignals, &signal);
    // Set before the server is stopped: Run may return as soon as Stop is called, and the flag
    // then tells an interruption from a failure.
    interrupted = true;
    keeper.Stop();
    server.Stop();
  });
  server.Run();
  // Serving that ends by itself (it should not) wakes the stopper with the signal it awaits.
  const bool failed = !interrupted;
  // Sent to the stopper thread itself, where the signal is blocked and so stays pending until
  // sigwait takes it.
  if (failed) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  keeper.Stop();
  watcher.join();
  // The stopper has set `interrupted` by now in either case, so only the value saved before it was
  // woken can decide the exit code.
  if (failed) {
    std::fputs("tapeshelf: serving failed\n", stderr);
    return 2;
  }
  return 0;
}

}  // namespace tapeshelf::serve
