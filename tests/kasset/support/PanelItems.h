// What the host sees of the plugin's panel items: one snapshot per item, its texts copied
// before the plugin's array is released. The level tests and the scenarios alike read the
// items through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kasset/host/FARIntf.h"

namespace fixture {

struct SeenItem {
  std::string Name;  // the long name, up to its zero byte (all 260 bytes at most)
  std::string ShortName;
  std::uint32_t Attributes = 0;
  std::uint64_t Size = 0;       // high and low parts together
  std::uint64_t LastWrite = 0;  // the file time as one number
  std::uint32_t Flags = 0;
  std::optional<std::string> Description;  // nothing for an item without one
};

SeenItem SeenItemOf(const PluginPanelItem& item);
// The snapshots of the array's items, in their order.
std::vector<SeenItem> SeenItems(const PluginPanelItem* items, int count);
// The names of the items, in their order.
std::vector<std::string> Names(const std::vector<SeenItem>& items);

}  // namespace fixture
