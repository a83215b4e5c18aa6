#include "kasset/frame/Texts.h"

#include <algorithm>

#include "kasset/platform/Platform.h"

namespace kasset {

std::string OemToAnsi(const std::string& text) { return platform::OemToAnsiText(text); }

std::string AnsiToOem(const std::string& text) { return platform::AnsiToOemText(text); }

std::string OemUpperCase(const std::string& text) {
  return AnsiToOem(platform::AnsiUpper(OemToAnsi(text)));
}

std::string PreferNonEmpty(const std::string& fallback, const std::string& preferred) {
  return preferred.empty() ? fallback : preferred;
}

bool FitsRequestField(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '|' || byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace kasset
