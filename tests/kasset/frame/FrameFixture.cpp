/*
 * Gives each test a plugin that believes it runs inside its host: SetUp makes a fresh folder and
 * root key, points the registry and console log at that folder, starts a scripted host on a
 * language file and installs the host's startup record with default settings. TearDown checks that
 * the host saw no faults, open screens or unused answers, then withdraws the record before
 * destroying the host. The order in SetUp matters, since the later steps use the folder and the
 * key.
 */
#include "tests/kasset/frame/FrameFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "kasset/host/FARLang.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace frametest {

namespace {

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(::getpid());
#endif
}

// The plugin's English language file beside the built plugin, when it has been built.
std::filesystem::path BuiltLanguageFile() {
  // With an error code a missing plugin folder makes the loop end at once instead of throwing, and
  // the empty path tells SetUp to write its own file.
  std::error_code error;
  const std::filesystem::path folder = harness::PluginFolder();
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".lng") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string first;
    std::getline(in, first);
    // The language is known from the first line, not from the file's name. Comparing only the
    // beginning also ignores what follows, such as a carriage return.
    if (first.rfind(".Language=English", 0) == 0) return entry.path();
  }
  return {};
}

// A language file of this test's own, every message a distinct text.
std::filesystem::path WriteTestLanguageFile(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "FrameTest.lng";
  std::ofstream out(path, std::ios::binary);
  out << ".Language=English,English\r\n";
  // MLast is included, so that every message number from 0 up has its line.
  for (int number = 0; number <= kasset::MLast; ++number)
    out << "\"Message " << number << "\"\r\n";
  return path;
}

}  // namespace

void FrameTest::SetUp() {
  // Unique across runs as well: under Windows the registry keys outlive the test program, and
  // process numbers are reused.
  static int serial = 0;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::string run = std::to_string(ProcessId()) + "_" +
                          std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
                          "_" + std::to_string(++serial);
  temp_ = std::filesystem::temp_directory_path() / ("kasset-frame-" + run);
  std::filesystem::remove_all(temp_);
  std::filesystem::create_directories(temp_);

  SetEnvironment("KASSET_REGISTRY", (temp_ / "registry").string());
  SetEnvironment("KASSET_CONSOLE_LOG", (temp_ / "console.log").string());
  rootKey_ = "Software\\KassetFrameTest\\Run" + run;

  std::filesystem::path language = BuiltLanguageFile();
  if (language.empty()) language = WriteTestLanguageFile(temp_);
  host_ = std::make_unique<harness::ScriptedHost>(language.string());
  info_ = host_->StartupInfo(rootKey_);
  kasset::StoreStartupInfo(&info_);
  kasset::Config() = kasset::Settings{};
}

void FrameTest::TearDown() {
  // front() is evaluated only when the expectation fails, and then there is at least one fault.
  EXPECT_TRUE(host_->Faults().empty()) << host_->Faults().front();
  EXPECT_EQ(host_->OpenScreens(), 0);
  EXPECT_EQ(host_->UnusedAnswers(), 0u);
  // An empty record replaces the host's before the host is destroyed, so the plugin is not left
  // with pointers into it.
  const PluginStartupInfo none{};
  kasset::StoreStartupInfo(&none);
  host_.reset();
  std::error_code error;
  // A file still in use must not turn the cleanup into an exception, so the error is taken and
  // dropped.
  std::filesystem::remove_all(temp_, error);
}

std::string ProgramFolder() { return fixture::ProgramFolder() + fixture::kSeparator; }

std::string PluginPath(const std::filesystem::path& path) {
  std::string text = path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

void SetEnvironment(const std::string& name, const std::string& value) {
  fixture::SetEnvironment(name, value);
}

bool RussianCodePages() {
#ifdef _WIN32
  return GetOEMCP() == 866 && GetACP() == 1251;
#else
  return true;
#endif
}

}  // namespace frametest
