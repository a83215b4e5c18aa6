// Files and folders for tests: a fresh folder per test, the programs built beside the test
// program, and whole-file reads and writes. Works natively and for the Windows build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// The separator of native paths: "\" on Windows, "/" elsewhere.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// The folder of the running test program, without a trailing separator.
std::string ProgramFolder();
// "reells" -> the program beside the running test program ("reells" natively, "REELLS.EXE"
// or "reells.exe" on Windows).
std::string ProgramPath(const std::string& baseName);

// A new, empty folder under the system's temporary folder, removed with all its contents
// (read-only files included) when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing separator.
  const std::string& Path() const { return path_; }
  // Path() + separator + relative (a relative path written with "/" gets native separators).
  std::string File(const std::string& relative) const;

 private:
  std::string path_;
};

// Writes the bytes into the file, creating its folders; throws std::runtime_error on failure.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
// The whole file; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

}  // namespace fixture
