// The messages of HTTP/1.x as the server reads and writes them: a request head taken apart
// (the request line and the headers the server acts on), and a response made into the bytes
// sent. Nothing here touches a connection.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tapeshelf/serve/Request.h"

namespace tapeshelf::serve {

// The request line (a longer one gets 414), the whole head (431), a body (413).
constexpr std::size_t kMaxRequestLine = 8192;
constexpr std::size_t kMaxHead = 24 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024;

// A request head taken apart; Status is set when it cannot be answered as asked.
struct RequestHead {
  int Status = 0;
  std::string Method, Target;
  std::optional<std::string> Host;
  bool Http10 = false, KeepAlive = true, Chunked = false;
  std::size_t ContentLength = 0;
};

// The head from its first byte to the empty line that ends it (either included). Malformed
// (400): a request line not of three parts, an unknown method, a version other than 1.0 and
// 1.1, a header line without a name and colon, two Host headers, a bad or doubled length, a
// length and a chunked body at once; 414 for a request line over kMaxRequestLine; 413 for a
// length over kMaxBody.
RequestHead ParseRequestHead(std::string_view text);

// "OK", "Not Found", ...
const char* ReasonPhrase(int status);

// The response as sent: status line, headers (the security ones on every response, the
// connection's end when it ends) and, but for `headOnly` (HEAD), the body.
std::string SerializeResponse(const Response& answer, bool headOnly, bool keepAlive, bool http10);

// The path of a request target: what precedes its "?".
std::string PathOf(const std::string& target);

}  // namespace tapeshelf::serve
