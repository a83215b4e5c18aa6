// The list generator on any configuration, catalogue and title: the input carries the three
// files, which are written to a folder of this run; the configuration is read, and the whole
// list is generated from the catalogue into that folder. The configuration's file names are
// replaced by the run's own files, so that no input writes anywhere else. Standard output goes
// nowhere; the fault is a crash, a sanitizer report, a hang or a run out of memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "avt/AvtFormat.h"
#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "fuzz/FuzzInput.h"
#include "tapcat/Config.h"
#include "tapcat/ListGenerator.h"
#include "tapcat/RunFailure.h"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = fs::temp_directory_path() / ("tapcat-fuzz-" + std::to_string(getpid()));
  fs::create_directories(g_folder);
  // The clock readings of every run: the start and the end time.
  setenv("TAPCAT_CLOCK", "2026-12-15 07:16:05,2026-12-15 07:16:09", 1);
  const int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere < 0 || dup2(nowhere, 1) < 0) std::abort();
  close(nowhere);
  return 0;
}

// Input: a flags byte (1: the title file exists), the configuration and the catalogue as
// blocks, and the title file's bytes as the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader in(data, size);
  const unsigned flags = in.Byte();
  const std::vector<std::uint8_t> configuration = in.Block();
  const std::vector<std::uint8_t> catalogue = in.Block();
  const std::vector<std::uint8_t> title = in.Rest();
  // A catalogue without the signature ends the run at once (with its exit code), which the
  // test suite covers.
  if (catalogue.size() < 4 || std::memcmp(catalogue.data(), avt::kAvtSignature, 4) != 0) return 0;

  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(g_folder, ignored)) fs::remove(entry.path(), ignored);
  Write(g_folder / "FUZZ.INI", configuration);
  Write(g_folder / "FUZZ.AVT", catalogue);
  if (flags & 1) Write(g_folder / "FUZZ.TIT", title);

  tapcat::Settings settings = tapcat::DeriveNames((g_folder / "FUZZ.INI").string());
  if (!tapcat::ReadConfiguration(settings, settings.IniName)) std::abort();
  if (settings.Areas.empty()) return 0;
  settings.FileName = (g_folder / "FUZZ.AVT").string();
  settings.OutFile = (g_folder / "FUZZ.TXT").string();
  if (!settings.Title.empty()) settings.Title = (g_folder / "FUZZ.TIT").string();

  avt::OpenAvt(settings.FileName);
  for (const std::string& line : tapcat::ConfigurationReport(settings)) avt::WriteLine(line);
  try {
    tapcat::GenerateList(settings);
  } catch (const tapcat::RunFailure&) {
    // The list or the title file failed: the run's own message and exit code.
  }
  avt::CloseAvt();
  avt::Flush();
  return 0;
}
