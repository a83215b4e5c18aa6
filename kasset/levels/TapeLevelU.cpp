/*
 * Shows the catalogue of one tape as a panel and turns copy and make-folder commands into recorded
 * requests instead of carrying them out. The TDR image is loaded once in the constructor and never
 * changes afterwards; SetDirectory picks the current folder as a record index plus a range of file
 * entries, and GetFindData lists that range together with the pending requests. A folder that
 * exists only as a request has a first file of -1. A tape with a writable TDR file counts as
 * directly accessible: its items carry real paths, and the request keys are off.
 */
#include "kasset/levels/TapeLevelU.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kasset/frame/Format.h"
#include "kasset/frame/PathTranslation.h"
#include "kasset/frame/Paths.h"
#include "kasset/frame/Texts.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/host/HostRoutines.h"
#include "kasset/platform/Platform.h"

namespace kasset {

namespace {

// The host reads StructSize as the size of its own (32-bit) record.
constexpr int kOpenPluginInfoSize = 64;
constexpr std::uint32_t kTapeFlags = OPIF_USEFILTER | OPIF_USESORTGROUPS | OPIF_USEHIGHLIGHTING |
                                     OPIF_ADDDOTS | OPIF_FINDFOLDERS | OPIF_COMPAREFATTIME;
// With these flags the host takes the item names as real file paths, shows them without the path
// and copies the files itself. FillEntryItem has to supply full paths for this to work.
constexpr std::uint32_t kDirectFlags =
    kTapeFlags | OPIF_REALNAMES | OPIF_SHOWNAMESONLY | OPIF_EXTERNALGET;

// Set by FillEntryItem and read back when the host returns the items: GetFiles takes only items
// that have it, PutFiles only those that do not.
constexpr std::uint32_t kOnTape = 1;  // item flag: the item exists on the tape
constexpr std::size_t kPanelTextLimit = 255;
constexpr std::size_t kInfoTextLimit = 79;
constexpr std::size_t kNameLimit = 259;

// The tape's TDR file, read through the platform layer: shared with the Arvid software, which
// may be writing it, and found under the host's spelling of its path.
tdr::TdrImage LoadTape(const std::string& ansiPath) {
  return tdr::TdrImage::FromBytes(platform::ReadWholeFile(ansiPath), ansiPath);
}

std::string Cut(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The one-line dialog of the delayed operations: a title, a label, an edit line with its
// history holding `text`, and the confirming button beside Cancel. True when the confirming
// button closed it; `text` then holds what was typed.
bool AskForText(MsgId title, MsgId label, const char* history, MsgId confirm,
                std::string& text) {
  // The edit line writes through the pointer to text, so the callers hand in a copy of the host's
  // string.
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
  // Rejecting sizes below 4 also rejects negative ones, which would become huge in the conversion
  // to size_t.
  if (fileName == nullptr || data == nullptr || dataSize < 4) return false;
  return tdr::IsTdrFile(fileName, data, static_cast<std::size_t>(dataSize));
}

// Members are initialised in the order the class declares them, so image_ has to be declared
// before folderFileCount_, and tapeName_ before requests_. The panel starts at the root, which is
// record 0.
TTapeLevel::TTapeLevel(const std::string& tdrPath, const Settings& settings, FarHandle panel)
    : TLevel(settings),
      tdrPath_(tdrPath),
      tapeName_(FileTitleUpper(tdrPath)),
      directAccess_(NotReadOnly(platform::FileAttributes(OemToAnsi(tdrPath)))),
      image_(LoadTape(OemToAnsi(tdrPath))),
      folderFileCount_(image_.DirFileCount(0)),
      requests_(tapeName_, settings, panel) {}

// ---- The panel --------------------------------------------------------------------------

void TTapeLevel::GetOpenPluginInfo(OpenPluginInfo& info, const std::string& panelPath) {
  info = OpenPluginInfo{};
  info.StructSize = kOpenPluginInfoSize;
  info.Flags = directAccess_ ? kDirectFlags : kTapeFlags;

  // The texts are kept in members because the record carries only pointers to them; a temporary
  // would be gone before the host reads it.
  shownHostFile_ = tdrPath_;
  shownCurDir_ = panelPath;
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
  // A line added without data, such as the title, keeps this dash.
  for (InfoPanelLine& line : infoLines_) CopyToField(line.Data, sizeof line.Data, "-");
  int filled = 0;
  // Fills the next free line without testing the bounds. A direct tape uses two lines and another
  // tape nine, so infoLines_ has to grow with any line added beyond that.
  auto addLine = [&](const std::string& text, const std::string& data, bool separator) {
    InfoPanelLine& line = infoLines_[static_cast<std::size_t>(filled++)];
    CopyToField(line.Text, kInfoTextLimit + 1, text);
    if (!data.empty()) CopyToField(line.Data, kInfoTextLimit + 1, data);
    line.Separator = separator ? 1 : 0;
  };
  auto number = [](std::int64_t value) { return std::to_string(value); };
  addLine(FormatMsg(directAccess_ ? MInfoTitleDirect : MInfoTitleTape, {tapeName_}), "", true);
  if (!directAccess_) {
    addLine(GetMsg(MInfoNominalRate), number(figures.NominalRate), false);
    addLine(GetMsg(MInfoAverageRate), number(figures.AverageRate), false);
    // The division drops the rest of a minute: 3599 seconds show as 59.
    addLine(GetMsg(MInfoRecordedMinutes), number(head.RecordedSeconds / 60), false);
    addLine(GetMsg(MInfoRemainingMinutes), number(figures.RemainingSeconds / 60), false);
    addLine(GetMsg(MInfoTapeMinutes), number(head.TapeSeconds / 60), false);
  }
  addLine(GetMsg(MInfoUsedMB), number(tdr::CeilMegabytes(figures.UsedKB)), false);
  if (!directAccess_) {
    addLine(GetMsg(MInfoFreeMB), number(tdr::CeilMegabytes(figures.FreeKB)), false);
    addLine(GetMsg(MInfoTotalMB),
            number(tdr::CeilMegabytes(tdr::TotalKB(figures))), false);
  }
  info.InfoLines = infoLines_.data();
  info.InfoLinesNumber = filled;

  keyBar_ = {};
  keyLogs_ = GetMsg(MKeyViewLogs);
  keyBar_.ShiftTitles[2] = keyLogs_.data();
  // ProcessKey ignores F2 and Shift+F2 on a direct tape, so their titles appear only when the keys
  // work.
  if (!directAccess_) {
    keyPlace_ = GetMsg(MKeyPlace);
    keyCancel_ = GetMsg(MKeyCancelRequests);
    keyBar_.Titles[1] = keyPlace_.data();
    keyBar_.ShiftTitles[1] = keyCancel_.data();
  }
  info.KeyBar = &keyBar_;
}

bool TTapeLevel::SetDirectory(const std::string& path, int) {
  // A pending folder has no record in the image, so the walk below could not find it. The first
  // file of -1 makes GetFindData list only pending items, and the count of 0 keeps its size
  // estimate right.
  if (requests_.IsPendingFolder(path)) {
    currentFolder_ = path;
    folderIndex_ = 0;
    firstFile_ = -1;
    folderFileCount_ = 0;
    return true;
  }

  const std::uint32_t rootFileCount = image_.DirFileCount(0);
  if (path.empty()) {
    currentFolder_.clear();
    folderIndex_ = 0;
    firstFile_ = 0;
    folderFileCount_ = rootFileCount;
    return true;
  }

  // A folder's children are the records right behind it that are one level deeper, so the
  // walk goes down the table component by component.
  std::string remaining = path;
  std::string component;
  // Record 0 is the root and its files start at entry 0, so the first component is looked for at
  // depth 1.
  FolderPlace place{0, 0};
  for (int depth = 1; !remaining.empty(); ++depth) {
    SplitFirstComponent(remaining, component);
    const std::optional<FolderPlace> child = FindChild(place, depth, component);
    // No member has been changed yet, so an unknown path leaves the panel in its old folder.
    if (!child) return false;
    place = *child;
  }
  currentFolder_ = path;
  firstFile_ = static_cast<std::int32_t>(place.FirstFile);
  folderFileCount_ = image_.DirFileCount(place.Record);
  folderIndex_ = place.Record;
  return true;
}

std::optional<TTapeLevel::FolderPlace> TTapeLevel::FindChild(FolderPlace parent, int childDepth,
                                                           const std::string& component) const {
  // The panel shows a folder by its display name (a stored name with an inner space, "MY DIR",
  // shows as "MY"), so a component names a folder by either name; the stored name decides
  // when the two would name different folders.
  std::optional<FolderPlace> byDisplayName;
  // File entries lie in folder record order, so a folder's first file is the sum of the file
  // counts of all records before it. With counts 2, 3, 4 and depths 0, 1, 2 for records 0 to 2,
  // record 1 starts at entry 2 and record 2 at 2 + 3 = 5.
  std::uint32_t first = parent.FirstFile + image_.DirFileCount(parent.Record);
  const std::uint32_t folders = image_.FolderCount();
  for (std::uint32_t k = parent.Record + 1; k < folders; ++k) {
    const int depth = image_.DirDepth(k);
    const std::uint32_t fileCount = image_.DirFileCount(k);
    // A record above the child depth ends the parent's subtree; whatever follows belongs to
    // another folder.
    if (depth < childDepth) break;
    if (depth == childDepth) {
      const tdr::TdrEntry entry = image_.DirRecord(k).Entry;
      // A match by stored name returns at once, while a match by display name is only remembered,
      // because a later sibling may still match by stored name.
      if (tdr::FolderMatchName(entry) == component) return FolderPlace{k, first};
      if (!byDisplayName && tdr::EntryName(entry) == component)
        byDisplayName = FolderPlace{k, first};
    }
    // Deeper records are counted too, since their files lie between those of two siblings.
    first += fileCount;
  }
  return byDisplayName;
}

void TTapeLevel::FillEntryItem(PluginPanelItem& item, const tdr::TdrEntry& entry,
                               int opMode) const {
  FarFindData& data = item.FindData;
  data.dwFileAttributes = entry.Attributes;
  // The system's own conversion, as for every other time the host is given.
  SetFileTime(data.ftLastWriteTime, platform::DosToFileTime(entry.DosDate, entry.DosTime).value_or(0));
  data.nFileSizeLow = entry.ByteSize;
  std::string name;
  // The host opens direct items by name, so the name becomes a full path: drive E:, folder DOCS
  // and entry A.TXT give E:\DOCS\A.TXT.
  if (directAccess_) {
    name = settings_.CDDrive;
    AddTrailingBackslash(name);
    if (!currentFolder_.empty()) name += currentFolder_ + "\\";
  }
  name += tdr::EntryName(entry);
  CopyToField(data.cFileName, kNameLimit + 1, name);
  item.Flags = kOnTape;
  // Descriptions are left out while the host is searching.
  if ((opMode & OPM_FIND) == 0 && entry.DescriptionOffset != 0) {
    if (const std::optional<std::string> description = image_.Description(entry))
      item.Description = AllocText(*description);
  }
}

bool TTapeLevel::GetFindData(PluginPanelItem*& items, int& count, int opMode) {
  // The subfolders are found first so that the array is sized once.
  std::vector<std::uint32_t> subfolders;
  // Skipped for a pending folder, whose record index of 0 would otherwise list the subfolders of
  // the root.
  if (firstFile_ >= 0) {
    const int childDepth = image_.DirDepth(folderIndex_) + 1;
    const std::uint32_t folders = image_.FolderCount();
    for (std::uint32_t k = folderIndex_ + 1; k < folders; ++k) {
      const int depth = image_.DirDepth(k);
      // Grandchildren are passed over, and the first record above the child depth ends the folder.
      // In record 1 of the depths 0, 1, 2, 1 the child depth is 2, so record 2 is taken and record
      // 3 stops the loop.
      if (depth > childDepth) continue;
      if (depth < childDepth) break;
      subfolders.push_back(k);
    }
  }

  PanelItemArray listing;
  // An upper bound: the request count includes gets and requests for other folders, and hidden
  // root logs are skipped later.
  listing.Reserve(requests_.Count() + static_cast<int>(subfolders.size()) +
                  static_cast<int>(folderFileCount_));
  requests_.AppendPanelItems(listing, currentFolder_);
  if (firstFile_ >= 0) {
    for (const std::uint32_t k : subfolders)
      FillEntryItem(listing.Add(), image_.DirRecord(k).Entry, opMode);
    const bool atRoot = currentFolder_.empty();
    const auto first = static_cast<std::uint32_t>(firstFile_);
    for (std::uint32_t i = first; i < first + folderFileCount_; ++i) {
      const tdr::TdrEntry entry = image_.FileEntry(i);
      // Only the root hides these logs; an entry of the same kind in a subfolder is listed.
      if (atRoot && tdr::IsHiddenRootLog(entry)) continue;
      FillEntryItem(listing.Add(), entry, opMode);
    }
  }
  listing.Release(items, count);
  return true;
}

// ---- Recording requests -----------------------------------------------------------------

bool TTapeLevel::GetFiles(const PluginPanelItem* items, int count, int move,
                          std::string& destPath, int opMode) {
  // Only a plain copy can be delayed. Moves and special modes are refused, and viewing also gets a
  // message because the file's contents are not at hand.
  if (move != 0 || opMode != 0) {
    if ((opMode & OPM_VIEW) != 0)
      ShowMessage(FMSG_WARNING, help::kCantViewFile, {MCantViewTitle, MCantViewText, MOk}, 1);
    return false;
  }
  std::string destination = destPath;
  if (!AskForText(MDelayedTitle, MDelayedLabel, "KASSET-DestinationPath", MDelayedButton,
                  destination))
    return false;
  // A destination without a translation is refused before anything is recorded. The final
  // backslash follows because requests store it that way.
  if (TranslateRequestPath(settings_, destination).empty()) return false;
  AddTrailingBackslash(destination);

  std::vector<const PluginPanelItem*> taken;
  for (int i = 0; i < count; ++i)
    if ((items[i].Flags & kOnTape) != 0) taken.push_back(&items[i]);
  return requests_.AddGets(taken, currentFolder_.empty() ? "" : currentFolder_ + "\\",
                           destination);
}

bool TTapeLevel::PutFiles(const PluginPanelItem* items, int count, int move, int opMode) {
  if (move != 0 || opMode != 0) return false;
  // The items come with names relative to the process's current folder, so that folder is recorded
  // as their source.
  std::string source = AnsiToOem(platform::CurrentFolder());
  if (TranslateRequestPath(settings_, source).empty()) return false;
  AddTrailingBackslash(source);

  std::vector<const PluginPanelItem*> taken;
  for (int i = 0; i < count; ++i)
    if ((items[i].Flags & kOnTape) == 0) taken.push_back(&items[i]);
  return requests_.AddPuts(taken, source, currentFolder_);
}

bool TTapeLevel::MakeDirectory(std::string& name, int opMode) {
  std::string folderName;
  if ((opMode & OPM_SILENT) != 0) {
    // In silent mode no dialog may appear, so the host's name is used directly. Both branches
    // convert to upper case.
    folderName = OemUpperCase(name);
  } else {
    std::string edited = name;
    if (!AskForText(MMakeFolderTitle, MMakeFolderLabel, "KASSET-FolderName", MOk, edited))
      return false;
    folderName = OemUpperCase(edited);
    // The host gets the final spelling back, but only after the dialog was confirmed.
    name = folderName;
  }
  // A folder needs a name: an empty one would make a request without any.
  if (folderName.empty()) return false;
  return requests_.AddFolder(folderName, currentFolder_);
}

bool TTapeLevel::GetVirtualFindData(PluginPanelItem*& items, int& count,
                                    const std::string& path) {
  PanelItemArray requested;
  requests_.AppendRequestedFiles(requested, OemUpperCase(path));
  // Adds to what the caller already holds, so items and count must be set beforehand. With nothing
  // requested for the path both stay as they were.
  if (requested.Count() > 0) AppendPanelItems(items, count, std::move(requested));
  return true;
}

// ---- The request keys -------------------------------------------------------------------

bool TTapeLevel::ProcessKey(int key, unsigned controlState) {
  // The keys common to all levels come first and work on direct tapes too.
  if (TLevel::ProcessKey(key, controlState)) return true;
  if (directAccess_) return false;
  if (key != KEY_F2) return false;
  // The state is compared as a whole, so F2 with Ctrl, Alt or a combination goes back to the host
  // as not handled.
  if (controlState == PKF_SHIFT) {
    requests_.Cancel();
    return true;
  }
  if (controlState == 0) {
    requests_.Place();
    return true;
  }
  return false;
}

}  // namespace kasset
