#include "console/Output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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
  ~StandardOutput() { Flush(); }

  void Append(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void Flush() {
    if (!buffer_.empty() && !failed_) {
      if (std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) failed_ = true;
    }
    buffer_.clear();
    if (!failed_ && std::fflush(stdout) != 0) failed_ = true;
  }

  bool Failed() const { return failed_; }

 private:
  std::string buffer_;
  bool failed_ = false;
};

StandardOutput& Output() {
  static StandardOutput output;
  return output;
}

}  // namespace

void Write(std::string_view text) { Output().Append(text); }

void WriteLine(std::string_view text) {
  Output().Append(text);
  Output().Append("\r\n");
}

void Flush() { Output().Flush(); }

void ExitProgram(int code) {
  Output().Flush();
  std::exit(code);
}

bool OutputFailed() { return Output().Failed(); }

}  // namespace console
