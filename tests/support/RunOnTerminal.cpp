/*
 * Starts a program on a new pseudo-terminal and collects what it writes there. Arguments and
 * environment are prepared first, then the process forks: the child puts the terminal side on its
 * standard input and output and executes the program, while the parent reads the master side until
 * it ends and then collects the exit status. Standard error stays the test's own, so the result's
 * Error is empty.
 */
#include "tests/support/RunOnTerminal.h"

#ifndef _WIN32

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace fixture {

namespace {

// The current environment in the locale "C" (see RunSetup::Env) with `env` set on top, as
// "NAME=value" texts.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> entries;
  for (char** p = environ; *p != nullptr; ++p) {
    const std::string_view entry = *p;
    if (!entry.starts_with("LC_ALL=") && !entry.starts_with("LC_CTYPE=") && !entry.starts_with("LANG="))
      entries.emplace_back(entry);
  }
  entries.emplace_back("LC_ALL=C");
  for (const auto& [name, value] : env) {
    const std::string prefix = name + '=';
    // Old entries go first, so a name occurs once and the last pair given wins. The "=" in the
    // prefix keeps "PATH" from matching "PATHS=x".
    std::erase_if(entries, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    entries.push_back(prefix + value);
  }
  return entries;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged until execve.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

RunResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                        const std::string& workingFolder,
                        const std::vector<std::pair<std::string, std::string>>& env) {
  RunResult result{-1, {}, {}};
  int master = -1, terminal = -1;
  termios raw{};
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &terminal, nullptr, &raw, &size) != 0) return result;

  // Built before the fork because allocating memory is not async-signal-safe in the child.
  std::vector<std::string> argvTexts{program};
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = EnvironmentWith(env);
  std::vector<char*> argv = Pointers(argvTexts);
  std::vector<char*> envp = Pointers(envTexts);

  const pid_t child = fork();
  if (child < 0) {
    close(master);
    close(terminal);
    return result;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on, then exec.
    close(master);
    // A new session takes the child off the test's own controlling terminal.
    setsid();
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    // The descriptor may itself be a standard one if the test began with those closed; then it
    // must stay open.
    if (terminal > STDERR_FILENO) close(terminal);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    // A failed chdir or execve is seen by the caller as exit code 127, not -1.
    _exit(127);
  }
  // While the parent held this side open, the read below would wait forever after the program
  // ended.
  close(terminal);
  // Reading ends with EIO once the program has closed its side of the terminal.
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      result.Output.append(buffer, std::size_t(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(master);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  // A program ended by a signal leaves ExitCode at -1.
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace fixture

#endif
