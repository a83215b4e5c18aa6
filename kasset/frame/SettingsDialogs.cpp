/*
 * Builds each settings dialog as a list of rows bound to local copies of the settings, and hands
 * it to RunDialog. RunDialog writes typed values into those locals only when OK closes the dialog,
 * so a cancel leaves the shared Config() object as it was. After OK the locals are copied into
 * Config() first and the matching save routine runs second, because that routine takes no
 * arguments. ShowConfiguration is the only way in from outside and picks the dialog by index.
 */
#include "kasset/frame/SettingsDialogs.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/Texts.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/host/HostRoutines.h"

namespace kasset {

namespace {

// The empty Data leaves the text blank, so the host draws just the line that the flag asks for.
DialogRow Separator(int y) { return {DI_TEXT, 5, y, 0, false, {}, DIF_BOXCOLOR_SEPARATOR, {}}; }

// X1 stays 0 because DIF_CENTERGROUP has the host place the buttons: those with the same y are
// centred together as one group. The button put into the rows first is the one RunDialog takes as
// confirmation, so OK must come before Cancel.
DialogRow Button(int y, int message) {
  return {DI_BUTTON, 0, y, 0, false, {}, DIF_CENTERGROUP, message};
}

// The row keeps the bare pointer `text`, so the string must outlive the RunDialog call. The
// history name selects the host's list of earlier inputs, and rows with the same name share one
// list.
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

  // The second radio button gets a fixed state instead of a variable, so nothing is read back from
  // it. The two form one group, started by DIF_GROUP, and the state of the first alone tells which
  // was chosen.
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
  // The field is one column wide (X1 and X2 are both 7) and its first character is stored as a
  // character: typing 5 stores '5', not the number 5. A cleared field stores 0.
  settings.DisksMenuDigit = digit.empty() ? 0 : digit.front();
  settings.TapesDirectory = tapesDirectory;
  settings.CDDrive = cdDrive;
  settings.SituatedLocally = situatedLocally;

  SaveGeneralSettings();
  return true;
}

bool ShowLocalRequestDialog() {
  Settings& settings = Config();
  std::string avComStr = settings.AVComStr;
  // The local and the remote dialog edit this same setting, so a change confirmed in one shows up
  // in the other.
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
  SaveLocalRequestSettings();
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
  // The rule lines start at y = 6 and the separator below them is fixed at y = 14, so there is
  // room for eight rules (6 to 13). A larger kSubstitutionRules needs the rows below moved down.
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
    // RunDialog takes its own copy of the rows, but the copied rows still point at requestFolder
    // and rules. That is how a second pass shows what was typed in the first. Cancelling after a
    // refusal drops only these locals.
    if (!RunDialog(help::kConfigurationRequestRemote, rows)) return false;
    std::optional<std::string> refused;
    if (!FitsRequestField(requestFolder)) refused = requestFolder;
    // The folder is tested first and then the rules in order; the first misfit is kept, so one
    // value is named per pass. With rules 2 and 5 both unfit, rule 2 is named, and rule 5 after
    // that is corrected.
    for (const std::string& rule : rules)
      if (!refused && !FitsRequestField(rule)) refused = rule;
    if (!refused) break;
    ShowMessage(FMSG_WARNING, help::kConfigurationRequestRemote,
                {MRequestRemoteTitle, MSettingRefused, *refused, MOk}, 1);
  }

  settings.RequestFolder = requestFolder;
  settings.AddDismount = addDismount;
  settings.DriveLettersSubstitution = rules;
  SaveRemoteRequestSettings();
  return true;
}

}  // namespace

bool ShowConfiguration(int index) {
  switch (index) {
    case 0:
      return ShowGeneralDialog();
    case 1:
      return Config().SituatedLocally ? ShowLocalRequestDialog() : ShowRemoteRequestDialog();
    // An unknown index gives the same false as a cancelled dialog.
    default:
      return false;
  }
}

}  // namespace kasset
