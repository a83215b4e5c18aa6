// The plugin's settings: held in memory for the whole module, loaded from the registry when
// the host hands over its startup record, and saved a dialog's worth at a time. The dialogs
// live in SettingsDialogs, the translation of local paths by the rules in PathTranslation.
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

// Each writes the settings one dialog edits, as Config() holds them now: the general ones
// (disks menu, tapes folder, CD drive, where Arvid runs); the local request ones (the Arvid
// command, dismount); the remote request ones (request folder, dismount, substitution rules).
// Throw RegistryError when a value cannot be written (those before it stay written).
void SaveGeneralSettings();
void SaveLocalRequestSettings();
void SaveRemoteRequestSettings();

// The text a digit setting is stored and edited as: the digit, or the empty text for none.
std::string DigitText(char digit);

}  // namespace kasset
