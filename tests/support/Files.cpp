/*
 * Finds programs beside the running one, makes and clears scratch folders, and moves whole files
 * between disk and memory. The text functions go through the byte functions, which open files in
 * binary mode, so line ends stay as they are. Failures to find, make, read or write are thrown as
 * std::runtime_error, while errors during clean-up are dropped.
 */
#include "tests/support/Files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace fixture {

namespace {

unsigned long ProcessId() {
#ifdef _WIN32
  return static_cast<unsigned long>(::GetCurrentProcessId());
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

}  // namespace

std::string ProgramFolder() {
#ifdef _WIN32
  char buffer[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, DWORD(sizeof buffer));
  // GetModuleFileNameA gives 0 on failure and the buffer's size when it had to cut the path, so
  // both are refused.
  if (length == 0 || length >= sizeof buffer)
    throw std::runtime_error("cannot find the test program's folder");
  return fs::path(std::string(buffer, length)).parent_path().string();
#else
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot find the test program's folder");
  return self.parent_path().string();
#endif
}

// When neither spelling exists on Windows, the upper-case path is still returned, so a missing
// program shows up when the caller tries to start it.
std::string ProgramPath(const std::string& baseName) {
  const fs::path folder = ProgramFolder();
#ifdef _WIN32
  std::string upper = baseName;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (const std::string& name : {upper + ".EXE", baseName + ".exe"}) {
    std::error_code error;
    if (fs::exists(folder / name, error)) return (folder / name).string();
  }
  return (folder / (upper + ".EXE")).string();
#else
  return (folder / baseName).string();
#endif
}

TempFolder::TempFolder() {
  // Shared by the whole process and atomic, so folders made in the same instant or on several
  // threads get different names.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() /
        ("tape-test-" + std::to_string(ProcessId()) + "-" + std::to_string(stamp % 1000000) +
         "-" + std::to_string(counter++));
    std::error_code error;
    // A folder that already exists gives false without an error; the next attempt differs by the
    // counter alone.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder can be made");
}

TempFolder::~TempFolder() {
  // A destructor must not throw, so errors land here. One ends the walk early, but the removal is
  // still tried.
  std::error_code error;
  // Read-only files and folders would stop the removal on Windows: make them writable first.
  for (auto it = fs::recursive_directory_iterator(path_, error); !error && it != fs::end(it);
       it.increment(error))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

std::string TempFolder::File(const std::string& relative) const {
  std::string native = relative;
  for (char& c : native)
    if (c == '/') c = kSeparator;
  return path_ + kSeparator + native;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path target(path);
  std::error_code error;
  // The error is ignored on purpose: without the folder, the open below fails and the check after
  // close() reports it.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write failure, such as a full disk, is seen by the check
  // that follows.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace fixture
