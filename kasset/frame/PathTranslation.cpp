/*
 * Rewrites a local path by the first substitution rule whose local prefix matches it. The silent
 * routine does the matching; the other calls it and adds a warning when the result is empty.
 */
#include "kasset/frame/PathTranslation.h"

#include <cstddef>

#include "kasset/frame/SettingsDialogs.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/host/HostRoutines.h"
#include "text/Ascii.h"

namespace kasset {

namespace {

constexpr std::size_t kRemotePrefixLimit = 255;

bool StartsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (text::AsciiUpper(text[i]) != text::AsciiUpper(prefix[i])) return false;
  return true;
}

}  // namespace

std::string TranslateByRules(const Settings& settings, const std::string& path) {
  if (settings.SituatedLocally) return path;
  // Order decides between overlapping rules, so a longer prefix must stand before a shorter one.
  // With "C:=D:", the path "c:\A" becomes "D:\A".
  for (const std::string& rule : settings.DriveLettersSubstitution) {
    if (rule.empty()) continue;
    const std::size_t equals = rule.find('=');
    const std::string local = equals == std::string::npos ? rule : rule.substr(0, equals);
    // A bare rule serves as both sides: "M:" turns "m:\a" into "M:\a".
    const std::string remote =
        equals == std::string::npos ? rule : rule.substr(equals + 1, kRemotePrefixLimit);
    if (StartsWithIgnoringAsciiCase(path, local)) return remote + path.substr(local.size());
  }
  return {};
}

std::string TranslateRequestPath(const Settings& settings, const std::string& path) {
  std::string result = TranslateByRules(settings, path);
  if (result.empty()) {
    const int answer = ShowMessage(
        FMSG_WARNING, help::kProblemsWithF5,
        {MNoTranslationTitle, MNoTranslationText, path, MCancel, MNoTranslationSettings}, 2);
    // Answer 1 is the second button, the settings. The path is not translated again afterwards, so
    // the caller still gets the empty text.
    if (answer == 1) ShowConfiguration(1);
  }
  return result;
}

}  // namespace kasset
