#include "tests/support/RunProgram.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#endif

namespace fixture {

namespace {

#ifdef _WIN32
// One argument quoted the way the C runtime splits a command line.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
    else quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

// The current environment with `env` set on top, as a block of NUL-ended "NAME=value" texts.
std::string EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> entries;
  if (char* block = GetEnvironmentStringsA()) {
    for (const char* p = block; *p != 0; p += std::strlen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsA(block);
  }
  for (const auto& [name, value] : env) {
    const std::string prefix = name + '=';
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
  result += '\0';
  return result;
}
#endif

}  // namespace


#ifdef _WIN32

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder,
                     const std::vector<std::pair<std::string, std::string>>& env) {
  RunResult result{-1, {}};
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nullInput = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);

  std::string commandLine = QuoteArgument(program);
  for (const auto& arg : args) {
    commandLine += ' ';
    commandLine += QuoteArgument(arg);
  }
  std::string environment = EnvironmentBlock(env);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullInput;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      environment.data(), workingFolder.empty() ? nullptr : workingFolder.c_str(),
                                      &startup, &process);
  CloseHandle(writeEnd);
  if (nullInput != INVALID_HANDLE_VALUE) CloseHandle(nullInput);
  if (!started) {
    CloseHandle(readEnd);
    return result;
  }
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) result.Output.append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) result.ExitCode = int(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

#else

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder,
                     const std::vector<std::pair<std::string, std::string>>& env) {
  RunResult result{-1, {}};
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;

  std::vector<std::string> argvTexts;
  argvTexts.push_back(program);
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvTexts) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on, then exec.
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const int nullInput = open("/dev/null", O_RDONLY);
    if (nullInput >= 0) dup2(nullInput, STDIN_FILENO);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      result.Output.append(buffer, std::size_t(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

#endif

}  // namespace fixture
