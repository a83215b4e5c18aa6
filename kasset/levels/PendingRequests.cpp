#include "kasset/levels/PendingRequests.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kasset/frame/Format.h"
#include "kasset/frame/PathTranslation.h"
#include "kasset/frame/Paths.h"
#include "kasset/frame/Processes.h"
#include "kasset/frame/SettingsDialogs.h"
#include "kasset/frame/Texts.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/host/HostRoutines.h"
#include "kasset/platform/Platform.h"
#include "tdr/TdrFormat.h"

namespace kasset {

namespace {

constexpr std::size_t kMenuTextLimit = 127;
constexpr std::size_t kNameLimit = 259;
constexpr std::size_t kComputerNameLimit = 15;
// Request file numbers tried before the folder counts as unusable.
constexpr int kRequestNumberLimit = 1000000;

// The item as a request keeps it: no reference to a text of the host's.
PluginPanelItem StoredItem(const PluginPanelItem& item) { return WithoutHostTexts(item); }

// The name a request line carries: the short name when the item has one.
std::string RequestName(const PluginPanelItem& item) {
  return PreferNonEmpty(item.FindData.cFileName, item.FindData.cAlternateFileName);
}

bool IsFolder(const PluginPanelItem& item) {
  return (item.FindData.dwFileAttributes & tdr::kFolderAttribute) != 0;
}

// Shows the refusal of a request whose text cannot go into a request line; true when the
// text is fine.
bool AcceptRequestText(const std::string& text) {
  if (FitsRequestField(text)) return true;
  ShowMessage(FMSG_WARNING, help::kRequestProblems,
              {MRequestProblemTitle, MRequestRefused, text, MOk}, 1);
  return false;
}

bool AcceptNames(const std::vector<const PluginPanelItem*>& items) {
  return std::all_of(items.begin(), items.end(), [](const PluginPanelItem* item) {
    return AcceptRequestText(RequestName(*item));
  });
}

std::vector<std::uint8_t> CrLfLines(const std::vector<std::string>& lines) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

bool FileExists(const std::string& path) {
  return platform::FileAttributes(OemToAnsi(path)) != platform::kInvalidAttributes;
}

}  // namespace

PendingRequests::PendingRequests(std::string tapeName, const Settings& settings, FarHandle panel)
    : tapeName_(std::move(tapeName)), settings_(settings), panel_(panel) {}

// ---- Recording --------------------------------------------------------------------------

// A folder of this machine as the request lines name it: its short form, and with Arvid on
// another machine that form as that machine sees it. The translation rules are made for drive
// prefixes; when they do not reach the short form they are applied to the folder as recorded,
// and when they no longer apply at all (the rules changed meanwhile) the short form stays.
std::string PendingRequests::FolderForArvid(const std::string& folder) const {
  const std::string shortForm = ShortPathName(folder);
  if (settings_.SituatedLocally) return shortForm;
  std::string seen = TranslateByRules(settings_, shortForm);
  if (seen.empty()) seen = TranslateByRules(settings_, folder);
  return seen.empty() ? shortForm : seen;
}

bool PendingRequests::AddGets(const std::vector<const PluginPanelItem*>& items,
                              const std::string& tapeFolder, const std::string& destination) {
  if (items.empty()) return true;
  // The destination as recorded (the menu and the destination panel show it) and as the
  // request line writes it.
  if (!AcceptRequestText(tapeFolder) || !AcceptRequestText(destination) ||
      !AcceptRequestText(FolderForArvid(destination)) || !AcceptNames(items))
    return false;
  for (const PluginPanelItem* item : items)
    requests_.push_back(PendingGet{StoredItem(*item), tapeFolder, destination});
  return true;
}

bool PendingRequests::AddPuts(const std::vector<const PluginPanelItem*>& items,
                              const std::string& source, const std::string& tapeFolder) {
  if (items.empty()) return true;
  if (!AcceptRequestText(source) || !AcceptRequestText(FolderForArvid(source)) ||
      !AcceptRequestText(tapeFolder) || !AcceptNames(items))
    return false;
  for (const PluginPanelItem* item : items)
    requests_.push_back(PendingPut{StoredItem(*item), source, tapeFolder});
  return true;
}

bool PendingRequests::AddFolder(const std::string& name, const std::string& parent) {
  if (!AcceptRequestText(parent) || !AcceptRequestText(name)) return false;
  requests_.push_back(PendingFolder{name, parent});
  return true;
}

bool PendingRequests::IsPendingFolder(const std::string& path) const {
  return std::any_of(requests_.begin(), requests_.end(), [&](const PendingRequest& request) {
    const PendingFolder* folder = std::get_if<PendingFolder>(&request);
    if (folder == nullptr) return false;
    return (folder->Parent.empty() ? folder->Name : folder->Parent + "\\" + folder->Name) == path;
  });
}

// ---- Showing ----------------------------------------------------------------------------

void PendingRequests::AppendPanelItems(PanelItemArray& items,
                                       const std::string& tapeFolder) const {
  for (const PendingRequest& request : requests_) {
    const PendingPut* put = std::get_if<PendingPut>(&request);
    if (put == nullptr || put->TapeFolder != tapeFolder) continue;
    PluginPanelItem& item = items.AddCopy(put->Item);
    item.Description = AllocText(FormatMsg(MPendingPutDescr, {put->Source}));
  }
  bool timeTaken = false;
  std::uint64_t now = 0;
  for (const PendingRequest& request : requests_) {
    const PendingFolder* folder = std::get_if<PendingFolder>(&request);
    if (folder == nullptr || folder->Parent != tapeFolder) continue;
    if (!timeTaken) {
      now = platform::SystemTimeNow();
      timeTaken = true;
    }
    PluginPanelItem& item = items.Add();
    item.FindData.dwFileAttributes = tdr::kFolderAttribute;
    CopyToField(item.FindData.cFileName, kNameLimit + 1, folder->Name);
    SetFileTime(item.FindData.ftCreationTime, now);
    SetFileTime(item.FindData.ftLastWriteTime, now);
    item.Description = AllocText(GetMsg(MPendingFolderDescr));
  }
}

void PendingRequests::AppendRequestedFiles(PanelItemArray& items, const std::string& key) const {
  for (const PendingRequest& request : requests_) {
    const PendingGet* get = std::get_if<PendingGet>(&request);
    if (get == nullptr || OemUpperCase(get->Destination) != key) continue;
    PluginPanelItem& item = items.AddCopy(get->Item);
    item.Description = AllocText(FormatMsg(MRequestedFileDescr, {tapeName_}));
  }
}

// ---- Lines ------------------------------------------------------------------------------

std::vector<std::string> PendingRequests::MenuLines() const {
  std::vector<std::string> lines;
  lines.reserve(requests_.size());
  for (const PendingRequest& request : requests_)
    if (const PendingGet* get = std::get_if<PendingGet>(&request))
      lines.push_back(
          FormatMsg(MMenuGet, {get->TapeFolder, RequestName(get->Item), get->Destination}));
  for (const PendingRequest& request : requests_)
    if (const PendingFolder* folder = std::get_if<PendingFolder>(&request))
      lines.push_back(FormatMsg(MMenuNewFolder, {folder->Parent, folder->Name}));
  for (const PendingRequest& request : requests_)
    if (const PendingPut* put = std::get_if<PendingPut>(&request))
      lines.push_back(FormatMsg(MMenuPut, {put->Source, RequestName(put->Item), put->TapeFolder}));
  return lines;
}

std::vector<PendingRequests::LineFields> PendingRequests::RequestLineFields() const {
  std::vector<LineFields> lines;
  lines.reserve(requests_.size() + 1);
  for (const PendingRequest& request : requests_)
    if (const PendingGet* get = std::get_if<PendingGet>(&request))
      lines.push_back(
          {IsFolder(get->Item) ? MRequestGetFolder : MRequestGetFile,
           {get->TapeFolder, RequestName(get->Item), FolderForArvid(get->Destination)}});
  for (const PendingRequest& request : requests_)
    if (const PendingFolder* folder = std::get_if<PendingFolder>(&request))
      lines.push_back({MRequestNewFolder, {folder->Parent, folder->Name}});
  for (const PendingRequest& request : requests_)
    if (const PendingPut* put = std::get_if<PendingPut>(&request))
      lines.push_back({IsFolder(put->Item) ? MRequestPutFolder : MRequestPutFile,
                       {FolderForArvid(put->Source), RequestName(put->Item), put->TapeFolder}});
  if (settings_.AddDismount) lines.push_back({MRequestDismount, {}});
  return lines;
}

std::vector<std::string> PendingRequests::RequestLines() const {
  std::vector<std::string> lines;
  for (const LineFields& line : RequestLineFields()) {
    std::vector<FormatArg> args(line.Fields.begin(), line.Fields.end());
    lines.push_back(FormatMsg(line.Format, args));
  }
  return lines;
}

bool PendingRequests::WriteRequestFile(const std::string& path) const {
  return platform::CreateNewFile(OemToAnsi(path), CrLfLines(RequestLines()));
}

// ---- Placing ----------------------------------------------------------------------------

void PendingRequests::Place() {
  if (requests_.empty()) return;
  const std::vector<std::string> lines = MenuLines();
  std::vector<FarMenuItem> menu(lines.size(), FarMenuItem{});
  for (std::size_t i = 0; i < lines.size(); ++i)
    CopyToField(menu[i].Text, kMenuTextLimit + 1, lines[i]);
  menu.back().Selected = 1;

  const FarApiMenu showMenu = Host().Menu;
  if (showMenu == nullptr) return;
  const std::string title = FormatMsg(MPlaceMenuTitle, {tapeName_});
  const std::string bottom = GetMsg(MPlaceMenuBottom);
  const int chosen =
      showMenu(Host().ModuleNumber, -1, -1, 0, FMENU_SHOWAMPERSAND_AUTOHIGHLIGHT, title.c_str(),
               bottom.c_str(), help::kPlaceRequest, nullptr, nullptr, menu.data(),
               static_cast<int>(menu.size()));
  if (chosen >= 0) Send();
}

void PendingRequests::Send() {
  // The settings may have changed since the requests were recorded: every field is tested
  // again in the form the file would carry, and nothing is written when one does not fit.
  for (const LineFields& line : RequestLineFields())
    for (const std::string& field : line.Fields)
      if (!AcceptRequestText(field)) return;

  const bool local = settings_.SituatedLocally;
  std::string folder = local ? AnsiToOem(platform::TempFolder()) : settings_.RequestFolder;
  while (!IsDirectory(OemToAnsi(folder))) {
    const int answer = ShowMessage(
        FMSG_WARNING, help::kRequestProblems,
        {MRequestProblemTitle, MRequestFolderMissing, folder, MRetry, MRequestSettingsButton,
         MCancel},
        3);
    if (answer == 0) continue;
    if (answer == 1) ShowConfiguration(1);
    return;
  }
  AddTrailingBackslash(folder);
  std::string computer = AnsiToOem(platform::ComputerName());
  if (computer.empty()) computer = "KASSET";
  if (computer.size() > kComputerNameLimit) computer.resize(kComputerNameLimit);

  // The first number under which no file exists; a name taken between the test and the
  // creation moves on to the next number, so that no other request file is ever replaced.
  int number = 0;
  std::string path;
  for (;;) {
    while (number < kRequestNumberLimit) {
      path = FormatText("%s%s.%.3d", {folder, computer, number});
      if (!FileExists(path)) break;
      ++number;
    }
    if (number < kRequestNumberLimit) {
      if (WriteRequestFile(path)) break;
      if (FileExists(path)) {
        ++number;
        continue;
      }
    }
    const int answer =
        ShowMessage(FMSG_WARNING, help::kRequestProblems,
                    {MRequestProblemTitle, MRequestWriteFailed, path, MRetry, MCancel}, 2);
    if (answer != 0) return;
    if (number >= kRequestNumberLimit) number = 0;
  }

  if (!local || RunArvid(path)) Clear();
}

bool PendingRequests::RunArvid(const std::string& path) {
  // The request file goes however the run ends.
  struct RequestFileRemover {
    const std::string& path;
    ~RequestFileRemover() { platform::RemoveFile(OemToAnsi(path)); }
  } remover{path};

  for (;;) {
    const std::string& command = settings_.AVComStr;
    // The short form holds no space, so that a program splitting its command line by the
    // usual rules and one reading it as it stands both find "@" and the path; without a
    // short form RunAndWait quotes the whole parameter.
    const std::int32_t code = RunAndWait(command, "@" + ShortPathName(path));
    const auto low = static_cast<std::int8_t>(static_cast<std::uint8_t>(code & 0xFF));
    if (low < 0) {
      const int answer = ShowMessage(FMSG_WARNING, help::kStartAVProblem,
                                     {MArvidStartTitle, MArvidStartText, command, MRetry,
                                      MArvidStartSettings, MCancel},
                                     3);
      if (answer == 0) continue;
      if (answer == 1) ShowConfiguration(1);
      return false;
    }
    if (low == 0) {
      ShowMessage(0, help::kAVOK, {MArvidOkTitle, MArvidOkText, MOk}, 1);
      return true;
    }
    const int explanation = MArvidOkText + std::min<int>(low, 120);
    const int answer = ShowMessage(
        FMSG_WARNING, help::kAVError,
        {MArvidErrorTitle, MArvidErrorText, explanation, MRetry, MCancel}, 2);
    if (answer != 0) return false;
  }
}

void PendingRequests::Cancel() {
  if (requests_.empty()) return;
  const int answer =
      ShowMessage(0, help::kCancelRequest,
                  {MCancelRequestsTitle, MCancelRequestsText, MCancelRequestsButton, MCancel}, 2);
  if (answer == 0) Clear();
}

void PendingRequests::Clear() {
  requests_.clear();
  ControlPanel(panel_, FCTL_UPDATEPANEL, 1);
  ControlPanel(panel_, FCTL_REDRAWPANEL, 0);
  ControlPanel(panel_, FCTL_UPDATEANOTHERPANEL, 1);
  ControlPanel(panel_, FCTL_REDRAWANOTHERPANEL, 0);
}

bool PendingRequests::CloseQuery() {
  if (requests_.empty()) return true;
  const int answer = ShowMessage(FMSG_WARNING, help::kCloseQuery,
                                 {MCloseQueryTitle, FormatMsg(MCloseQueryText, {tapeName_}),
                                  MCloseQueryPlace, MCloseQueryDiscard, MCancel},
                                 3);
  if (answer == 0) {
    Place();
    return false;  // the panel stays open, whatever the placing did
  }
  if (answer == 1) {
    Clear();
    return true;
  }
  return false;
}

}  // namespace kasset
