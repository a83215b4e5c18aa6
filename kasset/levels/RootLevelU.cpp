/*
 * Presents the tapes folder as a list of folder-like items and passes tape work on to one level
 * object per tape. The constructor scans the folder once and fills a map keyed by upper-case tape
 * name; the listing, the lookups and the closing question all read that map. A tape's own level is
 * built on first entry and then kept, so questions about requested files or closing go only to
 * tapes that were entered. Strings shown by the host stay in members because the host receives
 * bare pointers.
 */
#include "kasset/levels/RootLevelU.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kasset/frame/Paths.h"
#include "kasset/frame/Texts.h"
#include "kasset/host/FARLang.h"
#include "kasset/host/HelpTopics.h"
#include "kasset/host/HostRoutines.h"
#include "kasset/platform/Platform.h"

namespace kasset {

namespace {

constexpr int kOpenPluginInfoSize = 64;  // the host's (32-bit) record size
constexpr std::uint32_t kRootFlags = OPIF_USEFILTER | OPIF_USESORTGROUPS | OPIF_USEHIGHLIGHTING |
                                     OPIF_ADDDOTS | OPIF_FINDFOLDERS | OPIF_COMPAREFATTIME;
constexpr std::uint32_t kTdrSearchAttributes = platform::kAttrReadOnly | platform::kAttrHidden |
                                               platform::kAttrSystem | platform::kAttrArchive;

constexpr const char* kInformationLines[] = {
    "KASSET Plugin, Version 1.1",
    "Catalogues of Arvid tapes in the file manager",
    "Written by the Arvid tape tools team",
    "Questions, wishes and fault reports:",
    "the issue list of the Arvid tape tools",
    "The request file format comes with the plugin",
};

}  // namespace

TRootLevel::TRootLevel(const Settings& settings, FarHandle panel)
    : TLevel(settings), panel_(panel) {
  // The settings and the panel work with OEM text while the platform layer takes ANSI, so the path
  // is converted here and each found name is converted back below.
  const std::string pattern = OemToAnsi(settings_.TapesDirectory + "\\*.TDR");
  for (const FarFindData& found : platform::FindFiles(pattern, kTdrSearchAttributes)) {
    auto item = std::make_unique<TTapeItem>();
    const std::string tapeName = FileTitleUpper(AnsiToOem(found.cFileName));
    item->FindData = found;
    // The folder bit makes the host treat the tape as something to enter. DirectAccess below is
    // taken from the untouched record in found.
    item->FindData.dwFileAttributes |= platform::kAttrDirectory;
    // Clearing the whole field first and copying at most its size less one byte keeps the name
    // terminated and leaves nothing of the file's own name behind.
    std::memset(item->FindData.cFileName, 0, sizeof item->FindData.cFileName);
    std::memcpy(item->FindData.cFileName, tapeName.data(),
                std::min(tapeName.size(), sizeof item->FindData.cFileName - 1));
    std::memset(item->FindData.cAlternateFileName, 0, sizeof item->FindData.cAlternateFileName);
    item->DirectAccess = NotReadOnly(found.dwFileAttributes) ? 1 : 0;
    tapes_.insert_or_assign(tapeName, std::move(item));  // a later file of that name wins
  }
}

void TRootLevel::GetOpenPluginInfo(OpenPluginInfo& info, const std::string& panelPath) {
  info = OpenPluginInfo{};
  info.StructSize = kOpenPluginInfoSize;
  info.Flags = kRootFlags;
  shownCurDir_ = panelPath;
  shownTitle_ = ' ' + GetMsg(MPluginName) + ' ';
  // The host gets pointers into the member strings, so these must not be assigned again while it
  // may still read them.
  info.CurDir = shownCurDir_.c_str();
  info.Format = "";
  info.PanelTitle = shownTitle_.c_str();
  keyBar_ = {};
  keyLogs_ = GetMsg(MKeyViewLogs);
  // The titles count from zero, so index 2 is Shift+F3.
  keyBar_.ShiftTitles[2] = keyLogs_.data();
  info.KeyBar = &keyBar_;
}

bool TRootLevel::GetFindData(PluginPanelItem*& items, int& count, int) {
  PanelItemArray listing;
  listing.Reserve(static_cast<int>(tapes_.size()));
  const std::string readOnly = GetMsg(MTapeReadOnlyDescr);
  const std::string direct = GetMsg(MTapeDirectDescr);
  for (const auto& [name, tape] : tapes_) {
    PluginPanelItem& item = listing.Add();
    item.FindData = tape->FindData;
    item.Description = AllocText(tape->DirectAccess ? direct : readOnly);
  }
  listing.Release(items, count);
  return true;
}

bool TRootLevel::ProcessKey(int key, unsigned controlState) {
  if (TLevel::ProcessKey(key, controlState)) return true;
  if (key != KEY_F8) return false;
  std::vector<MessagePart> parts(std::begin(kInformationLines), std::end(kInformationLines));
  parts.emplace_back(MOk);
  ShowMessage(0, help::kAuthor, std::move(parts), 1);
  return true;
}

bool TRootLevel::GetVirtualFindData(PluginPanelItem*& items, int& count,
                                    const std::string& path) {
  // Each entered tape appends to the same list, so it has to start empty here and not inside the
  // loop.
  items = nullptr;
  count = 0;
  for (const auto& [name, tape] : tapes_)
    if (tape->Level) tape->Level->GetVirtualFindData(items, count, path);
  return true;
}

bool TRootLevel::CloseQuery() {
  for (const auto& [name, tape] : tapes_)
    if (tape->Level && !tape->Level->CloseQuery()) return false;
  return true;
}

TTapeItem* TRootLevel::FindTape(const std::string& tapeName) {
  // The comparison is exact, so a name in lower case finds nothing.
  const auto found = tapes_.find(tapeName);
  return found == tapes_.end() ? nullptr : found->second.get();
}

TTapeLevel* TRootLevel::EnterTape(const std::string& tapeName) {
  TTapeItem* tape = FindTape(tapeName);
  if (tape == nullptr) return nullptr;
  // When loading throws, Level stays empty and the next entry tries again.
  if (!tape->Level)
    tape->Level = std::make_unique<TTapeLevel>(
        settings_.TapesDirectory + "\\" + tapeName + ".TDR", settings_, panel_);
  return tape->Level.get();
}

}  // namespace kasset
