// The native stand-in for the Windows console: the title, the size of the buffer, and the
// cursor and fill effects, recorded for tests in a log file.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kasset/platform/Platform.h"

namespace platform {

namespace {

std::string InitialTitle() {
  char path[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string& Title() {
  static std::string title = InitialTitle();
  return title;
}

// Console effects are recorded for tests in the file that KASSET_CONSOLE_LOG names.
void LogConsole(const std::string& line) {
  const char* logName = std::getenv("KASSET_CONSOLE_LOG");
  if (logName == nullptr || *logName == '\0') return;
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
  LogConsole("fill " + std::to_string(static_cast<unsigned char>(character)) + " " +
             std::to_string(attributes) + " " + std::to_string(count));
}

}  // namespace platform
