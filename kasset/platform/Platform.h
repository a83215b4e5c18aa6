// The operating-system services the plugin uses, behind one small interface. Two
// implementations exist: PlatformWin32.cpp (the real system) and PlatformPosix.cpp (the
// native build for tests, with a file-backed registry, code pages 866/1251 and short names
// of its own).
//
// All texts are byte strings. Paths and names are in the ANSI code page (the system's),
// except where a routine says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kasset/host/FARIntf.h"

// The system header names an old routine AnsiUpper by a macro; ours keeps its own name.
#ifdef AnsiUpper
#undef AnsiUpper
#endif

namespace platform {

// The names differ from the system's own (many of those are macros on Windows).

// ---- Registry values below HKEY_CURRENT_USER -------------------------------------------
// Key paths are relative to HKEY_CURRENT_USER, components joined by "\" (a leading "\" is
// ignored).

enum class RegValueType { Text, Number, Binary };

struct RegValue {
  RegValueType Type = RegValueType::Text;
  std::string Data;  // the text for Text; the raw bytes for the other types
};

// The value, or nothing when the key or the value does not exist.
std::optional<RegValue> RegistryRead(const std::string& keyPath, const std::string& name);
// Stores a text value, creating the key when missing. False on failure.
bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& text);
// Stores a value of any type (tests use it to store non-text values). False on failure.
bool RegistryWrite(const std::string& keyPath, const std::string& name, const RegValue& value);

// ---- Files and folders --------------------------------------------------------------------

constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;
constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrSystem = 0x04;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;

// The attributes of the path, or kInvalidAttributes when they cannot be had.
std::uint32_t FileAttributes(const std::string& path);

// Directory search: every entry matching the pattern (a folder, "\", and a mask with "*" and
// "?", matched without regard to case), in the order the system returns them. An entry with a
// hidden, system, volume-label or folder bit that allowedAttributes does not admit is left out
// (pass kAttrDirectory in the mask to admit folders); read-only, archive and the other bits
// never keep an entry out, as with the system's own search by attributes. A missing folder
// gives an empty list.
std::vector<FarFindData> FindFiles(const std::string& pattern, std::uint32_t allowedAttributes);

// Reads the whole file, opened shared for reading (others may read and write it meanwhile).
// Nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// Creates the file only if no file of that name exists, and writes the bytes.
// False when the name is taken or on any failure (a partly written file is removed).
bool CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool RemoveFile(const std::string& path);
// Gives the file `from` the further (or new) name `to` only if no file has that name, in one
// step of the system, so that no file is ever replaced: 0 done, 1 the name is taken, 2 any
// other failure.
int LinkNewName(const std::string& from, const std::string& to);

// The short (8.3) form of an existing path, which holds no space; empty when the system gives
// none (a missing path; short names switched off on the volume).
std::string ShortPath(const std::string& path);
// The temporary folder, with a trailing "\" as the system gives it.
std::string TempFolder();
// This machine's network name; empty when it cannot be had.
std::string ComputerName();
std::string CurrentFolder();

// ---- Time ------------------------------------------------------------------------------

// The current system time as a 64-bit file time (100 ns units since 1601-01-01, UTC).
std::uint64_t SystemTimeNow();
// A DOS date and time converted as they stand (no time-zone change); nothing when invalid.
std::optional<std::uint64_t> DosToFileTime(std::uint16_t dosDate, std::uint16_t dosTime);

// ---- Processes and the console ---------------------------------------------------------

// Starts the command line (the program is the first word of it, quoted when it holds spaces)
// in the working folder (the current one when empty), without inheriting handles, and waits
// without limit for it to end. The exit code, or nothing when it could not be started. The
// program can read the whole command line as one text (natively in KASSET_COMMAND_LINE).
std::optional<std::uint32_t> RunProcess(const std::string& commandLine,
                                        const std::string& workingFolder);

std::string ConsoleTitle();  // at most 1023 bytes
void SetConsoleTitleText(const std::string& title);

struct ConsoleBufferInfo {
  int Width = 0;
  int Height = 0;
  std::uint16_t Attributes = 0;
};
// Nothing when standard output is no console.
std::optional<ConsoleBufferInfo> ConsoleBuffer();
void MoveConsoleCursor(int x, int y);
// Writes the character into count cells from (0, 0), then the attribute into the same cells.
void FillConsole(char character, std::uint16_t attributes, int count);

// ---- Code pages ------------------------------------------------------------------------

std::string OemToAnsiText(const std::string& text);  // 866 -> 1251 in the native build
std::string AnsiToOemText(const std::string& text);  // 1251 -> 866 in the native build
std::string AnsiUpper(const std::string& text);  // the system's ANSI case rules

}  // namespace platform
