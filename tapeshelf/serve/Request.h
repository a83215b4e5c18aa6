// One request as the pages and the API see it, the answer they give, and the fault that
// turns into a 4xx answer. Nothing here knows the HTTP library: the server hands the method
// and the raw target over and sends back what comes out.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tapeshelf::serve {

// Longest target accepted (path and query together); a longer one gets 414.
constexpr std::size_t kMaxTarget = 4096;

// A request that cannot be answered as asked: its status (4xx) and a message for the user.
class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

// The parameters of a query string, decoded. A parameter given twice, a malformed escape,
// text that is not UTF-8 and a parameter the address does not know are request errors.
class Query {
 public:
  Query() = default;
  // Throws RequestError (400) on malformed text.
  static Query Parse(std::string_view raw);

  // Throws RequestError (400) naming the first parameter not among `known`.
  void AllowOnly(std::initializer_list<std::string_view> known) const;
  // The value; nothing when the parameter is absent or empty (an empty form field).
  std::optional<std::string> Get(const std::string& name) const;
  bool Empty() const { return values_.empty(); }

 private:
  std::map<std::string, std::string> values_;
};

// The path and the query of a request target, the path decoded. Throws RequestError: 400
// for a malformed path, 414 for a target over kMaxTarget.
struct Target {
  std::string Path;  // decoded, starts with "/"
  Query Parameters;
  static Target Parse(std::string_view raw);
};

struct Response {
  int Status = 200;
  std::string ContentType;
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Headers;  // extra ones (Location)
};

}  // namespace tapeshelf::serve
