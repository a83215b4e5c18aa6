// Panel items as the host keeps them: copies of the records the plugin handed over, with
// texts of the host's own, and items of files of this machine, as the host hands them back
// when copying into a panel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kasset/host/FARIntf.h"

namespace harness {

class HostItems {
 public:
  // A copy of the plugin's record: no reference to the plugin's texts is kept (owner, custom
  // columns), and the description is the host's own copy of the text.
  void Add(const PluginPanelItem& item);
  // An item of a file of this machine.
  void AddLocalFile(const std::string& name, std::uint32_t attributes, std::uint32_t size);
  void Clear();

  PluginPanelItem* Data() { return items_.empty() ? nullptr : items_.data(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const PluginPanelItem& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<PluginPanelItem> items_;
  std::vector<std::unique_ptr<std::string>> descriptions_;
};

}  // namespace harness
