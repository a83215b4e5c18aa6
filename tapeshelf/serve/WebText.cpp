/*
 * Stored text goes out escaped or percent-encoded, and parts of an address come back as checked
 * bytes. The functions that write page text step through it with DecodeUtf8, while the address
 * side works byte by byte and checks for UTF-8 only once everything is decoded. Two formatters for
 * numbers stand apart from both. Nothing is kept between calls, so they can come in any order.
 */
#include "tapeshelf/serve/WebText.h"

#include "tapeshelf/engine/Unicode.h"

#include <cstdio>

namespace tapeshelf::serve {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Encode(std::string_view text, bool keepPath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The bytes must be unsigned: a negative char shifted right would index outside kHex. The bytes
  // C3 A9 come out as %C3%A9.
  for (unsigned char c : text) {
    if (IsUnreserved(c) || (keepPath && (c == '/' || c == ':'))) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // A well-formed sequence as it is; any other byte (a file name on disk may be anything)
      // as U+FFFD.
      const std::size_t from = i;
      // On success DecodeUtf8 has moved i past the sequence, so the bytes from `from` up to i are
      // exactly that sequence.
      if (DecodeUtf8(text, i)) out.append(text.substr(from, i - from));
      else out += "\uFFFD", ++i;
      continue;
    }
    ++i;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Tabs and line breaks count as control characters too: a line feed (0x0A) gives E2 90 8A,
        // which is U+240A.
        if (c < 0x20 || c == 0x7F) {
          // U+2400 + c, and U+2421 for DEL, in UTF-8: E2 90 80+c / E2 90 A1.
          out += '\xE2';
          out += '\x90';
          out += static_cast<char>(c == 0x7F ? 0xA1 : 0x80 + c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t from = i;
    if (DecodeUtf8(text, i)) out.append(text.substr(from, i - from));
    else out += "\uFFFD", ++i;
  }
  return out;
}

std::string EncodeComponent(std::string_view text) { return Encode(text, false); }
std::string EncodePath(std::string_view path) { return Encode(path, true); }

std::optional<std::string> DecodeComponent(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: for "%4" i + 2 is 2, the size, so it is refused
      // before text[i + 2] is read.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  // Checked on the whole result, since one character may be spread over several escapes: "%C3"
  // alone fails, "%C3%A9" passes.
  if (out.find('\0') != std::string::npos || !IsUtf8(out)) return std::nullopt;
  return out;
}

std::string GroupDigits(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: in 1234567 a space goes in where 6 and then 3 are left,
    // before the 2 and the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u202F";
    out += digits[i];
  }
  return out;
}

std::string HumanBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  // One decimal below 100, none from there on: 1536 bytes give "1.5 KiB", 102400 give "100 KiB".
  std::snprintf(text, sizeof text, value < 100.0 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

}  // namespace tapeshelf::serve
