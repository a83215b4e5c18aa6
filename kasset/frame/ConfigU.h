// The plugin's settings: held in memory for the whole module, loaded from the registry when
// the host hands over its startup record, edited in three dialogs and saved at once; and the
// translation of local paths into the paths the Arvid machine sees.
#pragma once

#include <array>
#include <string>

namespace kasset {

constexpr int kSubstitutionRules = 8;

// Fields are named as their registry values. Texts are in the OEM code page.
struct Settings {
  bool AddToDisksMenu = true;
  char DisksMenuDigit = '4';  // 0: no digit
  std::string TapesDirectory = "C:\\Arvid\\TDR";
  std::string CDDrive = "E:\\";
  bool SituatedLocally = true;
  std::string AVComStr = "C:\\Arvid\\ARVID20.EXE -Y_AVCOMST.EXE";
  std::string RequestFolder = "\\\\ARVID\\REQUESTS";
  std::array<std::string, kSubstitutionRules> DriveLettersSubstitution = {"M:", "R:"};
  bool AddDismount = false;
};

// The module's settings, shared by every open panel.
Settings& Config();

// Reads every setting in field order; a missing value gives its default. A stored request
// folder or substitution rule that a request line could not carry ("|" or a control byte)
// counts as empty. A value stored with a type other than text throws RegistryError; the
// settings not read by then stay empty, false or without a digit.
void LoadSettings();

// Index 0: the general dialog; 1: the request dialog for a local or a remote Arvid, as
// SituatedLocally stands now. True when the user confirmed and the settings were saved. The
// remote dialog takes no request folder or rule that a request line could not carry: it
// names the value and comes back for correcting.
// Throws RegistryError when a value cannot be written (settings already taken stay changed).
bool ShowConfiguration(int index);

// The path as the machine running Arvid must see it by the settings' rules (the path itself
// when Arvid runs on this machine); the empty text (after a warning that offers the request
// settings) when no rule translates it.
std::string TranslateRequestPath(const Settings& settings, const std::string& path);

// The same translation without any message: the empty text when no rule applies.
std::string TranslateByRules(const Settings& settings, const std::string& path);

}  // namespace kasset
