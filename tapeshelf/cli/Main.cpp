// tapeshelf: finds, lists and exports the entries of a shelf of AVT and TDR tape catalogues.
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "tapeshelf/cli/Commands.h"
#include "tapeshelf/serve/Serve.h"

namespace {

// Standard output through a large buffer; standard error unbuffered, line by line.
class StdConsole : public tapeshelf::cli::Console {
 public:
  StdConsole() { std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20); }
  void Out(const std::string& text) override {
    errno = 0;
    if (good_ && !text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail();
  }
  void Err(const std::string& text) override {
    std::fflush(stdout);
    std::fputs(text.c_str(), stderr);
  }
  bool Good() const override { return good_; }
  bool Close() {
    errno = 0;
    if (good_ && std::fflush(stdout) != 0) Fail();
    return good_;
  }

 private:
  // One line on standard error with the system's reason, as the other console programs give.
  void Fail() {
    if (!good_) return;
    good_ = false;
    std::fprintf(stderr, "tapeshelf: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
  }
  bool good_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace tapeshelf::cli;
#ifdef __GLIBC__
  // Each thread reads catalogue after catalogue into buffers of about the same sizes: kept in
  // the heap they are reused, instead of being mapped anew (and cleared by the system) for
  // every catalogue.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The server has a command line and a life of its own.
  if (!arguments.empty() && arguments.front() == "serve")
    return tapeshelf::serve::RunServe(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  StdConsole console;
  int code;
  try {
    const CommandLine line = ParseCommandLine(arguments);
    code = RunCommand(line, console);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tapeshelf: %s\nTry 'tapeshelf --help' for more information.\n", e.what());
    return kExitTrouble;
  } catch (const std::bad_alloc&) {
    console.Close();
    std::fputs("tapeshelf: not enough memory\n", stderr);
    return kExitTrouble;
  } catch (const std::exception& e) {
    console.Close();
    std::fprintf(stderr, "tapeshelf: %s\n", e.what());
    return kExitTrouble;
  }
  if (!console.Close()) return kExitTrouble;
  return code;
}
