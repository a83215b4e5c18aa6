// Times entering a folder of a large tape and listing it (SetDirectory, GetFindData,
// FreeFindData) through the loaded plugin's exports, for the tape's largest folder and for
// its deepest path. The tape is built at three scales (a quarter, a half and the whole of
// 200,000 files in 20,000 folders) so that the growth of the cost can be read off: it should
// grow with the folder table and the listed folder's entries, and no faster.
//
// "enter" is SetDirectory from the tape list straight to the folder (the tape already loaded);
// "list" is GetFindData and FreeFindData of that folder; "load+enter" is the first entry of a
// panel, which loads the TDR file. The largest folder holds 15,000, 30,000 and 60,000 files
// at the three scales (a folder's file count is a 16-bit word in the file).
//
// Usage: kasset_bench [repetitions]   (default 25; the median of the repetitions is shown)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kasset/platform/Platform.h"
#include "tests/kasset/harness/ScriptedHost.h"
#include "tests/kasset/scenarios/PluginExports.h"

namespace {

namespace fs = std::filesystem;

// ---- The tape ------------------------------------------------------------------------------

struct TapeShape {
  int Files = 200000;       // in the whole file table
  int Folders = 20000;      // folder records, the root included
  int ChainDepth = 60;      // D01\D02\...\D60: the deepest path (its text stays below 255)
  int BigFolderFiles = 0;   // files of the folder BIG, the largest one (a count is a word)
  int SubfoldersPerGroup = 199;
};

struct FolderPlan {
  std::uint16_t Depth;
  std::string Name;  // 8.3, upper case
  int Files;
};

void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  PutU16(bytes, at, value & 0xFFFF);
  PutU16(bytes, at + 2, value >> 16);
}

// A 32-byte entry at the offset: the name split into its 8.3 fields, padded with spaces.
void PutEntry(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& name,
              std::uint8_t attributes, std::uint32_t descriptionOffset, std::uint32_t size) {
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::memset(&bytes[at], ' ', 11);
  std::memcpy(&bytes[at], base.data(), std::min<std::size_t>(base.size(), 8));
  std::memcpy(&bytes[at + 8], extension.data(), std::min<std::size_t>(extension.size(), 3));
  bytes[at + 11] = attributes;
  PutU32(bytes, at + 16, descriptionOffset);
  PutU16(bytes, at + 22, (12u << 11) | (30u << 5));                  // 12:30:00
  PutU16(bytes, at + 24, ((2003u - 1980u) << 9) | (5u << 5) | 17u);  // 17.05.2003
  PutU32(bytes, at + 28, size);
}

// Groups G0001... of S00001... subfolders (most of the table, files spread over them), then
// the chain D01\...\Dnn, then BIG with its own many files. The two timed folders come last in
// the table, so entering them walks the whole table.
std::vector<FolderPlan> PlanFolders(const TapeShape& shape) {
  std::vector<FolderPlan> plan;
  plan.push_back({0, "", 10});
  int groupFolders = shape.Folders - 2 - shape.ChainDepth;
  int spreadFiles = shape.Files - 10 - (shape.ChainDepth - 1) * 2 - 50 - shape.BigFolderFiles;
  std::vector<std::size_t> leaves;
  char name[16];
  for (int group = 1; groupFolders > 0; ++group) {
    std::snprintf(name, sizeof name, "G%04d", group);
    plan.push_back({1, name, 0});
    --groupFolders;
    int subfolders = std::min(groupFolders, shape.SubfoldersPerGroup);
    for (int sub = 1; sub <= subfolders; ++sub) {
      std::snprintf(name, sizeof name, "S%05d", sub);
      leaves.push_back(plan.size());
      plan.push_back({2, name, 0});
    }
    groupFolders -= subfolders;
  }
  for (std::size_t i = 0; i < leaves.size(); ++i)
    plan[leaves[i]].Files = spreadFiles / static_cast<int>(leaves.size()) +
                            (static_cast<int>(i) < spreadFiles % static_cast<int>(leaves.size()));
  for (int depth = 1; depth <= shape.ChainDepth; ++depth) {
    std::snprintf(name, sizeof name, "D%02d", depth);
    plan.push_back({static_cast<std::uint16_t>(depth), name, depth == shape.ChainDepth ? 50 : 2});
  }
  plan.push_back({1, "BIG", shape.BigFolderFiles});
  return plan;
}

// Writes the TDR file: head, file table, folder table, descriptions (every eighth file has one).
void WriteTape(const std::string& path, const TapeShape& shape) {
  std::vector<FolderPlan> plan = PlanFolders(shape);
  std::size_t files = 0;
  for (const FolderPlan& folder : plan) files += static_cast<std::size_t>(folder.Files);
  const std::size_t fileTable = 116;
  const std::size_t dirTable = fileTable + 32 * files;
  const std::size_t descriptions = dirTable + 40 * plan.size();
  std::vector<std::uint8_t> bytes(descriptions, 0);
  std::vector<std::uint8_t> area;

  std::size_t entry = 0;
  char name[16];
  for (std::size_t k = 0; k < plan.size(); ++k) {
    std::size_t record = dirTable + 40 * k;
    PutU16(bytes, record, plan[k].Depth);
    PutEntry(bytes, record + 2, plan[k].Name, 0x10, 0, 0);
    PutU16(bytes, record + 38, static_cast<std::uint32_t>(plan[k].Files));
    for (int f = 0; f < plan[k].Files; ++f, ++entry) {
      std::uint32_t description = 0;
      if (entry % 8 == 0) {
        std::string text = "Description of file " + std::to_string(entry);
        description = static_cast<std::uint32_t>(area.size() + 1);
        area.push_back(static_cast<std::uint8_t>(text.size()));
        area.push_back(0);
        area.insert(area.end(), text.begin(), text.end());
      }
      if (k == 0 && f == 0)
        std::snprintf(name, sizeof name, "AVD00001.LOG");  // hidden in the root
      else
        std::snprintf(name, sizeof name, "F%07zu.DAT", entry);
      PutEntry(bytes, fileTable + 32 * entry, name, 0x20, description,
                static_cast<std::uint32_t>(1000 + entry % 50000));
    }
  }
  bytes.insert(bytes.end(), area.begin(), area.end());
  PutU32(bytes, 0, 116);
  PutU32(bytes, 4, static_cast<std::uint32_t>(dirTable));
  PutU32(bytes, 8, static_cast<std::uint32_t>(bytes.size()));
  PutU32(bytes, 16, static_cast<std::uint32_t>(40 * plan.size()));
  PutU16(bytes, 24, 4);
  PutU16(bytes, 28, 14400);
  PutU16(bytes, 30, 7200);
  PutU32(bytes, 36, static_cast<std::uint32_t>(descriptions));

  fs::remove(path);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  out.close();
  chmod(path.c_str(), 0444);  // read-only: tape mode, with descriptions and the tape's figures
}

std::string DeepestPath(const TapeShape& shape) {
  std::string path;
  char name[16];
  for (int depth = 1; depth <= shape.ChainDepth; ++depth) {
    std::snprintf(name, sizeof name, "\\D%02d", depth);
    path += name;
  }
  return path;
}

// ---- Timing through the plugin -------------------------------------------------------------

struct Figures {
  double EnterMs = 0;  // SetDirectory
  double ListMs = 0;   // GetFindData + FreeFindData
  int Items = 0;
};

double Milliseconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class LoadedPlugin {
 public:
  LoadedPlugin(const std::string& tapesFolder, const std::string& registryFile)
      : host_(harness::PluginFile("KassetEng.lng")),
        module_(harness::PluginFile(harness::PluginLibraryName())),
        exports_(module_) {
    setenv("KASSET_REGISTRY", registryFile.c_str(), 1);
    const std::string rootKey = "Software\\KassetBench\\Plugins";
    if (!platform::RegistryWriteText(rootKey + "\\KASSET", "TapesDirectory", tapesFolder))
      throw std::runtime_error("cannot write the bench registry " + registryFile);
    PluginStartupInfo info = host_.StartupInfo(rootKey);
    exports_.SetStartupInfo(&info);
  }

  const scenario::PluginExports& Exports() const { return exports_; }
  harness::ScriptedHost& Host() { return host_; }

 private:
  harness::ScriptedHost host_;
  harness::PluginModule module_;
  scenario::PluginExports exports_;
};

// One panel opened from the menu; the first entry loads the tape, the repetitions that follow
// enter from the tape list each time and list the folder.
Figures TimeFolder(LoadedPlugin& plugin, const std::string& path, int repetitions,
                   double& firstEntryMs) {
  const scenario::PluginExports& api = plugin.Exports();
  FarHandle panel = api.OpenPlugin(0, 0);
  if (scenario::IsFailureHandle(panel)) throw std::runtime_error("OpenPlugin failed");
  std::vector<double> enter, list;
  int items = 0;
  for (int run = 0; run <= repetitions; ++run) {
    api.SetDirectory(panel, "\\", 0);
    auto start = std::chrono::steady_clock::now();
    if (!api.SetDirectory(panel, path.c_str(), 0))
      throw std::runtime_error("cannot enter " + path);
    auto entered = std::chrono::steady_clock::now();
    PluginPanelItem* array = nullptr;
    int count = 0;
    if (!api.GetFindData(panel, &array, &count, 0)) throw std::runtime_error("listing failed");
    api.FreeFindData(panel, array, count);
    auto listed = std::chrono::steady_clock::now();
    items = count;
    if (run == 0) {
      firstEntryMs = Milliseconds(entered - start);
    } else {
      enter.push_back(Milliseconds(entered - start));
      list.push_back(Milliseconds(listed - entered));
    }
    plugin.Host().ClearCalls();
  }
  api.ClosePlugin(panel);
  return {Median(enter), Median(list), items};
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
  fs::path work = fs::temp_directory_path() / ("kasset-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "tapes");
  int status = 0;
  try {
    LoadedPlugin plugin((work / "tapes").string(), (work / "registry").string());
    std::printf("Tape browsing through the plugin (tape mode), median of %d runs, ms\n\n",
                repetitions);
    std::printf("%9s %8s | %-26s %6s %10s %8s %8s | %11s %9s\n", "files", "folders", "folder",
                "items", "load+enter", "enter", "list", "enter/fold.", "list/item");
    std::printf("%9s %8s | %-26s %6s %10s %8s %8s | %11s %9s\n", "", "", "", "", "ms", "ms",
                "ms", "ns", "ns");
    for (int divisor : {4, 2, 1}) {
      TapeShape shape;
      shape.Files /= divisor;
      shape.Folders /= divisor;
      shape.BigFolderFiles = 60000 / divisor;
      std::string tape = "BENCH" + std::to_string(divisor);
      WriteTape((work / "tapes" / (tape + ".TDR")).string(), shape);
      struct Target {
        const char* Label;
        std::string Path;
      } targets[] = {{"largest folder BIG", tape + "\\BIG"},
                     {"deepest path D01\\..\\D60", tape + DeepestPath(shape)}};
      for (const Target& target : targets) {
        double firstEntry = 0;
        Figures figures = TimeFolder(plugin, target.Path, repetitions, firstEntry);
        std::printf("%9d %8d | %-26s %6d %10.2f %8.3f %8.3f | %11.1f %9.1f\n", shape.Files,
                    shape.Folders, target.Label, figures.Items, firstEntry, figures.EnterMs,
                    figures.ListMs, figures.EnterMs * 1e6 / shape.Folders,
                    figures.ListMs * 1e6 / std::max(1, figures.Items));
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kasset_bench: %s\n", error.what());
    status = 1;
  }
  std::error_code ignored;
  for (const auto& file : fs::directory_iterator(work / "tapes", ignored))
    fs::permissions(file.path(), fs::perms::owner_all, ignored);
  fs::remove_all(work, ignored);
  return status;
}
