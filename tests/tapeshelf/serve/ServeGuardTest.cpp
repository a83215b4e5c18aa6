// `tapeshelf serve` among clients that are not the user's own browser: requests naming
// another Host are refused, and slow, silent and many connections hold up no normal request
// and no stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tapeshelf/serve/HostRule.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TdrBuilder.h"
#include "tests/tapeshelf/serve/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using tapeshelf::serve::AllowedHost;
using tapeshelf::serve::HostRule;

// Rounds down to whole milliseconds and never goes below 0, because poll takes a negative timeout
// as "wait for ever". With 0.9 ms left it gives 0, so poll only looks and returns.
int MillisecondsUntil(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// A connected socket to the server, closed when it goes.
class Socket {
 public:
  // Connects over IPv4 loopback or throws. A connect that succeeds shows only that the system
  // completed the handshake, not that the server has accepted the connection, so tests that need
  // it accepted wait a little afterwards.
  explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
      throw std::runtime_error("cannot connect");
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Lets a std::vector of sockets grow: copying is deleted, so its elements are moved. The source
  // is left with -1, which its destructor skips; otherwise the descriptor would be closed while
  // the new owner still uses it.
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket(const Socket&) = delete;

  // True only if the system took all the bytes. MSG_NOSIGNAL turns a write to a connection the
  // server has closed into a plain failure; without it SIGPIPE would end the whole test program.
  bool Send(const std::string& bytes) const { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // What arrives until the server closes the connection or `limit` passes.
  std::string ReadAll(std::chrono::milliseconds limit) const {
    std::string out;
    // The end is fixed once and the wait worked out anew each round, so `limit` bounds the whole
    // read and not each piece. A server that trickles bytes cannot stretch it.
    const auto end = Clock::now() + limit;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, MillisecondsUntil(end)) <= 0) return out;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // 0 is an orderly close, a negative result an error such as a reset. Either ends the read
      // and keeps what came before, so the caller cannot tell a close from a timeout.
      if (got <= 0) return out;
      out.append(buffer, std::size_t(got));
    }
  }
  // Whether the server closed the connection within `limit`.
  bool ClosedWithin(std::chrono::milliseconds limit) const {
    // Bytes that arrive are read and dropped, since a close shows only after the data ahead of it.
    // With a limit of 1 ms the time left usually rounds down to 0, which makes this a quick look
    // at the connection's present state.
    const auto end = Clock::now() + limit;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, MillisecondsUntil(end)) <= 0) return false;
      char buffer[4096];
      if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
  }

 private:
  int fd_;
};

// Status stays -1 when no whole HTTP/1.1 head arrived, so a missing answer fails a comparison with
// any real status instead of throwing.
struct Reply {
  int Status = -1;
  std::string Head, Body;
};

// One request on a connection of its own (Connection: close), as written.
Reply Exchange(int port, const std::string& request, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const Socket s(port);
  s.Send(request);
  const std::string all = s.ReadAll(limit);
  Reply r;
  const std::size_t end = all.find("\r\n\r\n");
  // "HTTP/1.1 " is 9 characters, so in "HTTP/1.1 200 OK" the status is the 3 characters from
  // position 9. The head must be complete, up to its blank line; the body is whatever follows
  // those 4 bytes until the read ended.
  if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return r;
  r.Status = std::stoi(all.substr(9, 3));
  r.Head = all.substr(0, end);
  r.Body = all.substr(end + 4);
  return r;
}

// A null `host` writes no Host line at all, while an empty string writes one with an empty value.
// The Host test needs both: the first is answered 200, the second 403.
std::string Get(const std::string& target, const std::string* host) {
  std::string request = "GET " + target + " HTTP/1.1\r\nConnection: close\r\n";
  if (host) request += "Host: " + *host + "\r\n";
  return request + "\r\n";
}

// The shelf with its one tape, TAPE01, is written once and shared by the tests, which only read
// it. Each test starts a server of its own, so connections left over from one cannot disturb
// another.
class ServeGuard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fixture::TempFolder;
    fixture::TdrTape tape;
    tape.Root = fixture::TdrFolder("", {fixture::TdrFile("ONE.TXT", 1)});
    fixture::WriteTdr(folder_->File("shelf/TAPE01.TDR"), tape);
  }
  // Runs after the last test. The servers are local to their tests, so they are gone before the
  // folder they serve.
  static void TearDownTestSuite() { delete folder_; }
  static fixture::ServerProcess Start(std::vector<std::string> args = {}) {
    // The shelf goes last, after the options the test gave.
    args.push_back(folder_->File("shelf"));
    return fixture::ServerProcess(fixture::ProgramPath("tapeshelf"), args);
  }
  static fixture::TempFolder* folder_;
};

fixture::TempFolder* ServeGuard::folder_ = nullptr;

TEST_F(ServeGuard, OnlyRequestsForTheServersOwnHostAreAnswered) {
  const fixture::ServerProcess server =
      Start({"--allow-host", "Shelf.Example", "--allow-host", "proxy.example:8443", "--allow-host", "[fd00::7]:81"});
  // A neighbouring port that is surely not the server's: 8740 gives 8739. Port 1 gives 2, because
  // 0 is no usable port.
  const std::string port = std::to_string(server.Port()), otherPort = std::to_string(server.Port() == 1 ? 2 : server.Port() - 1);
  // An allowed host given with a port matches that port alone: proxy.example:8443 passes, while
  // :8444 and the bare name are refused. Letter case does not count on either side, as
  // Shelf.Example and [FD00::7] show.
  const struct {
    std::optional<std::string> Host;
    int Status;
  } cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LocalHost:" + port, 200},
      {"[::1]:" + port, 200},
      {std::nullopt, 200},  // a tool that sends no Host
      {"shelf.example", 200},  // allowed without a port: any port
      {"shelf.example:" + port, 200},
      {"proxy.example:8443", 200},
      {"[FD00::7]:81", 200},
      {"evil.example", 403},
      {"evil.example:" + port, 403},
      {"127.0.0.1", 403},  // port 80
      {"127.0.0.1:" + otherPort, 403},
      {"localhost.:" + port, 403},
      {"127.0.0.1:" + port + "x", 403},
      {"127.0.0.1:" + port + ":" + port, 403},
      {"", 403},
      {"proxy.example", 403},
      {"proxy.example:8444", 403},
      {"[fd00::7]:80", 403},
      {"192.0.2.1:" + port, 403},  // an address the loopback server is not reached by
  };
  // Each Host is tried on a page and on an API call, since a refusal comes as HTML from the one
  // and as JSON from the other.
  for (const auto& c : cases) {
    const std::string shown = c.Host ? "Host: " + *c.Host : "no Host";
    const Reply page = Exchange(server.Port(), Get("/", c.Host ? &*c.Host : nullptr));
    EXPECT_EQ(page.Status, c.Status) << shown;
    const Reply api = Exchange(server.Port(), Get("/api/tapes", c.Host ? &*c.Host : nullptr));
    EXPECT_EQ(api.Status, c.Status) << shown;
    if (c.Status == 403) {
      EXPECT_NE(page.Head.find("Content-Type: text/html"), std::string::npos) << shown;
      EXPECT_NE(page.Body.find("only requests for its own address"), std::string::npos) << shown;
      EXPECT_NE(page.Body.find("--allow-host"), std::string::npos) << shown;
      // With exceptions turned off, text that is not JSON gives a discarded value, which is no
      // object; the next line then fails and shows the body.
      const auto error = nlohmann::json::parse(api.Body, nullptr, false);
      ASSERT_TRUE(error.is_object()) << shown << ": " << api.Body;
      EXPECT_EQ(error["status"], 403) << shown;
      // A refusal must not give away what is on the shelf.
      EXPECT_EQ(api.Body.find("TAPE01"), std::string::npos) << shown;
    } else {
      EXPECT_NE(api.Body.find("TAPE01"), std::string::npos) << shown;
    }
  }
  // Two Host headers are a malformed request.
  EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.1\r\nHost: localhost:" + port + "\r\nHost: evil.example\r\n\r\n").Status, 400);
}

// Bound to every address, the server answers requests for each address of the machine.
TEST_F(ServeGuard, AWildcardBindAnswersTheMachinesOwnAddresses) {
  // Becomes the first IPv4 address outside 127.*, and stays empty if the list cannot be had or
  // holds none, in which case the test is skipped.
  std::string own;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (const ifaddrs* a = list; a != nullptr && own.empty(); a = a->ifa_next) {
      // An interface may have no address at all, and the cast below is right only for AF_INET.
      if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
      if (std::string(text).rfind("127.", 0) != 0) own = text;
    }
    freeifaddrs(list);
  }
  if (own.empty()) GTEST_SKIP() << "the machine has no address but loopback";
  const fixture::ServerProcess server = Start({"--bind", "0.0.0.0"});
  const std::string port = std::to_string(server.Port());
  for (const auto& [host, status] : std::vector<std::pair<std::string, int>>{
           {own + ":" + port, 200}, {"localhost:" + port, 200}, {"0.0.0.0:" + port, 403}, {"evil.example:" + port, 403}})
    EXPECT_EQ(Exchange(server.Port(), Get("/api/tapes", &host)).Status, status) << host;
}

// The statuses of the answers to what a client sends on one connection, in order.
std::vector<int> StatusesOf(const std::string& answers) {
  // Finds each "HTTP/1.1 " and reads the 3 digits after it, then steps past those 9 characters.
  // Bodies are scanned too, so this suits only answers whose bodies do not contain that text.
  std::vector<int> out;
  for (std::size_t at = 0; (at = answers.find("HTTP/1.1 ", at)) != std::string::npos; at += 9)
    out.push_back(std::stoi(answers.substr(at + 9, 3)));
  return out;
}

// Requests as clients write them: several on one connection, HTTP/1.0, bodies, and heads the
// server must refuse; each connection gets its answers in order, then is closed.
TEST_F(ServeGuard, RequestsOnOneConnectionAreAnsweredInOrder) {
  const fixture::ServerProcess server = Start();
  // The number of statuses matters as much as their values: {405, 200} shows that exactly the 5
  // bytes of "hello" were skipped and the next request was read from its start, while {405} for
  // the chunked body shows that nothing after it was answered. Sent is a std::string because a
  // plain C string would end at the NUL one case contains.
  const struct {
    const char* What;
    std::string Sent;
    std::vector<int> Statuses;
  } cases[] = {
      {"three in a row", "GET / HTTP/1.1\r\n\r\nHEAD /api/tapes HTTP/1.1\r\n\r\nGET /nothing HTTP/1.1\r\nConnection: close\r\n\r\n",
       {200, 200, 404}},
      {"HTTP/1.0 closes", "GET /api/tapes HTTP/1.0\r\n\r\nGET / HTTP/1.0\r\n\r\n", {200}},
      {"HTTP/1.0 kept alive", "GET /api/tapes HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET / HTTP/1.0\r\n\r\n", {200, 200}},
      {"bare line feeds", "GET / HTTP/1.1\nConnection: close\n\n", {200}},
      {"empty lines before", "\r\n\r\nGET / HTTP/1.1\r\nConnection: close\r\n\r\n", {200}},
      {"a body dropped", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET / HTTP/1.1\r\nConnection: close\r\n\r\n", {405, 200}},
      {"a chunked body ends the connection", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET / HTTP/1.1\r\n\r\n", {405}},
      {"a body too large", "POST / HTTP/1.1\r\nContent-Length: 999999\r\n\r\n" + std::string(1000, 'x'), {413}},
      {"a malformed length", "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", {400}},
      {"a header line without colon", "GET / HTTP/1.1\r\nNoColon\r\n\r\n", {400}},
      {"a NUL in a header's name", "GET / HTTP/1.1\r\nX" + std::string(1, '\0') + "Y: 1\r\n\r\n", {400}},
      {"another version", "GET / HTTP/2.0\r\n\r\n", {400}},
      {"a request line too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", {414}},
      {"a head too large", "GET / HTTP/1.1\r\nX: " + std::string(30000, 'a') + "\r\n\r\n", {431}},
      {"a malformed one ends the connection", "GET / HTTP/1.1\r\nBad Name: x\r\n\r\nGET / HTTP/1.1\r\n\r\n", {400}},
  };
  for (const auto& c : cases) {
    const Socket s(server.Port());
    s.Send(c.Sent);
    // ReadAll returns at the close or after two seconds, so what is compared is every status
    // received by then.
    EXPECT_EQ(StatusesOf(s.ReadAll(std::chrono::milliseconds(2000))), c.Statuses) << c.What;
  }
  // None of the refused requests may have stopped the server, which is the same one for all cases.
  EXPECT_EQ(Exchange(server.Port(), Get("/", nullptr)).Status, 200);
}

// Tests the rule by itself, without a server: bound address, port and extra allowed hosts go in.
// Loopback names are accepted for a loopback or wildcard bind, but not for a bind to one
// particular address.
TEST(HostRule, NamesOfTheBoundAddress) {
  const HostRule own("192.0.2.7", 8740, {});
  EXPECT_TRUE(own.Allows("192.0.2.7:8740"));
  EXPECT_FALSE(own.Allows("localhost:8740"));  // not a loopback bind: localhost is another machine's name
  EXPECT_FALSE(own.Allows("127.0.0.1:8740"));
  const HostRule six("::1", 8740, {});
  EXPECT_TRUE(six.Allows("[::1]:8740"));
  EXPECT_TRUE(six.Allows("localhost:8740"));
  const HostRule any("0.0.0.0", 8740, {});
  EXPECT_TRUE(any.Allows("127.0.0.1:8740"));
  EXPECT_TRUE(any.Allows("localhost:8740"));
  EXPECT_FALSE(any.Allows("0.0.0.0:8740"));
  EXPECT_FALSE(any.Allows("evil.example:8740"));
  // No name, a port that is no number or lies outside 1 to 65535, unclosed or empty brackets, and
  // characters that do not belong in a host name.
  for (const char* bad : {"", ":80", "a:b", "a:0", "a:70000", "[::1", "[]", "a b", "a/b", "user@a"})
    EXPECT_FALSE(AllowedHost::Parse(bad)) << bad;
  // Names are kept in lower case, and an IPv6 address keeps its brackets.
  EXPECT_EQ(AllowedHost::Parse("Proxy.Example:8443")->Name, "proxy.example");
  EXPECT_EQ(AllowedHost::Parse("Proxy.Example:8443")->Port, 8443);
  EXPECT_EQ(AllowedHost::Parse("[FD00::1]")->Name, "[fd00::1]");
}

// 128 silent connections and 128 that send a head one byte at a time: a normal request is
// answered at once, the dribbling heads are cut off after a few seconds.
TEST_F(ServeGuard, SlowAndSilentClientsHoldUpNoOne) {
  const fixture::ServerProcess server = Start();
  std::vector<Socket> silent, slow;
  for (int i = 0; i < 128; ++i) silent.emplace_back(server.Port());
  for (int i = 0; i < 128; ++i) slow.emplace_back(server.Port());
  // 157 bytes in all. At one byte every 250 ms for at most 8 seconds, some 32 are sent, so no slow
  // client ever completes its head and `at` stays within the text.
  const std::string head = "GET /api/tapes HTTP/1.1\r\nHost: localhost\r\nX-Padding: " + std::string(100, 'x') + "\r\n\r\n";
  const auto started = Clock::now();
  std::size_t at = 0;
  for (int round = 0; round < 4; ++round, ++at) {
    for (const Socket& s : slow) s.Send(head.substr(at, 1));
    const auto before = Clock::now();
    // The read may take 3 seconds though the answer must come within 1, so a late answer is
    // reported as late and not as missing.
    const Reply r = Exchange(server.Port(), Get("/api/tapes", nullptr), std::chrono::milliseconds(3000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    EXPECT_EQ(r.Status, 200) << "round " << round;
    EXPECT_LT(took.count(), 1000) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  // A head still not whole some seconds after its first byte ends its connection.
  while (Clock::now() - started < std::chrono::seconds(8)) {
    bool allClosed = true;
    // Sending to a connection the server has already cut off may fail; that is expected here and
    // not counted.
    for (const Socket& s : slow)
      if (!s.Send(head.substr(at, 1))) continue;
    ++at;
    for (const Socket& s : slow)
      if (!s.ClosedWithin(std::chrono::milliseconds(1))) allClosed = false;
    if (allClosed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::size_t stillOpen = 0;
  // Asking again about a closed connection gives the same result, so those found closed in the
  // loop are not counted as open.
  for (const Socket& s : slow) stillOpen += s.ClosedWithin(std::chrono::milliseconds(1)) ? 0 : 1;
  EXPECT_EQ(stillOpen, 0u) << "dribbling connections still open after "
                           << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count() << " s";
  EXPECT_EQ(Exchange(server.Port(), Get("/", nullptr)).Status, 200);
}

// Past the cap on connections a new one is told 503 at once when every connection is busy;
// when some only wait idle, the longest waiting one makes room instead.
TEST_F(ServeGuard, PastTheCapNewConnectionsAreToldToComeBack) {
  // This process holds 1100 sockets at a time. The soft limit can be raised only as far as the
  // hard one, and this is done before the server starts because a child process inherits its
  // parent's limits.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2400) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2400);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < 2400) GTEST_SKIP() << "this process may not open enough files";
  const fixture::ServerProcess server = Start();
  std::vector<Socket> idle;
  // 1100 must stay above the server's cap, or neither half of the test reaches it.
  for (int i = 0; i < 1100; ++i) idle.emplace_back(server.Port());
  // Gives the server time to accept the connections, which connect does not wait for.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Exchange(server.Port(), Get("/api/tapes", nullptr), std::chrono::milliseconds(2000)).Status, 200);
  // Closes the idle connections first; any still open could make room for a new one and hide the
  // 503.
  idle.clear();
  std::vector<Socket> busy;
  for (int i = 0; i < 1100; ++i) {
    busy.emplace_back(server.Port());
    // A request line without the blank line that ends the head: the request has begun, so the
    // connection counts as busy and not as idle.
    busy.back().Send("GET / HTTP/1.1\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto before = Clock::now();
  const Reply r = Exchange(server.Port(), Get("/api/tapes", nullptr), std::chrono::milliseconds(2000));
  EXPECT_EQ(r.Status, 503);
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1000));
}

TEST_F(ServeGuard, StopsAtOnceWithIdleAndSlowConnectionsOpen) {
  fixture::ServerProcess server = Start();
  std::vector<Socket> open;
  for (int i = 0; i < 64; ++i) open.emplace_back(server.Port());
  // These have begun a request line and stopped in the middle of it, unlike the 64 above, which
  // have sent nothing.
  for (int i = 0; i < 64; ++i) {
    open.emplace_back(server.Port());
    open.back().Send("GET / HT");
  }
  // A kept-alive connection after its answer, too.
  open.emplace_back(server.Port());
  open.back().Send("GET /style.css HTTP/1.1\r\n\r\n");
  // Time for the server to accept them all and answer the style sheet, so that the last connection
  // is waiting for its next request when the stop comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto before = Clock::now();
  EXPECT_EQ(server.Stop(), 0);
  // A stop that waited for unfinished heads or idle connections to time out would take longer than
  // this.
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(1000));
}

}  // namespace
