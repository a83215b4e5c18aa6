#include "console/Output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace console {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

class StandardOutput {
 public:
  StandardOutput() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    buffer_.reserve(kBufferSize);
  }
  // A last flush for a program that returns from main; every failure has been seen by then.
  ~StandardOutput() {
    if (!failed_) WriteOut();
  }

  void Append(std::string_view text) {
    if (failed_) return;
    buffer_.append(text);
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void Flush() {
    if (failed_) return;
    if (!WriteOut()) throw OutputFailure{error_};
  }

  bool Failed() const { return failed_; }
  int Error() const { return error_; }

 private:
  bool WriteOut() {
    errno = 0;
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) failed_ = true;
    buffer_.clear();
    if (!failed_ && std::fflush(stdout) != 0) failed_ = true;
    if (failed_) error_ = errno != 0 ? errno : EIO;
#ifdef _WIN32
    // The C runtime reports a pipe whose reader has gone as an invalid argument.
    const DWORD cause = GetLastError();
    if (failed_ && (cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE)) error_ = EPIPE;
#endif
    return !failed_;
  }

  std::string buffer_;
  bool failed_ = false;
  int error_ = 0;
};

StandardOutput& Output() {
  static StandardOutput output;
  return output;
}

std::string& ProgramName() {
  static std::string name;
  return name;
}

bool OutputIsTerminal() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

}  // namespace

void SetProgramName(std::string_view name) { ProgramName() = name; }

void Write(std::string_view text) { Output().Append(text); }

void WriteLine(std::string_view text) {
  Output().Append(text);
  Output().Append("\r\n");
}

void Flush() { Output().Flush(); }

void ExitProgram(int code) {
  try {
    Output().Flush();
  } catch (const OutputFailure& failure) {
    ExitOnOutputFailure(failure);
  }
  if (Output().Failed()) ExitOnOutputFailure({Output().Error()});
  std::exit(code);
}

void ExitOnOutputFailure(const OutputFailure& failure) {
  // A reader that has gone (a pager or "head" that has seen enough) is no failure to report.
  if (failure.Error != EPIPE) {
    std::string line = "standard output: ";
    line += ErrorText(failure.Error);
    WriteErrorLine(line);
  }
  std::exit(kExitOutputFailed);
}

bool OutputFailed() { return Output().Failed(); }

void WriteErrorLine(std::string_view text) {
  std::string line = ProgramName();
  line += ": ";
  line += text;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void ReportFileFailure(std::string_view file, std::string_view reason) {
  if (OutputIsTerminal()) return;
  std::string line(file);
  line += ": ";
  line += reason;
  WriteErrorLine(line);
}

std::string_view ErrorText(int error) { return std::strerror(error); }

}  // namespace console
