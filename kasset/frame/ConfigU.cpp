#include "kasset/frame/ConfigU.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "kasset/frame/Texts.h"
#include "kasset/host/Errors.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HostRoutines.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/platform/Platform.h"

namespace kasset {

namespace {

constexpr std::size_t kRemotePrefixLimit = 255;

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
  const char* rootKey = Host().RootKey;
  return "\\" + std::string(rootKey ? rootKey : "") + "\\KASSET";
}

std::string RuleName(int index) { return "DriveLettersSubstitution" + std::to_string(index); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A 32-bit integer written in decimal or as "0x" and hexadecimal digits, with an optional
// sign; nothing when the whole text is not such a number.
std::optional<std::int64_t> ParseInteger(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;
  const std::int64_t limit = base == 16 ? 0xFFFFFFFFll : 0x80000000ll;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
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
  if (!FitsRequestField(text)) text.clear();
  return text;
}

bool ReadBool(const std::string& name, bool fallback) {
  const std::optional<std::string> text = ReadText(name);
  if (!text) return fallback;
  const std::optional<std::int64_t> number = ParseInteger(*text);
  return number ? *number != 0 : fallback;
}

char ReadDigit(const std::string& name, char fallback) {
  const std::optional<std::string> text = ReadText(name);
  if (!text) return fallback;
  return text->empty() ? 0 : text->front();
}

void WriteString(const std::string& name, const std::string& text) {
  const std::string key = SettingsKey();
  if (!platform::RegistryWriteText(key, name, text))
    throw RegistryError("Cannot write the registry value " + key + "\\" + name);
}

void WriteBool(const std::string& name, bool value) { WriteString(name, value ? "1" : "0"); }

std::string DigitText(char digit) { return digit ? std::string(1, digit) : std::string(); }

DialogRow Separator(int y) { return {DI_TEXT, 5, y, 0, false, {}, DIF_BOXCOLOR_SEPARATOR, {}}; }

DialogRow Button(int y, int message) {
  return {DI_BUTTON, 0, y, 0, false, {}, DIF_CENTERGROUP, message};
}

DialogRow HistoryEdit(int y, bool focus, const char* history, std::string* text) {
  return {DI_EDIT, 5, y, 70, focus, DialogSelected::History(history), DIF_HISTORY, text};
}

bool ShowGeneralDialog() {
  Settings& settings = Config();
  bool addToDisksMenu = settings.AddToDisksMenu;
  std::string digit = DigitText(settings.DisksMenuDigit);
  std::string tapesDirectory = settings.TapesDirectory;
  std::string cdDrive = settings.CDDrive;
  bool situatedLocally = settings.SituatedLocally;

  const bool confirmed = RunDialog(
      help::kConfigurationGeneral,
      {
          {DI_DOUBLEBOX, 3, 1, 72, false, {}, 0, MGeneralTitle},
          {DI_CHECKBOX, 5, 2, 0, false, &addToDisksMenu, 0, MAddToDisksMenu},
          {DI_FIXEDIT, 7, 3, 7, true, {}, 0, &digit},
          {DI_TEXT, 9, 3, 0, false, {}, 0, MDisksMenuDigitLabel},
          Separator(4),
          {DI_TEXT, 5, 5, 0, false, {}, 0, MTapesDirectoryLabel},
          HistoryEdit(6, false, "KASSET-TapesDirectory", &tapesDirectory),
          {DI_TEXT, 5, 7, 0, false, {}, 0, MCDDriveLabel},
          HistoryEdit(8, false, "KASSET-CDDrive", &cdDrive),
          Separator(9),
          {DI_TEXT, 5, 10, 0, false, {}, 0, MArvidLocationLabel},
          {DI_RADIOBUTTON, 5, 11, 0, false, &situatedLocally, DIF_GROUP, MSituatedLocally},
          {DI_RADIOBUTTON, 5, 12, 0, false, !settings.SituatedLocally, 0, MSituatedRemotely},
          Separator(13),
          Button(14, MOk),
          Button(14, MCancel),
      });
  if (!confirmed) return false;

  settings.AddToDisksMenu = addToDisksMenu;
  settings.DisksMenuDigit = digit.empty() ? 0 : digit.front();
  settings.TapesDirectory = tapesDirectory;
  settings.CDDrive = cdDrive;
  settings.SituatedLocally = situatedLocally;

  WriteBool("AddToDisksMenu", settings.AddToDisksMenu);
  WriteString("DisksMenuDigit", DigitText(settings.DisksMenuDigit));
  WriteString("TapesDirectory", settings.TapesDirectory);
  WriteString("CDDrive", settings.CDDrive);
  WriteBool("SituatedLocally", settings.SituatedLocally);
  return true;
}

bool ShowLocalRequestDialog() {
  Settings& settings = Config();
  std::string avComStr = settings.AVComStr;
  bool addDismount = settings.AddDismount;

  const bool confirmed = RunDialog(help::kConfigurationRequestLocal,
                                   {
                                       {DI_DOUBLEBOX, 3, 1, 72, false, {}, 0, MRequestLocalTitle},
                                       {DI_TEXT, 5, 2, 0, false, {}, 0, MAVComStrLabel},
                                       HistoryEdit(3, true, "KASSET-AVComStr", &avComStr),
                                       Separator(4),
                                       {DI_CHECKBOX, 5, 5, 0, false, &addDismount, 0, MAddDismount},
                                       Separator(6),
                                       Button(7, MOk),
                                       Button(7, MCancel),
                                   });
  if (!confirmed) return false;

  settings.AVComStr = avComStr;
  settings.AddDismount = addDismount;
  WriteString("AVComStr", settings.AVComStr);
  WriteBool("AddDismount", settings.AddDismount);
  return true;
}

bool ShowRemoteRequestDialog() {
  Settings& settings = Config();
  std::string requestFolder = settings.RequestFolder;
  std::array<std::string, kSubstitutionRules> rules = settings.DriveLettersSubstitution;
  bool addDismount = settings.AddDismount;

  std::vector<DialogRow> rows = {
      {DI_DOUBLEBOX, 3, 1, 72, false, {}, 0, MRequestRemoteTitle},
      {DI_TEXT, 5, 2, 0, false, {}, 0, MRequestFolderLabel},
      HistoryEdit(3, true, "KASSET-RequestFolder", &requestFolder),
      Separator(4),
      {DI_TEXT, 5, 5, 0, false, {}, 0, MSubstitutionLabel},
  };
  for (int i = 0; i < kSubstitutionRules; ++i)
    rows.push_back(HistoryEdit(6 + i, false, "KASSET-DriveLettersSubstitution", &rules[i]));
  rows.push_back(Separator(14));
  rows.push_back({DI_CHECKBOX, 5, 15, 0, false, &addDismount, 0, MAddDismount});
  rows.push_back(Separator(16));
  rows.push_back(Button(17, MOk));
  rows.push_back(Button(17, MCancel));

  // A value that no request line could carry is named, and the dialog comes back with what
  // was typed, for correcting.
  for (;;) {
    if (!RunDialog(help::kConfigurationRequestRemote, rows)) return false;
    std::optional<std::string> refused;
    if (!FitsRequestField(requestFolder)) refused = requestFolder;
    for (const std::string& rule : rules)
      if (!refused && !FitsRequestField(rule)) refused = rule;
    if (!refused) break;
    ShowMessage(FMSG_WARNING, help::kConfigurationRequestRemote,
                {MRequestRemoteTitle, MSettingRefused, *refused, MOk}, 1);
  }

  settings.RequestFolder = requestFolder;
  settings.AddDismount = addDismount;
  settings.DriveLettersSubstitution = rules;
  WriteString("RequestFolder", settings.RequestFolder);
  WriteBool("AddDismount", settings.AddDismount);
  for (int i = 0; i < kSubstitutionRules; ++i)
    WriteString(RuleName(i), settings.DriveLettersSubstitution[i]);
  return true;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithIgnoringAsciiCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
  return true;
}

}  // namespace

Settings& Config() {
  static Settings settings;
  return settings;
}

void LoadSettings() {
  Settings& settings = Config();
  const Settings defaults;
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

bool ShowConfiguration(int index) {
  switch (index) {
    case 0:
      return ShowGeneralDialog();
    case 1:
      return Config().SituatedLocally ? ShowLocalRequestDialog() : ShowRemoteRequestDialog();
    default:
      return false;
  }
}

std::string TranslateByRules(const Settings& settings, const std::string& path) {
  if (settings.SituatedLocally) return path;
  for (const std::string& rule : settings.DriveLettersSubstitution) {
    if (rule.empty()) continue;
    const std::size_t equals = rule.find('=');
    const std::string local = equals == std::string::npos ? rule : rule.substr(0, equals);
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
    if (answer == 1) ShowConfiguration(1);
  }
  return result;
}

}  // namespace kasset
