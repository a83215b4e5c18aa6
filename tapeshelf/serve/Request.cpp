/*
 * Splits a request's raw address into a decoded path and a map of decoded parameters, throwing
 * RequestError for what it cannot read. Target::Parse cuts at the first '?' and hands the query to
 * Query::Parse; AllowOnly and Get then work on the finished map. Splitting comes before decoding,
 * so an escaped '&' or '=' stays data.
 */
#include "tapeshelf/serve/Request.h"

#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

Query Query::Parse(std::string_view raw) {
  Query query;
  while (!raw.empty()) {
    const std::size_t end = raw.find('&');
    const std::string_view pair = raw.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the last pair would repeat forever.
    raw = end == std::string_view::npos ? std::string_view{} : raw.substr(end + 1);
    if (pair.empty()) continue;
    // Only the first '=' splits: "q=a=b" gives q the value "a=b", and a bare "q" gives it an empty
    // one.
    const std::size_t equals = pair.find('=');
    const auto name = DecodeComponent(pair.substr(0, equals), true);
    const auto value =
        DecodeComponent(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
    if (!name || !value) throw RequestError(400, "The address holds a malformed escape or text that is not UTF-8.");
    // Names are compared decoded, so "a=1&%61=2" counts as a repeat.
    if (!query.values_.emplace(*name, *value).second)
      throw RequestError(400, "The parameter \"" + *name + "\" is given more than once.");
  }
  return query;
}

void Query::AllowOnly(std::initializer_list<std::string_view> known) const {
  for (const auto& [name, value] : values_) {
    bool found = false;
    for (std::string_view k : known) found = found || name == k;
    if (!found) throw RequestError(400, "Unknown parameter \"" + name + "\".");
  }
}

std::optional<std::string> Query::Get(const std::string& name) const {
  const auto it = values_.find(name);
  // A parameter left blank, as in "q=", reads as absent, though AllowOnly still checks its name.
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

Target Target::Parse(std::string_view raw) {
  if (raw.size() > kMaxTarget)
    throw RequestError(414, "The address is longer than " + std::to_string(kMaxTarget) + " characters.");
  const std::size_t question = raw.find('?');
  std::string_view path = raw.substr(0, question);
  // A fragment never reaches a server, but a hand-made request may carry one.
  if (path.empty() || path.front() != '/' || path.find('#') != std::string_view::npos)
    throw RequestError(400, "Malformed address.");
  const auto decoded = DecodeComponent(path, false);
  if (!decoded) throw RequestError(400, "The address holds a malformed escape or text that is not UTF-8.");
  Target target;
  target.Path = *decoded;
  if (question != std::string_view::npos) {
    std::string_view query = raw.substr(question + 1);
    // Unlike in the path, a '#' here is cut off, not refused.
    query = query.substr(0, query.find('#'));
    target.Parameters = Query::Parse(query);
  }
  return target;
}

}  // namespace tapeshelf::serve
