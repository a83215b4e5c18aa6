/*
 * Runs a program without a shell and gathers its output, errors and exit status, with one
 * implementation for Windows and one for POSIX. Both set up the output target and an error pipe,
 * start the child, close their own copies of the writing ends, drain what can be read and only
 * then wait for the exit. That order matters: an unread full pipe would block the child, and an
 * open writing end would keep the reading from ending. The shorter overload fills a RunSetup and
 * forwards to the full one.
 */
#include "tests/support/RunProgram.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#endif

namespace fixture {

namespace {

#ifdef _WIN32
// One argument quoted the way the C runtime splits a command line.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument needs quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote. There a run is doubled and one more escapes the
    // quote, so one backslash and a quote become three backslashes and a quote; elsewhere the run
    // is copied as it is.
    if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
    else quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so a final run is doubled too: a folder ending in one backslash
  // gets two, and the quote still closes the argument.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

// The current environment with `env` set on top, as a block of NUL-ended "NAME=value" texts.
std::string EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> entries;
  if (char* block = GetEnvironmentStringsA()) {
    // The system's block is a row of NUL-ended texts closed by an empty one, where the loop stops.
    for (const char* p = block; *p != 0; p += std::strlen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsA(block);
  }
  for (const auto& [name, value] : env) {
    const std::string prefix = name + '=';
    // Names are compared without regard to case, as Windows treats them, so "Path" replaces
    // "PATH".
    std::erase_if(entries, [&](const std::string& e) {
      return e.size() >= prefix.size() && _strnicmp(e.c_str(), prefix.c_str(), prefix.size()) == 0;
    });
    entries.push_back(prefix + value);
  }
  std::string result;
  for (const auto& e : entries) {
    result += e;
    result += '\0';
  }
  // The extra NUL is the empty text that ends the block.
  result += '\0';
  return result;
}
#endif

}  // namespace


#ifdef _WIN32

namespace {

// Reads the pipe to its end.
std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[65536];
  // ReadFile fails once the last writing end of the pipe is closed, which is the normal end of
  // this loop.
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunSetup& setup) {
  RunResult result{-1, {}, {}};
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (setup.Output == OutputTo::File) {
    outWrite = CreateFileA(setup.OutputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
    if (outWrite == INVALID_HANDLE_VALUE) return result;
  } else {
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return result;
    // CreatePipe made both ends inheritable, but the child is meant to get just the writing one.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    if (setup.Output == OutputTo::ClosedPipe) {
      CloseHandle(outRead);
      // Null marks that there is nothing to read or close later, as in the File case.
      outRead = nullptr;
    }
  }
  if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    CloseHandle(outWrite);
    if (outRead) CloseHandle(outRead);
    return result;
  }
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nullInput = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);

  std::string commandLine = QuoteArgument(program);
  for (const auto& arg : args) {
    commandLine += ' ';
    commandLine += QuoteArgument(arg);
  }
  std::string environment = EnvironmentBlock(setup.Env);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullInput;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                     setup.WorkingFolder.empty() ? nullptr : setup.WorkingFolder.c_str(), &startup, &process);
  // The child has its own copies now. Keeping these open would stop ReadAll from seeing the end of
  // the pipes.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (nullInput != INVALID_HANDLE_VALUE) CloseHandle(nullInput);
  if (!started) {
    if (outRead) CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
  }
  // Both pipes are read at once, so that a program filling one never waits on the other.
  std::thread errors([&] { result.Error = ReadAll(errRead); });
  if (outRead) result.Output = ReadAll(outRead);
  // The thread uses errRead and writes into result, so it must finish before the handle is closed
  // and the result returned.
  errors.join();
  if (outRead) CloseHandle(outRead);
  CloseHandle(errRead);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  // Codes above the range of int turn negative: 0xC0000005, an access violation, becomes
  // -1073741819.
  if (GetExitCodeProcess(process.hProcess, &code)) result.ExitCode = int(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

#else

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const RunSetup& setup) {
  RunResult result{-1, {}, {}};
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (setup.Output == OutputTo::Terminal) {
    // The program writes to the terminal's far end; the near end is read like a pipe.
    outPipe[0] = posix_openpt(O_RDWR | O_NOCTTY);
    if (outPipe[0] < 0 || grantpt(outPipe[0]) != 0 || unlockpt(outPipe[0]) != 0 ||
        (outPipe[1] = open(ptsname(outPipe[0]), O_RDWR | O_NOCTTY)) < 0) {
      if (outPipe[0] >= 0) close(outPipe[0]);
      return result;
    }
  } else if (setup.Output != OutputTo::File && pipe(outPipe) != 0) {
    return result;
  }
  if (pipe(errPipe) != 0) {
    if (outPipe[0] >= 0) close(outPipe[0]), close(outPipe[1]);
    return result;
  }
  if (setup.Output == OutputTo::ClosedPipe) {
    // Closed before the fork, so no reader is left and the program's first write already meets a
    // broken pipe.
    close(outPipe[0]);
    outPipe[0] = -1;
  }

  std::vector<std::string> argvTexts;
  argvTexts.push_back(program);
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argvTexts, so nothing may be added to it from here on.
  for (auto& a : argvTexts) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      if (fd >= 0) close(fd);
    return result;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on, then exec.
    if (setup.Output == OutputTo::File) {
      // Opened before the chdir below, so a relative OutputFile is resolved in the test's current
      // folder, not in WorkingFolder.
      const int out = open(setup.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0) _exit(127);
      dup2(out, STDOUT_FILENO);
      close(out);
    } else {
      dup2(outPipe[1], STDOUT_FILENO);
      close(outPipe[1]);
      if (outPipe[0] >= 0) close(outPipe[0]);
    }
    dup2(errPipe[1], STDERR_FILENO);
    close(errPipe[0]);
    close(errPipe[1]);
    const int nullInput = open("/dev/null", O_RDONLY);
    if (nullInput >= 0) dup2(nullInput, STDIN_FILENO);
    // An ignored signal stays ignored across exec. Setting the default explicitly undoes an ignore
    // inherited from the test's own process.
    signal(SIGPIPE, setup.IgnorePipeSignal ? SIG_IGN : SIG_DFL);
    if (setup.FileSizeLimit >= 0) {
      // With the signal ignored, a write beyond the limit fails with EFBIG instead of ending the
      // program.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(setup.FileSizeLimit), rlim_t(setup.FileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (!setup.WorkingFolder.empty() && chdir(setup.WorkingFolder.c_str()) != 0) _exit(127);
    // The locale comes before setup.Env, so a test can still choose another one there.
    setenv("LC_ALL", "C", 1);
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    for (const auto& [name, value] : setup.Env) setenv(name.c_str(), value.c_str(), 1);
    execv(program.c_str(), argv.data());
    // Exit code 127 also stands for a failed open, limit or chdir above, so a program that cannot
    // be executed gives 127 rather than -1.
    _exit(127);
  }
  // Without closing the parent's writing ends, the reads below would never reach the end.
  if (outPipe[1] >= 0) close(outPipe[1]);
  close(errPipe[1]);
  // Both pipes are read at once, so that a program filling one never waits on the other.
  struct Source {
    // -1 means finished, or nothing to read from the start, as with File and ClosedPipe; the loop
    // ends when both are -1.
    int Fd;
    std::string* Into;
  } sources[] = {{outPipe[0], &result.Output}, {errPipe[0], &result.Error}};
  for (;;) {
    pollfd polled[2];
    nfds_t count = 0;
    for (const Source& source : sources)
      if (source.Fd >= 0) polled[count++] = {source.Fd, POLLIN, 0};
    if (count == 0) break;
    if (poll(polled, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // poll also reports hang-ups and errors, which were not asked for; read then tells the end
      // from remaining data.
      if (polled[i].revents == 0) continue;
      for (Source& source : sources) {
        if (source.Fd != polled[i].fd) continue;
        char buffer[65536];
        const ssize_t got = read(source.Fd, buffer, sizeof buffer);
        if (got > 0) {
          source.Into->append(buffer, std::size_t(got));
        } else if (got == 0 || errno != EINTR) {  // a terminal ends with EIO once the program has gone
          close(source.Fd);
          source.Fd = -1;
        }
      }
    }
  }
  // Descriptors are left open here only when poll itself failed.
  for (const Source& source : sources)
    if (source.Fd >= 0) close(source.Fd);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  // For a program ended by a signal, ExitCode stays -1 and Signal holds the number.
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

#endif

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder,
                     const std::vector<std::pair<std::string, std::string>>& env) {
  RunSetup setup;
  setup.WorkingFolder = workingFolder;
  setup.Env = env;
  return RunProgram(program, args, setup);
}

}  // namespace fixture
