// The host file manager's plugin interface (generation 1.5): records, service types and
// constants, laid out as the host lays them out (packed to 2 bytes). The plugin's routines
// over the host's services are in HostRoutines.h.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// The 32-bit calling convention has to match the host's: with __stdcall the called function
// removes the arguments, and a mismatch would unbalance the stack.
#define FARAPI __stdcall
#else
#define FARAPI
#endif

// The byte count is checked only in 32-bit builds. With pointers of another size the condition is
// true at once, because records holding pointers then have a different size.
#define FAR_STATIC_SIZE(record, bytes) \
  static_assert(sizeof(void*) != 4 || sizeof(record) == (bytes), #record " has the host's size")

using FarHandle = void*;
// Kept as an integer because a constant expression cannot cast -1 to a pointer; cast it to
// FarHandle where a handle is needed.
constexpr std::intptr_t kInvalidFarHandle = -1;

#pragma pack(push, 2)

// The two halves of one 64-bit time: the high part shifted left by 32, plus the low part.
struct FarFileTime {
  std::uint32_t dwLowDateTime;
  std::uint32_t dwHighDateTime;
};

// The system's find record (ANSI form), as the directory search returns it.
struct FarFindData {
  std::uint32_t dwFileAttributes;
  FarFileTime ftCreationTime;
  FarFileTime ftLastAccessTime;
  FarFileTime ftLastWriteTime;
  std::uint32_t nFileSizeHigh;
  std::uint32_t nFileSizeLow;
  std::uint32_t dwReserved0;
  std::uint32_t dwReserved1;
  char cFileName[260];
  char cAlternateFileName[14];
};
// 44 bytes of numbers and times plus 260 + 14 of names make 318. Default alignment would round
// this up to 320 and shift every field after FindData in PluginPanelItem.
static_assert(sizeof(FarFindData) == 318, "FarFindData has the system's size");

struct PluginPanelItem {
  FarFindData FindData;
  std::uint32_t PackSizeHigh;
  std::uint32_t PackSize;
  std::uint32_t Flags;
  std::uint32_t NumberOfLinks;
  char* Description;
  char* Owner;
  char** CustomColumnData;
  int CustomColumnNumber;
  // Stays 32 bits wide in every build, so it can hold a number or an index but not a 64-bit
  // pointer.
  std::uint32_t UserData;
  std::uint32_t Reserved[3];
};
FAR_STATIC_SIZE(PluginPanelItem, 366);

struct FarDialogItem {
  int Type;
  int X1, Y1, X2, Y2;
  int Focus;
  // The item's type decides which member counts: the state for check boxes and radio buttons, the
  // history name for an edit line with DIF_HISTORY.
  union {
    int Selected;
    const char* History;
    const char* Mask;
    void* ListItems;
    void* VBuf;
  };
  unsigned Flags;
  int DefaultButton;
  // The text lies inside the record, terminator included, so 511 characters fit; the host returns
  // edited text in the same place.
  char Data[512];
};
FAR_STATIC_SIZE(FarDialogItem, 548);

struct FarMenuItem {
  char Text[128];
  int Selected;
  int Checked;
  int Separator;
};
FAR_STATIC_SIZE(FarMenuItem, 140);

struct PanelInfo {
  int PanelType;
  int Plugin;
  int PanelRect[4];
  // An array whose length is the count that follows it; SelectedItems is paired with its count in
  // the same way.
  PluginPanelItem* PanelItems;
  int ItemsNumber;
  PluginPanelItem* SelectedItems;
  int SelectedItemsNumber;
  int CurrentItem;
  int TopPanelItem;
  int Visible;
  int Focus;
  int ViewMode;
  char ColumnTypes[80];
  char ColumnWidths[80];
  char CurDir[260];
  int ShortNames;
  int SortMode;
  std::uint32_t Flags;
  std::uint32_t Reserved;
};
FAR_STATIC_SIZE(PanelInfo, 496);

struct InfoPanelLine {
  char Text[80];
  char Data[80];
  int Separator;
};
static_assert(sizeof(InfoPanelLine) == 164, "InfoPanelLine has the host's size");

// Slot i in each array belongs to function key i + 1, so the label for F3 is Titles[2].
struct KeyBarTitles {
  char* Titles[12];
  char* CtrlTitles[12];
  char* AltTitles[12];
  char* ShiftTitles[12];
  char* CtrlShiftTitles[12];
  char* AltShiftTitles[12];
  char* CtrlAltTitles[12];
};
FAR_STATIC_SIZE(KeyBarTitles, 336);

// The host receives only pointers, so the strings and arrays must stay alive after the plugin call
// that fills this record has returned.
struct PluginInfo {
  int StructSize;
  std::uint32_t Flags;
  // DiskMenuStrings and DiskMenuNumbers run in parallel under one count: entry i of each describes
  // the same menu line.
  const char* const* DiskMenuStrings;
  int* DiskMenuNumbers;
  int DiskMenuStringsNumber;
  const char* const* PluginMenuStrings;
  int PluginMenuStringsNumber;
  const char* const* PluginConfigStrings;
  int PluginConfigStringsNumber;
};
FAR_STATIC_SIZE(PluginInfo, 36);

// The texts, lines and key bar are passed by pointer here too and must outlive the call that fills
// the record.
struct OpenPluginInfo {
  int StructSize;
  std::uint32_t Flags;
  const char* HostFile;
  const char* CurDir;
  const char* Format;
  const char* PanelTitle;
  const InfoPanelLine* InfoLines;
  int InfoLinesNumber;
  const char* const* DescrFiles;
  int DescrFilesNumber;
  const void* PanelModesArray;
  int PanelModesNumber;
  int StartPanelMode;
  int StartSortMode;
  int StartSortOrder;
  const KeyBarTitles* KeyBar;
};
FAR_STATIC_SIZE(OpenPluginInfo, 64);

// Host services, in the order of the startup record.
using FarApiMenu = int(FARAPI*)(int PluginNumber, int X, int Y, int MaxHeight, unsigned Flags,
                                const char* Title, const char* Bottom, const char* HelpTopic,
                                const int* BreakKeys, int* BreakCode, const FarMenuItem* Item,
                                int ItemsNumber);
using FarApiDialog = int(FARAPI*)(int PluginNumber, int X1, int Y1, int X2, int Y2,
                                  const char* HelpTopic, FarDialogItem* Item, int ItemsNumber);
using FarApiMessage = int(FARAPI*)(int PluginNumber, unsigned Flags, const char* HelpTopic,
                                   const char* const* Items, int ItemsNumber, int ButtonsNumber);
using FarApiGetMsg = const char*(FARAPI*)(int PluginNumber, int MsgId);
using FarApiControl = int(FARAPI*)(FarHandle hPlugin, int Command, void* Param);
using FarApiSaveScreen = FarHandle(FARAPI*)(int X1, int Y1, int X2, int Y2);
using FarApiRestoreScreen = void(FARAPI*)(FarHandle hScreen);
using FarApiUnused = void*;
using FarApiViewer = int(FARAPI*)(const char* FileName, const char* Title, int X1, int Y1, int X2,
                                  int Y2, unsigned Flags);

// The host fills this by position, so the order of the fields is fixed and may not be rearranged.
struct PluginStartupInfo {
  int StructSize;
  char ModuleName[260];
  int ModuleNumber;
  const char* RootKey;
  FarApiMenu Menu;
  FarApiDialog Dialog;
  FarApiMessage Message;
  FarApiGetMsg GetMsg;
  FarApiControl Control;
  FarApiSaveScreen SaveScreen;
  FarApiRestoreScreen RestoreScreen;
  // Services that are not called keep an untyped slot, since dropping one would shift those behind
  // it. In a 32-bit build these three take bytes 300 to 311 and put Viewer at 312.
  FarApiUnused GetDirList;
  FarApiUnused GetPluginDirList;
  FarApiUnused FreeDirList;
  FarApiViewer Viewer;
  FarApiUnused Editor;
  FarApiUnused CmpName;
};
FAR_STATIC_SIZE(PluginStartupInfo, 324);

#pragma pack(pop)

// Dialog item types.
enum : int {
  // The gaps are numbers of other host item types; the values are the host's and cannot be
  // renumbered.
  DI_TEXT = 0,
  DI_DOUBLEBOX = 3,
  DI_EDIT = 4,
  DI_FIXEDIT = 6,
  DI_BUTTON = 7,
  DI_CHECKBOX = 8,
  DI_RADIOBUTTON = 9,
};

// Dialog item flags.
enum : unsigned {
  DIF_GROUP = 0x400,
  DIF_CENTERGROUP = 0x4000,
  // Two bits in one constant, 0x10000 and 0x200.
  DIF_BOXCOLOR_SEPARATOR = 0x10200,
  DIF_HISTORY = 0x40000,
};

// Message box and menu flags.
enum : unsigned {
  FMSG_WARNING = 1,
  // The same value as FMSG_WARNING without a clash, as one goes to the Menu service and the other
  // to Message.
  FMENU_SHOWAMPERSAND_AUTOHIGHLIGHT = 1,
};

// OpenPluginInfo flags.
enum : std::uint32_t {
  // Single bits, to be joined with | in OpenPluginInfo::Flags.
  OPIF_USEFILTER = 0x1,
  OPIF_USESORTGROUPS = 0x2,
  OPIF_USEHIGHLIGHTING = 0x4,
  OPIF_ADDDOTS = 0x8,
  OPIF_RAWSELECTION = 0x10,
  OPIF_REALNAMES = 0x20,
  OPIF_SHOWNAMESONLY = 0x40,
  OPIF_FINDFOLDERS = 0x200,
  OPIF_COMPAREFATTIME = 0x400,
  OPIF_EXTERNALGET = 0x800,
};

// Control commands.
enum : int {
  FCTL_GETANOTHERPANELINFO = 2,
  FCTL_UPDATEPANEL = 3,
  FCTL_UPDATEANOTHERPANEL = 4,
  FCTL_REDRAWPANEL = 5,
  FCTL_REDRAWANOTHERPANEL = 6,
};

// Panel types, operation modes, keys and events.
enum : int {
  PTYPE_INFOPANEL = 3,
  // The OPM_ values are bits that can arrive together, so test them with &; PTYPE_INFOPANEL and
  // FE_CLOSE are plain numbers to compare.
  OPM_SILENT = 1,
  OPM_FIND = 2,
  OPM_VIEW = 4,
  // Function key n has code 111 + n, so F8 is 119.
  KEY_F2 = 113,  // virtual-key codes as the host passes them
  KEY_F3 = 114,
  KEY_F8 = 119,
  PKF_SHIFT = 4,
  FE_CLOSE = 3,
};
