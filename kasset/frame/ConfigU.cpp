/*
 * Keeps the plugin's settings in one shared object and moves them to and from text values under a
 * single registry key. Loading blanks that object and then refills it value by value, taking the
 * built-in default for a missing value. Saving is split into groups that write straight from the
 * same object, so changes must be put there before a save. Booleans and the menu digit are stored
 * as text too, and a value of another type or a failed write raises RegistryError.
 */
#include "kasset/frame/ConfigU.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "kasset/frame/Texts.h"
#include "kasset/host/Errors.h"
#include "kasset/host/HostRoutines.h"
#include "kasset/platform/Platform.h"
#include "text/Ascii.h"

namespace kasset {

namespace {

// What the settings hold where nothing could be read: empty texts, false, no digit.
Settings UnreadSettings() {
  Settings settings;
  settings.AddToDisksMenu = false;
  settings.DisksMenuDigit = 0;
  settings.TapesDirectory.clear();
  settings.CDDrive.clear();
  settings.SituatedLocally = false;
  settings.AVComStr.clear();
  settings.RequestFolder.clear();
  for (std::string& rule : settings.DriveLettersSubstitution) rule.clear();
  settings.AddDismount = false;
  return settings;
}

// The registry key of the settings: the host's root key below HKEY_CURRENT_USER, subkey
// "KASSET".
std::string SettingsKey() {
  // A null root key counts as empty text, because building a std::string from a null pointer is
  // undefined.
  const char* rootKey = Host().RootKey;
  return "\\" + std::string(rootKey ? rootKey : "") + "\\KASSET";
}

std::string RuleName(int index) { return "DriveLettersSubstitution" + std::to_string(index); }

// A 32-bit integer written in decimal or as "0x" and hexadecimal digits, with an optional
// sign; nothing when the whole text is not such a number.
std::optional<std::int64_t> ParseInteger(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  // The prefix is looked for after the sign, so "-0x10" gives -16; a lone "0" stays decimal.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses an empty text, a lone sign and a bare "0x", none of which has a digit.
  if (i == text.size()) return std::nullopt;
  // The decimal limit is 2147483648 so that the lowest 32-bit value, -2147483648, can be read;
  // hexadecimal reaches 0xFFFFFFFF.
  const std::int64_t limit = base == 16 ? 0xFFFFFFFFll : 0x80000000ll;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = text::HexDigit(text[i]);
    // HexDigit serves both bases, so the base check is what rejects "12A" as decimal, where A
    // counts as 10.
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > limit) return std::nullopt;
  }
  return negative ? -value : value;
}

// The stored text of a value; nothing when the key or the value is missing.
std::optional<std::string> ReadText(const std::string& name) {
  const std::string key = SettingsKey();
  const std::optional<platform::RegValue> value = platform::RegistryRead(key, name);
  if (!value) return std::nullopt;
  if (value->Type != platform::RegValueType::Text)
    throw RegistryError("The registry value " + key + "\\" + name + " is not a text value");
  return value->Data;
}

std::string ReadString(const std::string& name, const std::string& fallback) {
  return ReadText(name).value_or(fallback);
}

// A text that goes into request lines: a stored value that no request line could carry is
// unusable and counts as empty.
std::string ReadRequestText(const std::string& name, const std::string& fallback) {
  std::string text = ReadString(name, fallback);
  // The fallback goes through this check as well, since it may be what ReadString returned.
  if (!FitsRequestField(text)) text.clear();
  return text;
}

bool ReadBool(const std::string& name, bool fallback) {
  const std::optional<std::string> text = ReadText(name);
  if (!text) return fallback;
  const std::optional<std::int64_t> number = ParseInteger(*text);
  // Any nonzero number is true, so "-1" and "0x10" both are; a text such as "yes" gives the
  // fallback.
  return number ? *number != 0 : fallback;
}

char ReadDigit(const std::string& name, char fallback) {
  const std::optional<std::string> text = ReadText(name);
  if (!text) return fallback;
  // A stored empty text means no digit and gives 0, unlike a missing value, which gives the
  // fallback. Only the first character counts.
  return text->empty() ? 0 : text->front();
}

void WriteString(const std::string& name, const std::string& text) {
  const std::string key = SettingsKey();
  if (!platform::RegistryWriteText(key, name, text))
    throw RegistryError("Cannot write the registry value " + key + "\\" + name);
}

void WriteBool(const std::string& name, bool value) { WriteString(name, value ? "1" : "0"); }

}  // namespace

// Character 0 becomes an empty text, which ReadDigit turns back into 0, so "no digit" survives a
// save and a load.
std::string DigitText(char digit) { return digit ? std::string(1, digit) : std::string(); }

Settings& Config() {
  // Built on the first call and kept from then on; a reload assigns into it, so references held by
  // callers stay valid but see new values.
  static Settings settings;
  return settings;
}

void LoadSettings() {
  Settings& settings = Config();
  const Settings defaults;
  // Blanked before the first read: if a read throws, the fields not yet reached are empty or false
  // instead of holding values from an earlier load.
  settings = UnreadSettings();
  settings.AddToDisksMenu = ReadBool("AddToDisksMenu", defaults.AddToDisksMenu);
  settings.DisksMenuDigit = ReadDigit("DisksMenuDigit", defaults.DisksMenuDigit);
  settings.TapesDirectory = ReadString("TapesDirectory", defaults.TapesDirectory);
  settings.CDDrive = ReadString("CDDrive", defaults.CDDrive);
  settings.SituatedLocally = ReadBool("SituatedLocally", defaults.SituatedLocally);
  settings.AVComStr = ReadString("AVComStr", defaults.AVComStr);
  settings.RequestFolder = ReadRequestText("RequestFolder", defaults.RequestFolder);
  for (int i = 0; i < kSubstitutionRules; ++i)
    settings.DriveLettersSubstitution[i] =
        ReadRequestText(RuleName(i), defaults.DriveLettersSubstitution[i]);
  settings.AddDismount = ReadBool("AddDismount", defaults.AddDismount);
}

void SaveGeneralSettings() {
  // The writes run in order and the first failure throws, leaving the earlier values already
  // stored.
  const Settings& settings = Config();
  WriteBool("AddToDisksMenu", settings.AddToDisksMenu);
  WriteString("DisksMenuDigit", DigitText(settings.DisksMenuDigit));
  WriteString("TapesDirectory", settings.TapesDirectory);
  WriteString("CDDrive", settings.CDDrive);
  WriteBool("SituatedLocally", settings.SituatedLocally);
}

void SaveLocalRequestSettings() {
  const Settings& settings = Config();
  WriteString("AVComStr", settings.AVComStr);
  WriteBool("AddDismount", settings.AddDismount);
}

void SaveRemoteRequestSettings() {
  const Settings& settings = Config();
  WriteString("RequestFolder", settings.RequestFolder);
  // The same registry value that SaveLocalRequestSettings writes, so both kinds of request share
  // one setting.
  WriteBool("AddDismount", settings.AddDismount);
  for (int i = 0; i < kSubstitutionRules; ++i)
    WriteString(RuleName(i), settings.DriveLettersSubstitution[i]);
}

}  // namespace kasset
