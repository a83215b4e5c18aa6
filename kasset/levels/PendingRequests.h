// The pending requests of one tape: gets, puts and new folders, recorded in the order the user
// made them until they are placed with the Arvid software or discarded. This unit keeps them,
// shows them in the panels, turns them into the lines of a request file, names and writes that
// file, and runs Arvid on it with the outcome of its exit code.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "kasset/frame/ConfigU.h"
#include "kasset/frame/LevelU.h"
#include "kasset/host/FARIntf.h"
#include "requests/RequestFile.h"

namespace kasset {

// A file or folder of the tape to be copied into a folder of this machine.
struct PendingGet {
  PluginPanelItem Item;     // the listed item, without the host's texts
  std::string TapeFolder;   // the item's folder on the tape with a final "\" ("" at the root)
  std::string Destination;  // a folder of this machine, with a final "\"
};

// A file or folder of this machine to be written into a folder of the tape.
struct PendingPut {
  PluginPanelItem Item;    // the host's item, without its texts
  std::string Source;      // the folder of this machine it lies in, with a final "\"
  std::string TapeFolder;  // without a final "\" ("" at the root)
};

// A folder to be made on the tape.
struct PendingFolder {
  std::string Name;
  std::string Parent;  // the tape folder it is made in, without a final "\"
};

using PendingRequest = std::variant<PendingGet, PendingPut, PendingFolder>;

class PendingRequests {
 public:
  // panel: the host's handle of the panel, for updating it when the requests go.
  PendingRequests(std::string tapeName, const Settings& settings, FarHandle panel);

  // Record the requests, all or none: a request whose name or folder, as the request line
  // would carry it, cannot stand in a request line is refused with a message naming the
  // text. Items are stored without the host's texts.
  bool AddGets(const std::vector<const PluginPanelItem*>& items, const std::string& tapeFolder,
               const std::string& destination);
  bool AddPuts(const std::vector<const PluginPanelItem*>& items, const std::string& source,
               const std::string& tapeFolder);
  bool AddFolder(const std::string& name, const std::string& parent);

  int Count() const { return static_cast<int>(requests_.size()); }
  // True when a pending new folder has the path (parent "\" name, or the name at the root).
  bool IsPendingFolder(const std::string& path) const;

  // The tape panel's items of the tape folder: the pending puts into it, then the folders to
  // be made in it.
  void AppendPanelItems(PanelItemArray& items, const std::string& tapeFolder) const;
  // The requested files whose destination is the folder `key` (upper case, final "\").
  void AppendRequestedFiles(PanelItemArray& items, const std::string& key) const;

  // The lines of the placing menu (before the cut to the menu's width) and of the request
  // file (without line ends), both in file order: gets, new folders, puts, the dismount line.
  std::vector<std::string> MenuLines() const;
  std::vector<std::string> RequestLines() const;
  // Creates the request file under `path` (never replacing a file of that name). False when
  // it cannot be created.
  bool WriteRequestFile(const std::string& path) const;

  // F2: the placing menu; choosing any line places the whole list.
  void Place();
  // Shift+F2: asks, then forgets every request.
  void Cancel();
  // Forgets every request and has both panels updated and redrawn.
  void Clear();
  // Asked when the panel closes: true when it may close.
  bool CloseQuery();

 private:
  // The lines of the request file before they are formatted, in file order.
  std::vector<requests::Line> RequestLineFields() const;
  // A folder of this machine as the request lines name it.
  std::string FolderForArvid(const std::string& folder) const;
  // Writes the request file and, with Arvid on this machine, runs Arvid on it.
  void Send();
  // Runs Arvid on the request file until it succeeds or the user gives up; the file is
  // deleted afterwards in every case. True when Arvid reported success.
  bool RunArvid(const std::string& path);

  std::string tapeName_;
  const Settings& settings_;
  FarHandle panel_;
  std::vector<PendingRequest> requests_;
};

}  // namespace kasset
