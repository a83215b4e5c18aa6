/*
 * Passes text conversion to the platform layer and the field test to the request file code.
 */
#include "kasset/frame/Texts.h"

#include "kasset/platform/Platform.h"
#include "requests/RequestFile.h"

namespace kasset {

std::string OemToAnsi(const std::string& text) { return platform::OemToAnsiText(text); }

std::string AnsiToOem(const std::string& text) { return platform::AnsiToOemText(text); }

std::string OemUpperCase(const std::string& text) {
  // The system's upper-casing expects ANSI bytes, so OEM bytes above 127 would be taken for other
  // characters without this round trip.
  return AnsiToOem(platform::AnsiUpper(OemToAnsi(text)));
}

std::string PreferNonEmpty(const std::string& fallback, const std::string& preferred) {
  return preferred.empty() ? fallback : preferred;
}

bool FitsRequestField(const std::string& text) { return requests::FitsField(text); }

}  // namespace kasset
