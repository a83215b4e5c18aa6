#include "tests/kasset/harness/HostItems.h"

#include <algorithm>
#include <cstring>

namespace harness {

void HostItems::Add(const PluginPanelItem& item) {
  PluginPanelItem copy = item;
  copy.Owner = nullptr;
  copy.CustomColumnData = nullptr;
  copy.CustomColumnNumber = 0;
  // Read through a copy: the record is packed, so no reference may bind to its pointer.
  if (const char* description = item.Description) {
    // The host passes its own copy of the text; the plugin must not keep the pointer.
    descriptions_.push_back(std::make_unique<std::string>(description));
    copy.Description = descriptions_.back()->data();
  }
  items_.push_back(copy);
}

void HostItems::AddLocalFile(const std::string& name, std::uint32_t attributes, std::uint32_t size) {
  PluginPanelItem item{};
  std::memcpy(item.FindData.cFileName, name.data(), std::min(name.size(), sizeof item.FindData.cFileName - 1));
  item.FindData.dwFileAttributes = attributes;
  item.FindData.nFileSizeLow = size;
  items_.push_back(item);
}

void HostItems::Clear() {
  items_.clear();
  descriptions_.clear();
}

}  // namespace harness
