// Which Host a request may name to be answered. A web page the user visits can make its own
// name lead to this machine's address (DNS rebinding) and then read the shelf with the
// user's browser: such requests name that page's host, so only the names this server is
// really reached by are answered.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tapeshelf::serve {

// A name given with --allow-host: "NAME" (any port) or "NAME:PORT", an IPv6 address in
// brackets ("[fe80::1]:8080").
struct AllowedHost {
  std::string Name;  // lower case, IPv6 addresses with their brackets
  int Port = 0;      // 0: any port
  // Nothing for a malformed one.
  static std::optional<AllowedHost> Parse(std::string_view text);
};

class HostRule {
 public:
  // For a server listening on `port` at the bound address `bind` (an address or a name): that
  // address with the port; for a loopback or wildcard bind also localhost, 127.0.0.1 and
  // [::1]; for a wildcard bind also every address of the machine's interfaces; and the names
  // allowed on the command line.
  HostRule(const std::string& bind, int port, std::vector<AllowedHost> allowed);

  // Whether a request naming `host` (a Host header's value, "name" or "name:port") is
  // answered. A host without a port names port 80.
  bool Allows(std::string_view host) const;

 private:
  int port_;
  std::set<std::string> names_;  // answered with port_
  std::vector<AllowedHost> allowed_;
};

// The form in which an address appears in a Host: IPv6 addresses in brackets.
std::string HostForm(const std::string& address);

}  // namespace tapeshelf::serve
