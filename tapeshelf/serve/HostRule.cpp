/*
 * Decides whether the host named by a request is one this server answers to. The constructor
 * gathers the server's own names from the bound address, and Allows splits the incoming value into
 * name and port, then looks for the name first among those and then in the list given by the user.
 * Lower and HostForm bring names to one form, lower case with IPv6 addresses in brackets, so the
 * lookups compare plain strings.
 */
#include "tapeshelf/serve/HostRule.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tapeshelf::serve {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// "name:port" split; the port nothing when absent, -1 when malformed.
std::pair<std::string_view, std::optional<int>> SplitPort(std::string_view host) {
  std::size_t colon = std::string_view::npos;
  // The colons inside brackets belong to the IPv6 address, so just the one right after "]" starts
  // a port: "[::1]:8080" gives "[::1]" and 8080.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return {host, -1};
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return {host, -1};
      colon = close + 1;
    }
  } else {
    colon = host.rfind(':');
    // Two colons without brackets, as in "::1", leave it unclear where a port would begin, so the
    // value is malformed.
    if (colon != std::string_view::npos && host.find(':') != colon) return {host, -1};
  }
  if (colon == std::string_view::npos) return {host, std::nullopt};
  const std::string_view digits = host.substr(colon + 1);
  // At most five digits keep the sum below 100000, so the int cannot overflow before the range
  // check.
  if (digits.empty() || digits.size() > 5) return {host, -1};
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {host, -1};
    port = port * 10 + (c - '0');
  }
  if (port == 0 || port > 65535) return {host, -1};
  return {host.substr(0, colon), port};
}

bool IsLoopback(const std::string& bind) {
  return bind == "localhost" || bind == "::1" || bind.rfind("127.", 0) == 0;
}

bool IsWildcard(const std::string& bind) { return bind == "0.0.0.0" || bind == "::" || bind.empty(); }

// The addresses of the machine's interfaces.
std::vector<std::string> OwnAddresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, freeifaddrs);
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    // An interface may be listed without an address.
    if (a->ifa_addr == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    out.emplace_back(text);
  }
  return out;
}

}  // namespace

std::string HostForm(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + Lower(address) + "]" : Lower(address);
}

std::optional<AllowedHost> AllowedHost::Parse(std::string_view text) {
  const auto [name, port] = SplitPort(text);
  const bool bracketed = !name.empty() && name.front() == '[';
  // A name of two characters in brackets is "[]", which holds no address; ":80" leaves an empty
  // name.
  if (name.empty() || (port && *port < 0) || (bracketed && name.size() < 3) ||
      (!bracketed && name.find_first_of("[]/ @") != std::string_view::npos))
    return std::nullopt;
  return AllowedHost{Lower(name), port.value_or(0)};
}

HostRule::HostRule(const std::string& bind, int port, std::vector<AllowedHost> allowed)
    : port_(port), allowed_(std::move(allowed)) {
  if (!IsWildcard(bind)) names_.insert(HostForm(bind));
  if (IsLoopback(bind) || IsWildcard(bind)) names_.insert({"localhost", "127.0.0.1", "[::1]"});
  if (IsWildcard(bind))
    for (const std::string& address : OwnAddresses()) names_.insert(HostForm(address));
}

bool HostRule::Allows(std::string_view host) const {
  const auto [name, port] = SplitPort(host);
  if (port && *port < 0) return false;
  // For a server on port 8080, "localhost" means port 80 and is refused by the first test, yet an
  // allowed entry with Port 0 still matches it.
  const int named = port.value_or(80);
  const std::string lower = Lower(name);
  if (named == port_ && names_.count(lower) != 0) return true;
  return std::any_of(allowed_.begin(), allowed_.end(), [&](const AllowedHost& a) {
    return a.Name == lower && (a.Port == 0 || a.Port == named);
  });
}

}  // namespace tapeshelf::serve
