// The base of every level a panel shows (the tape list, one tape), and the one way item
// arrays handed to the host are allocated and released.
#pragma once

#include <string>

#include "kasset/host/FARIntf.h"

namespace kasset {

// Item arrays handed to the host: one block of records from AllocPanelItems (or a
// PanelItemArray), each record's Description either null or a text from AllocText. The host
// gives every array back to FreePanelItems, whichever level made it.
PluginPanelItem* AllocPanelItems(int count);  // zero-filled; null for a count of 0 or less
char* AllocText(const std::string& text);     // a zero-terminated copy of its own
void FreePanelItems(PluginPanelItem* items, int count);  // null or a count of 0: nothing
// Copies the whole record; the Description pointer is copied, not the text it points to.
void CopyPanelItem(const PluginPanelItem& source, PluginPanelItem& destination);
// Replaces the item's Description (freeing the one it held) by a copy of the text. Only for
// records of an array of this scheme.
void SetDescription(PluginPanelItem& item, const std::string& text);

// Builds an item array of this scheme, growing as items are added. It owns its records and
// their texts until Release hands them over.
class PanelItemArray {
 public:
  PanelItemArray() = default;
  // Takes over an array of this scheme with its count, to append to it.
  PanelItemArray(PluginPanelItem* items, int count);
  ~PanelItemArray();
  PanelItemArray(PanelItemArray&& other) noexcept;
  PanelItemArray& operator=(PanelItemArray&& other) noexcept;
  PanelItemArray(const PanelItemArray&) = delete;
  PanelItemArray& operator=(const PanelItemArray&) = delete;

  void Reserve(int capacity);
  // A new zero-filled record at the end. The reference lasts until the next addition.
  PluginPanelItem& Add();
  // A new record copied from the source with its text references (description, owner,
  // custom columns) cleared, so that the array never frees a text it did not allocate.
  PluginPanelItem& AddCopy(const PluginPanelItem& source);
  // Moves the other array's records, with their texts, to the end of this one.
  void Append(PanelItemArray&& other);

  int Count() const { return count_; }
  PluginPanelItem& operator[](int index) { return items_[index]; }
  const PluginPanelItem& operator[](int index) const { return items_[index]; }

  // Hands the records over (null and 0 when empty); the array is empty afterwards.
  void Release(PluginPanelItem*& items, int& count);

 private:
  void Grow(int capacity);

  PluginPanelItem* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

// Appends the records of `more` to the array handed in with its count (as GetVirtualFindData
// gathers the requested files of several tapes into one array).
void AppendPanelItems(PluginPanelItem*& items, int& count, PanelItemArray&& more);

// Opens the host's viewer on the file; with onlyIfExists, nothing happens for a file that
// does not exist.
void ViewFile(const std::string& fileName, bool onlyIfExists);

// One level of a panel. Each operation serves the host entry point of the same name; texts
// are OEM, paths inside the level upper case with "\" between components ("" = the top).
class TLevel {
 public:
  TLevel() = default;
  virtual ~TLevel() = default;
  TLevel(const TLevel&) = delete;
  TLevel& operator=(const TLevel&) = delete;

  virtual void GetOpenPluginInfo(OpenPluginInfo& info) = 0;
  virtual bool SetDirectory(const std::string& dir, int opMode);  // default: false
  // Items are allocated in the scheme above; the host releases them through FreeFindData.
  virtual bool GetFindData(PluginPanelItem*& items, int& count, int opMode) = 0;
  virtual void FreeFindData(PluginPanelItem* items, int count);  // FreePanelItems
  // Default: Shift+F3 shows the Arvid command log and, when present, the Arvid report.
  virtual bool ProcessKey(int key, unsigned controlState);
  virtual bool PutFiles(const PluginPanelItem* items, int count, int move, int opMode);
  // destPath is the host's destination folder (a buffer the caller writes back).
  virtual bool GetFiles(const PluginPanelItem* items, int count, int move, std::string& destPath,
                        int opMode);
  // Appends to the array and count handed in (empty at the first level asked).
  virtual bool GetVirtualFindData(PluginPanelItem*& items, int& count, const std::string& path);
  virtual void FreeVirtualFindData(PluginPanelItem* items, int count);  // FreePanelItems
  // name is the host's buffer of the new folder's name; the level may change it so that the
  // host finds the folder it made (the caller writes it back).
  virtual bool MakeDirectory(std::string& name, int opMode);
};

}  // namespace kasset
