// A small program that RunAndWait starts in the tests: it writes its working folder and its
// arguments, one per line, into the file named by KASSET_PROBE_REPORT and ends with the exit
// code given as its first argument.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  if (const char* report = std::getenv("KASSET_PROBE_REPORT")) {
    if (std::FILE* out = std::fopen(report, "wb")) {
      std::fprintf(out, "%s\n", std::filesystem::current_path().string().c_str());
      for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
      std::fclose(out);
    }
  }
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
