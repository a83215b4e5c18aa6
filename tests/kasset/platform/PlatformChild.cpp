// A program for the process tests: "kasset_platform_child CODE [FILE [ARGUMENT...]]" writes its
// working folder and then each ARGUMENT, one per line, into FILE (relative to the working
// folder), and ends with exit code CODE.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  if (argc >= 3) {
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 101;
    std::fprintf(out, "%s\n", std::filesystem::current_path().string().c_str());
    for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
  }
  return std::atoi(argv[1]);
}
