#include "tapeshelf/serve/WebServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace tapeshelf::serve {

namespace {

// Worker threads: a keep-alive connection holds its worker while it is idle, so there are
// enough for many browser tabs and clients at once; the work itself is bounded by the cores.
constexpr std::size_t kWorkers = 64;
// The accepting socket's queue of connections not yet taken, above the library's small default,
// so that a burst of clients connecting at once is not made to wait for a retry.
constexpr int kListenBacklog = 256;

void Send(const Response& answer, httplib::Response& res) {
  res.status = answer.Status;
  for (const auto& [name, value] : answer.Headers) res.set_header(name, value);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-cache");
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'self'; img-src data:; form-action 'self'; "
                 "frame-ancestors 'none'; base-uri 'none'");
  res.set_content(answer.Body, answer.ContentType.c_str());
}

}  // namespace

WebServer::WebServer(Answerer answer, ErrorAnswerer error) : server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // A restarted server takes its port back at once (SO_REUSEADDR), but no second server
  // shares a port in use (no SO_REUSEPORT, which the library would set).
  server_->set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    socket_ = sock;
  });
  // Headers and body go out in separate writes; without this the second waits for the
  // client's delayed acknowledgement of the first (some 40 ms) on every kept-alive connection.
  server_->set_tcp_nodelay(true);
  server_->set_read_timeout(10);
  server_->set_write_timeout(10);
  server_->set_keep_alive_max_count(1000);
  server_->set_payload_max_length(64 * 1024);
  // Every request is answered here, before the library's own routing (which would otherwise
  // try its handlers and file mounts): one place decides for every method and address.
  server_->set_pre_routing_handler([answer](const httplib::Request& req, httplib::Response& res) {
    Send(answer(req.method, req.target), res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // Called for every response of status 400 or more; ours already carry a body.
  server_->set_error_handler(httplib::Server::HandlerWithResponse(
      [error](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Send(error(res.status, req.path), res);
        return httplib::Server::HandlerResponse::Handled;
      }));
}

WebServer::~WebServer() = default;

int WebServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0)
    throw std::runtime_error("cannot listen on " + host + " port " + std::to_string(port));
  if (socket_ >= 0) ::listen(socket_, kListenBacklog);
  return bound;
}

bool WebServer::Run() { return server_->listen_after_bind(); }

void WebServer::Stop() { server_->stop(); }

std::string AddressToOpen(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace tapeshelf::serve
