// The first level of a panel opened from the host's menus: one folder-like item per TDR file
// of the tapes folder. Each tape keeps its tape level, once entered, for the panel's life, so
// that its pending requests survive browsing elsewhere.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/LevelU.h"
#include "kasset/host/FARIntf.h"
#include "kasset/levels/TapeLevelU.h"

namespace kasset {

struct TTapeItem {
  // The TDR file's find record, with the folder bit added, the tape name as the long name
  // and no short name.
  FarFindData FindData{};
  std::uint8_t DirectAccess = 0;  // 1: the TDR file is not read-only
  std::unique_ptr<TTapeLevel> Level;  // created on the first entry into the tape
};

class TRootLevel : public TLevel {
 public:
  // Lists the tapes folder of the settings once; a missing folder gives an empty list.
  // panel: the host's handle of the panel, handed on to the tapes' levels.
  TRootLevel(const Settings& settings, FarHandle panel);

  void GetOpenPluginInfo(OpenPluginInfo& info, const std::string& panelPath) override;
  bool GetFindData(PluginPanelItem*& items, int& count, int opMode) override;
  // Shift+F3 as every level; F8 with any shift state shows the plugin's information.
  bool ProcessKey(int key, unsigned controlState) override;
  // The requested files of every entered tape whose destination is `path`.
  bool GetVirtualFindData(PluginPanelItem*& items, int& count, const std::string& path) override;

  // Asked when the panel closes: the close query of each entered tape in list order; the
  // first that refuses keeps the panel open. True when it may close.
  bool CloseQuery();

  // The tape of that name (upper case), or null.
  TTapeItem* FindTape(const std::string& tapeName);
  // The tape level of the named tape, loaded on the first call; null when the tape is not
  // listed. A load error is thrown and leaves the tape without a level.
  TTapeLevel* EnterTape(const std::string& tapeName);

 private:
  FarHandle panel_;
  std::map<std::string, std::unique_ptr<TTapeItem>, std::less<>> tapes_;

  // Texts handed to the host by GetOpenPluginInfo; valid until its next call.
  std::string shownCurDir_, shownTitle_, keyLogs_;
  KeyBarTitles keyBar_{};
};

}  // namespace kasset
