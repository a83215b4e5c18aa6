/*
 * Turns the text of an HTTP/1.x request head into a RequestHead, and a Response into the bytes to
 * send. ParseRequestHead cuts the text into lines, checks the request line, then walks the
 * headers, and returns at the first fault. Fields filled before the fault stay filled, so a caller
 * has to look at Status before it uses the others. Header names and connection tokens compare in
 * either case, methods and versions exactly.
 */
#include "tapeshelf/serve/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace tapeshelf::serve {

namespace {

// The sizes are compared first, since std::equal reads as many characters of b as a has. The casts
// are needed because std::tolower is undefined for a negative char.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    // Without a comma, substr takes all that is left, and the loop ends after that item.
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (EqualsIgnoringCase(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool IsTokenChar(char c) {
  // strchr also finds the zero that ends its string, so a zero byte is ruled out before the call.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

}  // namespace

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // An unlisted status gets the phrase of its class: 418 reads "Bad Request", 502 "Internal
    // Server Error".
    default: return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
  }
}

// The response as sent: status line, headers (the security ones on every response) and, but
// for HEAD, the body.
std::string SerializeResponse(const Response& answer, bool head, bool keepAlive, bool http10) {
  std::string out;
  out.reserve(answer.Body.size() + 512);
  out += "HTTP/1.1 " + std::to_string(answer.Status) + " " + ReasonPhrase(answer.Status) + "\r\n";
  out += "Content-Type: " + answer.ContentType + "\r\n";
  // Taken from the body even when HEAD leaves it out, so the length is the one GET would announce.
  out += "Content-Length: " + std::to_string(answer.Body.size()) + "\r\n";
  out += "X-Content-Type-Options: nosniff\r\n"
         "Referrer-Policy: no-referrer\r\n"
         "Cache-Control: no-cache\r\n"
         "Content-Security-Policy: default-src 'none'; style-src 'self'; img-src data:; form-action 'self'; "
         "frame-ancestors 'none'; base-uri 'none'\r\n";
  for (const auto& [name, value] : answer.Headers) out += name + ": " + value + "\r\n";
  // HTTP/1.1 keeps a connection open unless told otherwise, while an HTTP/1.0 client has to be
  // told that it stays open.
  if (!keepAlive) out += "Connection: close\r\n";
  else if (http10) out += "Connection: keep-alive\r\n";
  out += "\r\n";
  if (!head) out += answer.Body;
  return out;
}

RequestHead ParseRequestHead(std::string_view text) {
  RequestHead head;
  const auto bad = [&head](int status = 400) {
    head.Status = status;
    return head;
  };
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Lines may end in CRLF or in a bare LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (lines.empty()) return bad();
  const std::string_view requestLine = lines[0];
  if (requestLine.size() > kMaxRequestLine) return bad(414);
  const std::size_t firstSpace = requestLine.find(' ');
  const std::size_t lastSpace = requestLine.rfind(' ');
  // Equal positions mean a single space and so two parts. With more than two spaces the target
  // itself holds one and is refused further down.
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return bad();
  head.Method = std::string(requestLine.substr(0, firstSpace));
  head.Target = std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
  const std::string_view version = requestLine.substr(lastSpace + 1);
  static const char* const kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};
  if (std::none_of(std::begin(kMethods), std::end(kMethods), [&](const char* m) { return head.Method == m; }))
    return bad();
  if (head.Target.empty() || head.Target.find_first_of(" \t") != std::string::npos) return bad();
  if (version == "HTTP/1.0") head.Http10 = true;
  else if (version != "HTTP/1.1") return bad();
  head.KeepAlive = !head.Http10;
  bool lengthSeen = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return bad();
    const std::string_view name = line.substr(0, colon);
    // A space is no token character, so "Host : x" is refused too.
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return bad();
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (EqualsIgnoringCase(name, "Host")) {
      if (head.Host) return bad();
      head.Host = std::string(value);
    } else if (EqualsIgnoringCase(name, "Connection")) {
      // When one header holds both tokens, "close" wins.
      if (HasToken(value, "close")) head.KeepAlive = false;
      else if (HasToken(value, "keep-alive")) head.KeepAlive = true;
    } else if (EqualsIgnoringCase(name, "Content-Length")) {
      // Twelve digits at most, so std::stoull cannot run out of range.
      if (lengthSeen || value.empty() || value.size() > 12 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return bad();
      lengthSeen = true;
      head.ContentLength = std::stoull(std::string(value));
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
      head.Chunked = true;
    }
  }
  // Checked after the loop because the two headers may come in either order.
  if (head.Chunked && lengthSeen) return bad();
  if (head.ContentLength > kMaxBody) return bad(413);
  return head;
}

std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

}  // namespace tapeshelf::serve
