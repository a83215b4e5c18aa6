/*
 * Connects the host's C entry points to panel objects that browse tapes. Each open panel is a
 * heap-allocated TPlugin whose address serves as the host's handle; PanelOf turns it back into the
 * object, and the call then goes to the level the panel shows. A panel works in one of two modes,
 * fixed at construction: over a root level that leads to tapes, or over a single tape file, in
 * which case RootLevel stays null. The entry points do their work inside RunGuarded, and those
 * that return a value also give it a result for failure.
 */
#include "kasset/plugin/PluginU.h"

#include <cstring>
#include <string>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/SettingsDialogs.h"
#include "kasset/frame/LevelU.h"
#include "kasset/frame/Paths.h"
#include "kasset/frame/Texts.h"
#include "kasset/host/Errors.h"
#include "kasset/host/FARLang.h"
#include "kasset/levels/RootLevelU.h"
#include "kasset/levels/TapeLevelU.h"

namespace kasset {
namespace {

// The host reads the menu strings after GetPluginInfo returns; they stay here until the next
// call.
struct MenuRegistration {
  std::string DisksText, PluginsText, GeneralText, RequestText;
  const char* DisksStrings[1] = {};
  int DisksNumbers[1] = {};
  const char* PluginsStrings[1] = {};
  const char* ConfigStrings[2] = {};
};
MenuRegistration g_menu;

// The disks menu's hot number: the digit's character code less that of "0"; 0 when that is
// negative (no digit at all included).
int HotNumber(char digit) {
  // The cast keeps bytes from 0x80 up positive where char is signed. "7" gives 55 - 48 = 7, while
  // a space gives 32 - 48 = -16 and so ends as 0.
  int number = static_cast<unsigned char>(digit) - '0';
  return number < 0 ? 0 : number;
}

// The size of the host's (32-bit) record, which the host reads from StructSize.
constexpr int kPluginInfoSize = 36;

// Booleans reach the host as -1 (all bits set) and 0.
int HostBool(bool value) { return value ? -1 : 0; }

// Both open functions return this value on failure, and PanelOf refuses it when it comes back.
FarHandle FailureHandle() { return reinterpret_cast<FarHandle>(kInvalidFarHandle); }

// Recognises only null and the failure handle as bad; any other value must be a pointer from
// OpenPlugin or OpenFilePlugin that ClosePlugin has not yet deleted. Since it throws, it must be
// called inside RunGuarded.
TPlugin& PanelOf(FarHandle handle) {
  if (handle == nullptr || handle == FailureHandle())
    throw PluginError("The host named no open panel of the plugin");
  return *static_cast<TPlugin*>(handle);
}

std::string HostText(const char* text) { return text ? std::string(text) : std::string(); }

// Writes a text back into one of the host's 260-byte buffers.
void WriteHostBuffer(char* buffer, const std::string& text) {
  constexpr std::size_t kHostBufferSize = 260;
  if (buffer == nullptr) return;
  // One byte is kept for the terminator, so a text of 300 bytes is cut to its first 259.
  const std::size_t length = std::min(text.size(), kHostBufferSize - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// An item array on its way to the host; released here if the level fails half-way.
class PendingArray {
 public:
  PendingArray() = default;
  ~PendingArray() { FreePanelItems(items_, count_); }
  PendingArray(const PendingArray&) = delete;
  PendingArray& operator=(const PendingArray&) = delete;
  // Items and Count return references, so a level fills the fields directly. If it throws, the
  // destructor frees what they hold at that moment, so the count must match the array throughout.
  PluginPanelItem*& Items() { return items_; }
  int& Count() { return count_; }
  void HandTo(PluginPanelItem** items, int* count) {
    if (items) *items = items_;
    if (count) *count = count_;
    // Without a place to store the pointer the host could never give the array back, so it is
    // freed here.
    if (!items) FreePanelItems(items_, count_);
    // Clearing both fields ends the ownership; otherwise the destructor would free an array the
    // host now holds.
    items_ = nullptr;
    count_ = 0;
  }

 private:
  PluginPanelItem* items_ = nullptr;
  int count_ = 0;
};

// Scans the path from its next-to-last character towards the start for a "\" and keeps what
// lies before it: "A\B" gives "A", "A" and "A\" give "".
std::string ParentPath(const std::string& path) {
  // Shorter paths have no parent, and size() - 2 would wrap around for them.
  if (path.size() < 2) return std::string();
  const std::size_t separator = path.rfind('\\', path.size() - 2);
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

// ---- TPlugin ----------------------------------------------------------------------------

TPlugin::TPlugin(const std::optional<std::string>& tdrFile) {
  if (tdrFile) {
    fileLevel_ = std::make_unique<TTapeLevel>(*tdrFile, Config(), this);
    // Must be done here, because SetDirectory never changes the level of a panel over a single
    // file. With a root level, the SetDirectory call below makes it current.
    SetCurrentLevel(fileLevel_.get());
  } else {
    RootLevel = std::make_unique<TRootLevel>(Config(), this);
  }
  SetDirectory("", 0);
}

// Defined here, where the level types are complete, so that the level pointers can destroy their
// objects.
TPlugin::~TPlugin() = default;

// With a root level, virtual listings start from it even while the panel shows a tape.
TLevel& TPlugin::VirtualLevel() const {
  if (RootLevel) return *RootLevel;
  return Current();
}

void TPlugin::SetCurrentLevel(TLevel* level) {
  if (level == CurrentLevel) return;
  CurrentLevel = level;
  // SetDirectory stores its mode in LastOpMode first, so a change of level made under a non-zero
  // mode does not redraw the info panel.
  if (LastOpMode == 0) RefreshInfoPanel(this);
}

// Turns the host's text into a full upper-case path from the top, then enters it. CurDir changes
// only once the target has been accepted, so a failed call keeps the old path; LastOpMode is
// updated even then.
bool TPlugin::SetDirectory(const std::string& hostDir, int opMode) {
  LastOpMode = opMode;
  std::string dir = hostDir;

  // A name on the CD drive (direct mode lists full paths there) enters its last component.
  // An empty CD drive setting names no drive.
  const std::string& cdDrive = Config().CDDrive;
  // The prefix is compared case-sensitively. With the setting "D:", "D:\TAPE07" becomes "TAPE07",
  // and "D:" or "D:\" becomes empty, which leads to the top.
  if (!cdDrive.empty() && dir.compare(0, cdDrive.size(), cdDrive) == 0) {
    const std::size_t separator = dir.rfind('\\');
    dir = separator != std::string::npos ? dir.substr(separator + 1) : dir.substr(cdDrive.size());
  }
  if (dir == "\\") dir.clear();

  std::string path;
  if (dir == "..") {
    // There is nothing above the top, so the call fails there; from "TAPE07" the parent is empty,
    // which is the top.
    if (CurDir.empty()) return false;
    path = ParentPath(CurDir);
  } else if (!dir.empty() && dir.front() == '\\') {
    path = dir.substr(1);  // a path from the top, as "\" alone is the top
  } else if (!CurDir.empty() && !dir.empty()) {
    // Below the top, a name with a "\" in it counts as a full path, and a plain one is added to
    // CurDir: in "TAPE07", "DOCS" gives "TAPE07\DOCS" but "TAPE08\DOCS" stays as it is.
    path = dir.find('\\') != std::string::npos ? dir : CurDir + "\\" + dir;
  } else {
    path = dir;
  }
  // "TAPE07\DOCS\" names the same folder as "TAPE07\DOCS".
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // CurDir is therefore kept in upper case, and names differing only in case lead to the same
  // folder.
  path = OemUpperCase(path);

  // A single tape file has no tape name in its paths, so the whole path goes to its level.
  if (!RootLevel) {
    if (!fileLevel_->SetDirectory(path, opMode)) return false;
    CurDir = path;
    return true;
  }
  if (path.empty()) {
    CurDir.clear();
    SetCurrentLevel(RootLevel.get());
    return true;
  }
  // For "TAPE07\DOCS" the first component selects the tape and the rest is the folder inside it.
  std::string rest = path;
  std::string tapeName;
  SplitFirstComponent(rest, tapeName);
  TTapeLevel* tape = RootLevel->EnterTape(tapeName);
  if (tape == nullptr) return false;
  // A folder the tape does not have leaves the panel where it was, on the level it showed:
  // a tape made current under the old path could not be left by "..".
  if (!tape->SetDirectory(rest, opMode)) return false;
  // CurDir is set before the level changes, so a refresh started by SetCurrentLevel finds the new
  // path and the new level together.
  CurDir = path;
  SetCurrentLevel(tape);
  return true;
}

// For FE_CLOSE a true result tells the host to keep the panel open, hence the negated CloseQuery.
// With a root level, that level is asked even while a tape is shown.
bool TPlugin::ProcessEvent(int event) {
  if (event != FE_CLOSE) return false;
  if (RootLevel) return !RootLevel->CloseQuery();
  return !fileLevel_->CloseQuery();
}

}  // namespace kasset

// ---- Entry points -----------------------------------------------------------------------

using namespace kasset;

extern "C" void FARAPI SetStartupInfo(const PluginStartupInfo* Info) {
  RunGuarded([&] {
    // The host's record is stored first, so that anything the loading of settings asks of the host
    // finds it in place.
    StoreStartupInfo(Info);
    LoadSettings();
  });
}

extern "C" void FARAPI GetPluginInfo(PluginInfo* Info) {
  RunGuarded([&] {
    if (!Info) return;
    MenuRegistration& menu = g_menu;
    menu.DisksText = GetMsg(MDisksMenuString);
    menu.PluginsText = GetMsg(MPluginName);
    menu.GeneralText = GetMsg(MConfigGeneralMenu);
    menu.RequestText = GetMsg(MConfigRequestMenu);
    // The pointers are taken only after all four texts are assigned, since assigning to a string
    // can move its characters.
    menu.DisksStrings[0] = menu.DisksText.c_str();
    menu.DisksNumbers[0] = HotNumber(Config().DisksMenuDigit);
    menu.PluginsStrings[0] = menu.PluginsText.c_str();
    menu.ConfigStrings[0] = menu.GeneralText.c_str();
    menu.ConfigStrings[1] = menu.RequestText.c_str();

    Info->StructSize = kPluginInfoSize;
    Info->DiskMenuStrings = menu.DisksStrings;
    Info->DiskMenuNumbers = menu.DisksNumbers;
    // A count of 0 is what hides the disks menu entry; the arrays are filled in either way.
    Info->DiskMenuStringsNumber = Config().AddToDisksMenu ? 1 : 0;
    Info->PluginMenuStrings = menu.PluginsStrings;
    Info->PluginMenuStringsNumber = 1;
    Info->PluginConfigStrings = menu.ConfigStrings;
    Info->PluginConfigStringsNumber = 2;
  });
}

extern "C" FarHandle FARAPI OpenPlugin(int, int) {
  return RunGuarded([&]() -> FarHandle { return new TPlugin(); }, FailureHandle());
}

extern "C" FarHandle FARAPI OpenFilePlugin(char* Name, const unsigned char* Data, int DataSize) {
  return RunGuarded(
      [&]() -> FarHandle {
        // A file that is no tape gets the same answer as a failed opening, and no panel is created
        // for it.
        if (!TTapeLevel::IsTdrFile(Name, Data, DataSize)) return FailureHandle();
        return new TPlugin(std::string(Name));
      },
      FailureHandle());
}

extern "C" void FARAPI ClosePlugin(FarHandle hPlugin) {
  RunGuarded([&] { delete &PanelOf(hPlugin); });
}

extern "C" void FARAPI GetOpenPluginInfo(FarHandle hPlugin, OpenPluginInfo* Info) {
  RunGuarded([&] {
    if (Info) {
      const TPlugin& panel = PanelOf(hPlugin);
      panel.Current().GetOpenPluginInfo(*Info, panel.CurDir);
    }
  });
}

extern "C" int FARAPI SetDirectory(FarHandle hPlugin, const char* Dir, int OpMode) {
  return RunGuarded(
      [&] { return HostBool(PanelOf(hPlugin).SetDirectory(HostText(Dir), OpMode)); }, 0);
}

extern "C" int FARAPI GetFindData(FarHandle hPlugin, PluginPanelItem** pPanelItem,
                                  int* pItemsNumber, int OpMode) {
  return RunGuarded(
      [&] {
        // Cleared before anything can throw, so that after a failure the host sees an empty list
        // and not stale values.
        if (pPanelItem) *pPanelItem = nullptr;
        if (pItemsNumber) *pItemsNumber = 0;
        PendingArray found;
        const bool result =
            PanelOf(hPlugin).Current().GetFindData(found.Items(), found.Count(), OpMode);
        found.HandTo(pPanelItem, pItemsNumber);
        return HostBool(result);
      },
      0);
}

extern "C" void FARAPI FreeFindData(FarHandle, PluginPanelItem* PanelItem, int ItemsNumber) {
  // Frees with the same function PendingArray uses, so the host must return the pointer and count
  // exactly as it received them.
  RunGuarded([&] { FreePanelItems(PanelItem, ItemsNumber); });
}

extern "C" int FARAPI GetVirtualFindData(FarHandle hPlugin, PluginPanelItem** pPanelItem,
                                         int* pItemsNumber, const char* Path) {
  return RunGuarded(
      [&] {
        if (pPanelItem) *pPanelItem = nullptr;
        if (pItemsNumber) *pItemsNumber = 0;
        PendingArray found;
        // Differs from GetFindData in asking VirtualLevel and passing a path, where null becomes
        // an empty text.
        const bool result = PanelOf(hPlugin).VirtualLevel().GetVirtualFindData(
            found.Items(), found.Count(), HostText(Path));
        found.HandTo(pPanelItem, pItemsNumber);
        return HostBool(result);
      },
      0);
}

extern "C" void FARAPI FreeVirtualFindData(FarHandle, PluginPanelItem* PanelItem,
                                           int ItemsNumber) {
  RunGuarded([&] { FreePanelItems(PanelItem, ItemsNumber); });
}

extern "C" int FARAPI ProcessKey(FarHandle hPlugin, int Key, unsigned int ControlState) {
  return RunGuarded(
      [&] { return HostBool(PanelOf(hPlugin).Current().ProcessKey(Key, ControlState)); }, 0);
}

extern "C" int FARAPI ProcessEvent(FarHandle hPlugin, int Event, void*) {
  return RunGuarded([&] { return HostBool(PanelOf(hPlugin).ProcessEvent(Event)); }, 0);
}

extern "C" int FARAPI PutFiles(FarHandle hPlugin, PluginPanelItem* PanelItem, int ItemsNumber,
                               int Move, int OpMode) {
  return RunGuarded(
      [&] {
        return HostBool(
            PanelOf(hPlugin).Current().PutFiles(PanelItem, ItemsNumber, Move, OpMode));
      },
      0);
}

extern "C" int FARAPI GetFiles(FarHandle hPlugin, PluginPanelItem* PanelItem, int ItemsNumber,
                               int Move, char* DestPath, int OpMode) {
  return RunGuarded(
      [&] {
        const std::string given = HostText(DestPath);
        std::string destination = given;
        const bool result = PanelOf(hPlugin).Current().GetFiles(PanelItem, ItemsNumber, Move,
                                                                destination, OpMode);
        // The level may change the destination; the host's buffer is written only if it did, so an
        // unchanged path is never cut to the buffer size.
        if (destination != given) WriteHostBuffer(DestPath, destination);
        return HostBool(result);
      },
      0);
}

extern "C" int FARAPI MakeDirectory(FarHandle hPlugin, char* Name, int OpMode) {
  return RunGuarded(
      [&] {
        const std::string given = HostText(Name);
        std::string name = given;
        const bool result = PanelOf(hPlugin).Current().MakeDirectory(name, OpMode);
        if (name != given) WriteHostBuffer(Name, name);
        return HostBool(result);
      },
      0);
}

// The item number is the position in the PluginConfigStrings of GetPluginInfo, 0 for the general
// entry and 1 for the request entry, so the order there must agree with ShowConfiguration.
extern "C" int FARAPI Configure(int ItemNumber) {
  return RunGuarded([&] { return ShowConfiguration(ItemNumber) ? -1 : 0; }, 0);
}
