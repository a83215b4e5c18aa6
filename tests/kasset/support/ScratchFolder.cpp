/*
 * Gives each test a folder of its own under the system's temporary folder, and reads and writes
 * whole files for it. The constructor makes the folder and the destructor removes it with all its
 * content, so paths from File are good only while the object lives. Reading and writing report
 * failure by exception, whereas the removal ignores errors, as a destructor must not throw.
 */
#include "tests/kasset/support/ScratchFolder.h"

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

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Process, clock and counter together keep parallel runs and objects apart: process 4321 with
    // a stamp ending in 567890 tries "kasset-test-4321-567890-0" first. create_directory returns
    // false for a folder that already exists, so it is never shared; the next attempt has a new
    // counter value.
    const fs::path candidate =
        fs::temp_directory_path() / ("kasset-test-" + std::to_string(ProcessId()) + "-" +
                                     std::to_string(stamp % 1000000) + "-" + std::to_string(counter++));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no scratch folder can be made");
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // Read-only files and folders would stop the removal on Windows: make them writable first.
  for (auto it = fs::recursive_directory_iterator(path_, error); !error && it != fs::end(it);
       it.increment(error))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  // Runs even if the walk above stopped early, removing what it can.
  fs::remove_all(path_, error);
}

// Only forms the path, with "/" accepted between folders on each system; nothing is created.
std::string ScratchFolder::File(const std::string& relative) const {
  std::string native = relative;
  for (char& c : native)
    if (c == '/') c = kSeparator;
  return path_ + kSeparator + native;
}

std::string ProgramFolder() {
#ifdef _WIN32
  char buffer[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  const fs::path self(std::string(buffer, length));
#else
  // The link names the running executable itself, so the result does not depend on the current
  // folder.
  const fs::path self = fs::read_symlink("/proc/self/exe");
#endif
  return self.parent_path().string();
}

std::string ProgramBeside(const std::string& name) {
#ifdef _WIN32
  return ProgramFolder() + kSeparator + name + ".exe";
#else
  return ProgramFolder() + kSeparator + name;
#endif
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path target(path);
  std::error_code error;
  // An error here is not checked, because opening the file then fails and the check at the end
  // throws.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check after it also catches bytes that could not be stored.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take every byte, white space included; an empty file gives an empty
  // vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace fixture
