/*
 * Edits and splits byte strings without regard to character encoding, except for one test of
 * letter ranges. Both word lookups run the same scan and differ only in what counts as a word
 * byte. Replacing one text by another cuts the result to the length limit, while trimming,
 * splitting and single-byte edits do not.
 */
#include "text/Texts.h"

namespace text {

namespace {

bool IsAlnum866(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
}

template <typename IsWordByte>
std::string NthWord(int n, const std::string& s, IsWordByte isWordByte) {
  if (n < 1) return {};
  std::size_t pos = 0;
  int index = 0;
  while (pos < s.size()) {
    while (pos < s.size() && !isWordByte(static_cast<unsigned char>(s[pos]))) ++pos;
    if (pos >= s.size()) break;
    std::size_t end = pos;
    while (end < s.size() && isWordByte(static_cast<unsigned char>(s[end]))) ++end;
    // Runs of separators count once, so no word is empty: word 2 of "a  b" is "b".
    if (++index == n) return s.substr(pos, end - pos);
    pos = end;
  }
  return {};
}

}  // namespace

std::string CutText(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

std::string ReplaceAll(const std::string& find, const std::string& repl, const std::string& s) {
  // An empty find would match everywhere without advancing, so the loop below would never end.
  if (find.empty()) return CutText(s);
  std::string result;
  std::size_t at = 0;
  while (at < s.size()) {
    // Near the end compare sees a shorter tail, which cannot equal find.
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


std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

std::string TrimRight(const std::string& s) {
  const std::size_t last = s.find_last_not_of(' ');
  if (last == std::string::npos) return {};
  return s.substr(0, last + 1);
}

std::string WordAt(int n, const std::string& s) {
  return NthWord(n, s, [](unsigned char c) { return c != ' '; });
}

std::string AlnumWordAt(int n, const std::string& s) { return NthWord(n, s, IsAlnum866); }

std::string CutToken(std::string& s, char c) {
  const std::size_t pos = s.find(c);
  std::string token;
  if (pos == std::string::npos) {
    token.swap(s);
  } else {
    // The token is copied before the erase; c itself is dropped, so "a;b" cut at ";" gives "a" and
    // leaves "b".
    token = s.substr(0, pos);
    s.erase(0, pos + 1);
  }
  return token;
}

std::string RemoveChar(std::string s, char c) {
  std::string result;
  result.reserve(s.size());
  for (char b : s)
    if (b != c) result += b;
  return result;
}

std::string ReplaceChar(std::string s, char from, char to) {
  for (char& b : s)
    if (b == from) b = to;
  return s;
}

}  // namespace text
