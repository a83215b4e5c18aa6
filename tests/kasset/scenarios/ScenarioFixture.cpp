/*
 * Runs a plugin library through its exported functions against a scripted host, giving each
 * scenario a work folder of its own. SetUp prepares folders, settings and environment; Start then
 * creates the host, the module and the exports, and the panel calls go through these, so they need
 * Start first. Panels that open successfully stay in openPanels_ until Close or TearDown closes
 * them. TearDown turns what the host recorded into test failures, then releases the objects and
 * restores the environment and the current folder. The free functions at the end read and prepare
 * the files that scenarios work with.
 */
#include "tests/kasset/scenarios/ScenarioFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "kasset/platform/Platform.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace scenario {
namespace fs = std::filesystem;

namespace {

int ProcessId() {
#ifdef _WIN32
  return static_cast<int>(GetCurrentProcessId());
#else
  return static_cast<int>(getpid());
#endif
}


// Reads a fixed-size field that may fill all N characters without a closing zero. With N = 4, "ab"
// gives two characters and "abcd" gives all four, and the search never runs past the array.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  const void* zero = std::memchr(field, 0, N);
  return std::string(field, zero ? static_cast<const char*>(zero) - field : N);
}

// Tells apart scenarios of one process; the process id tells apart runs side by side.
int g_scenarioNumber = 0;

}  // namespace

// Puts the arguments in place of "%s" from left to right and copies any other "%" as it is. A
// missing argument leaves nothing, so "%s of %s" with only "a" gives "a of ", and surplus
// arguments are ignored. Inserted text is not scanned again.
std::string Fill(const std::string& format, const std::vector<std::string>& args) {
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < args.size()) text += args[next];
      ++next;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

// An absolute name replaces the folder, as the path operator defines it.
std::string JoinPath(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

// ---- The scenario's ground -----------------------------------------------------------------

void PluginScenario::SetUp() {
  ++g_scenarioNumber;
  std::string id = std::to_string(ProcessId()) + "-" + std::to_string(g_scenarioNumber);
  // The temporary folder is asked for before UseTemporaryFolder redirects it, so work folders
  // don't nest.
  fs::path work = fs::temp_directory_path() / ("kasset-scenario-" + id);
  // Process ids are reused, so a folder left by an earlier run can bear the same name.
  fs::remove_all(work);
  for (const char* folder : {"tapes", "dest", "source", "requests"})
    fs::create_directories(work / folder);
  work_ = work.string();
  tapes_ = (work / "tapes").string();
  dest_ = (work / "dest").string();
  source_ = (work / "source").string();
  requests_ = (work / "requests").string();
  // Kept for TearDown, since CopyIn changes the current folder of the whole process.
  savedCurrentFolder_ = fs::current_path().string();

#ifdef _WIN32
  rootKey_ = "Software\\KassetScenarios\\S" + id;
#else
  // The key is the same for every scenario here, while KASSET_REGISTRY names a path inside the
  // scenario's own work folder.
  rootKey_ = "Software\\FarTest\\Plugins";
  SetEnvironment("KASSET_REGISTRY", (work / "registry").string());
  SetEnvironment("KASSET_CONSOLE_LOG", (work / "console.log").string());
#endif
  UseTemporaryFolder("tmp");
  // Needs rootKey_, because Setting writes beneath it.
  Setting("TapesDirectory", tapes_);
}

// A scenario may call this again for another folder: each call saves the values it replaces, and
// TearDown unwinds them all.
void PluginScenario::UseTemporaryFolder(const std::string& name) {
  temp_ = JoinPath(work_, name);
  fs::create_directories(temp_);
#ifdef _WIN32
  SetEnvironment("TMP", temp_);
  SetEnvironment("TEMP", temp_);
#else
  SetEnvironment("TMPDIR", temp_);
#endif
}

void PluginScenario::TearDown() {
  // Panels are closed while the library is still loaded and before the host is questioned, so
  // faults caused by closing count too. The checks on exports_ and host_ cover a scenario that
  // never called Start.
  if (exports_) {
    for (FarHandle panel : openPanels_) exports_->ClosePlugin(panel);
    openPanels_.clear();
  }
  if (host_) {
    for (const std::string& fault : host_->Faults()) ADD_FAILURE() << "host protocol: " << fault;
    EXPECT_EQ(host_->OpenScreens(), 0) << "screens saved and never restored";
    EXPECT_EQ(host_->UnusedAnswers(), 0u) << "the plugin asked less than the script expected";
  }
  // Released in the reverse of the order in Start: the exports were built from the module, and the
  // plugin was given the host's startup info.
  exports_.reset();
  module_.reset();
  host_.reset();

  std::error_code ignored;
  // The current folder may lie inside the work folder, and Windows won't remove a folder that is
  // current.
  fs::current_path(savedCurrentFolder_, ignored);
  // Goes backwards because a variable may have been set twice. If TMPDIR was A and became B, then
  // C, the saved values are A and B; restoring B first and A last ends at A.
  for (auto it = savedEnvironment_.rbegin(); it != savedEnvironment_.rend(); ++it)
    fixture::SetEnvironment(it->first, it->second);
  savedEnvironment_.clear();
  // Windows refuses to delete read-only files, so the mark is cleared first.
  for (const auto& entry : fs::recursive_directory_iterator(work_, ignored))
    SetReadOnly(entry.path().string(), false);
  fs::remove_all(work_, ignored);
#ifdef _WIN32
  std::string key = rootKey_ + "\\KASSET";
  // RegDeleteKeyA fails on a key that has subkeys, so the inner key goes first.
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, rootKey_.c_str());
#endif
}

void PluginScenario::SetEnvironment(const std::string& name, const std::string& value) {
  savedEnvironment_.emplace_back(name, fixture::GetEnvironment(name));
  fixture::SetEnvironment(name, value);
}

void PluginScenario::Setting(const std::string& name, const std::string& value) {
  // A fatal failure here during SetUp keeps the test body from running.
  ASSERT_TRUE(platform::RegistryWriteText(rootKey_ + "\\KASSET", name, value)) << name;
}

void PluginScenario::Start() {
  host_ = std::make_unique<harness::ScriptedHost>(harness::PluginFile("KassetEng.lng"));
  module_ = std::make_unique<harness::PluginModule>(harness::PluginFile(harness::PluginLibraryName()));
  exports_ = std::make_unique<PluginExports>(*module_);
  // This structure lives only until Start returns, so the pointer handed over is good for the call
  // alone.
  PluginStartupInfo info = host_->StartupInfo(rootKey_);
  exports_->SetStartupInfo(&info);
  // Any message during startup fails the scenario. The calls are then cleared, so later queries
  // see only what the scenario itself caused.
  for (const harness::HostCall& call : host_->CallsOf("Message"))
    ADD_FAILURE() << "SetStartupInfo showed a message: "
                  << (call.Lines.size() > 1 ? call.Lines[1] : std::string());
  host_->ClearCalls();
}

FarHandle PluginScenario::OpenFromMenu() {
  FarHandle panel = exports_->OpenPlugin(0, 0);
  // A failure handle is returned to the caller but not remembered, so TearDown won't try to close
  // it.
  if (!IsFailureHandle(panel)) openPanels_.push_back(panel);
  return panel;
}

FarHandle PluginScenario::OpenOnFile(const std::string& path) {
  // The plugin gets at most the first 128 bytes; a shorter file gives a smaller count, and a
  // missing one gives zero.
  std::string head = FileBytes(path).substr(0, 128);
  char name[260] = {};
  // Cuts the path to 259 characters so that the last zero of the buffer stays.
  std::memcpy(name, path.data(), std::min(path.size(), sizeof name - 1));
  FarHandle panel = exports_->OpenFilePlugin(
      name, reinterpret_cast<const unsigned char*>(head.data()), static_cast<int>(head.size()));
  if (!IsFailureHandle(panel)) openPanels_.push_back(panel);
  return panel;
}

void PluginScenario::Close(FarHandle panel) {
  auto it = std::find(openPanels_.begin(), openPanels_.end(), panel);
  // Forgotten before closing, so TearDown doesn't close the same panel twice.
  if (it != openPanels_.end()) openPanels_.erase(it);
  exports_->ClosePlugin(panel);
}

// Copies the plugin's texts into strings of its own, so the result doesn't depend on the plugin's
// memory. A null pointer becomes an empty optional, which stays distinct from an empty text.
SeenPanelInfo PluginScenario::PanelInfoOf(FarHandle panel) {
  OpenPluginInfo info{};
  exports_->GetOpenPluginInfo(panel, &info);
  auto text = [](const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  SeenPanelInfo seen;
  seen.StructSize = info.StructSize;
  seen.Flags = info.Flags;
  seen.HostFile = text(info.HostFile);
  seen.CurDir = text(info.CurDir);
  seen.Format = text(info.Format);
  seen.PanelTitle = text(info.PanelTitle);
  for (int i = 0; info.InfoLines && i < info.InfoLinesNumber; ++i)
    seen.InfoLines.push_back({FieldText(info.InfoLines[i].Text), FieldText(info.InfoLines[i].Data),
                              info.InfoLines[i].Separator != 0});
  if (info.KeyBar) {
    const KeyBarTitles& bar = *info.KeyBar;
    // Titles are indexed by key number less one, so index 1 is F2 and index 2 is F3.
    seen.F2 = text(bar.Titles[1]);
    seen.ShiftF2 = text(bar.ShiftTitles[1]);
    seen.ShiftF3 = text(bar.ShiftTitles[2]);
    char* const* groups[] = {bar.Titles, bar.CtrlTitles, bar.AltTitles, bar.ShiftTitles,
                             bar.CtrlShiftTitles, bar.AltShiftTitles, bar.CtrlAltTitles};
    // Counts every label in the seven groups of twelve, then takes off the three reported by name.
    // With F2, Shift+F2 and one Alt label set, 3 - 2 leaves 1.
    for (char* const* group : groups)
      for (int key = 0; key < 12; ++key) seen.OtherLabels += group[key] != nullptr;
    seen.OtherLabels -= seen.F2.has_value() + seen.ShiftF2.has_value() + seen.ShiftF3.has_value();
  }
  return seen;
}

std::string PluginScenario::CurDirOf(FarHandle panel) {
  return PanelInfoOf(panel).CurDir.value_or("<none>");
}

std::vector<SeenItem> PluginScenario::List(FarHandle panel, int opMode) {
  PluginPanelItem* items = nullptr;
  int count = 0;
  std::vector<SeenItem> seen;
  // The check is not fatal, so the items are still freed when it fails; with the starting values
  // untouched, the list is empty.
  EXPECT_EQ(exports_->GetFindData(panel, &items, &count, opMode), -1);
  for (int i = 0; i < count; ++i) seen.push_back(fixture::SeenItemOf(items[i]));
  exports_->FreeFindData(panel, items, count);
  return seen;
}

// Picks items in the order of names, not of the listing, taking the first match for each. A name
// that isn't listed is reported and skipped; an empty list of names takes everything.
HostItems PluginScenario::ListedItems(FarHandle panel, const std::vector<std::string>& names) {
  PluginPanelItem* items = nullptr;
  int count = 0;
  HostItems chosen;
  EXPECT_EQ(exports_->GetFindData(panel, &items, &count, 0), -1);
  for (const std::string& wanted : names) {
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
      if (FieldText(items[i].FindData.cFileName) == wanted) {
        chosen.Add(items[i]);
        found = true;
      }
    EXPECT_TRUE(found) << wanted << " is not listed";
  }
  if (names.empty())
    for (int i = 0; i < count; ++i) chosen.Add(items[i]);
  exports_->FreeFindData(panel, items, count);
  return chosen;
}

std::vector<SeenItem> PluginScenario::VirtualItems(FarHandle panel, const std::string& path,
                                                   int* result) {
  PluginPanelItem* items = nullptr;
  int count = 0;
  int answer = exports_->GetVirtualFindData(panel, &items, &count, path.c_str());
  // The answer is handed back unchecked, so a scenario can also test a refusal; callers that don't
  // need it pass null.
  if (result) *result = answer;
  std::vector<SeenItem> seen;
  for (int i = 0; i < count; ++i) seen.push_back(fixture::SeenItemOf(items[i]));
  exports_->FreeVirtualFindData(panel, items, count);
  return seen;
}

int PluginScenario::Enter(FarHandle panel, const std::string& dir, int opMode) {
  return exports_->SetDirectory(panel, dir.c_str(), opMode);
}

int PluginScenario::Key(FarHandle panel, int key, unsigned controlState) {
  return exports_->ProcessKey(panel, key, controlState);
}

int PluginScenario::CloseEvent(FarHandle panel) {
  return exports_->ProcessEvent(panel, FE_CLOSE, nullptr);
}

int PluginScenario::CopyOut(FarHandle panel, HostItems& items, const std::string& destPath,
                            std::optional<std::string> typed, int move, int opMode) {
  // The plugin gets a writable copy of the path, cut to 259 characters; what it writes there is
  // dropped.
  char buffer[260] = {};
  std::memcpy(buffer, destPath.data(), std::min(destPath.size(), sizeof buffer - 1));
  // The answer must be queued before GetFiles, which is when the dialog would ask. If no dialog
  // takes it, TearDown reports it as unused.
  if (typed) {
    harness::DialogAnswer answer;
    answer.ClosedBy = 4;  // the "Delayed" dialog's first button
    answer.Typed[2] = *typed;
    host_->AnswerDialog(answer);
  }
  return exports_->GetFiles(panel, items.Data(), items.Count(), move, buffer, opMode);
}

// The current folder stays changed after the call, until another CopyIn or TearDown. A folder that
// can't be entered throws before the plugin is called.
int PluginScenario::CopyIn(FarHandle panel, HostItems& items, const std::string& sourceFolder,
                           int move, int opMode) {
  // The host makes the folder of the panel the items come from current.
  fs::current_path(sourceFolder);
  return exports_->PutFiles(panel, items.Data(), items.Count(), move, opMode);
}

std::string PluginScenario::ArvidCommand(int exitCode) const {
  std::string program = fixture::ProgramPath("arvidsim");
#ifdef _WIN32
  // The plugin runs the command in the folder that ends the command text at its last "\" or
  // ":", parameters included; a tapes folder among the parameters would become that folder.
  // So the program lies in the tapes folder and writes its log into the folder it runs in.
  std::string copy = JoinPath(tapes_, "arvidsim.exe");
  // Copied on the first call only, since copy_file throws when the target exists.
  if (!fs::exists(copy)) fs::copy_file(program, copy);
  return copy + " -E" + std::to_string(exitCode);
#else
  return program + " -T" + tapes_ + " -E" + std::to_string(exitCode);
#endif
}

std::vector<std::string> PluginScenario::ArvidLog() const {
  // The log is looked for in the tapes folder on either platform; without a log the result is
  // empty.
  return FileLines(JoinPath(tapes_, "AVCOMSTR.LOG"));
}

std::vector<int> PluginScenario::ControlCommands() const {
  std::vector<int> commands;
  for (const harness::HostCall& call : host_->CallsOf("Control")) commands.push_back(call.Command);
  return commands;
}

// Sorted because directory iteration has no set order. A folder that can't be read gives an empty
// list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Accepts both line endings and adds no empty line after a final newline: "a\r\nb\n" gives "a" and
// "b", while "a\n\n" gives "a" and an empty line.
std::vector<std::string> FileLines(const std::string& path) {
  std::string bytes = FileBytes(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Binary mode keeps carriage returns. A file that can't be opened reads as empty, just like one
// without content.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing here brings out write errors that the destructor would swallow; a failed open also
  // ends in this throw.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// A path that can't be queried is left alone without an error.
void SetReadOnly(const std::string& path, bool readOnly) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  attributes = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                        : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  SetFileAttributesA(path.c_str(), attributes);
#else
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return;
  mode_t mode = status.st_mode & 07777;
  // Read-only takes the write bit from everyone, but clearing it gives write back to the owner
  // alone: 0664 becomes 0444, then 0644.
  chmod(path.c_str(), readOnly ? (mode & ~0222u) : (mode | 0200u));
#endif
}

}  // namespace scenario
