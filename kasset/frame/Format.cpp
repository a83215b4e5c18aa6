/*
 * Expands a format in one pass from left to right; a single cursor into the argument list moves on
 * with each placeholder that takes an argument. Output goes to a separate string, so inserted text
 * is not scanned again. The message variant fetches its format from the host's language texts and
 * then takes the same path.
 */
#include "kasset/frame/Format.h"

#include <cctype>

#include "kasset/host/HostRoutines.h"

namespace kasset {

namespace {

std::string Decimal(std::int64_t number, std::size_t minDigits) {
  const bool negative = number < 0;
  // Built from the unsigned magnitude so that the smallest number does not overflow.
  std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(number) + 1 : static_cast<std::uint64_t>(number);
  std::string digits;
  do {
    // Digits come out lowest first, so each goes to the front: 120 builds "0", "20", "120". The
    // loop body runs once even for zero, which gives "0".
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  // Padding comes before the sign, so -5 with three digits gives "-005".
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string NumberText(const FormatArg* arg, std::size_t minDigits) {
  if (arg == nullptr) return {};
  return arg->IsNumber() ? Decimal(arg->Number(), minDigits) : arg->Text();
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string FormatText(std::string_view format, const std::vector<FormatArg>& args) {
  std::string result;
  result.reserve(format.size());
  std::size_t nextArg = 0;
  auto takeArg = [&]() -> const FormatArg* {
    return nextArg < args.size() ? &args[nextArg++] : (++nextArg, nullptr);
  };

  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A percent sign at the very end is copied; this test also keeps the read of format[i + 1] in
    // range.
    if (c != '%' || i + 1 == format.size()) {
      result += c;
      continue;
    }
    const char kind = format[i + 1];
    if (kind == '%') {
      result += '%';
      ++i;
    } else if (kind == 's') {
      const FormatArg* arg = takeArg();
      if (arg) result += arg->IsNumber() ? Decimal(arg->Number(), 1) : arg->Text();
      ++i;
    } else if (kind == 'd') {
      result += NumberText(takeArg(), 1);
      ++i;
    } else if (kind == '.') {
      std::size_t end = i + 2;
      std::size_t digits = 0;
      // Reading stops once the width reaches 100, so it cannot exceed 999. In "%.1234d" it stops
      // before the 4, which is not a "d", and the text is copied.
      while (end < format.size() && IsDigit(format[end]) && digits < 100)
        digits = digits * 10 + static_cast<std::size_t>(format[end++] - '0');
      if (end > i + 2 && end < format.size() && format[end] == 'd') {
        result += NumberText(takeArg(), digits);
        // Points at the "d"; the loop's own step then passes it.
        i = end;
      } else {
        result += c;  // not a placeholder of ours: copied as it stands
      }
    } else {
      result += c;
    }
  }
  return result;
}

std::string FormatMsg(int messageNumber, const std::vector<FormatArg>& args) {
  return FormatText(GetMsg(messageNumber), args);
}

}  // namespace kasset
