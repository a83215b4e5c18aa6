// Message numbers of the plugin's language files. Every user-visible text of the plugin is one
// of these, fetched through the host (GetMsg). The language files hold message 0 first and
// every number up to MLast, in order.
#pragma once

namespace kasset {

enum MsgId : int {
  MOk = 0,
  MCancel = 1,
  MRetry = 2,
  MSpare3 = 3,
  MDisksMenuString = 4,
  MPluginName = 5,  // plugins menu string and the tape list's panel title
  MConfigGeneralMenu = 6,
  MConfigRequestMenu = 7,

  // General settings dialog.
  MGeneralTitle = 8,
  MAddToDisksMenu = 9,
  MDisksMenuDigitLabel = 10,
  MTapesDirectoryLabel = 11,
  MCDDriveLabel = 12,
  MArvidLocationLabel = 13,
  MSituatedLocally = 14,
  MSituatedRemotely = 15,

  // Request settings dialogs.
  MRequestLocalTitle = 16,
  MAVComStrLabel = 17,
  MRequestRemoteTitle = 18,
  MRequestFolderLabel = 19,
  MSubstitutionLabel = 20,
  MAddDismount = 21,

  // Key bar labels.
  MKeyPlace = 22,
  MKeyCancelRequests = 23,
  MKeyViewLogs = 24,

  // Tape panel texts.
  MTapePanelTitle = 25,  // formatted with the tape name and "\" + folder
  MTapeFormat = 26,      // formatted with the tape name
  MTapeReadOnlyDescr = 27,
  MTapeDirectDescr = 28,
  MInfoTitleTape = 29,    // formatted with the tape name
  MInfoTitleDirect = 30,  // formatted with the tape name
  MInfoNominalRate = 31,
  MInfoAverageRate = 32,
  MInfoRecordedMinutes = 33,
  MInfoRemainingMinutes = 34,
  MInfoTapeMinutes = 35,
  MInfoUsedMB = 36,
  MInfoFreeMB = 37,
  MInfoTotalMB = 38,

  MCantViewTitle = 39,
  MCantViewText = 40,

  MNoTranslationTitle = 41,
  MNoTranslationText = 42,
  MNoTranslationSettings = 43,

  // Copying out of a tape panel.
  MDelayedTitle = 44,
  MDelayedLabel = 45,
  MDelayedButton = 46,

  // Cancelling the pending requests.
  MCancelRequestsTitle = 47,
  MCancelRequestsText = 48,
  MCancelRequestsButton = 49,

  // Placing menu.
  MPlaceMenuTitle = 50,  // formatted with the tape name
  MPlaceMenuBottom = 51,

  // Question when a panel with pending requests closes.
  MCloseQueryTitle = 52,
  MCloseQueryText = 53,  // formatted with the tape name
  MCloseQueryPlace = 54,
  MCloseQueryDiscard = 55,

  // Request file problems.
  MRequestProblemTitle = 56,
  MRequestFolderMissing = 57,
  MRequestWriteFailed = 58,
  MRequestSettingsButton = 59,

  // Arvid could not be started.
  MArvidStartTitle = 60,
  MArvidStartText = 61,
  MArvidStartSettings = 62,

  // Arvid reported an error.
  MArvidErrorTitle = 63,
  MArvidErrorText = 64,

  MArvidConsoleTitle = 65,
  MArvidOkTitle = 66,
  MArvidOkText = 67,
  MArvidExitCode1 = 68,     // explanation of exit code 1; code c (1..119) is 67 + c
  MArvidExitCodeHigh = 187, // exit codes 120 to 127

  // New folder dialog.
  MMakeFolderTitle = 188,
  MMakeFolderLabel = 189,

  // Placing menu lines.
  MMenuGet = 190,        // (tape folder, item name, destination folder)
  MMenuPut = 191,        // (source folder, item name, tape folder)
  MMenuNewFolder = 192,  // (parent folder, name)

  // Request file lines.
  MRequestGetFolder = 193,  // (tape folder, item name, destination folder)
  MRequestGetFile = 194,
  MRequestPutFolder = 195,  // (source folder, item name, tape folder)
  MRequestPutFile = 196,
  MRequestNewFolder = 197,  // (parent folder, name)
  MRequestDismount = 198,

  // Descriptions of pending items.
  MRequestedFileDescr = 199,  // formatted with the tape name
  MPendingPutDescr = 200,     // formatted with the source folder
  MPendingFolderDescr = 201,

  // A request whose name or folder holds a byte that a request line cannot carry.
  MRequestRefused = 202,
  // A substitution rule or request folder typed with a byte that a request line cannot carry.
  MSettingRefused = 203,

  MLast = 203,
};

}  // namespace kasset
