/*
 * Turns integers into decimal, padded, hexadecimal and grouped text, and reads a 32-bit integer
 * back. The decimal writers share one digit loop that fills a stack buffer from its end backwards,
 * so the length is known only afterwards and the callers pad or copy from there. Dates and times
 * are joined from these pieces. Reading reports no errors: rejected input yields 0, the same as a
 * written zero.
 */
#include "text/Numbers.h"

#include <algorithm>
#include <utility>

#include "text/Ascii.h"
#include "text/Texts.h"

namespace text {

namespace {

// Writes the decimal digits of the magnitude of v so that they end at `end`; returns where
// they begin.
char* MagnitudeDigits(std::int64_t v, char* end) {
  // Negating in unsigned arithmetic keeps the smallest int64 defined; its magnitude, 2^63, has no
  // signed counterpart.
  std::uint64_t magnitude = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
  // The body runs at least once, so zero gives "0".
  do {
    *--end = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return end;
}


}  // namespace

std::string IntToStr(std::int64_t v) { return BigIntToStr(v, 0); }

std::string ZeroPad(std::int64_t v, int width) {
  if (width <= 0) return {};
  const std::size_t n = std::min<std::size_t>(std::size_t(width), kMaxText);
  std::string result(n, '0');
  if (v < 0) result[0] = '-';
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  const char* digits = MagnitudeDigits(v, end);
  // The lowest digits that fit behind the sign, right-aligned over the zeros.
  const std::size_t room = v < 0 ? n - 1 : n;
  // With v = -1234 and width 4, room is 3 and the result is "-234"; width 1 leaves only "-".
  const std::size_t count = std::min<std::size_t>(room, std::size_t(end - digits));
  std::copy(end - count, end, result.end() - long(count));
  return result;
}

std::string HexStr(std::uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (digits <= 0) return {};
  const std::size_t n = std::min<std::size_t>(std::size_t(digits), kMaxText);
  std::string result(n, '0');
  // Stops at eight digits because shifting a 32-bit value by 32 or more is undefined; places
  // further left keep their zeros.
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
    // The width is capped before subtracting, so the spaces shrink and the digits survive: width
    // 300 with "-5" gives 253 spaces and the number.
    std::string number(std::min<std::size_t>(std::size_t(width), kMaxText) - std::min<std::size_t>(length, kMaxText), ' ');
    number.append(begin, end);
    return CutText(std::move(number));
  }
  return std::string(begin, end);
}

std::string ThousandSep(const std::string& number) {
  // The sign comes off first; counted as a position, it would turn "-123" into "-,123".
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
    // For "1234567" point is 8, so commas precede positions 2 and 5: "1,234,567".
    const bool intGroup = i >= 2 && i < point && (point - i) % 3 == 0;
    // In "1.23456" point is 2 and the comma precedes position 6: "1.234,56".
    const bool fracGroup = i > point && i - point >= 3 && (i - point - 1) % 3 == 0;
    if (intGroup || fracGroup) result += ',';
    result += number[i - 1];
  }
  return CutText(result);
}

std::string DateStr(int year, int month, int day) {
  std::string date = ZeroPad(day, 2);
  date += '.';
  date += ZeroPad(month, 2);
  date += '.';
  date += IntToStr(year);
  return date;
}

std::string TimeStr(int hour, int minute) {
  std::string time = ZeroPad(hour, 2);
  time += ':';
  time += ZeroPad(minute, 2);
  return time;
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
    if (s.size() - pos > 8) return 0;
    for (; pos < s.size(); ++pos) {
      const int digit = HexDigit(s[pos]);
      if (digit < 0) return 0;
      value = value * 16 + digit;
    }
    // Eight hexadecimal digits give the full 32-bit pattern, $FFFFFFFF being -1.
    auto bits = static_cast<std::uint32_t>(value);
    // Unsigned negation wraps, so "-$FFFFFFFF" gives 1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
  }
  constexpr std::int64_t kLimit = 2147483648LL;  // magnitude of the smallest int32
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long run of digits cannot overflow the 64-bit value.
    if (value > kLimit) return 0;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  // 2147483648 is valid only behind a minus.
  if (value == kLimit) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace text
