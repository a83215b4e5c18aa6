/*
 * Builds the tape's two 256-entry character tables, each once on first use, by asking the text kit
 * for the UTF-8 form of each single byte and decoding it back; ToUtf8 then converts stored texts
 * through such a table.
 */
#include "tapeshelf/engine/CodePages.h"

#include <optional>

#include "tapeshelf/engine/Unicode.h"
#include "text/CodePages.h"

namespace tapeshelf {

namespace {

// The character of each byte, as the text kit converts it to UTF-8.
CodePageTable TableOf(std::string (*toUtf8)(std::string_view)) {
  CodePageTable table{};
  for (unsigned b = 0; b < 256; ++b) {
    const std::string utf8 = toUtf8(std::string(1, static_cast<char>(b)));
    std::size_t at = 0;
    const std::optional<char32_t> c = DecodeUtf8(utf8, at);
    // Only a conversion that decodes as exactly one character is taken; otherwise the byte stands
    // for U+FFFD.
    table[b] = c && at == utf8.size() ? *c : char32_t{0xFFFD};
  }
  return table;
}

}  // namespace

const CodePageTable& Ansi1251() {
  static const CodePageTable table = TableOf(&text::AnsiToUtf8);
  return table;
}

const CodePageTable& Oem866() {
  static const CodePageTable table = TableOf(&text::OemToUtf8);
  return table;
}

std::string ToUtf8(std::string_view bytes, const CodePageTable& table) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char b : bytes) {
    const char32_t c = table[static_cast<unsigned char>(b)];
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      AppendUtf8(out, c);
  }
  return out;
}

}  // namespace tapeshelf
