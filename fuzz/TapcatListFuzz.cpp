// The list generator on any configuration, catalogue and title: the input carries the three
// files, which are written to a folder of this run; the configuration is read and, as in a
// run of the program, a configuration with areas has its catalogue opened (with or without
// the signature) and, when that opens, the whole list generated from it into that folder. The
// configuration's file names are replaced by the run's own files, so that no input writes
// anywhere else. Standard output goes nowhere; the fault is a crash, a sanitizer report, a
// hang, a run out of memory, a list refused as written over an input, an opening whose
// outcome is not the one the catalogue's first bytes call for, or a list that is not what a
// run leaves: a run that ends well leaves the list, which ends with the line that names the
// program, and nothing else beside the inputs; a run that fails leaves no list and no new file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "avt/AvtFormat.h"
#include "avt/AvtImage.h"
#include "console/Output.h"
#include "fuzz/FuzzInput.h"
#include "tapcat/Config.h"
#include "tapcat/ListGenerator.h"
#include "tapcat/RunFailure.h"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "tapcat fault: %s\n", what);
  std::abort();
}

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The files the run left in its folder, beside its inputs, and the list's last line.
void CheckLeftFiles(bool generated) {
  bool list = false;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(g_folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name == "FUZZ.INI" || name == "FUZZ.AVT" || name == "FUZZ.TIT") continue;
    if (name != "FUZZ.TXT") Fault("the run left a file other than its list");
    list = true;
  }
  if (list != generated) Fault(generated ? "a run that ended well left no list" : "a failed run left a list");
  if (!generated) return;
  std::ifstream in(g_folder / "FUZZ.TXT", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string last = std::string("\r\nThis list created by TAPCAT v") + tapcat::kVersionText + "\r\n";
  if (written.size() < last.size() || written.compare(written.size() - last.size(), last.size(), last) != 0)
    Fault("the list does not end with the line that names the program");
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

  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(g_folder, ignored)) fs::remove(entry.path(), ignored);
  Write(g_folder / "FUZZ.INI", configuration);
  Write(g_folder / "FUZZ.AVT", catalogue);
  if (flags & 1) Write(g_folder / "FUZZ.TIT", title);

  const std::string iniName = (g_folder / "FUZZ.INI").string();
  tapcat::Settings settings = tapcat::DeriveNames(iniName);
  if (!tapcat::ReadConfiguration(settings, iniName).Opened) Fault("the written configuration did not open");
  // Without an AREA line the program ends before it opens the catalogue.
  if (settings.Areas.empty()) return 0;
  settings.FileName = (g_folder / "FUZZ.AVT").string();
  settings.OutFile = (g_folder / "FUZZ.TXT").string();
  if (!settings.Title.empty()) settings.Title = (g_folder / "FUZZ.TIT").string();
  try {
    tapcat::RefuseListOverInput(settings, iniName);
  } catch (const tapcat::RunFailure&) {
    Fault("the run's list file refused as one of its inputs");
  }

  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(settings.FileName);
  const bool hasSignature = catalogue.size() >= 4 && std::memcmp(catalogue.data(), avt::kAvtSignature, 4) == 0;
  if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
    // The run's message and exit code for it are the test suite's; here only the kind.
    if (*error != avt::AvtOpenError::NotAvt) Fault("the written catalogue did not open");
    if (hasSignature) Fault("a catalogue with the signature taken for no AVT file");
    return 0;
  }
  if (!hasSignature) Fault("a catalogue without the signature opened");

  for (const tapcat::ReportLine& line : tapcat::ConfigurationReport(settings)) {
    if (line.HoldsName) console::WriteNameLine(line.Text);
    else console::WriteLine(line.Text);
  }
  bool generated = true;
  try {
    tapcat::GenerateList(settings, std::move(std::get<avt::AvtImage>(opened)));
  } catch (const tapcat::RunFailure&) {
    // The list or the title file failed: the run's own message and exit code.
    generated = false;
  }
  console::Flush();
  CheckLeftFiles(generated);
  return 0;
}
