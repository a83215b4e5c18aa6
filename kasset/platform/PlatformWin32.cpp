// The Windows services of the plugin, called as the system offers them (ANSI forms).
#include <windows.h>
// The system header names an old routine AnsiUpper by a macro; ours keeps its own name.
#undef AnsiUpper

#include <cstddef>
#include <cstring>

#include "kasset/platform/Platform.h"

// Carries out registry, file, time, process, console and code-page requests by calling the Windows
// API. The functions are free ones that keep no state between calls; two small owner classes close
// registry keys and kernel handles on whichever path a function leaves. Failed system calls are
// mostly reported through the result, as an empty optional, false or an empty string, and the
// reason is dropped except where a name is already taken. Where the system reports a size first,
// functions ask for it, allocate and call again, and they allow for the answer changing in
// between. The find record must match the system's layout because search results are copied into
// it as raw bytes.
static_assert(sizeof(FarFindData) == 318 && offsetof(WIN32_FIND_DATAA, cAlternateFileName) == 304,
              "the host's find record is the system's one");
// Only builds with 4-byte pointers are measured; with wider pointers the structure is larger and
// the first condition lets the check pass.
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68, "the start-up description has 68 bytes");

namespace platform {

namespace {

// Closes the owned handle of a registry key.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    // key_ stays null until a system call fills it through Receive, so a key that was never opened
    // is not passed to RegCloseKey.
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  // A copy would close the same key a second time.
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  // The system call writes the opened key through this pointer. An earlier key is not closed here,
  // so use it for one open per object.
  HKEY* Receive() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Closes the owned handle of a file, a process or a thread.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~OwnedHandle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  // Both values mean "no handle": CreateFileA reports failure with INVALID_HANDLE_VALUE, while
  // other calls use null.
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }
  // Closes ahead of the destructor so that the caller learns whether closing worked. The handle is
  // then marked invalid, which keeps the destructor from closing it again. The result is also
  // false when there was nothing to close.
  bool Close() {
    const bool closed = Valid() && ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// The system takes key paths relative to HKEY_CURRENT_USER without a leading "\".
std::string RelativeKey(const std::string& keyPath) {
  std::size_t start = 0;
  while (start < keyPath.size() && keyPath[start] == '\\') ++start;
  // "\\Software\Demo" with two leading backslashes becomes "Software\Demo"; a path of backslashes
  // alone becomes empty.
  return keyPath.substr(start);
}

// WriteFile takes a 32-bit length, so long data goes out in pieces of at most 0x10000000 bytes
// (256 MB): 600 MB needs at least three calls. Empty data succeeds without a call.
bool WriteAll(HANDLE file, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t rest = bytes.size() - done;
    const DWORD chunk = rest > 0x10000000u ? 0x10000000u : static_cast<DWORD>(rest);
    DWORD written = 0;
    // A call that succeeds but writes nothing counts as a failure; otherwise the loop could repeat
    // forever.
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// CREATE_NEW refuses a name that exists, so the file deleted after a failed write is one that this
// call created, not an older file.
bool CreateNewAndWrite(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  OwnedHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  const bool written = WriteAll(file.Get(), bytes);
  // The file is open without sharing, so it must be closed before DeleteFileA can remove it. A
  // failed close also counts as a failed write.
  const bool closed = file.Close();
  if (written && closed) return true;
  ::DeleteFileA(path.c_str());
  return false;
}

// The result has as many bytes as the text. The length is passed explicitly, so a zero byte inside
// the text does not end the conversion.
std::string ConvertedBy(BOOL(WINAPI* convert)(LPCSTR, LPSTR, DWORD), const std::string& text) {
  if (text.empty()) return text;
  std::string result(text.size(), '\0');
  convert(text.data(), result.data(), static_cast<DWORD>(text.size()));
  return result;
}

}  // namespace

// ---- Registry ----------------------------------------------------------------------------

std::optional<RegValue> RegistryRead(const std::string& keyPath, const std::string& name) {
  KeyHandle key;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, RelativeKey(keyPath).c_str(), 0, KEY_QUERY_VALUE,
                      key.Receive()) != ERROR_SUCCESS)
    return std::nullopt;
  // The value may change between asking its size and reading it: ask again when it grew.
  for (;;) {
    DWORD type = 0, size = 0;
    // With no buffer given, the call only reports the type and the size.
    if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return std::nullopt;
    std::string data(size, '\0');
    // size goes in as the room in the buffer and comes back as the number of bytes stored.
    const LONG status = ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type,
                                           reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    // The value may also have shrunk since its size was asked: with 20 bytes announced and 12
    // stored, 12 remain.
    data.resize(size);
    RegValue value;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      value.Type = RegValueType::Text;
      // Stored text normally counts its ending zero, so "abc" arrives as 4 bytes and leaves as 3.
      // Text stored without one is kept whole. Variables in REG_EXPAND_SZ text are not expanded.
      const std::size_t end = data.find('\0');
      if (end != std::string::npos) data.resize(end);
    } else if (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN || type == REG_QWORD) {
      value.Type = RegValueType::Number;
    } else {
      // Other types, REG_MULTI_SZ among them, are returned as raw bytes with their zeros.
      value.Type = RegValueType::Binary;
    }
    value.Data = data;
    return value;
  }
}

bool RegistryWrite(const std::string& keyPath, const std::string& name, const RegValue& value) {
  DWORD type = REG_BINARY;
  std::string data = value.Data;
  switch (value.Type) {
    case RegValueType::Text:
      type = REG_SZ;
      // The registry stores the ending zero as part of a text value, so it has to be in the data
      // before the length is taken.
      data.push_back('\0');
      break;
    case RegValueType::Number:
      // The byte count picks the number type. Any length other than 4 or 8 is refused here, before
      // a key is created.
      if (data.size() == 4) type = REG_DWORD;
      else if (data.size() == 8) type = REG_QWORD;
      else return false;
      break;
    case RegValueType::Binary:
      type = REG_BINARY;
      break;
  }
  KeyHandle key;
  // Opens the key, or creates it together with missing parent keys.
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, RelativeKey(keyPath).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS)
    return false;
  return ::RegSetValueExA(key.Get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& text) {
  return RegistryWrite(keyPath, name, RegValue{RegValueType::Text, text});
}

// ---- Files and folders --------------------------------------------------------------------

std::uint32_t FileAttributes(const std::string& path) { return ::GetFileAttributesA(path.c_str()); }

std::vector<FarFindData> FindFiles(const std::string& pattern, std::uint32_t allowedAttributes) {
  std::vector<FarFindData> found;
  WIN32_FIND_DATAA data;
  const HANDLE search = ::FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  // Only these bits can keep an entry out; read-only, archive and the rest never do.
  const DWORD excluded = ~allowedAttributes & (kAttrHidden | kAttrSystem | 0x08u | kAttrDirectory);
  do {
    // In a do-while loop, continue jumps to the condition, so a skipped entry still advances the
    // search.
    if ((data.dwFileAttributes & excluded) != 0) continue;
    FarFindData entry;
    // Copies 318 bytes: the 304 before the alternate name and the 14 of that name. Padding at the
    // end of the system's record is left behind.
    std::memcpy(&entry, &data, sizeof entry);
    found.push_back(entry);
  } while (::FindNextFileA(search, &data));
  ::FindClose(search);
  return found;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  // Sharing for writing lets the open succeed while another program holds the file open to write.
  OwnedHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  LARGE_INTEGER size;
  // The size only serves to reserve memory. If it is unknown, zero or too large, reading goes on
  // and the vector grows as needed.
  if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < 0x7FFFFFFF)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  // Read up to the end as it is now: another program may be writing the file meanwhile.
  std::vector<std::uint8_t> chunk(65536);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr))
      return std::nullopt;
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  return bytes;
}

bool CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return CreateNewAndWrite(path, bytes);
}

bool RemoveFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

// Moves the file, so the old name is gone on success. Returns 0 when moved, 1 when the new name is
// taken and 2 on any other failure.
int LinkNewName(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken; unlike a hard
  // link it also works on the shared folders of other machines.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  // Must be read straight after the failed move, since a later system call may overwrite it.
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? 1 : 2;
}

std::string ShortPath(const std::string& path) {
  // This count includes the ending zero, while the count of the second call does not: 13 needed
  // gives a length of 12.
  const DWORD needed = ::GetShortPathNameA(path.c_str(), nullptr, 0);
  if (needed == 0) return std::string();
  std::string result(needed, '\0');
  const DWORD length = ::GetShortPathNameA(path.c_str(), result.data(), needed);
  // A length that reaches the buffer size means the path no longer fits, having changed between
  // the calls.
  if (length == 0 || length >= needed) return std::string();
  result.resize(length);
  return result;
}

std::string TempFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof buffer, buffer);
  // When the buffer is too small the call returns the size it needs, so a length above MAX_PATH
  // means that the buffer holds no usable path.
  return (length == 0 || length > MAX_PATH) ? std::string() : std::string(buffer, length);
}

std::string ComputerName() {
  char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // Goes in as the size of the buffer and comes back as the length of the name without its ending
  // zero.
  DWORD length = sizeof buffer;
  return ::GetComputerNameA(buffer, &length) ? std::string(buffer, length) : std::string();
}

std::string CurrentFolder() {
  const DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return std::string();
  std::string result(needed, '\0');
  const DWORD length = ::GetCurrentDirectoryA(needed, result.data());
  // As in ShortPath; here another thread may have switched to a longer folder between the calls.
  if (length == 0 || length >= needed) return std::string();
  result.resize(length);
  return result;
}

// ---- Time ------------------------------------------------------------------------------

std::uint64_t SystemTimeNow() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // High half 1 and low half 5 give 0x100000005. The halves are joined by shifting, so the result
  // does not depend on the alignment of FILETIME.
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::optional<std::uint64_t> DosToFileTime(std::uint16_t dosDate, std::uint16_t dosTime) {
  FILETIME time;
  // Fields that form no date, such as month 13, give an empty result. No time zone is applied.
  if (!::DosDateTimeToFileTime(dosDate, dosTime, &time)) return std::nullopt;
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// ---- Processes and the console ---------------------------------------------------------

std::optional<std::uint32_t> RunProcess(const std::string& commandLine,
                                        const std::string& workingFolder) {
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  // The system reads cb to learn the size of the structure; the zeroed fields ask for defaults.
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  std::string line = commandLine;  // the system may write into the command line
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process))
    return std::nullopt;
  // Both handles get an owner at once, so that the returns below close them.
  OwnedHandle processHandle(process.hProcess);
  OwnedHandle threadHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.hProcess, &code)) return std::nullopt;
  // A nonzero exit code is still a result; an empty optional means that the process did not start
  // or its code could not be read.
  return static_cast<std::uint32_t>(code);
}

std::string ConsoleTitle() {
  char buffer[1024] = {};
  const DWORD length = ::GetConsoleTitleA(buffer, sizeof buffer);
  // Keeps the copied length within the buffer, at most 1023 bytes, whatever length the call
  // reports.
  return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

void SetConsoleTitleText(const std::string& title) { ::SetConsoleTitleA(title.c_str()); }

std::optional<ConsoleBufferInfo> ConsoleBuffer() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  // Fails when standard output is not a console, for instance when it is redirected to a file.
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
  return ConsoleBufferInfo{info.dwSize.X, info.dwSize.Y, info.wAttributes};
}

void MoveConsoleCursor(int x, int y) {
  COORD position;
  // COORD holds 16-bit values, so x and y must fit in -32768 to 32767.
  position.X = static_cast<SHORT>(x);
  position.Y = static_cast<SHORT>(y);
  ::SetConsoleCursorPosition(::GetStdHandle(STD_OUTPUT_HANDLE), position);
}

// Starts at the top left cell and runs on from row to row, so 2000 cells cover a buffer of 80 by
// 25. The cursor stays where it is.
void FillConsole(char character, std::uint16_t attributes, int count) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const COORD origin = {0, 0};
  DWORD written = 0;
  // Without this check a count of -1 would turn into 4294967295 cells.
  const DWORD cells = count > 0 ? static_cast<DWORD>(count) : 0;
  ::FillConsoleOutputCharacterA(output, character, cells, origin, &written);
  ::FillConsoleOutputAttribute(output, attributes, cells, origin, &written);
}

// ---- Code pages ------------------------------------------------------------------------

std::string OemToAnsiText(const std::string& text) { return ConvertedBy(::OemToCharBuffA, text); }

std::string AnsiToOemText(const std::string& text) { return ConvertedBy(::CharToOemBuffA, text); }

std::string AnsiUpper(const std::string& text) {
  std::string result = text;
  // Works in place on the copy; the explicit length carries it past zero bytes inside the text.
  if (!result.empty()) ::CharUpperBuffA(result.data(), static_cast<DWORD>(result.size()));
  return result;
}

}  // namespace platform
