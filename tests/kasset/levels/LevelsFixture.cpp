/*
 * Supplies the surroundings in which tests run the plugin's levels without the real host: a
 * scratch folder, redirected environment variables, a scripted host and sample tapes. SetUp
 * redirects the environment, then creates the host, stores its startup record and resets the
 * settings. TearDown first checks what the host noticed, then detaches the plugin, destroys the
 * host and restores the environment. The listing helpers ask a level for its items, copy what the
 * test needs and give the array back through FreePanelItems, so tests never hold the plugin's
 * memory.
 */
#include "tests/kasset/levels/LevelsFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kasset/frame/ConfigU.h"
#include "kasset/host/HostRoutines.h"
#include "tests/support/Environment.h"

namespace levelstest {

namespace {

// A text of the host's own that a listed item's description points to in host copies.
char g_hostDescription[] = "the host's own description";

// Cuts a longer text to size - 1 bytes and fills the rest with zeros, so the field is always
// terminated. The size must be at least 1, or size - 1 would wrap around.
void CopyName(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

// The description is redirected to a text owned here, so it stays valid after Listed has freed the
// plugin's array. Null stays null, which keeps items with and without a description apart.
void HostItems::Add(const PluginPanelItem& item) {
  PluginPanelItem copy = item;
  copy.Description = item.Description ? g_hostDescription : nullptr;
  items_.push_back(copy);
}

// Builds an item that no level has listed; the fields not set here are zero.
void HostItems::AddLocal(const std::string& name, std::uint32_t attributes,
                         const std::string& shortName) {
  PluginPanelItem item{};
  CopyName(item.FindData.cFileName, sizeof item.FindData.cFileName, name);
  CopyName(item.FindData.cAlternateFileName, sizeof item.FindData.cAlternateFileName, shortName);
  item.FindData.dwFileAttributes = attributes;
  item.Description = g_hostDescription;
  items_.push_back(item);
}

// The text goes to item 2, so this fits only dialogs that have their edit field at that index.
harness::DialogAnswer EditAnswer(int closedBy, const std::string& typed) {
  harness::DialogAnswer answer;
  answer.ClosedBy = closedBy;
  answer.Typed[2] = typed;
  return answer;
}

fixture::TdrFileRow TapeFile(const std::string& name, std::uint32_t size,
                             std::optional<std::string> description) {
  fixture::TdrFileRow file;
  file.Name = name;
  file.Size = size;
  file.Description = std::move(description);
  return file;
}

fixture::TdrFolderRow TapeFolder(const std::string& name,
                                 std::vector<fixture::TdrFileRow> files,
                                 std::vector<fixture::TdrFolderRow> folders,
                                 std::optional<std::string> description) {
  fixture::TdrFolderRow folder;
  folder.Name = name;
  folder.Files = std::move(files);
  folder.Folders = std::move(folders);
  folder.Description = std::move(description);
  return folder;
}

// Names repeat on this tape: AVD12345.LOG lies in the root with size 10 and in DOCS with size 30,
// and two root folders are called TWIN, told apart only by their subfolder A or B. A name alone
// therefore does not identify an item.
fixture::TdrTape SampleTape() {
  fixture::TdrTape tape;
  tape.Root.Files = {TapeFile("README.TXT", 1500, "Read me first"), TapeFile("AVD12345.LOG", 10),
                     TapeFile("AVD12345.TXT", 20)};
  tape.Root.Folders = {
      TapeFolder("DOCS", {TapeFile("MANUAL.DOC", 2048, "The manual"), TapeFile("AVD12345.LOG", 30)},
                 {TapeFolder("OLD", {TapeFile("OLD.TXT", 1)})}, "Documents"),
      TapeFolder("PROGS", {TapeFile("RUN.EXE", 4096)}),
      TapeFolder("TWIN", {}, {TapeFolder("A")}),
      TapeFolder("TWIN", {}, {TapeFolder("B")}),
  };
  return tape;
}

void LevelTest::SetUp() {
  std::filesystem::create_directories(scratch_.File("tapes"));
  std::filesystem::create_directories(scratch_.File("temp"));
  // These calls go to LevelTest::SetEnvironment, which notes the old value for TearDown; calling
  // the fixture function directly would leave the change behind for later tests.
  SetEnvironment("KASSET_REGISTRY", scratch_.File("registry"));
  SetEnvironment("KASSET_CONSOLE_LOG", scratch_.File("console.log"));
  // Request files for Arvid on this machine go to the temporary folder: this test's own.
  SetEnvironment("TMPDIR", scratch_.File("temp"));
  SetEnvironment("TMP", scratch_.File("temp"));
  SetEnvironment("TEMP", scratch_.File("temp"));

  host_ = std::make_unique<harness::ScriptedHost>(harness::PluginFile("KassetEng.lng"));
  info_ = host_->StartupInfo("Software\\KassetLevelTest");
  kasset::StoreStartupInfo(&info_);
  // The assignment replaces the whole object, including what an earlier test left in it, so the
  // tape folder has to be set after it.
  kasset::Config() = kasset::Settings{};
  kasset::Config().TapesDirectory = PluginPath("tapes");
}

void LevelTest::TearDown() {
  // EXPECT and not ASSERT, so the cleanup below runs after a failure too. The streamed front() is
  // evaluated only when the check fails, which means there is at least one fault.
  EXPECT_TRUE(host_->Faults().empty()) << host_->Faults().front();
  EXPECT_EQ(host_->OpenScreens(), 0);
  EXPECT_EQ(host_->UnusedAnswers(), 0u) << "the script was not used up";
  // The stored record leads to the host's services and root key text, so an empty one takes its
  // place before the host is destroyed.
  const PluginStartupInfo none{};
  kasset::StoreStartupInfo(&none);
  host_.reset();
  // Backwards, so a variable set twice ends with its first value: if A and then B were saved for
  // it, B is put back first and A last.
  for (auto it = savedEnvironment_.rbegin(); it != savedEnvironment_.rend(); ++it)
    fixture::SetEnvironment(it->first, it->second);
}

// The old value has to be read before the new one overwrites it.
void LevelTest::SetEnvironment(const std::string& name, const std::string& value) {
  savedEnvironment_.emplace_back(name, fixture::GetEnvironment(name));
  fixture::SetEnvironment(name, value);
}

// Gives the form handed to the plugin, with backslashes. Code here that touches the disk itself
// uses scratch_.File and keeps the system's own form.
std::string LevelTest::PluginPath(const std::string& relative) const {
  std::string path = relative.empty() ? scratch_.Path() : scratch_.File(relative);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string LevelTest::WriteTape(const std::string& fileName, const fixture::TdrTape& tape,
                                 bool readOnly) {
  const std::string path = scratch_.File("tapes/" + fileName);
  fixture::WriteTdr(path, tape);
  if (readOnly) {
    namespace fs = std::filesystem;
    // Removes the write bits only after the tape is written, and leaves the other permissions
    // alone.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  return PluginPath("tapes/" + fileName);
}

std::unique_ptr<kasset::TPlugin> LevelTest::OpenFromMenu() {
  return std::make_unique<kasset::TPlugin>();
}

std::unique_ptr<kasset::TPlugin> LevelTest::OpenOnFile(const std::string& fileName) {
  return std::make_unique<kasset::TPlugin>(PluginPath("tapes/" + fileName));
}

std::vector<SeenItem> LevelTest::List(kasset::TLevel& level, int opMode) {
  PluginPanelItem* items = nullptr;
  int count = -1;
  EXPECT_TRUE(level.GetFindData(items, count, opMode));
  std::vector<SeenItem> seen;
  // Taken while the array still exists, as FreePanelItems releases it right after the loop.
  for (int i = 0; i < count; ++i) seen.push_back(fixture::SeenItemOf(items[i]));
  kasset::FreePanelItems(items, count);
  return seen;
}

std::vector<SeenItem> LevelTest::Virtual(kasset::TLevel& level, const std::string& path) {
  PluginPanelItem* items = nullptr;
  int count = 0;
  EXPECT_TRUE(level.GetVirtualFindData(items, count, path));
  std::vector<SeenItem> seen;
  for (int i = 0; i < count; ++i) seen.push_back(fixture::SeenItemOf(items[i]));
  kasset::FreePanelItems(items, count);
  return seen;
}

HostItems LevelTest::Listed(kasset::TLevel& level, const std::vector<std::string>& names) {
  PluginPanelItem* items = nullptr;
  int count = 0;
  EXPECT_TRUE(level.GetFindData(items, count, 0));
  HostItems chosen;
  // An empty list becomes one pass with an empty name, which matches each item. Otherwise the
  // result follows the order of names: "TWIN" on the sample tape's root adds both folders, a name
  // given twice adds its items twice, and an unknown one adds nothing.
  for (const std::string& name : names.empty() ? std::vector<std::string>{""} : names) {
    for (int i = 0; i < count; ++i)
      if (name.empty() || name == items[i].FindData.cFileName) chosen.Add(items[i]);
  }
  kasset::FreePanelItems(items, count);
  return chosen;
}

// In the order the plugin sent them, so a test can compare the whole sequence.
std::vector<int> LevelTest::ControlCommands() const {
  std::vector<int> commands;
  for (const harness::HostCall& call : host_->CallsOf("Control")) commands.push_back(call.Command);
  return commands;
}

}  // namespace levelstest
