/*
 * Parses dates and sizes strictly: one character out of place gives nothing instead of a partly
 * read value.
 */
#include "tapeshelf/engine/Dates.h"

namespace tapeshelf {

namespace {

// The digits of text[at..at+count) as a number, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Does not check the length itself, so at + count must lie within the text; ParseMoment tests
  // the size first.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<Moment> ParseMoment(std::string_view text) {
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  Moment m{Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2), 0, 0, 0};
  if (text.size() == 19) {
    if (text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
    m.Hour = Digits(text, 11, 2);
    m.Minute = Digits(text, 14, 2);
    m.Second = Digits(text, 17, 2);
  }
  if (m.Year < 0 || !::text::IsCalendarDateTime(m)) return std::nullopt;
  return m;
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': unit = std::uint64_t{1} << 10; break;
      case 'M': case 'm': unit = std::uint64_t{1} << 20; break;
      case 'G': case 'g': unit = std::uint64_t{1} << 30; break;
      default: break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  // Also catches a bare suffix: "K" is empty once its unit is taken off.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = std::uint64_t(c - '0');
    // Tested before multiplying, as the unsigned value would wrap round silently.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // The digits may fit while the product does not. "2K" gives 2 * 1024 = 2048.
  if (value > UINT64_MAX / unit) return std::nullopt;
  return value * unit;
}

}  // namespace tapeshelf
