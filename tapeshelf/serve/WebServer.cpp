#include "tapeshelf/serve/WebServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tapeshelf/serve/HttpMessage.h"

namespace tapeshelf::serve {

namespace {

using Clock = std::chrono::steady_clock;

// A request's head (request line and headers) must arrive whole this long after its first
// byte, its body (if any) with it.
constexpr auto kHeadDeadline = std::chrono::seconds(5);
// A connection waiting for its next request is closed after this long, or sooner when the
// connections reach their cap and a new one comes.
constexpr auto kIdleLimit = std::chrono::seconds(30);
// A response that the client takes nothing of for this long is given up.
constexpr auto kWriteStall = std::chrono::seconds(10);
// A connection closed after a response reads what the client still sends for this long, so
// that the response is not lost to a reset.
constexpr auto kLinger = std::chrono::seconds(1);
// How often deadlines are looked at.
constexpr auto kSweepInterval = std::chrono::milliseconds(100);
// Open connections at most; past them a new one is told 503 (fewer when the process may open
// fewer files).
constexpr std::size_t kMaxConnections = 1024;
// Threads that answer requests: more than the cores, so that a quick request (a folder, the
// shelf) is not queued behind a few long searches but shares the cores with them.
constexpr std::size_t kWorkers = 64;
// The accepting socket's queue of connections not yet taken.
constexpr int kListenBacklog = 1024;


struct FileCloser {
  int Fd = -1;
  explicit FileCloser(int fd = -1) : Fd(fd) {}
  ~FileCloser() {
    if (Fd >= 0) ::close(Fd);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
};

// The cap on connections, within what the process may open (raised to its hard limit).
std::size_t ConnectionCap() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kMaxConnections + 128) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, kMaxConnections + 128);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY) return kMaxConnections;
  return std::min<std::size_t>(kMaxConnections, limit.rlim_cur > 128 ? limit.rlim_cur - 128 : 16);
}

}  // namespace

struct WebServer::State {
  Answerer Answer;
  ErrorAnswerer Error;
  std::optional<HostRule> Hosts;
  FileCloser Listener, Poller, Wake;
  std::size_t Cap = ConnectionCap();
  std::atomic<bool> Stopping{false};

  enum class Phase { Waiting, ReadingHead, ReadingBody, Working, Writing, Lingering };
  struct Connection {
    int Fd = -1;
    std::uint64_t Id = 0;
    Phase Now = Phase::Waiting;
    std::string In, Out;
    std::size_t OutAt = 0, BodyLeft = 0;
    bool CloseAfter = false;
    bool Gone = false;  // the client went while its request was being answered
    RequestHead Pending;  // the request whose body is being read
    Clock::time_point Deadline, Since;
  };
  std::unordered_map<int, Connection> Connections;
  std::uint64_t NextId = 1;

  // The workers' side: requests to answer, answers to send.
  struct Job {
    int Fd;
    std::uint64_t Id;
    RequestHead Request;
  };
  struct Done {
    int Fd;
    std::uint64_t Id;
    std::string Bytes;  // what the worker could not send at once
    bool Close, Failed;
  };
  std::mutex JobsMutex;
  std::condition_variable JobsWaiting;
  std::deque<Job> Jobs;
  bool WorkersEnd = false;
  std::mutex DoneMutex;
  std::vector<Done> Finished;

  void Watch(const Connection& c, std::uint32_t events) const {
    epoll_event e{};
    e.events = events;
    e.data.fd = c.Fd;
    epoll_ctl(Poller.Fd, EPOLL_CTL_MOD, c.Fd, &e);
  }

  void Close(int fd) {
    epoll_ctl(Poller.Fd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    Connections.erase(fd);
  }

  void StartWaiting(Connection& c) {
    c.Now = Phase::Waiting;
    c.Since = Clock::now();
    c.Deadline = c.Since + kIdleLimit;
    Watch(c, EPOLLIN);
  }

  void Send(Connection& c, std::string bytes, bool close) {
    c.Out = std::move(bytes);
    c.OutAt = 0;
    c.CloseAfter = close;
    c.Now = Phase::Writing;
    c.Deadline = Clock::now() + kWriteStall;
    Watch(c, EPOLLOUT);
    Write(c);
  }

  // An answer of the server's own (the request is not handed on); the connection ends after.
  void Refuse(Connection& c, int status, const std::string& target, bool headOnly = false) {
    Response r;
    try {
      r = Error(status, PathOf(target));
    } catch (...) {
      r = Response{status, "text/plain; charset=utf-8", std::string(ReasonPhrase(status)) + "\n", {}};
    }
    Send(c, SerializeResponse(r, headOnly, false, false), true);
  }

  void Hand(Connection& c, RequestHead request) {
    if (request.Host && Hosts && !Hosts->Allows(*request.Host)) {
      Refuse(c, 403, request.Target, request.Method == "HEAD");
      return;
    }
    c.Now = Phase::Working;
    Watch(c, 0);
    {
      const std::lock_guard<std::mutex> lock(JobsMutex);
      Jobs.push_back({c.Fd, c.Id, std::move(request)});
    }
    JobsWaiting.notify_one();
  }

  // Takes a request head from what was read, if it is there whole.
  void TakeHead(Connection& c) {
    if (c.Now != Phase::Waiting && c.Now != Phase::ReadingHead) return;
    // Empty lines before a request are allowed.
    const std::size_t start = c.In.find_first_not_of("\r\n");
    c.In.erase(0, start == std::string::npos ? c.In.size() : start);
    if (c.In.empty()) return;
    if (c.Now == Phase::Waiting) {
      c.Now = Phase::ReadingHead;
      c.Deadline = Clock::now() + kHeadDeadline;
    }
    const std::size_t crlf = c.In.find("\r\n\r\n"), lf = c.In.find("\n\n");
    const std::size_t end = std::min(crlf == std::string::npos ? std::string::npos : crlf + 4,
                                     lf == std::string::npos ? std::string::npos : lf + 2);
    if (end == std::string::npos) {
      const std::size_t firstLine = c.In.find('\n');
      if (firstLine == std::string::npos && c.In.size() > kMaxRequestLine) Refuse(c, 414, "/");
      else if (c.In.size() > kMaxHead) Refuse(c, 431, c.In.substr(0, std::min(firstLine, c.In.size())));
      return;
    }
    if (end > kMaxHead) {
      Refuse(c, 431, "/");
      return;
    }
    RequestHead head = ParseRequestHead(std::string_view(c.In).substr(0, end));
    c.In.erase(0, end);
    if (head.Status != 0) {
      Refuse(c, head.Status, head.Target.empty() ? "/" : head.Target, head.Method == "HEAD");
      return;
    }
    // A body is read and dropped (nothing here takes one); a chunked one is not read, and
    // the connection ends after the answer.
    if (head.Chunked) head.KeepAlive = false;
    c.BodyLeft = head.ContentLength;
    const std::size_t taken = std::min(c.BodyLeft, c.In.size());
    c.In.erase(0, taken);
    c.BodyLeft -= taken;
    if (c.BodyLeft > 0) {
      c.Now = Phase::ReadingBody;
      c.Pending = std::move(head);
      return;
    }
    Hand(c, std::move(head));
  }

  void Read(Connection& c) {
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::recv(c.Fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        if (c.Now == Phase::Lingering) continue;
        if (c.Now == Phase::ReadingBody) {
          const std::size_t taken = std::min(c.BodyLeft, std::size_t(got));
          c.BodyLeft -= taken;
          c.In.append(buffer + taken, std::size_t(got) - taken);
          if (c.BodyLeft == 0) {
            c.Now = Phase::ReadingHead;
            Hand(c, std::move(c.Pending));
            return;
          }
        } else {
          c.In.append(buffer, std::size_t(got));
        }
        if (c.In.size() > kMaxHead + 1) break;
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (got < 0 && errno == EINTR) continue;
      Close(c.Fd);  // the client closed, or the connection failed
      return;
    }
    TakeHead(c);
  }

  void Write(Connection& c) {
    while (c.OutAt < c.Out.size()) {
      const ssize_t sent = ::send(c.Fd, c.Out.data() + c.OutAt, c.Out.size() - c.OutAt, MSG_NOSIGNAL);
      if (sent > 0) {
        c.OutAt += std::size_t(sent);
        c.Deadline = Clock::now() + kWriteStall;
        continue;
      }
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (sent < 0 && errno == EINTR) continue;
      Close(c.Fd);
      return;
    }
    c.Out.clear();
    c.Out.shrink_to_fit();
    if (c.CloseAfter) {
      ::shutdown(c.Fd, SHUT_WR);
      c.Now = Phase::Lingering;
      c.Deadline = Clock::now() + kLinger;
      Watch(c, EPOLLIN);
      return;
    }
    StartWaiting(c);
    TakeHead(c);  // a request sent right behind the last one
  }

  // Makes room for a new connection by closing the one waiting idle longest.
  bool CloseOldestIdle() {
    const Connection* oldest = nullptr;
    for (const auto& [fd, c] : Connections)
      if ((c.Now == Phase::Waiting || c.Now == Phase::Lingering) && (!oldest || c.Since < oldest->Since)) oldest = &c;
    if (!oldest) return false;
    Close(oldest->Fd);
    return true;
  }

  void Accept() {
    for (;;) {
      const int fd = ::accept4(Listener.Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // none left (or out of files: the next round tries again)
      }
      if (Connections.size() >= Cap && !CloseOldestIdle()) {
        Response r;
        try {
          r = Error(503, "/");
        } catch (...) {
          r = Response{503, "text/plain; charset=utf-8", "Too many connections.\n", {}};
        }
        r.Headers.emplace_back("Retry-After", "1");
        const std::string bytes = SerializeResponse(r, false, false, false);
        [[maybe_unused]] const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
        continue;
      }
      int yes = 1;
      // Headers and body go out in one write, but a kept-alive client's next request must
      // not wait for a delayed acknowledgement either.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      Connection& c = Connections[fd];
      c.Fd = fd;
      c.Id = NextId++;
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.fd = fd;
      epoll_ctl(Poller.Fd, EPOLL_CTL_ADD, fd, &e);
      StartWaiting(c);
    }
  }

  void TakeFinished() {
    std::vector<Done> done;
    {
      const std::lock_guard<std::mutex> lock(DoneMutex);
      done.swap(Finished);
    }
    for (Done& d : done) {
      const auto found = Connections.find(d.Fd);
      if (found == Connections.end() || found->second.Id != d.Id) continue;
      if (found->second.Gone || d.Failed) Close(d.Fd);
      else Send(found->second, std::move(d.Bytes), d.Close);
    }
  }

  void Sweep() {
    const auto now = Clock::now();
    std::vector<int> late;
    for (const auto& [fd, c] : Connections)
      if (c.Now != Phase::Working && now >= c.Deadline) late.push_back(fd);
    for (int fd : late) Close(fd);
  }

  void Work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(JobsMutex);
        JobsWaiting.wait(lock, [this] { return WorkersEnd || !Jobs.empty(); });
        if (WorkersEnd) return;
        job = std::move(Jobs.front());
        Jobs.pop_front();
      }
      const RequestHead& h = job.Request;
      Response r;
      try {
        r = Answer(h.Method, h.Target);
      } catch (const std::exception& e) {
        r = Response{500, "text/plain; charset=utf-8", std::string("Internal error: ") + e.what() + "\n", {}};
      }
      // The worker sends what the connection takes at once, so that the answer waits for no
      // other thread; the rest, and the connection, go back to the watching thread. The
      // connection stays open and unwatched until then, so its number is no one else's.
      Done done{job.Fd, job.Id, SerializeResponse(r, h.Method == "HEAD", h.KeepAlive, h.Http10), !h.KeepAlive, false};
      std::size_t sent = 0;
      while (sent < done.Bytes.size()) {
        const ssize_t n = ::send(job.Fd, done.Bytes.data() + sent, done.Bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += std::size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else {
          done.Failed = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
          break;
        }
      }
      done.Bytes.erase(0, sent);
      {
        const std::lock_guard<std::mutex> lock(DoneMutex);
        Finished.push_back(std::move(done));
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(Wake.Fd, &one, sizeof one);
    }
  }
};

WebServer::WebServer(Answerer answer, ErrorAnswerer error) : state_(std::make_unique<State>()) {
  state_->Answer = std::move(answer);
  state_->Error = std::move(error);
  state_->Poller.Fd = epoll_create1(EPOLL_CLOEXEC);
  state_->Wake.Fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state_->Poller.Fd < 0 || state_->Wake.Fd < 0) throw std::runtime_error("cannot set up the server's polling");
}

WebServer::~WebServer() {
  for (const auto& [fd, c] : state_->Connections) ::close(fd);
}

int WebServer::Bind(const std::string& host, int port) {
  const std::string failure = "cannot listen on " + host + " port " + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
    throw std::runtime_error(failure);
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found, freeaddrinfo);
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    FileCloser sock(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (sock.Fd < 0) continue;
    // A restarted server takes its port back at once (SO_REUSEADDR), but no second server
    // shares a port in use (no SO_REUSEPORT).
    int yes = 1;
    setsockopt(sock.Fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(sock.Fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(sock.Fd, kListenBacklog) != 0) continue;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (getsockname(sock.Fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) continue;
    const int chosen = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                   : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    std::swap(state_->Listener.Fd, sock.Fd);
    return chosen;
  }
  throw std::runtime_error(failure);
}

void WebServer::CheckHosts(HostRule rule) { state_->Hosts.emplace(std::move(rule)); }

bool WebServer::Run() {
  State& s = *state_;
  if (s.Listener.Fd < 0) return false;
  for (int fd : {s.Listener.Fd, s.Wake.Fd}) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    if (epoll_ctl(s.Poller.Fd, EPOLL_CTL_ADD, fd, &e) != 0) return false;
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kWorkers; ++i) threads.emplace_back([&s] { s.Work(); });

  auto lastSweep = Clock::now();
  epoll_event events[256];
  while (!s.Stopping) {
    const int ready = epoll_wait(s.Poller.Fd, events, 256, int(kSweepInterval.count()));
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == s.Listener.Fd) {
        s.Accept();
        continue;
      }
      if (fd == s.Wake.Fd) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t got = ::read(s.Wake.Fd, &count, sizeof count);
        s.TakeFinished();
        continue;
      }
      const auto found = s.Connections.find(fd);
      if (found == s.Connections.end()) continue;
      State::Connection& c = found->second;
      const std::uint32_t what = events[i].events;
      if (c.Now == State::Phase::Writing && (what & EPOLLOUT)) s.Write(c);
      else if (what & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        if (c.Now == State::Phase::Working) {
          // Closed only once its worker is done with it.
          if (what & (EPOLLHUP | EPOLLERR)) {
            epoll_ctl(s.Poller.Fd, EPOLL_CTL_DEL, fd, nullptr);
            c.Gone = true;
          }
        } else if (c.Now == State::Phase::Writing) {
          if (what & (EPOLLHUP | EPOLLERR)) s.Close(fd);
        } else {
          s.Read(c);
        }
      }
    }
    if (Clock::now() - lastSweep >= kSweepInterval) {
      s.Sweep();
      lastSweep = Clock::now();
    }
  }
  {
    const std::lock_guard<std::mutex> lock(s.JobsMutex);
    s.WorkersEnd = true;
    s.Jobs.clear();
  }
  s.JobsWaiting.notify_all();
  for (std::thread& t : threads) t.join();
  return true;
}

void WebServer::Stop() {
  state_->Stopping = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(state_->Wake.Fd, &one, sizeof one);
}

std::string AddressToOpen(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace tapeshelf::serve
