// Reads what a built library file offers and needs, straight from the file: the export table,
// the imported libraries and the version record of a 32- or 64-bit Windows PE file, and the
// defined dynamic symbols of an ELF shared object. Used by tests that check the plugin library
// as the host's loader sees it. Every offset is checked against the file; a damaged or foreign
// file is refused with a ModuleFileError, never read past.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace modulefile {

struct ModuleFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Format { Pe, Elf, Unknown };

std::vector<std::uint8_t> ReadFile(const std::string& path);  // throws ModuleFileError
Format DetectFormat(const std::vector<std::uint8_t>& image);

struct PeExports {
  std::string LibraryName;               // the name the export directory gives the library
  std::vector<std::string> Names;        // exported names, in table order
  std::uint32_t FunctionCount = 0;       // entries in the address table (named or by ordinal)
};
PeExports ReadPeExports(const std::vector<std::uint8_t>& image);
std::vector<std::string> ReadPeImports(const std::vector<std::uint8_t>& image);  // library names

struct PeVersion {
  std::uint16_t FileVersion[4] = {};
  std::uint16_t ProductVersion[4] = {};
  std::uint32_t FileType = 0;                      // 2 = library
  std::map<std::string, std::string> Strings;      // every string of every language, by key
  bool Found = false;                              // false when the file has no version record
};
PeVersion ReadPeVersion(const std::vector<std::uint8_t>& image);

// Names of the symbols an ELF shared object offers to others: defined functions and data of
// global or weak binding and default or protected visibility.
std::vector<std::string> ReadElfExports(const std::vector<std::uint8_t>& image);

// The names a module-definition file exports, as the export table carries them when linked
// with the stdcall decoration removed: "Name", "Name@8", "Name=Inner@8" and "Name @1" all give
// "Name". Comments (";" to the end of the line) and other sections are skipped.
std::vector<std::string> ReadDefExports(const std::string& text);

}  // namespace modulefile
