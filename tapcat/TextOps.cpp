/*
 * Takes configuration and name strings apart and pads or recodes them, byte by byte and without
 * shared state. WordAt and AlnumWordAt are one scanner, NthWord, run with different ideas of what
 * belongs to a word. Most helpers return a new string, but CutToken also shortens its argument, so
 * repeated calls walk through a separated list. Bad input leads to an empty string or 0 and not to
 * an error.
 */
#include "tapcat/TextOps.h"

#include <cstddef>

namespace tapcat {

namespace {

bool IsSeparatorOfDirectory(char c) { return c == '\\' || c == '/' || c == ':'; }

// The gap from 0xB0 to 0xDF holds the frame and shade characters of the code page, which therefore
// separate words. The parameter is unsigned because a signed char would make bytes from 0x80 up
// negative and miss these ranges.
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
    // Counts a run only once its end is known. For n = 2 and " ab  cd" the first run ends at 3,
    // the second starts at 5 and "cd" is returned.
    if (++index == n) return s.substr(pos, end - pos);
    pos = end;
  }
  return {};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

PathParts SplitPath(const std::string& name) {
  std::size_t directoryEnd = 0;  // length of the directory part
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparatorOfDirectory(name[i - 1])) {
      directoryEnd = i;
      break;
    }
  }
  PathParts parts;
  parts.Directory = name.substr(0, directoryEnd);
  const std::size_t dot = name.rfind('.');
  // A dot inside the directory part starts no extension: in "C:\TAPES.OLD\LIST" the dot is at 8
  // and the directory ends at 13, so BaseName is "LIST". A name such as ".ini" has an empty
  // BaseName. The three parts joined always give the name back.
  if (dot != std::string::npos && dot >= directoryEnd) {
    parts.BaseName = name.substr(directoryEnd, dot - directoryEnd);
    parts.Extension = name.substr(dot);
  } else {
    parts.BaseName = name.substr(directoryEnd);
  }
  return parts;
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
    // Leaves s empty, just as a separator at the very end does, so the caller can't tell "KEY"
    // from "KEY=" by the result.
    token.swap(s);
  } else {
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

std::string Center(const std::string& s, int width) {
  const int length = static_cast<int>(s.size());
  if (length >= width) return s;
  const int left = (width - length) / 2;
  return std::string(static_cast<std::size_t>(left), ' ') + s +
         std::string(static_cast<std::size_t>(width - length - left), ' ');
}

std::int32_t StrToInt(const std::string& s) {
  std::size_t pos = s.find_first_not_of(' ');
  if (pos == std::string::npos) return 0;
  bool negative = false;
  if (s[pos] == '+' || s[pos] == '-') {
    negative = s[pos] == '-';
    ++pos;
  }
  const bool hex = pos < s.size() && s[pos] == '$';
  if (hex) ++pos;
  if (pos >= s.size()) return 0;

  std::int64_t value = 0;
  if (hex) {
    // Leading zeros count towards the eight digits too.
    if (s.size() - pos > 8) return 0;
    for (; pos < s.size(); ++pos) {
      const int digit = HexDigit(s[pos]);
      if (digit < 0) return 0;
      value = value * 16 + digit;
    }
    // Eight hexadecimal digits give the full 32-bit pattern, $FFFFFFFF being -1.
    auto bits = static_cast<std::uint32_t>(value);
    // Negated as unsigned, where wrapping is defined: "-$1" gives $FFFFFFFF, which is -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  constexpr std::int64_t kLimit = 2147483648LL;  // magnitude of the smallest int32
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value can't overflow 64 bits however long the text is. The limit
    // itself passes here because "-2147483648" is valid; without the minus it is turned into 0
    // below.
    if (value > kLimit) return 0;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  if (value == kLimit) return 0;
  return static_cast<std::int32_t>(value);
}

std::string LowerCase(std::string s) {
  // The small letters lie in two blocks, hence two offsets: 0x8F becomes 0xAF, but 0x90 has to
  // jump over the frame characters to 0xE0.
  for (char& b : s) {
    const auto c = static_cast<unsigned char>(b);
    if (c >= 'A' && c <= 'Z')
      b = static_cast<char>(c + 0x20);
    else if (c >= 0x80 && c <= 0x8F)
      b = static_cast<char>(c + 0x20);
    else if (c >= 0x90 && c <= 0x9F)
      b = static_cast<char>(c + 0x50);
  }
  return s;
}

std::string Repeat(std::string_view piece, int count) {
  std::string result;
  if (count <= 0) return result;
  result.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result += piece;
  return result;
}

std::string PadRight(const std::string& s, int width) {
  // A negative width counts as 0; converted directly to size_t it would ask for an enormous
  // padding.
  const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
  if (s.size() >= w) return s;
  return s + std::string(w - s.size(), ' ');
}

}  // namespace tapcat
