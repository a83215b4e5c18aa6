// The native stand-in for the Windows process services: a command line split by the Windows
// rules, the program found on the search path, run and waited for.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kasset/platform/Platform.h"
#include "kasset/platform/PosixInternal.h"

namespace platform {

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
    arguments.push_back(argument);
  }
  return arguments;
}

bool IsProgram(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Windows programs are named with ".EXE"; the native build of the same program has no
// extension, so a name that is not found with it is tried once more without it.
std::string WithoutExe(const std::string& name) {
  if (name.size() > 4 && posix::EqualNoCase(name.substr(name.size() - 4), ".exe"))
    return name.substr(0, name.size() - 4);
  return std::string();
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return std::string();
  std::vector<std::string> tries{name};
  if (!WithoutExe(name).empty()) tries.push_back(WithoutExe(name));
  const bool hasFolder = name.find_first_of("\\/") != std::string::npos;
  for (const std::string& attempt : tries) {
    if (hasFolder) {
      const std::string native = posix::NativeLongPath(attempt);
      if (IsProgram(native)) return native;
      continue;
    }
    const char* searchPath = std::getenv("PATH");
    std::string folders = searchPath != nullptr ? searchPath : "";
    std::size_t start = 0;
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
    folder = posix::NativeLongPath(workingFolder);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  }

  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // A Windows program can read its command line as one text; the native program finds it in
  // KASSET_COMMAND_LINE.
  std::string commandLineVariable = "KASSET_COMMAND_LINE=" + commandLine;
  std::vector<char*> environment;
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
    if (folder.empty() || ::chdir(folder.c_str()) == 0)
      ::execve(program.c_str(), argv.data(), environment.data());
    const int failure = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  int failure = 0;
  ssize_t got;
  do got = ::read(report[0], &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (got > 0) return std::nullopt;
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return static_cast<std::uint32_t>(128 + WTERMSIG(status));
  return std::nullopt;
}

}  // namespace platform
