#include "kasset/levels/TapeLevelU.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kasset/frame/Common.h"
#include "kasset/frame/ConfigU.h"
#include "kasset/frame/Format.h"
#include "kasset/frame/PluginU.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/platform/Platform.h"

namespace kasset {

namespace {

// The host reads StructSize as the size of its own (32-bit) record.
constexpr int kOpenPluginInfoSize = 64;
constexpr std::uint32_t kTapeFlags = OPIF_USEFILTER | OPIF_USESORTGROUPS | OPIF_USEHIGHLIGHTING |
                                     OPIF_ADDDOTS | OPIF_FINDFOLDERS | OPIF_COMPAREFATTIME;
constexpr std::uint32_t kDirectFlags =
    kTapeFlags | OPIF_REALNAMES | OPIF_SHOWNAMESONLY | OPIF_EXTERNALGET;

constexpr std::uint32_t kOnTape = 1;  // item flag: the item exists on the tape
constexpr std::size_t kPanelTextLimit = 255;
constexpr std::size_t kInfoTextLimit = 79;
constexpr std::size_t kMenuTextLimit = 127;
constexpr std::size_t kNameLimit = 259;
// Request file numbers tried before the folder counts as unusable.
constexpr int kRequestNumberLimit = 1000000;

// The tape's TDR file, read through the platform layer: shared with the Arvid software, which
// may be writing it, and found under the host's spelling of its path.
tdr::TdrImage LoadTape(const std::string& ansiPath) {
  return tdr::TdrImage::FromBytes(platform::ReadWholeFile(ansiPath), ansiPath);
}

std::string Cut(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

void CopyText(char* field, std::size_t fieldSize, const std::string& text) {
  const std::size_t length = std::min(text.size(), fieldSize - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

void SetFileTime(FarFileTime& time, std::uint64_t value) {
  time.dwLowDateTime = static_cast<std::uint32_t>(value);
  time.dwHighDateTime = static_cast<std::uint32_t>(value >> 32);
}

// ceil(kb / 1024) as the info panel shows it, in wrapping 32-bit arithmetic.
std::int32_t CeilMegabytes(std::int32_t kb) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(kb) + 1023u) / 1024;
}

std::int32_t WrappingSum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The name a request line carries: the short name when the item has one.
std::string RequestName(const PluginPanelItem& item) {
  return PreferNonEmpty(item.FindData.cFileName, item.FindData.cAlternateFileName);
}

bool IsFolder(const PluginPanelItem& item) {
  return (item.FindData.dwFileAttributes & tdr::kFolderAttribute) != 0;
}

// "|" separates the fields of a request line, and a control byte would break the line (or
// start another one that the Arvid software carries out).
bool FitsRequestLine(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '|' || byte < 0x20 || byte == 0x7F;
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

void Control(TPlugin& plugin, int command, std::intptr_t parameter) {
  if (const FarApiControl control = Host().Control)
    control(&plugin, command, reinterpret_cast<void*>(parameter));
}

bool FileExists(const std::string& path) {
  return platform::FileAttributes(OemToAnsi(path)) != platform::kInvalidAttributes;
}

// A folder of this machine as the request lines name it: its short form, and with Arvid on
// another machine that form as that machine sees it. The translation rules are made for drive
// prefixes; when they do not reach the short form they are applied to the folder as recorded,
// and when they no longer apply at all (the rules changed meanwhile) the short form stays.
std::string FolderForArvid(const std::string& folder) {
  const std::string shortForm = ShortPathName(folder);
  if (Config().SituatedLocally) return shortForm;
  std::string seen = TranslateByRules(shortForm);
  if (seen.empty()) seen = TranslateByRules(folder);
  return seen.empty() ? shortForm : seen;
}

// The one-line dialog of the delayed operations: a title, a label, an edit line with its
// history holding `text`, and the confirming button beside Cancel. True when the confirming
// button closed it; `text` then holds what was typed.
bool AskForText(MsgId title, MsgId label, const char* history, MsgId confirm,
                std::string& text) {
  return RunDialog(help::kDelayed,
                   {
                       {DI_DOUBLEBOX, 3, 1, 72, false, {}, 0, title},
                       {DI_TEXT, 5, 2, 0, false, {}, 0, label},
                       {DI_EDIT, 5, 3, 70, true, DialogSelected::History(history), DIF_HISTORY,
                        &text},
                       {DI_TEXT, 5, 4, 0, false, {}, DIF_BOXCOLOR_SEPARATOR, {}},
                       {DI_BUTTON, 0, 5, 0, false, {}, DIF_CENTERGROUP, confirm},
                       {DI_BUTTON, 0, 5, 0, false, {}, DIF_CENTERGROUP, MCancel},
                   });
}

}  // namespace

bool TTapeLevel::IsTdrFile(const char* fileName, const unsigned char* data, int dataSize) {
  if (fileName == nullptr || data == nullptr || dataSize < 4) return false;
  return tdr::IsTdrFile(fileName, data, static_cast<std::size_t>(dataSize));
}

TTapeLevel::TTapeLevel(TPlugin& plugin, const std::string& tdrPath)
    : plugin_(plugin),
      hostFile_(tdrPath),
      tapeName_(FileTitleUpper(tdrPath)),
      directAccess_(NotReadOnly(platform::FileAttributes(OemToAnsi(tdrPath)))),
      image_(LoadTape(OemToAnsi(tdrPath))),
      folderFileCount_(image_.DirFileCount(0)) {}

// ---- The panel --------------------------------------------------------------------------

void TTapeLevel::GetOpenPluginInfo(OpenPluginInfo& info) {
  info = OpenPluginInfo{};
  info.StructSize = kOpenPluginInfoSize;
  info.Flags = directAccess_ ? kDirectFlags : kTapeFlags;

  shownHostFile_ = hostFile_;
  shownCurDir_ = plugin_.CurDir;
  shownFormat_ = Cut(FormatMsg(MTapeFormat, {tapeName_}), kPanelTextLimit);
  shownTitle_ = Cut(FormatText(" " + GetMsg(MTapePanelTitle) + " ",
                               {tapeName_, currentFolder_.empty() ? "" : "\\" + currentFolder_}),
                    kPanelTextLimit);
  info.HostFile = shownHostFile_.c_str();
  info.CurDir = shownCurDir_.c_str();
  info.Format = shownFormat_.c_str();
  info.PanelTitle = shownTitle_.c_str();

  const tdr::TdrHeader& head = image_.Header();
  const tdr::TapeFigures& figures = image_.Figures();
  infoLines_ = {};
  for (InfoPanelLine& line : infoLines_) CopyText(line.Data, sizeof line.Data, "-");
  int filled = 0;
  auto addLine = [&](const std::string& text, const std::string& data, bool separator) {
    InfoPanelLine& line = infoLines_[static_cast<std::size_t>(filled++)];
    CopyText(line.Text, kInfoTextLimit + 1, text);
    if (!data.empty()) CopyText(line.Data, kInfoTextLimit + 1, data);
    line.Separator = separator ? 1 : 0;
  };
  auto number = [](std::int64_t value) { return std::to_string(value); };
  addLine(FormatMsg(directAccess_ ? MInfoTitleDirect : MInfoTitleTape, {tapeName_}), "", true);
  if (!directAccess_) {
    addLine(GetMsg(MInfoNominalRate), number(figures.NominalRate), false);
    addLine(GetMsg(MInfoAverageRate), number(figures.AverageRate), false);
    addLine(GetMsg(MInfoRecordedMinutes), number(head.RecordedSeconds / 60), false);
    addLine(GetMsg(MInfoRemainingMinutes), number(figures.RemainingSeconds / 60), false);
    addLine(GetMsg(MInfoTapeMinutes), number(head.TapeSeconds / 60), false);
  }
  addLine(GetMsg(MInfoUsedMB), number(CeilMegabytes(figures.UsedKB)), false);
  if (!directAccess_) {
    addLine(GetMsg(MInfoFreeMB), number(CeilMegabytes(figures.FreeKB)), false);
    addLine(GetMsg(MInfoTotalMB),
            number(CeilMegabytes(WrappingSum(figures.UsedKB, figures.FreeKB))), false);
  }
  info.InfoLines = infoLines_.data();
  info.InfoLinesNumber = filled;

  keyBar_ = {};
  keyLogs_ = GetMsg(MKeyViewLogs);
  keyBar_.ShiftTitles[2] = keyLogs_.data();
  if (!directAccess_) {
    keyPlace_ = GetMsg(MKeyPlace);
    keyCancel_ = GetMsg(MKeyCancelRequests);
    keyBar_.Titles[1] = keyPlace_.data();
    keyBar_.ShiftTitles[1] = keyCancel_.data();
  }
  info.KeyBar = &keyBar_;
}

bool TTapeLevel::SetDirectory(const std::string& path, int) {
  for (std::size_t i = 0; i < newFolderNames_.size(); ++i) {
    const std::string& parent = newFolderParents_[i];
    const std::string folder =
        parent.empty() ? newFolderNames_[i] : parent + "\\" + newFolderNames_[i];
    if (folder == path) {
      currentFolder_ = path;
      folderIndex_ = 0;
      firstFile_ = -1;
      folderFileCount_ = 0;
      return true;
    }
  }

  const std::uint32_t rootFileCount = image_.DirFileCount(0);
  if (path.empty()) {
    currentFolder_.clear();
    folderIndex_ = 0;
    firstFile_ = 0;
    folderFileCount_ = rootFileCount;
    return true;
  }

  // A folder's children are the records right behind it that are one level deeper, so one
  // walk down the table follows the path component by component.
  std::string remaining = path;
  std::string component;
  SplitFirstComponent(remaining, component);
  int expectedDepth = 1;
  std::uint32_t running = rootFileCount;
  const std::uint32_t folders = image_.FolderCount();
  for (std::uint32_t k = 1; k < folders; ++k) {
    const int depth = image_.DirDepth(k);
    const std::uint32_t fileCount = image_.DirFileCount(k);
    running += fileCount;
    if (depth > expectedDepth) continue;
    if (depth < expectedDepth) break;
    if (tdr::FolderMatchName(image_.DirRecord(k).Entry) != component) continue;
    if (remaining.empty()) {
      currentFolder_ = path;
      firstFile_ = static_cast<std::int32_t>(running - fileCount);
      folderFileCount_ = fileCount;
      folderIndex_ = k;
      return true;
    }
    SplitFirstComponent(remaining, component);
    ++expectedDepth;
  }
  return false;
}

bool TTapeLevel::IsHiddenLog(const tdr::TdrEntry& entry) const {
  static constexpr char kMask[] = "AVD?????LOG";
  char stored[11];
  std::memcpy(stored, entry.BaseName, 8);
  std::memcpy(stored + 8, entry.Extension, 3);
  for (int i = 0; i < 11; ++i)
    if (kMask[i] != '?' && kMask[i] != stored[i]) return false;
  return true;
}

void TTapeLevel::FillEntryItem(PluginPanelItem& item, const tdr::TdrEntry& entry,
                               int opMode) const {
  FarFindData& data = item.FindData;
  data.dwFileAttributes = entry.Attributes;
  // The system's own conversion, as for every other time the host is given.
  SetFileTime(data.ftLastWriteTime, platform::DosToFileTime(entry.DosDate, entry.DosTime).value_or(0));
  data.nFileSizeLow = entry.ByteSize;
  std::string name;
  if (directAccess_) {
    name = Config().CDDrive;
    AddTrailingBackslash(name);
    if (!currentFolder_.empty()) name += currentFolder_ + "\\";
  }
  name += tdr::EntryName(entry);
  CopyText(data.cFileName, kNameLimit + 1, name);
  item.Flags = kOnTape;
  if ((opMode & OPM_FIND) == 0 && entry.DescriptionOffset != 0) {
    if (const std::optional<std::string> description = image_.Description(entry))
      item.Description = AllocText(*description);
  }
}

bool TTapeLevel::GetFindData(PluginPanelItem*& items, int& count, int opMode) {
  // The subfolders are found first so that the array is sized once.
  std::vector<std::uint32_t> subfolders;
  if (firstFile_ >= 0) {
    const int childDepth = image_.DirDepth(folderIndex_) + 1;
    const std::uint32_t folders = image_.FolderCount();
    for (std::uint32_t k = folderIndex_ + 1; k < folders; ++k) {
      const int depth = image_.DirDepth(k);
      if (depth > childDepth) continue;
      if (depth < childDepth) break;
      subfolders.push_back(k);
    }
  }

  PanelItemArray listing;
  listing.Reserve(putItems_.Count() + static_cast<int>(newFolderNames_.size()) +
                  static_cast<int>(subfolders.size()) + static_cast<int>(folderFileCount_));

  for (int i = 0; i < putItems_.Count(); ++i) {
    if (putTapeFolders_[static_cast<std::size_t>(i)] != currentFolder_) continue;
    PluginPanelItem& item = listing.AddCopy(putItems_[i]);
    item.Description =
        AllocText(FormatMsg(MPendingPutDescr, {putSources_[static_cast<std::size_t>(i)]}));
  }
  if (!newFolderNames_.empty()) {
    const std::uint64_t now = platform::SystemTimeNow();
    for (std::size_t i = 0; i < newFolderNames_.size(); ++i) {
      if (newFolderParents_[i] != currentFolder_) continue;
      PluginPanelItem& item = listing.Add();
      item.FindData.dwFileAttributes = tdr::kFolderAttribute;
      CopyText(item.FindData.cFileName, kNameLimit + 1, newFolderNames_[i]);
      SetFileTime(item.FindData.ftCreationTime, now);
      SetFileTime(item.FindData.ftLastWriteTime, now);
      item.Description = AllocText(GetMsg(MPendingFolderDescr));
    }
  }
  if (firstFile_ >= 0) {
    for (const std::uint32_t k : subfolders)
      FillEntryItem(listing.Add(), image_.DirRecord(k).Entry, opMode);
    const bool atRoot = currentFolder_.empty();
    const auto first = static_cast<std::uint32_t>(firstFile_);
    for (std::uint32_t i = first; i < first + folderFileCount_; ++i) {
      const tdr::TdrEntry entry = image_.FileEntry(i);
      if (atRoot && IsHiddenLog(entry)) continue;
      FillEntryItem(listing.Add(), entry, opMode);
    }
  }
  listing.Release(items, count);
  return true;
}

// ---- Recording requests -----------------------------------------------------------------

bool TTapeLevel::AcceptRequestText(const std::string& text) {
  if (FitsRequestLine(text)) return true;
  ShowMessage(FMSG_WARNING, help::kRequestProblems,
              {MRequestProblemTitle, MRequestRefused, text, MOk}, 1);
  return false;
}

bool TTapeLevel::GetFiles(const PluginPanelItem* items, int count, int move,
                          std::string& destPath, int opMode) {
  if (move != 0 || opMode != 0) {
    if ((opMode & OPM_VIEW) != 0)
      ShowMessage(FMSG_WARNING, help::kCantViewFile, {MCantViewTitle, MCantViewText, MOk}, 1);
    return false;
  }
  std::string destination = destPath;
  if (!AskForText(MDelayedTitle, MDelayedLabel, "KASSET-DestinationPath", MDelayedButton,
                  destination))
    return false;
  if (TranslateRequestPath(destination).empty()) return false;
  AddTrailingBackslash(destination);

  const std::string tapeFolder = currentFolder_.empty() ? "" : currentFolder_ + "\\";
  std::vector<const PluginPanelItem*> taken;
  for (int i = 0; i < count; ++i)
    if ((items[i].Flags & kOnTape) != 0) taken.push_back(&items[i]);
  if (!taken.empty() && (!AcceptRequestText(tapeFolder) || !AcceptRequestText(destination)))
    return false;
  for (const PluginPanelItem* item : taken)
    if (!AcceptRequestText(RequestName(*item))) return false;

  getItems_.Reserve(getItems_.Count() + static_cast<int>(taken.size()));
  for (const PluginPanelItem* item : taken) {
    getItems_.AddCopy(*item);
    getTapeFolders_.push_back(tapeFolder);
    getDestinations_.push_back(destination);
  }
  return true;
}

bool TTapeLevel::PutFiles(const PluginPanelItem* items, int count, int move, int opMode) {
  if (move != 0 || opMode != 0) return false;
  std::string source = AnsiToOem(platform::CurrentFolder());
  if (TranslateRequestPath(source).empty()) return false;
  AddTrailingBackslash(source);

  std::vector<const PluginPanelItem*> taken;
  for (int i = 0; i < count; ++i)
    if ((items[i].Flags & kOnTape) == 0) taken.push_back(&items[i]);
  if (!taken.empty() && (!AcceptRequestText(source) || !AcceptRequestText(currentFolder_)))
    return false;
  for (const PluginPanelItem* item : taken)
    if (!AcceptRequestText(RequestName(*item))) return false;

  putItems_.Reserve(putItems_.Count() + static_cast<int>(taken.size()));
  for (const PluginPanelItem* item : taken) {
    putItems_.AddCopy(*item);
    putSources_.push_back(source);
    putTapeFolders_.push_back(currentFolder_);
  }
  return true;
}

bool TTapeLevel::MakeDirectory(std::string& name, int opMode) {
  std::string folderName;
  if ((opMode & OPM_SILENT) != 0) {
    folderName = OemUpperCase(name);
  } else {
    std::string edited = name;
    if (!AskForText(MMakeFolderTitle, MMakeFolderLabel, "KASSET-FolderName", MOk, edited))
      return false;
    folderName = OemUpperCase(edited);
    name = folderName;
  }
  // A folder needs a name: an empty one would make a request without any.
  if (folderName.empty()) return false;
  if (!AcceptRequestText(currentFolder_) || !AcceptRequestText(folderName)) return false;
  newFolderNames_.push_back(folderName);
  newFolderParents_.push_back(currentFolder_);
  return true;
}

bool TTapeLevel::GetVirtualFindData(PluginPanelItem*& items, int& count,
                                    const std::string& path) {
  const std::string key = OemUpperCase(path);
  PanelItemArray requested;
  for (int i = 0; i < getItems_.Count(); ++i) {
    if (OemUpperCase(getDestinations_[static_cast<std::size_t>(i)]) != key) continue;
    PluginPanelItem& item = requested.AddCopy(getItems_[i]);
    item.Description = AllocText(FormatMsg(MRequestedFileDescr, {tapeName_}));
  }
  if (requested.Count() > 0) AppendPanelItems(items, count, std::move(requested));
  return true;
}

int TTapeLevel::PendingCount() const {
  return static_cast<int>(newFolderNames_.size()) + getItems_.Count() + putItems_.Count();
}

void TTapeLevel::CancelRequest() {
  if (PendingCount() == 0) return;
  const int answer =
      ShowMessage(0, help::kCancelRequest,
                  {MCancelRequestsTitle, MCancelRequestsText, MCancelRequestsButton, MCancel}, 2);
  if (answer == 0) ClearRequests();
}

void TTapeLevel::ClearRequests() {
  getItems_ = PanelItemArray();
  putItems_ = PanelItemArray();
  getTapeFolders_.clear();
  getDestinations_.clear();
  putSources_.clear();
  putTapeFolders_.clear();
  newFolderNames_.clear();
  newFolderParents_.clear();
  Control(plugin_, FCTL_UPDATEPANEL, 1);
  Control(plugin_, FCTL_REDRAWPANEL, 0);
  Control(plugin_, FCTL_UPDATEANOTHERPANEL, 1);
  Control(plugin_, FCTL_REDRAWANOTHERPANEL, 0);
}

// ---- Placing requests -------------------------------------------------------------------

bool TTapeLevel::ProcessKey(int key, unsigned controlState) {
  if (TLevel::ProcessKey(key, controlState)) return true;
  if (directAccess_) return false;
  if (key != KEY_F2) return false;
  if (controlState == PKF_SHIFT) {
    CancelRequest();
    return true;
  }
  if (controlState == 0) {
    PlaceRequest();
    return true;
  }
  return false;
}

std::vector<std::string> TTapeLevel::MenuLines() const {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(PendingCount()));
  for (int i = 0; i < getItems_.Count(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    lines.push_back(FormatMsg(MMenuGet, {getTapeFolders_[at], RequestName(getItems_[i]),
                                         getDestinations_[at]}));
  }
  for (std::size_t j = 0; j < newFolderNames_.size(); ++j)
    lines.push_back(FormatMsg(MMenuNewFolder, {newFolderParents_[j], newFolderNames_[j]}));
  for (int i = 0; i < putItems_.Count(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    lines.push_back(FormatMsg(MMenuPut, {putSources_[at], RequestName(putItems_[i]),
                                         putTapeFolders_[at]}));
  }
  return lines;
}

bool TTapeLevel::PlaceRequest() {
  if (PendingCount() == 0) return false;
  const std::vector<std::string> lines = MenuLines();
  std::vector<FarMenuItem> menu(lines.size(), FarMenuItem{});
  for (std::size_t i = 0; i < lines.size(); ++i)
    CopyText(menu[i].Text, kMenuTextLimit + 1, lines[i]);
  menu.back().Selected = 1;

  const FarApiMenu showMenu = Host().Menu;
  if (showMenu == nullptr) return false;
  const std::string title = FormatMsg(MPlaceMenuTitle, {tapeName_});
  const std::string bottom = GetMsg(MPlaceMenuBottom);
  const int chosen =
      showMenu(Host().ModuleNumber, -1, -1, 0, FMENU_SHOWAMPERSAND_AUTOHIGHLIGHT, title.c_str(),
               bottom.c_str(), help::kPlaceRequest, nullptr, nullptr, menu.data(),
               static_cast<int>(menu.size()));
  if (chosen >= 0) SendRequests();
  return false;
}

std::vector<std::string> TTapeLevel::RequestLines() const {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(PendingCount()) + 1);
  for (int i = 0; i < getItems_.Count(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    const PluginPanelItem& item = getItems_[i];
    lines.push_back(FormatMsg(IsFolder(item) ? MRequestGetFolder : MRequestGetFile,
                              {getTapeFolders_[at], RequestName(item),
                               FolderForArvid(getDestinations_[at])}));
  }
  for (std::size_t j = 0; j < newFolderNames_.size(); ++j)
    lines.push_back(FormatMsg(MRequestNewFolder, {newFolderParents_[j], newFolderNames_[j]}));
  for (int i = 0; i < putItems_.Count(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    const PluginPanelItem& item = putItems_[i];
    lines.push_back(FormatMsg(IsFolder(item) ? MRequestPutFolder : MRequestPutFile,
                              {FolderForArvid(putSources_[at]), RequestName(item),
                               putTapeFolders_[at]}));
  }
  if (Config().AddDismount) lines.push_back(GetMsg(MRequestDismount));
  return lines;
}

bool TTapeLevel::WriteRequestFile(const std::string& path) const {
  return platform::CreateNewFile(OemToAnsi(path), CrLfLines(RequestLines()));
}

void TTapeLevel::SendRequests() {
  const bool local = Config().SituatedLocally;
  std::string folder = local ? AnsiToOem(platform::TempFolder()) : Config().RequestFolder;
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
  computer = Cut(computer, 15);

  // The first number under which no file exists; a name taken between the test and the
  // creation moves on to the next number, so that no other request file is ever replaced.
  int number = 0;
  for (;;) {
    std::string path;
    while (number < kRequestNumberLimit) {
      path = FormatText("%s%s.%.3d", {folder, computer, number});
      if (!FileExists(path)) break;
      ++number;
    }
    if (number < kRequestNumberLimit) {
      hostFile_ = path;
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

  if (!local || RunArvid(hostFile_)) ClearRequests();
}

bool TTapeLevel::RunArvid(const std::string& path) {
  // The request file goes however the run ends.
  struct RequestFileRemover {
    const std::string& path;
    ~RequestFileRemover() { platform::RemoveFile(OemToAnsi(path)); }
  } remover{path};

  for (;;) {
    const std::string& command = Config().AVComStr;
    const std::int32_t code = RunAndWait(command, "@" + path);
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

bool TTapeLevel::CloseQuery() {
  if (PendingCount() == 0) return true;
  const int answer = ShowMessage(FMSG_WARNING, help::kCloseQuery,
                                 {MCloseQueryTitle, FormatMsg(MCloseQueryText, {tapeName_}),
                                  MCloseQueryPlace, MCloseQueryDiscard, MCancel},
                                 3);
  if (answer == 0) return PlaceRequest();
  if (answer == 1) {
    ClearRequests();
    return true;
  }
  return false;
}

}  // namespace kasset
