/*
 * Copies the plugin's packed panel items into snapshots that own their texts, so that a test can
 * still compare them once the plugin's array is gone.
 */
#include "tests/kasset/support/PanelItems.h"

#include <cstring>

namespace fixture {

namespace {

// The text of a fixed field up to its zero byte, never past the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // A name that fills the whole field has no zero byte; then all N bytes are taken.
  const void* zero = std::memchr(field, 0, N);
  return std::string(field, zero ? static_cast<const char*>(zero) - field : N);
}

std::uint64_t FileTimeValue(const FarFileTime& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

SeenItem SeenItemOf(const PluginPanelItem& item) {
  SeenItem seen;
  seen.Name = FieldText(item.FindData.cFileName);
  seen.ShortName = FieldText(item.FindData.cAlternateFileName);
  seen.Attributes = item.FindData.dwFileAttributes;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
  // give 4,294,967,301.
  seen.Size =
      (static_cast<std::uint64_t>(item.FindData.nFileSizeHigh) << 32) | item.FindData.nFileSizeLow;
  seen.LastWrite = FileTimeValue(item.FindData.ftLastWriteTime);
  seen.Flags = item.Flags;
  const char* description = item.Description;  // the record is packed: no reference into it
  // A null pointer leaves Description without a value, while an empty text is kept as an empty
  // string.
  if (description) seen.Description = std::string(description);
  return seen;
}

std::vector<SeenItem> SeenItems(const PluginPanelItem* items, int count) {
  std::vector<SeenItem> seen;
  // A null array gives an empty list whatever the count says.
  for (int i = 0; items != nullptr && i < count; ++i) seen.push_back(SeenItemOf(items[i]));
  return seen;
}

std::vector<std::string> Names(const std::vector<SeenItem>& items) {
  std::vector<std::string> names;
  for (const SeenItem& item : items) names.push_back(item.Name);
  return names;
}

}  // namespace fixture
