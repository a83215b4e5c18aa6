// The HTTP side: listens on one address, reads each request's head on one thread that watches
// every connection at once, and hands complete requests to a few workers that answer them.
// A connection waiting for its client costs no worker, so slow or silent clients hold up no
// one: a request head must arrive whole within a few seconds, connections waiting idle are
// closed first when the connections reach their cap, and past the cap a new one is told 503.
// Requests refused before they reach the answering function (a malformed head, an over-long
// target or header, a Host this server is not reached by) get the same error pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tapeshelf/serve/HostRule.h"
#include "tapeshelf/serve/Request.h"

namespace tapeshelf::serve {

using Answerer = std::function<Response(std::string_view method, std::string_view target)>;
// The response for a status the server chose itself, for a request to `path`.
using ErrorAnswerer = std::function<Response(int status, std::string_view path)>;

class WebServer {
 public:
  WebServer(Answerer answer, ErrorAnswerer error);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds to the host (a name or an address) and port (0: any free port) and returns the
  // port. Throws std::runtime_error when that fails.
  int Bind(const std::string& host, int port);
  // Requests naming a Host the rule does not allow get 403 (those naming none are answered).
  void CheckHosts(HostRule rule);
  // Serves until Stop; false when serving could not start.
  bool Run();
  // Ends Run from any thread (a signal handler's thread included).
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "http://127.0.0.1:8740/", with brackets around an IPv6 address.
std::string AddressToOpen(const std::string& host, int port);

}  // namespace tapeshelf::serve
