// The native stand-in for the Windows services: files and folders with Windows-like names
// and attributes, processes, the console, names and times. The registry lives in
// PosixRegistry.cpp, the code pages in PosixCodePages.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/Lookup.h"
#include "kasset/platform/Platform.h"
#include "kasset/platform/PosixInternal.h"
#include "text/DosTime.h"

namespace platform {

namespace posix {

namespace {

// Only the 26 ASCII letters change, whatever the locale, so bytes of national letters compare by
// their exact value. Sorting, masks and EqualNoCase all go through this one rule and therefore
// agree.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The entries of a folder, "." and ".." included, sorted by name without regard to case
// (the order in which the Windows file system returns them), then by bytes.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // An empty name stands for the current folder; a folder that cannot be opened gives an empty
  // list, not an error.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  // The tie-breaks make this a strict order even for names that differ only in case, which a POSIX
  // folder may hold: "A" comes before "a", and both before "AB". Comparing as unsigned char puts
  // bytes from 0x80 up after ASCII.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      const char ua = AsciiUpper(a[i]), ub = AsciiUpper(b[i]);
      if (ua != ub) return static_cast<unsigned char>(ua) < static_cast<unsigned char>(ub);
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  });
  return names;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  // Equal lengths are required first, which also keeps the index into b in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  // "*.*" has to be caught here, because the loop below would demand a real dot and miss names
  // such as "README".
  if (mask == "*.*" || mask == "*") return true;
  // Iterative wildcard match with one backtracking point: linear in practice, no recursion.
  std::size_t m = 0, n = 0, starMask = std::string::npos, starName = 0;
  // On a mismatch after a star, the star takes one more character and matching resumes behind it.
  // Mask "*AB" on "AAB": the star first takes nothing, "A" matches, "B" fails on the second "A";
  // starName becomes 1, and "AB" then matches the rest.
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == '?' || AsciiUpper(mask[m]) == AsciiUpper(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::string::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string NativePath(const std::string& path) {
  std::string slashed = path;
  // POSIX splits paths only at "/", so the separators must be changed before the path is looked
  // up.
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return files::ResolveFileCase(slashed);
}

}  // namespace posix

// A path in short form names the same file as in its long form.
std::string NativePath(const std::string& path) { return posix::NativePath(posix::LongForm(path)); }

namespace {

constexpr std::uint64_t kUnixEpochInFileTime = 116444736000000000ull;  // 1970-01-01 in 100 ns

// The sum is unsigned, so times before 1970 still come out right by wrapping: tv_sec = -1 gives
// the epoch constant less 10000000. Nanoseconds are cut down to whole 100 ns units.
std::uint64_t FileTimeOf(const timespec& time) {
  return kUnixEpochInFileTime + static_cast<std::uint64_t>(time.tv_sec) * 10000000ull +
         static_cast<std::uint64_t>(time.tv_nsec) / 100u;
}

FarFileTime SplitFileTime(std::uint64_t time) {
  return FarFileTime{static_cast<std::uint32_t>(time), static_cast<std::uint32_t>(time >> 32)};
}

// Trailing slashes are dropped first, so "/a/b/" gives "b". The root "/" gives an empty text,
// which AttributesOf accepts as a name that is not hidden.
std::string LastComponent(const std::string& nativePath) {
  std::string trimmed = nativePath;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::uint32_t AttributesOf(const struct stat& info, const std::string& name) {
  std::uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode))
    attributes |= kAttrDirectory;
  else
    attributes |= kAttrArchive;
  // Only the owner's write bit counts, not whether this process could really write the file.
  if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  // A leading dot marks a hidden entry, as in ".profile". The length test spares "." and the last
  // test spares "..", so that both remain visible as ordinary folders.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttrHidden;
  return attributes;
}

// Writes all bytes to the open descriptor; false on any failure.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  // One write may take only part of the data, so the loop goes on from the bytes already done. An
  // interrupted call is repeated; a result of zero counts as failure, since repeating it could
  // loop forever.
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  // O_EXCL makes the test for an existing name and the creation one step, so a file created by
  // another process in between is never overwritten.
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  // The result of close counts too, because some file systems report a failed write only then. The
  // file is removed in that case as after a failed write.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  ::unlink(native.c_str());
  return false;
}

}  // namespace

// ---- Files and folders --------------------------------------------------------------------

std::uint32_t FileAttributes(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat info;
  if (native.empty() || ::stat(native.c_str(), &info) != 0) return kInvalidAttributes;
  return AttributesOf(info, LastComponent(native));
}

std::vector<FarFindData> FindFiles(const std::string& pattern, std::uint32_t allowedAttributes) {
  std::vector<FarFindData> found;
  std::string slashed = pattern;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::size_t slash = slashed.rfind('/');
  // The text after the last separator is the mask: "DIR\*.TDR" searches "DIR/" for "*.TDR". A
  // pattern that ends in a separator has no mask and finds nothing.
  const std::string mask = slash == std::string::npos ? slashed : slashed.substr(slash + 1);
  if (mask.empty()) return found;
  std::string folder;
  if (slash != std::string::npos) {
    folder = NativePath(slashed.substr(0, slash + 1));
    if (folder.empty()) folder = "/";
  }
  struct stat folderInfo;
  if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
    return found;

  // Only these bits can keep an entry out, as with the system's own search by attributes.
  const std::uint32_t excluded = ~allowedAttributes & (kAttrHidden | kAttrSystem | 0x08u | kAttrDirectory);
  for (const std::string& name : posix::FolderEntries(folder)) {
    // A name as long as the field is skipped too, since the copy below also needs room for the
    // closing zero byte.
    if (name.size() >= sizeof(FarFindData{}.cFileName) || !posix::MaskMatches(mask, name)) continue;
    struct stat info;
    const std::string full = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    // An entry removed since the folder was read, or a link whose target is missing, is passed
    // over without ending the search.
    if (::stat(full.c_str(), &info) != 0) continue;
    const std::uint32_t attributes = AttributesOf(info, name);
    if ((attributes & excluded) != 0) continue;
    FarFindData data;
    // Clearing the record first leaves the size of a folder, and any field not set below, at zero.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = attributes;
    // The portable stat record has no creation time, so the time of the last change serves for
    // both.
    data.ftCreationTime = SplitFileTime(FileTimeOf(info.st_mtim));
    data.ftLastAccessTime = SplitFileTime(FileTimeOf(info.st_atim));
    data.ftLastWriteTime = SplitFileTime(FileTimeOf(info.st_mtim));
    if (!S_ISDIR(info.st_mode)) {
      const auto size = static_cast<std::uint64_t>(info.st_size);
      data.nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
      data.nFileSizeLow = static_cast<std::uint32_t>(size);
    }
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    found.push_back(data);
  }
  return found;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  const std::string native = NativePath(path);
  if (native.empty()) return std::nullopt;
  const int fd = ::open(native.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat info;
  // Opening a folder for reading succeeds on POSIX, so the type must be tested separately; devices
  // and pipes are refused here as well.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  // The size only saves reallocations. The loop reads until the end of the file, so a file that
  // grows or shrinks meanwhile is returned at the length actually read.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return bytes;
}

bool CreateNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteNewFile(path, bytes);
}

bool RemoveFile(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat info;
  // lstat looks at a link itself, so a link to a folder can be removed while a real folder is
  // refused. The target of a link is never touched.
  if (native.empty() || ::lstat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  // An unset and an empty variable are treated alike, which also guarantees that back() below is
  // not called on an empty text.
  std::string result = (folder != nullptr && *folder != '\0') ? folder : "/tmp";
  if (result.back() != '/') result += '/';
  return result;
}

std::string ComputerName() {
  char name[256] = {};
  // The last byte of the zeroed buffer is withheld, so the name is terminated even when the system
  // cuts it off.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  std::string result(name);
  // Only the host part is kept, in upper case and at most 15 bytes, the length limit of a NetBIOS
  // name: "build.example" becomes "BUILD".
  result = result.substr(0, result.find('.'));
  for (char& c : result) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (result.size() > 15) result.resize(15);
  return result;
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// ---- Time ------------------------------------------------------------------------------

std::uint64_t SystemTimeNow() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return FileTimeOf(now);
}

std::optional<std::uint64_t> DosToFileTime(std::uint16_t dosDate, std::uint16_t dosTime) {
  const text::DosDateTime t = text::DecodeDosTime(dosDate, dosTime);
  if (!text::IsCalendarDateTime(t)) return std::nullopt;
  // The day count already starts at 1601, so the 1970 offset used by FileTimeOf must not be added
  // here.
  const std::int64_t seconds =
      text::DaysSince1601(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
  return static_cast<std::uint64_t>(seconds) * 10000000ull;
}

// ---- Processes -------------------------------------------------------------------------

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The arguments of a command line by the Windows rules: the program name ends at the next
// blank unless quoted (no escapes in it); in later arguments 2n backslashes before a quote
// give n backslashes and a quote that opens or closes, 2n+1 give n backslashes and a literal
// quote, other backslashes stand for themselves, and "" inside quotes is a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && IsSpace(line[i])) ++i;
  if (i >= n) return arguments;

  std::string program;
  if (line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // Without a closing quote the program name runs to the end of the line, and no arguments
    // follow.
    program = line.substr(i + 1, (close == std::string::npos ? n : close) - i - 1);
    i = close == std::string::npos ? n : close + 1;
  } else {
    while (i < n && !IsSpace(line[i])) program += line[i++];
  }
  arguments.push_back(program);

  for (;;) {
    while (i < n && IsSpace(line[i])) ++i;
    if (i >= n) break;
    std::string argument;
    bool quoted = false;
    while (i < n && (quoted || !IsSpace(line[i]))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < n && line[i] == '\\') ++backslashes, ++i;
        // Backslashes matter only before a quote. In a\\"b c" the two give one backslash and the
        // quote, left unread, opens on the next pass: the argument is a\b c. In a\"b the single
        // one makes the quote literal: a"b.
        if (i < n && line[i] == '"') {
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        // The doubled quote leaves the quoted state as it is: "a""b" gives a"b as one argument.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    // The argument is stored even when empty, so a lone "" keeps its place in the list.
    arguments.push_back(argument);
  }
  return arguments;
}

bool IsProgram(const std::string& path) {
  struct stat info;
  // Folders usually carry the execute bit too, so that bit alone would not tell a program from a
  // folder.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Windows programs are named with ".EXE"; the native build of the same program has no
// extension, so a name that is not found with it is tried once more without it.
std::string WithoutExe(const std::string& name) {
  // The name must be longer than the extension; an empty result tells FindProgram that there is no
  // second name to try.
  if (name.size() > 4 && posix::EqualNoCase(name.substr(name.size() - 4), ".exe"))
    return name.substr(0, name.size() - 4);
  return std::string();
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return std::string();
  // The name as given is tried in every PATH folder before the shortened one is tried in any.
  std::vector<std::string> tries{name};
  if (!WithoutExe(name).empty()) tries.push_back(WithoutExe(name));
  const bool hasFolder = name.find_first_of("\\/") != std::string::npos;
  for (const std::string& attempt : tries) {
    if (hasFolder) {
      const std::string native = NativePath(attempt);
      if (IsProgram(native)) return native;
      continue;
    }
    const char* searchPath = std::getenv("PATH");
    std::string folders = searchPath != nullptr ? searchPath : "";
    std::size_t start = 0;
    // The last folder sets start to one past the length, which ends the loop. Empty parts of PATH
    // are skipped rather than read as the current folder, as a shell would.
    while (start <= folders.size()) {
      std::size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      const std::string folder = folders.substr(start, end - start);
      start = end + 1;
      if (folder.empty()) continue;
      const std::string candidate = folder + "/" + attempt;
      if (IsProgram(candidate)) return candidate;
    }
  }
  return std::string();
}

}  // namespace

std::optional<std::uint32_t> RunProcess(const std::string& commandLine,
                                        const std::string& workingFolder) {
  std::vector<std::string> arguments = SplitCommandLine(commandLine);
  if (arguments.empty()) return std::nullopt;
  const std::string program = FindProgram(arguments[0]);
  if (program.empty()) return std::nullopt;

  std::string folder;
  if (!workingFolder.empty()) {
    folder = NativePath(workingFolder);
    struct stat info;
    // Testing the folder before the fork lets a wrong one fail without starting a process.
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  }

  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must stay unchanged until the child
  // has called execve. Building both lists before the fork leaves the child no memory to allocate.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // A Windows program can read its command line as one text; the native program finds it in
  // KASSET_COMMAND_LINE.
  std::string commandLineVariable = "KASSET_COMMAND_LINE=" + commandLine;
  std::vector<char*> environment;
  // An inherited KASSET_COMMAND_LINE is dropped, so that a program started from within another one
  // sees only its own line. The 20 is the length of the name with its "=".
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::strncmp(*variable, "KASSET_COMMAND_LINE=", 20) != 0) environment.push_back(*variable);
  environment.push_back(commandLineVariable.data());
  environment.push_back(nullptr);

  // The child reports a failed start through this pipe; a successful exec closes it unwritten.
  int report[2];
  if (::pipe(report) != 0) return std::nullopt;
  ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);

  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return std::nullopt;
  }
  if (child == 0) {
    // No handles of ours are passed on: only standard input, output and error stay open.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != report[1]) ::close(fd);
    // The folder is changed only in the child, so the caller's current folder stays as it was. If
    // chdir fails, execve is skipped and its errno is reported instead.
    if (folder.empty() || ::chdir(folder.c_str()) == 0)
      ::execve(program.c_str(), argv.data(), environment.data());
    // Saved at once, before another call can change errno.
    const int failure = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  int failure = 0;
  ssize_t got;
  // This waits until the child either reports an errno or closes its end by a successful exec,
  // which reads as 0 bytes. It can end only because the parent has closed its own writing end
  // above.
  do got = ::read(report[0], &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  // The child is waited for even after a failed start, or it would remain as a zombie process.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // Decided by the pipe and not by the exit code, so a program that itself ends with 127 is still
  // reported as having run.
  if (got > 0) return std::nullopt;
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  // The shell's convention for a program ended by a signal: SIGKILL, number 9, gives 137.
  if (WIFSIGNALED(status)) return static_cast<std::uint32_t>(128 + WTERMSIG(status));
  return std::nullopt;
}

// ---- The console -----------------------------------------------------------------------

namespace {

std::string InitialTitle() {
  char path[4096] = {};
  // readlink adds no closing zero, so the text is built from the returned length. Where /proc is
  // missing the title starts empty.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string& Title() {
  // Set on the first call and kept for the life of the process; the reference lets
  // SetConsoleTitleText replace it.
  static std::string title = InitialTitle();
  return title;
}

// Console effects are recorded for tests in the file that KASSET_CONSOLE_LOG names.
void LogConsole(const std::string& line) {
  const char* logName = std::getenv("KASSET_CONSOLE_LOG");
  if (logName == nullptr || *logName == '\0') return;
  // Opening for append and closing after each line puts every effect in the file at once, in
  // order, also when a started program logs to the same file.
  if (std::FILE* log = std::fopen(logName, "ab")) {
    std::fwrite(line.data(), 1, line.size(), log);
    std::fputc('\n', log);
    std::fclose(log);
  }
}

}  // namespace

std::string ConsoleTitle() { return Title().substr(0, 1023); }

void SetConsoleTitleText(const std::string& title) {
  Title() = title.substr(0, 1023);
  LogConsole("title " + Title());
}

std::optional<ConsoleBufferInfo> ConsoleBuffer() {
  // These defaults remain when the output is no terminal or reports a zero size; width and height
  // are replaced only together.
  ConsoleBufferInfo info{80, 25, 7};
  winsize size{};
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    info.Width = size.ws_col;
    info.Height = size.ws_row;
  }
  return info;
}

void MoveConsoleCursor(int x, int y) { LogConsole("cursor " + std::to_string(x) + " " + std::to_string(y)); }

void FillConsole(char character, std::uint16_t attributes, int count) {
  // The character is logged as a number from 0 to 255, a space as 32; without the cast, bytes from
  // 0x80 up could appear negative.
  LogConsole("fill " + std::to_string(static_cast<unsigned char>(character)) + " " +
             std::to_string(attributes) + " " + std::to_string(count));
}

}  // namespace platform
