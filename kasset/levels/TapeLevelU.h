// The level that shows the folders and files of one tape from its TDR file, enters its
// folders, and records the copies and new folders the user makes in it as the tape's pending
// requests (PendingRequests), which F2 places and Shift+F2 cancels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/LevelU.h"
#include "kasset/host/FARIntf.h"
#include "kasset/levels/PendingRequests.h"
#include "tdr/TdrImage.h"
#include "tdr/TdrTree.h"

namespace kasset {

class TTapeLevel : public TLevel {
 public:
  // The test made on a file the host offers to open: extension ".TDR" in any case, at least
  // 4 bytes given, first dword 116. A missing name is not accepted.
  static bool IsTdrFile(const char* fileName, const unsigned char* data, int dataSize);

  // Loads the TDR file (the path as the host and the settings give it, OEM). Throws
  // tdr::TdrError when the file cannot be read or is damaged; nothing of the level survives
  // then. panel: the host's handle of the panel that shows the level.
  TTapeLevel(const std::string& tdrPath, const Settings& settings, FarHandle panel);

  TTapeLevel(const TTapeLevel&) = delete;
  TTapeLevel& operator=(const TTapeLevel&) = delete;

  void GetOpenPluginInfo(OpenPluginInfo& info, const std::string& panelPath) override;
  // The path relative to the tape's root, upper case, "" = the root. False (and nothing
  // changes) when no such folder, nor a pending new folder of that path, exists.
  bool SetDirectory(const std::string& path, int opMode);
  bool GetFindData(PluginPanelItem*& items, int& count, int opMode) override;
  bool ProcessKey(int key, unsigned controlState) override;
  bool GetFiles(const PluginPanelItem* items, int count, int move, std::string& destPath,
                int opMode) override;
  bool PutFiles(const PluginPanelItem* items, int count, int move, int opMode) override;
  bool MakeDirectory(std::string& name, int opMode) override;
  // Appends the requested files whose destination is exactly the folder `path`.
  bool GetVirtualFindData(PluginPanelItem*& items, int& count, const std::string& path) override;
  // Asked when the panel closes: true when it may close.
  bool CloseQuery() { return requests_.CloseQuery(); }

  PendingRequests& Requests() { return requests_; }
  const PendingRequests& Requests() const { return requests_; }
  const std::string& TapeName() const { return tapeName_; }
  bool DirectAccess() const { return directAccess_; }
  const std::string& CurrentFolder() const { return currentFolder_; }
  const tdr::TdrImage& Image() const { return image_; }

 private:
  static constexpr int kInfoLines = 9;

  // One item of the listing from an entry of the image.
  void FillEntryItem(PluginPanelItem& item, const tdr::TdrEntry& entry, int opMode) const;

  std::string tdrPath_;
  std::string tapeName_;
  bool directAccess_ = false;
  std::string currentFolder_;
  tdr::TdrImage image_;
  tdr::TdrTree tree_;  // of image_

  bool onTape_ = true;  // false in a pending new folder
  std::uint32_t folderIndex_ = tdr::TdrTree::kRoot;

  PendingRequests requests_;

  // Texts handed to the host by GetOpenPluginInfo; valid until its next call.
  std::string shownHostFile_, shownCurDir_, shownFormat_, shownTitle_;
  std::array<InfoPanelLine, kInfoLines> infoLines_{};
  std::string keyPlace_, keyCancel_, keyLogs_;
  KeyBarTitles keyBar_{};
};

}  // namespace kasset
