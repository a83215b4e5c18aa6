// The base of every level a panel shows (the tape list, one tape), and the one way item
// arrays handed to the host are allocated and released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kasset/frame/ConfigU.h"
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
// A copy of the record without references to texts it does not own (description, owner,
// custom columns), so that whoever keeps it never reads or frees a text of the host's.
PluginPanelItem WithoutHostTexts(const PluginPanelItem& source);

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

// Copies the text into a fixed text field of a host record (fieldSize bytes): cut to
// fieldSize - 1 bytes and ended by a zero byte.
void CopyToField(char* field, std::size_t fieldSize, const std::string& text);
// Sets a file time of a host record from a 64-bit file time.
void SetFileTime(FarFileTime& time, std::uint64_t value);

// Appends the records of `more` to the array handed in with its count (as GetVirtualFindData
// gathers the requested files of several tapes into one array).
void AppendPanelItems(PluginPanelItem*& items, int& count, PanelItemArray&& more);

// Opens the host's viewer on the file; with onlyIfExists, nothing happens for a file that
// does not exist.
void ViewFile(const std::string& fileName, bool onlyIfExists);

// One level of a panel. Each operation serves the host entry point of the same name; texts
// are OEM, paths inside the level upper case with "\" between components ("" = the top).
// The settings are the module's, read at each use, so that a change takes effect at once.
class TLevel {
 public:
  explicit TLevel(const Settings& settings) : settings_(settings) {}
  virtual ~TLevel() = default;
  TLevel(const TLevel&) = delete;
  TLevel& operator=(const TLevel&) = delete;

  // panelPath is the panel's path inside the plugin, which the host shows as its folder.
  virtual void GetOpenPluginInfo(OpenPluginInfo& info, const std::string& panelPath) = 0;
  // Items are allocated in the scheme above; the host gives them back to FreePanelItems.
  virtual bool GetFindData(PluginPanelItem*& items, int& count, int opMode) = 0;
  // Default: Shift+F3 shows the Arvid command log and, when present, the Arvid report.
  virtual bool ProcessKey(int key, unsigned controlState);
  virtual bool PutFiles(const PluginPanelItem* items, int count, int move, int opMode);
  // destPath is the host's destination folder (a buffer the caller writes back).
  virtual bool GetFiles(const PluginPanelItem* items, int count, int move, std::string& destPath,
                        int opMode);
  // Appends to the array and count handed in (empty at the first level asked).
  virtual bool GetVirtualFindData(PluginPanelItem*& items, int& count, const std::string& path);
  // name is the host's buffer of the new folder's name; the level may change it so that the
  // host finds the folder it made (the caller writes it back).
  virtual bool MakeDirectory(std::string& name, int opMode);

 protected:
  const Settings& settings_;
};

}  // namespace kasset
