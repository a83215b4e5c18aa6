// The ground every scenario starts from: a fresh folder of its own (tapes, destination,
// source, temporary and request folders), a fresh registry, the plugin library loaded through
// the scripted host, and helpers that play the host's part in a user's steps: opening panels,
// reading what the plugin reports, and handing it panel items back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kasset/host/FARIntf.h"
#include "tests/kasset/harness/HostItems.h"
#include "tests/kasset/harness/ScriptedHost.h"
#include "tests/kasset/scenarios/PluginExports.h"
#include "tests/kasset/support/PanelItems.h"

namespace scenario {

using fixture::Names;
using fixture::SeenItem;

// The Control commands by which the plugin has both panels updated and redrawn, in order.
inline const std::vector<int> kBothPanelsRefreshed = {
    FCTL_UPDATEPANEL, FCTL_REDRAWPANEL, FCTL_UPDATEANOTHERPANEL, FCTL_REDRAWANOTHERPANEL};

struct SeenInfoLine {
  std::string Text, Data;
  bool Separator = false;
};

// The OpenPluginInfo record as the host received it.
struct SeenPanelInfo {
  int StructSize = 0;
  std::uint32_t Flags = 0;
  std::optional<std::string> HostFile, CurDir, Format, PanelTitle;
  std::vector<SeenInfoLine> InfoLines;
  // Labels of the key bar that the plugin set (unset labels are absent).
  std::optional<std::string> F2, ShiftF2, ShiftF3;
  int OtherLabels = 0;  // labels set besides these three
};

using harness::HostItems;

// Fills "%s" placeholders in order, as the expected texts of the language file need.
std::string Fill(const std::string& format, const std::vector<std::string>& args);

// Joins folder and name with the system's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// The names in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder);
std::vector<std::string> FileLines(const std::string& path);  // lines ended by LF or CR LF
std::string FileBytes(const std::string& path);
void WriteText(const std::string& path, const std::string& bytes);
// The read-only attribute (natively: the owner's write permission).
void SetReadOnly(const std::string& path, bool readOnly);

class PluginScenario : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings the scenario needs, stored before Start (SetStartupInfo reads them).
  void Setting(const std::string& name, const std::string& value);
  // Loads the plugin and hands it the startup record.
  void Start();

  FarHandle OpenFromMenu();
  FarHandle OpenOnFile(const std::string& path);  // reads the file's first bytes as the host does
  void Close(FarHandle panel);

  SeenPanelInfo PanelInfoOf(FarHandle panel);
  std::string CurDirOf(FarHandle panel);
  std::vector<SeenItem> List(FarHandle panel, int opMode = 0);
  // The items listed, as host copies, for handing back to GetFiles (all, or those named).
  HostItems ListedItems(FarHandle panel, const std::vector<std::string>& names = {});
  std::vector<SeenItem> VirtualItems(FarHandle panel, const std::string& path, int* result = nullptr);

  int Enter(FarHandle panel, const std::string& dir, int opMode = 0);
  int Key(FarHandle panel, int key, unsigned controlState = 0);
  int CloseEvent(FarHandle panel);
  // GetFiles with the "Delayed" dialog answered: typed destination, or Esc when nothing is given.
  int CopyOut(FarHandle panel, HostItems& items, const std::string& destPath,
              std::optional<std::string> typed, int move = 0, int opMode = 0);
  int CopyIn(FarHandle panel, HostItems& items, const std::string& sourceFolder, int move = 0,
             int opMode = 0);

  // The command line of the simulated Arvid program that ends with the exit code.
  std::string ArvidCommand(int exitCode) const;
  // The lines the simulated Arvid program appended to AVCOMSTR.LOG in the tapes folder.
  std::vector<std::string> ArvidLog() const;

  // Makes a new folder of the scenario's own, named so, the system's temporary folder.
  void UseTemporaryFolder(const std::string& name);
  // Sets a variable of the process environment until the scenario ends.
  void SetEnvironment(const std::string& name, const std::string& value);

  std::string Msg(int number) const { return host_->Msg(number); }
  harness::ScriptedHost& Host() { return *host_; }
  const PluginExports& Api() const { return *exports_; }
  // Message boxes, dialogs, menus and Control calls since the last ClearCalls.
  std::vector<harness::HostCall> Messages() const { return host_->CallsOf("Message"); }
  std::vector<harness::HostCall> Dialogs() const { return host_->CallsOf("Dialog"); }
  std::vector<harness::HostCall> Menus() const { return host_->CallsOf("Menu"); }
  std::vector<int> ControlCommands() const;

  std::string work_;      // the scenario's own folder
  std::string tapes_;     // TapesDirectory
  std::string dest_;      // a destination folder of this machine
  std::string source_;    // a source folder of this machine
  std::string temp_;      // the system's temporary folder while the scenario runs
  std::string requests_;  // the shared request folder of a remote Arvid
  std::string rootKey_;   // the host's registry root for the plugin

 private:
  std::string savedCurrentFolder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;

  std::unique_ptr<harness::ScriptedHost> host_;
  std::unique_ptr<harness::PluginModule> module_;
  std::unique_ptr<PluginExports> exports_;
  std::vector<FarHandle> openPanels_;
};

}  // namespace scenario
