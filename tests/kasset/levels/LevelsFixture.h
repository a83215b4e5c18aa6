// The levels tested in this process: a scripted host's startup record installed as the
// plugin's own, settings of the test's own, a tapes folder built from readable tape
// descriptions, and helpers that play the host's part (listing, handing items back).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kasset/frame/LevelU.h"
#include "kasset/host/FARIntf.h"
#include "kasset/plugin/PluginU.h"
#include "tests/kasset/harness/ScriptedHost.h"
#include "tests/kasset/support/PanelItems.h"
#include "tests/support/Files.h"
#include "tests/support/TdrBuilder.h"

namespace levelstest {

using fixture::Names;
using fixture::SeenItem;

// The Control commands by which the plugin has both panels updated and redrawn, in order.
inline const std::vector<int> kBothPanelsRefreshed = {
    FCTL_UPDATEPANEL, FCTL_REDRAWPANEL, FCTL_UPDATEANOTHERPANEL, FCTL_REDRAWANOTHERPANEL};

// Items the host hands back to the plugin: copies of listed items, or files of this machine.
// Their descriptions are the host's own texts, which the plugin must never keep or free.
class HostItems {
 public:
  void Add(const PluginPanelItem& item);
  void AddLocal(const std::string& name, std::uint32_t attributes,
                const std::string& shortName = "");
  const PluginPanelItem* Data() const { return items_.empty() ? nullptr : items_.data(); }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<PluginPanelItem> items_;
};

// The answer to a dialog of one edit line (item 2): closed by the item, with the text typed.
harness::DialogAnswer EditAnswer(int closedBy, const std::string& typed);

// Entries of a tape description.
fixture::TdrFileRow TapeFile(const std::string& name, std::uint32_t size = 0,
                             std::optional<std::string> description = std::nullopt);
fixture::TdrFolderRow TapeFolder(const std::string& name,
                                 std::vector<fixture::TdrFileRow> files = {},
                                 std::vector<fixture::TdrFolderRow> folders = {},
                                 std::optional<std::string> description = std::nullopt);

// The sample tape: root files README.TXT (described), AVD12345.LOG, AVD12345.TXT; folders
// DOCS (described; MANUAL.DOC described, AVD12345.LOG, subfolder OLD with OLD.TXT), PROGS
// (RUN.EXE), and two sibling folders TWIN, the first holding A, the second B.
fixture::TdrTape SampleTape();

class LevelTest : public ::testing::Test {
 public:
  // A path inside the test's folder in the system's form.
  std::string NativePath(const std::string& relative) const { return scratch_.File(relative); }

 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside the test's folder in the plugin's form ("\" between components).
  std::string PluginPath(const std::string& relative = "") const;
  // Writes tapes\<name> from the description; read-only makes it a tape-mode tape.
  std::string WriteTape(const std::string& fileName, const fixture::TdrTape& tape,
                        bool readOnly = true);

  std::unique_ptr<kasset::TPlugin> OpenFromMenu();
  std::unique_ptr<kasset::TPlugin> OpenOnFile(const std::string& fileName);

  static std::vector<SeenItem> List(kasset::TLevel& level, int opMode = 0);
  static std::vector<SeenItem> Virtual(kasset::TLevel& level, const std::string& path);
  // Host copies of the listed items with these names (all when none are named).
  static HostItems Listed(kasset::TLevel& level, const std::vector<std::string>& names = {});

  harness::ScriptedHost& Host() { return *host_; }
  std::string Msg(int number) const { return host_->Msg(number); }
  std::vector<harness::HostCall> Messages() const { return host_->CallsOf("Message"); }
  // The Control commands since the last ClearCalls, in order.
  std::vector<int> ControlCommands() const;

  fixture::TempFolder scratch_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
  void SetEnvironment(const std::string& name, const std::string& value);
  std::unique_ptr<harness::ScriptedHost> host_;
  PluginStartupInfo info_{};
};

}  // namespace levelstest
