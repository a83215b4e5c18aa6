/*
 * Splits the program out of a command line, runs it with one quoted parameter text, and returns
 * its exit code. A keeper object on the stack saves the host's screen before the console is
 * cleared and the title before it is replaced, and its destructor restores both on return or on an
 * error.
 */
#include "kasset/frame/Processes.h"

#include <algorithm>
#include <optional>

#include "kasset/host/FARLang.h"
#include "kasset/host/HostRoutines.h"
#include "kasset/platform/Platform.h"

namespace kasset {

namespace {

// Quotes a command-line argument so that the program's argument parser sees it as one
// argument with its text unchanged: backslashes before a quote are doubled, quotes escaped.
std::string QuoteArgument(const std::string& argument) {
  if (argument.find_first_of(" \t") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes are held back until the next character shows their meaning. One backslash
      // before a quote becomes three, then the quote; before other characters they stay as they
      // are.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so trailing backslashes are doubled; otherwise "C:\My Dir\" would
  // escape it.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

// Puts the console title and the host's screen back when the run ends, however it ends.
class ScreenAndTitleKeeper {
 public:
  ScreenAndTitleKeeper() {
    if (Host().SaveScreen == nullptr) return;
    screen_ = Host().SaveScreen(0, 0, -1, -1);
    saved_ = true;
  }
  ~ScreenAndTitleKeeper() {
    if (title_) platform::SetConsoleTitleText(*title_);
    if (saved_ && Host().RestoreScreen) Host().RestoreScreen(screen_);
  }
  ScreenAndTitleKeeper(const ScreenAndTitleKeeper&) = delete;
  ScreenAndTitleKeeper& operator=(const ScreenAndTitleKeeper&) = delete;

  void KeepTitle() { title_ = platform::ConsoleTitle(); }

 private:
  FarHandle screen_ = nullptr;
  bool saved_ = false;
  // Empty until KeepTitle runs, so an error before that leaves the title alone.
  std::optional<std::string> title_;
};

}  // namespace

std::string ProgramOfCommand(const std::string& command) {
  if (!command.empty() && command.front() == '"') {
    const std::size_t close = command.find('"', 1);
    return command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  std::string upper = command;
  // Upper-casing keeps the length, so positions found here also fit the original command.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::size_t end = std::string::npos;
  for (const char* extension : {".EXE", ".COM", ".BAT", ".CMD"}) {
    // An extension inside a longer name is passed over: "C:\A.EXEC\B.EXE -x" gives
    // "C:\A.EXEC\B.EXE".
    for (std::size_t at = upper.find(extension); at != std::string::npos;
         at = upper.find(extension, at + 1)) {
      const std::size_t after = at + 4;
      if (after == upper.size() || upper[after] == ' ') {
        // The earliest end wins over the order of the list: "RUN.BAT X.EXE" gives "RUN.BAT".
        end = std::min(end, after);
        break;
      }
    }
  }
  if (end == std::string::npos) end = command.find(' ');
  return command.substr(0, end);
}

std::int32_t RunAndWait(const std::string& command, const std::string& parameters) {
  std::int32_t result = -1;
  // Must be created before the console is cleared, or the blank screen would be saved.
  ScreenAndTitleKeeper keeper;
  ClearConsole();
  keeper.KeepTitle();
  platform::SetConsoleTitleText(GetMsg(MArvidConsoleTitle));

  const std::string program = ProgramOfCommand(command);
  const std::size_t folderEnd = program.find_last_of("\\:");
  // The separator stays, so "C:\ARVID\A.EXE" gives "C:\ARVID\" and "C:A.EXE" gives "C:".
  const std::string workingFolder =
      folderEnd == std::string::npos ? std::string() : program.substr(0, folderEnd + 1);
  const std::string commandLine = command + " " + QuoteArgument(parameters);

  if (const std::optional<std::uint32_t> exitCode =
          platform::RunProcess(commandLine, workingFolder))
    result = static_cast<std::int32_t>(*exitCode);
  return result;
}

void ClearConsole() {
  const std::optional<platform::ConsoleBufferInfo> buffer = platform::ConsoleBuffer();
  // Without buffer information there is no size to fill, so nothing is done.
  if (!buffer) return;
  platform::MoveConsoleCursor(0, 0);
  platform::FillConsole('\0', buffer->Attributes, buffer->Width * buffer->Height);
}

}  // namespace kasset
