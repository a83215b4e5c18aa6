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

// The language file's format of a request line: the kind names are the same in every
// language, but the lines are the language file's texts.
int LineFormat(requests::LineKind kind) {
  switch (kind) {
    case requests::LineKind::GetFolder: return MRequestGetFolder;
    case requests::LineKind::GetFile: return MRequestGetFile;
    case requests::LineKind::MakeFolder: return MRequestNewFolder;
    case requests::LineKind::PutFolder: return MRequestPutFolder;
    case requests::LineKind::PutFile: return MRequestPutFile;
    case requests::LineKind::Dismount: return MRequestDismount;
  }
  return MRequestDismount;
}

// The request folder as the platform reaches it: names of files joined to the folder's path
// (OEM, with its final "\").
class PlatformRequestFolder : public requests::RequestFolder {
 public:
  explicit PlatformRequestFolder(std::string folder) : folder_(std::move(folder)) {}
  bool Exists(const std::string& name) override {
    return platform::FileAttributes(Path(name)) != platform::kInvalidAttributes;
  }
  bool CreateNew(const std::string& name, const std::vector<std::uint8_t>& bytes) override {
    return platform::CreateNewFile(Path(name), bytes);
  }
  Placed PlaceUnder(const std::string& temporary, const std::string& name) override {
    switch (platform::LinkNewName(Path(temporary), Path(name))) {
      case 0: return Placed::Done;
      case 1: return Placed::Taken;
      default: return Placed::Failed;
    }
  }
  void Remove(const std::string& name) override { platform::RemoveFile(Path(name)); }

 private:
  std::string Path(const std::string& name) const { return OemToAnsi(folder_ + name); }
  std::string folder_;
};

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

std::vector<requests::Line> PendingRequests::RequestLineFields() const {
  using requests::LineKind;
  std::vector<requests::Line> lines;
  lines.reserve(requests_.size() + 1);
  for (const PendingRequest& request : requests_) {
    if (const PendingGet* get = std::get_if<PendingGet>(&request))
      lines.push_back({IsFolder(get->Item) ? LineKind::GetFolder : LineKind::GetFile,
                       {get->TapeFolder, RequestName(get->Item), FolderForArvid(get->Destination)}});
    else if (const PendingFolder* folder = std::get_if<PendingFolder>(&request))
      lines.push_back({LineKind::MakeFolder, {folder->Parent, folder->Name}});
    else if (const PendingPut* put = std::get_if<PendingPut>(&request))
      lines.push_back({IsFolder(put->Item) ? LineKind::PutFolder : LineKind::PutFile,
                       {FolderForArvid(put->Source), RequestName(put->Item), put->TapeFolder}});
  }
  if (settings_.AddDismount) lines.push_back({LineKind::Dismount, {}});
  requests::PutInFileOrder(lines);
  return lines;
}

std::vector<std::string> PendingRequests::RequestLines() const {
  std::vector<std::string> lines;
  for (const requests::Line& line : RequestLineFields()) {
    std::vector<FormatArg> args(line.Fields.begin(), line.Fields.end());
    lines.push_back(FormatMsg(LineFormat(line.Kind), args));
  }
  return lines;
}

bool PendingRequests::WriteRequestFile(const std::string& path) const {
  return platform::CreateNewFile(OemToAnsi(path), requests::FileBytes(RequestLines()));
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
  const std::vector<requests::Line> lines = RequestLineFields();
  if (const std::optional<std::string> unfit = requests::FirstUnfitField(lines)) {
    AcceptRequestText(*unfit);
    return;
  }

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
  const std::string computer = requests::ComputerName(AnsiToOem(platform::ComputerName()));

  // The file is written whole under a temporary name and then placed under the first free
  // name, so that no other request file is ever replaced.
  PlatformRequestFolder requestFolder(folder);
  const std::vector<std::uint8_t> bytes = requests::FileBytes(RequestLines());
  std::string path;
  for (;;) {
    const requests::Created created = requests::CreateRequestFile(requestFolder, computer, bytes);
    path = folder + (created.Name.empty() ? requests::FileName(computer, 0) : created.Name);
    if (created.Made) break;
    const int answer =
        ShowMessage(FMSG_WARNING, help::kRequestProblems,
                    {MRequestProblemTitle, MRequestWriteFailed, path, MRetry, MCancel}, 2);
    if (answer != 0) return;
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
