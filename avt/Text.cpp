/*
 * Formats numbers, dates and fixed-width columns, converts letter case and code pages byte by byte
 * through two tables built at start-up, and tests whether a file can be opened. Decimal output
 * rests on one digit writer that fills a buffer backwards from its end; the callers then add sign,
 * zeros or spaces. Most builders pass their result through CutText, which holds it to kMaxText
 * bytes, while NumberColumn deliberately returns its figure uncut.
 */
#include "avt/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace avt {

namespace {

// Writes the decimal digits of the magnitude of v so that they end at `end`; returns where
// they begin.
char* MagnitudeDigits(std::int64_t v, char* end) {
  // Negating in unsigned arithmetic keeps the lowest 64-bit value valid: its magnitude, 2^63, does
  // not fit the signed type.
  std::uint64_t magnitude = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
  // The body runs before the test so that zero still yields one digit.
  do {
    *--end = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return end;
}

std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int u = b;
    // The small Cyrillic letters lie in two separate ranges of code page 866, each at its own
    // distance from the capitals: 0xA0 becomes 0x80, but 0xE0 becomes 0x90.
    if ((b >= 0x61 && b <= 0x7A) || (b >= 0xA0 && b <= 0xAF)) u = b - 0x20;
    else if (b >= 0xE0 && b <= 0xEF) u = b - 0x50;
    table[std::size_t(b)] = static_cast<unsigned char>(u);
  }
  return table;
}

std::array<unsigned char, 256> MakeWinToDosTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int d = b;
    if (b >= 0xC0 && b <= 0xEF) d = b - 0x40;
    else if (b >= 0xF0) d = b - 0x10;
    else if (b == 0xB8) d = 0x65;
    else if (b == 0xA6) d = 0xFE;
    table[std::size_t(b)] = static_cast<unsigned char>(d);
  }
  return table;
}

const std::array<unsigned char, 256> kUpper = MakeUpperTable();
const std::array<unsigned char, 256> kWinToDos = MakeWinToDosTable();

std::string Column(const std::string& s, int width, bool alignRight) {
  const std::size_t n = width > 0 ? std::size_t(width) : 0;
  // The cut keeps the first bytes for either alignment: "ABCDE" in width 3 gives "ABC". A width of
  // zero or less gives the empty text.
  if (s.size() >= n) return CutText(s.substr(0, n));
  const std::string padding(n - s.size(), ' ');
  return CutText(alignRight ? padding + s : s + padding);
}

}  // namespace

std::string CutText(std::string s) {
  if (s.size() > kMaxText) s.resize(kMaxText);
  return s;
}

std::string IntToStr(std::int64_t v) { return BigIntToStr(v, 0); }

std::string ZeroPad(std::int64_t v, int width) {
  if (width <= 0) return {};
  const std::size_t n = std::min<std::size_t>(std::size_t(width), kMaxText);
  std::string result(n, '0');
  if (v < 0) result[0] = '-';
  // The longest value needs 19 digits and a sign, so 24 bytes are enough.
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  const char* digits = MagnitudeDigits(v, end);
  // The lowest digits that fit behind the sign, right-aligned over the zeros.
  const std::size_t room = v < 0 ? n - 1 : n;
  // ZeroPad(-5, 3) has room for 2 digits, copies 1 and gives "-05"; ZeroPad(2003, 2) copies only
  // the last two and gives "03".
  const std::size_t count = std::min<std::size_t>(room, std::size_t(end - digits));
  std::copy(end - count, end, result.end() - long(count));
  return result;
}

std::string HexStr(std::uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (digits <= 0) return {};
  const std::size_t n = std::min<std::size_t>(std::size_t(digits), kMaxText);
  std::string result(n, '0');
  // Stops after 8 digits, since shifting a 32-bit value by 32 or more is undefined; further places
  // keep their zeros.
  for (std::size_t i = 0; i < n && i < 8; ++i) result[n - 1 - i] = kHex[(v >> (4 * i)) & 0xF];
  return result;
}

std::string BigIntToStr(std::int64_t v, int width) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  char* begin = MagnitudeDigits(v, end);
  if (v < 0) *--begin = '-';
  const std::size_t length = std::size_t(end - begin);
  if (width > 0 && length < std::size_t(width)) {
    // The width is limited before the padding is made, so a width of 300 costs spaces and not
    // digits. The subtraction cannot wrap, because length is below width and at most 20.
    std::string number(std::min<std::size_t>(std::size_t(width), kMaxText) - std::min<std::size_t>(length, kMaxText), ' ');
    number.append(begin, end);
    return CutText(std::move(number));
  }
  return std::string(begin, end);
}

std::string ThousandSep(const std::string& number) {
  // The sign is taken off first, as it would otherwise count as a digit place and "-123456" would
  // become "-,123,456".
  if (!number.empty() && number[0] == '-') {
    std::string negative = "-";
    negative += ThousandSep(number.substr(1));
    return CutText(std::move(negative));
  }
  const std::size_t length = number.size();
  if (length <= 3) return number;
  // Positions count from 1; point is the position of the first "." or length + 1.
  const std::size_t dot = number.find('.');
  const std::size_t point = dot == std::string::npos ? length + 1 : dot + 1;
  std::string result;
  for (std::size_t i = 1; i <= length; ++i) {
    // For "1234567.12345" point is 8: commas go before positions 2 and 5, and in the fraction
    // before position 12, giving "1,234,567.123,45".
    const bool intGroup = i >= 2 && i < point && (point - i) % 3 == 0;
    const bool fracGroup = i > point && i - point >= 3 && (i - point - 1) % 3 == 0;
    if (intGroup || fracGroup) result += ',';
    result += number[i - 1];
  }
  return CutText(result);
}

std::string FitRight(const std::string& s, int width) { return Column(s, width, false); }

std::string FitLeft(const std::string& s, int width) { return Column(s, width, true); }

std::string NumberColumn(const std::string& figure, int width) {
  const std::size_t n = width > 0 ? std::size_t(width) : 0;
  if (figure.size() >= n) return figure;
  return std::string(n - figure.size(), ' ') + figure;
}

std::string UpperCase(std::string s) {
  // The cast to unsigned char matters where char is signed: bytes from 0x80 up would give a
  // negative index.
  for (char& c : s) c = static_cast<char>(kUpper[static_cast<unsigned char>(c)]);
  return CutText(std::move(s));
}

unsigned char UpperCaseByte(unsigned char c) { return kUpper[c]; }

std::string WinToDos(std::string s) {
  for (char& c : s) c = static_cast<char>(kWinToDos[static_cast<unsigned char>(c)]);
  return CutText(std::move(s));
}

std::string ReplaceAll(const std::string& find, const std::string& repl, const std::string& s) {
  // An empty find would match at every position without moving forward, and the loop below would
  // never end.
  if (find.empty()) return CutText(s);
  std::string result;
  std::size_t at = 0;
  while (at < s.size()) {
    if (s.compare(at, find.size(), find) == 0) {
      result += repl;
      // Skipping the whole match keeps matches from overlapping: replacing "aa" by "b" in "aaa"
      // gives "ba".
      at += find.size();
    } else {
      result += s[at];
      ++at;
    }
  }
  return CutText(std::move(result));
}

std::string DateStr(int year, int month, int day) {
  std::string date = ZeroPad(day, 2);
  date += '.';
  date += ZeroPad(month, 2);
  date += '.';
  // The year is not padded or shortened, unlike day and month, which always take two digits.
  date += IntToStr(year);
  return date;
}

std::string TimeStr(int hour, int minute) {
  std::string time = ZeroPad(hour, 2);
  time += ':';
  time += ZeroPad(minute, 2);
  return time;
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  // fopen shares the file for reading and writing with other processes on every system.
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
#ifdef _WIN32
  struct _stati64 status;
  const bool isFile = _fstati64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) != _S_IFDIR;
#else
  struct stat status;
  // Some systems let fopen open a folder for reading, so the open handle is checked as well. A
  // failed status query counts as no file.
  const bool isFile = fstat(fileno(file), &status) == 0 && !S_ISDIR(status.st_mode);
#endif
  std::fclose(file);
  return isFile;
}

}  // namespace avt
