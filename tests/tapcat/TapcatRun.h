// Runs TAPCAT in a fresh folder on a catalogue, a configuration and a title written there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Pictures.h"

namespace tapcat_test {

// The clock readings of a run: the start time, then the end time.
inline constexpr const char* kClock = "2026-12-15 07:16:05,2026-12-15 07:16:09";

class TapcatRun : public ::testing::Test {
 protected:
  // A file with exactly these bytes.
  void Put(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_->File(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  // A configuration file: the lines joined by CR LF.
  void PutIni(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    Put(name, text);
  }
  void PutAvt(const std::string& name, const fixture::AvtTape& tape,
              fixture::TreeShape shape = fixture::TreeShape::Balanced) {
    Put(name, Bytes(fixture::BuildAvt(tape, shape)));
  }
  static std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }

  fixture::RunResult Run(const std::vector<std::string>& args, const std::string& clock = kClock) {
    return fixture::RunProgram(fixture::ProgramPath("tapcat"), args, folder_->Path(),
                               {{"TAPCAT_CLOCK", clock}});
  }
  // A run in the test's folder with the clock of kClock and the rest of the setup as given.
  fixture::RunResult RunWith(const std::vector<std::string>& args, fixture::RunSetup setup) {
    setup.WorkingFolder = folder_->Path();
    setup.Env.emplace_back("TAPCAT_CLOCK", kClock);
    return fixture::RunProgram(fixture::ProgramPath("tapcat"), args, setup);
  }

  // Every entry below the folder: a file's bytes, a link's target, "<folder>" for a folder.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> entries;
    const std::filesystem::path top = folder_->Path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      const std::string name = std::filesystem::relative(entry.path(), top).generic_string();
      if (entry.is_symlink())
        entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
      else if (entry.is_directory())
        entries[name] = "<folder>";
      else
        entries[name] = Read(name);
    }
    return entries;
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(folder_->File(name)); }

  std::string Read(const std::string& name) const {
    std::ifstream in(folder_->File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string Path(const std::string& name) const { return folder_->File(name); }

  // Starts over in a new empty folder (for tables of cases).
  void FreshFolder() { folder_ = std::make_unique<fixture::TempFolder>(); }

  std::unique_ptr<fixture::TempFolder> folder_ = std::make_unique<fixture::TempFolder>();
};

// Standard error as written on Linux: lines ended by LF (the C runtime of Windows writes CR LF).
inline std::string NativeLines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The texts of a CR LF text, one per line.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The entry lines of every area of a list file: after each box foot and the empty line that
// ends it, the lines up to the next empty line.
inline std::vector<std::vector<std::string>> EntryLinesByArea(const std::string& list) {
  const std::string footEnd = " " + pictures::Rep("░", 78);
  const std::string areaShadow = pictures::Rep("▓", 3) + pictures::Rep("░", 72) + pictures::Rep("▓", 2) +
                                 pictures::Rep("░", 2);
  const std::vector<std::string> lines = SplitLines(list);
  std::vector<std::vector<std::string>> areas;
  bool inEntries = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!inEntries && line == footEnd && i >= 2 && lines[i - 2] == areaShadow) {
      areas.emplace_back();
      inEntries = i + 1 < lines.size() && lines[i + 1].empty();
      ++i;
    } else if (inEntries && line.empty()) {
      inEntries = false;
    } else if (inEntries) {
      areas.back().push_back(line);
    }
  }
  return areas;
}

}  // namespace tapcat_test
