// The HTTP side: listens on one address, hands every request's method and raw target to the
// answering function and sends back its response. Requests the HTTP library itself refuses
// (a malformed request line, an over-long target or header) get the same error pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tapeshelf/serve/Request.h"

namespace httplib {
class Server;
}

namespace tapeshelf::serve {

using Answerer = std::function<Response(std::string_view method, std::string_view target)>;
// The response for a status the library chose itself, for a request to `path`.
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
  // Serves until Stop; false when serving could not start.
  bool Run();
  // Ends Run from any thread (a signal handler's thread included).
  void Stop();

 private:
  std::unique_ptr<httplib::Server> server_;
  int socket_ = -1;
};

// "http://127.0.0.1:8740/", with brackets around an IPv6 address.
std::string AddressToOpen(const std::string& host, int port);

}  // namespace tapeshelf::serve
