#include "text/Texts.h"

namespace text {

std::string CutText(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

std::string ReplaceAll(const std::string& find, const std::string& repl, const std::string& s) {
  if (find.empty()) return CutText(s);
  std::string result;
  std::size_t at = 0;
  while (at < s.size()) {
    if (s.compare(at, find.size(), find) == 0) {
      result += repl;
      at += find.size();
    } else {
      result += s[at];
      ++at;
    }
  }
  return CutText(std::move(result));
}

}  // namespace text
