// The level that shows the folders and files of one tape from its TDR file, and keeps the
// tape's pending requests (gets, puts, new folders) until they are placed with the Arvid
// software or discarded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kasset/frame/LevelU.h"
#include "kasset/host/FARIntf.h"
#include "tdr/TdrImage.h"

namespace kasset {

class TPlugin;

class TTapeLevel : public TLevel {
 public:
  // The test made on a file the host offers to open: extension ".TDR" in any case, at least
  // 4 bytes given, first dword 116. A missing name is not accepted.
  static bool IsTdrFile(const char* fileName, const unsigned char* data, int dataSize);

  // Loads the TDR file (the path as the host and the settings give it, OEM). Throws tdr::TdrError
  // when the file cannot be read or is damaged; nothing of the level survives then.
  TTapeLevel(TPlugin& plugin, const std::string& tdrPath);

  void GetOpenPluginInfo(OpenPluginInfo& info) override;
  // The path relative to the tape's root, upper case, "" = the root. False (and nothing
  // changes) when no such folder, nor a pending new folder of that path, exists.
  bool SetDirectory(const std::string& path, int opMode) override;
  bool GetFindData(PluginPanelItem*& items, int& count, int opMode) override;
  bool ProcessKey(int key, unsigned controlState) override;
  bool GetFiles(const PluginPanelItem* items, int count, int move, std::string& destPath,
                int opMode) override;
  bool PutFiles(const PluginPanelItem* items, int count, int move, int opMode) override;
  bool MakeDirectory(std::string& name, int opMode) override;
  // Appends the requested files whose destination is exactly the folder `path`.
  bool GetVirtualFindData(PluginPanelItem*& items, int& count, const std::string& path) override;

  // Shift+F2: asks, then forgets every pending request.
  void CancelRequest();
  // Forgets every pending request and has both panels updated and redrawn.
  void ClearRequests();
  // F2: the placing menu; choosing any line sends the whole list. Always false.
  bool PlaceRequest();
  // Writes the request file and, with Arvid on this machine, runs Arvid on it.
  void SendRequests();
  // Creates the request file under `path` (never replacing a file of that name). False when
  // it cannot be created; the caller tells a name taken meanwhile from other failures.
  bool WriteRequestFile(const std::string& path) const;
  // Runs Arvid on the request file until it succeeds or the user gives up; the file is
  // deleted afterwards in every case. True when Arvid reported success.
  bool RunArvid(const std::string& path);
  // Asked when the panel closes: true when it may close.
  bool CloseQuery();

  int PendingCount() const;
  // The lines of the request file for the pending requests, without line ends, in file order.
  std::vector<std::string> RequestLines() const;
  // The lines of the placing menu, in menu order (before the cut to the menu's width).
  std::vector<std::string> MenuLines() const;

  const std::string& TapeName() const { return tapeName_; }
  const std::string& HostFile() const { return hostFile_; }
  bool DirectAccess() const { return directAccess_; }
  const std::string& CurrentFolder() const { return currentFolder_; }
  const tdr::TdrImage& Image() const { return image_; }

 private:
  static constexpr int kInfoLines = 9;

  // One item of the listing from an entry of the image.
  void FillEntryItem(PluginPanelItem& item, const tdr::TdrEntry& entry, int opMode) const;
  bool IsHiddenLog(const tdr::TdrEntry& entry) const;
  // Shows the refusal of a request whose text cannot go into a request line; true when the
  // text is fine.
  static bool AcceptRequestText(const std::string& text);

  TPlugin& plugin_;
  std::string hostFile_;
  std::string tapeName_;
  bool directAccess_ = false;
  std::string currentFolder_;
  tdr::TdrImage image_;

  std::int32_t firstFile_ = 0;        // -1 in a pending new folder
  std::uint32_t folderFileCount_ = 0;
  std::uint32_t folderIndex_ = 0;

  // Pending gets: stored items, the tape folder of each (ending in "\" except at the root)
  // and its destination folder (ending in "\").
  PanelItemArray getItems_;
  std::vector<std::string> getTapeFolders_, getDestinations_;
  // Pending puts: stored items, the source folder (ending in "\") and the tape folder (no
  // trailing "\").
  PanelItemArray putItems_;
  std::vector<std::string> putSources_, putTapeFolders_;
  // Pending new folders: name and parent folder.
  std::vector<std::string> newFolderNames_, newFolderParents_;

  // Texts handed to the host by GetOpenPluginInfo; valid until its next call.
  std::string shownHostFile_, shownCurDir_, shownFormat_, shownTitle_;
  std::array<InfoPanelLine, kInfoLines> infoLines_{};
  std::string keyPlace_, keyCancel_, keyLogs_;
  KeyBarTitles keyBar_{};
};

}  // namespace kasset
