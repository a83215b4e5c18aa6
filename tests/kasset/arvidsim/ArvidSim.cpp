// A stand-in for the Arvid software in tests. Started as the plugin starts Arvid:
//
//   arvidsim [-T<tapes folder>] [-E<exit code>] [-C<copy path>] [-R] [other options] @<file>
//
// It reads the request file strictly, appends what it did to AVCOMSTR.LOG in the tapes
// folder (the current folder without -T) and ends with the chosen exit code. Log lines, each
// ending with CR LF:
//   RUN <the arguments as received>
//   LINE <the command line as one text>   with -R only
//   DONE <request line>            one per request, when every line is sound
//   BAD <line number>: <reason>: <line>   one per faulty line; then no request is done
//   EXIT <exit code>
// Exit codes: the -E value (0 without it); 1 when the request file cannot be read or the
// command line names none (or -E is no number); 2 when a line of it is faulty. Other options
// (Arvid's own, such as -Y) are accepted and ignored. -C copies the request file's bytes to
// the given path, so that a test can look at it after the plugin has deleted it. The request
// file is opened through the plugin's platform layer, which takes paths in the plugin's form
// (short names included) on either system.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "kasset/platform/Platform.h"
#include "tests/kasset/arvidsim/RequestFile.h"

namespace {

constexpr int kUnreadable = 1;
constexpr int kFaultyLine = 2;

// Paths reach the program in the plugin's form, with "\"; the native build maps them.
std::string NativePath(std::string path) {
#ifndef _WIN32
  for (char& c : path)
    if (c == '\\') c = '/';
#endif
  return path;
}

bool ReadRequest(const std::string& path, std::string& bytes) {
  const std::optional<std::vector<std::uint8_t>> read = platform::ReadWholeFile(path);
  if (!read) return false;
  bytes.assign(read->begin(), read->end());
  return true;
}

// The command line as the program received it, in one text.
std::string RawCommandLine() {
#ifdef _WIN32
  return ::GetCommandLineA();
#else
  const char* line = std::getenv("KASSET_COMMAND_LINE");
  return line ? line : "";
#endif
}

bool WriteCopy(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

class Log {
 public:
  explicit Log(const std::string& path) : path_(path) {}
  void Line(const std::string& text) { text_ += text + "\r\n"; }
  // Appended in one write at the end, so that a run leaves either its whole account or none.
  ~Log() {
    if (std::FILE* file = std::fopen(path_.c_str(), "ab")) {
      std::fwrite(text_.data(), 1, text_.size(), file);
      std::fclose(file);
    }
  }

 private:
  std::string path_;
  std::string text_;
};

bool ParseCode(const std::string& text, int& code) {
  if (text.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  code = static_cast<int>(value);
  return true;
}

int Run(const std::vector<std::string>& args, Log& log) {
  std::string requestPath, copyPath;
  int exitCode = 0;
  bool haveRequest = false;
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '@') {
      if (haveRequest) {
        log.Line("BAD command line: more than one request file");
        return kUnreadable;
      }
      requestPath = arg.substr(1);
      haveRequest = true;
    } else if (arg.compare(0, 2, "-E") == 0 || arg.compare(0, 2, "-e") == 0) {
      if (!ParseCode(arg.substr(2), exitCode)) {
        log.Line("BAD command line: exit code " + arg.substr(2));
        return kUnreadable;
      }
    } else if (arg.compare(0, 2, "-C") == 0 || arg.compare(0, 2, "-c") == 0) {
      copyPath = NativePath(arg.substr(2));
    }
  }
  if (!haveRequest) {
    log.Line("BAD command line: no request file");
    return kUnreadable;
  }
  std::string bytes;
  if (!ReadRequest(requestPath, bytes)) {
    log.Line("BAD request file cannot be read: " + requestPath);
    return kUnreadable;
  }
  if (!copyPath.empty() && !WriteCopy(copyPath, bytes))
    log.Line("BAD copy cannot be written: " + copyPath);

  arvidsim::RequestFile file = arvidsim::ParseRequestFile(bytes);
  for (const arvidsim::LineFault& fault : file.Faults)
    log.Line("BAD " + std::to_string(fault.LineNumber) + ": " + fault.Reason + ": " + fault.Line);
  if (!file.Faults.empty()) return kFaultyLine;
  for (const arvidsim::Request& request : file.Requests) log.Line("DONE " + request.Line);
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string tapesFolder;
  for (const std::string& arg : args)
    if (arg.compare(0, 2, "-T") == 0 || arg.compare(0, 2, "-t") == 0)
      tapesFolder = NativePath(arg.substr(2));
#ifdef _WIN32
  const char separator = '\\';
#else
  const char separator = '/';
#endif
  if (!tapesFolder.empty() && tapesFolder.back() != separator) tapesFolder += separator;

  int exitCode;
  {
    Log log(tapesFolder + "AVCOMSTR.LOG");
    std::string joined;
    for (const std::string& arg : args) joined += (joined.empty() ? "" : " ") + arg;
    log.Line("RUN " + joined);
    for (const std::string& arg : args)
      if (arg == "-R" || arg == "-r") log.Line("LINE " + RawCommandLine());
    exitCode = Run(args, log);
    log.Line("EXIT " + std::to_string(exitCode));
  }
  return exitCode;
}
