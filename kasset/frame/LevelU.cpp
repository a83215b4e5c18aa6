/*
 * Builds, grows, joins and frees the item arrays given to the host, fills fixed fields of their
 * records, and supplies the default behaviour of a panel level. Records move by plain memory copy,
 * so a Description pointer travels with its record and must end up with one owner. The array class
 * keeps that rule by emptying whichever side gives its records away, and its destructor frees
 * whatever was not released.
 */
#include "kasset/frame/LevelU.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "kasset/host/HostRoutines.h"
#include "kasset/platform/Platform.h"

namespace kasset {

PluginPanelItem* AllocPanelItems(int count) {
  return count > 0 ? new PluginPanelItem[static_cast<std::size_t>(count)]() : nullptr;
}

char* AllocText(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void FreePanelItems(PluginPanelItem* items, int count) {
  if (items == nullptr) return;
  // The count must be the one the array was handed out with: a smaller one leaks texts, a larger
  // one reads past the block.
  for (int i = 0; i < count; ++i) delete[] items[i].Description;
  delete[] items;
}

void CopyPanelItem(const PluginPanelItem& source, PluginPanelItem& destination) {
  std::memcpy(&destination, &source, sizeof destination);
}

PluginPanelItem WithoutHostTexts(const PluginPanelItem& source) {
  PluginPanelItem copy;
  CopyPanelItem(source, copy);
  copy.Description = nullptr;
  copy.Owner = nullptr;
  copy.CustomColumnData = nullptr;
  copy.CustomColumnNumber = 0;
  return copy;
}

// A null array counts as empty whatever the count says. Capacity equals the count, so the first
// addition to an array taken over reallocates.
PanelItemArray::PanelItemArray(PluginPanelItem* items, int count)
    : items_(items), count_(items ? std::max(count, 0) : 0), capacity_(count_) {}

PanelItemArray::~PanelItemArray() { FreePanelItems(items_, count_); }

PanelItemArray::PanelItemArray(PanelItemArray&& other) noexcept
    : items_(std::exchange(other.items_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PanelItemArray& PanelItemArray::operator=(PanelItemArray&& other) noexcept {
  if (this != &other) {
    FreePanelItems(items_, count_);
    items_ = std::exchange(other.items_, nullptr);
    count_ = std::exchange(other.count_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void PanelItemArray::Grow(int capacity) {
  // The new block is allocated before anything is changed, so a failed allocation leaves the array
  // as it was. The capacity passed must not be below the count, or the copy would overrun the new
  // block.
  PluginPanelItem* grown = AllocPanelItems(capacity);
  if (count_ > 0) std::memcpy(grown, items_, sizeof(PluginPanelItem) * count_);
  delete[] items_;  // the texts moved along with the records
  items_ = grown;
  capacity_ = capacity;
}

void PanelItemArray::Reserve(int capacity) {
  if (capacity > capacity_) Grow(capacity);
}

PluginPanelItem& PanelItemArray::Add() {
  // Capacity goes 0, 16, 32, 64; the minimum of 16 is what gets an empty array started, since
  // doubling zero stays zero.
  if (count_ == capacity_) Grow(std::max(16, capacity_ * 2));
  return items_[count_++];  // zero-filled by the allocation
}

PluginPanelItem& PanelItemArray::AddCopy(const PluginPanelItem& source) {
  PluginPanelItem& item = Add();
  item = WithoutHostTexts(source);
  return item;
}

void PanelItemArray::Append(PanelItemArray&& other) {
  // Appending an array to itself has to stop here, because the code below frees the other array's
  // block.
  if (&other == this || other.count_ == 0) return;
  // Growing comes first because it can throw; until then each array still owns its own records.
  Reserve(count_ + other.count_);
  std::memcpy(items_ + count_, other.items_, sizeof(PluginPanelItem) * other.count_);
  count_ += other.count_;
  delete[] other.items_;  // its texts now belong to this array
  other.items_ = nullptr;
  other.count_ = 0;
  other.capacity_ = 0;
}

void PanelItemArray::Release(PluginPanelItem*& items, int& count) {
  // Space may be reserved with no records added; that block is freed here, as the caller receives
  // null and would have nothing to free.
  if (count_ == 0) {
    delete[] items_;
    items = nullptr;
  } else {
    items = items_;
  }
  count = count_;
  items_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

void CopyToField(char* field, std::size_t fieldSize, const std::string& text) {
  // The field size must be at least 1, because the subtraction is unsigned. Ten bytes of text in
  // an 8-byte field leave 7 bytes and a zero at index 7.
  const std::size_t length = std::min(text.size(), fieldSize - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

void SetFileTime(FarFileTime& time, std::uint64_t value) {
  time.dwLowDateTime = static_cast<std::uint32_t>(value);
  time.dwHighDateTime = static_cast<std::uint32_t>(value >> 32);
}

void AppendPanelItems(PluginPanelItem*& items, int& count, PanelItemArray&& more) {
  // The caller's pointer and count are cleared as the array takes over. If appending throws, the
  // destructor frees the old records and the caller is left with null and 0, not a dangling
  // pointer.
  PanelItemArray all(std::exchange(items, nullptr), std::exchange(count, 0));
  all.Append(std::move(more));
  all.Release(items, count);
}

void ViewFile(const std::string& fileName, bool onlyIfExists) {
  if (onlyIfExists) {
    const std::uint32_t attributes = platform::FileAttributes(fileName);
    if (attributes == platform::kInvalidAttributes || (attributes & platform::kAttrDirectory))
      return;
  }
  if (Host().Viewer) Host().Viewer(fileName.c_str(), nullptr, 0, 0, -1, -1, 0);
}

bool TLevel::ProcessKey(int key, unsigned controlState) {
  // The control state is compared as a whole, so Shift together with another control key is not
  // handled here.
  if (key != KEY_F3 || controlState != PKF_SHIFT) return false;
  const std::string& tapesDirectory = settings_.TapesDirectory;
  ViewFile(tapesDirectory + "\\AVCOMSTR.LOG", false);
  ViewFile(tapesDirectory + "\\Arvid.RPT", true);
  return true;
}

// This and the defaults below report false and leave their arguments untouched, for levels that do
// not support the operation.
bool TLevel::PutFiles(const PluginPanelItem*, int, int, int) { return false; }

bool TLevel::GetFiles(const PluginPanelItem*, int, int, std::string&, int) { return false; }

bool TLevel::GetVirtualFindData(PluginPanelItem*&, int&, const std::string&) { return false; }

bool TLevel::MakeDirectory(std::string&, int) { return false; }

}  // namespace kasset
