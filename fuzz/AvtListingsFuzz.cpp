// The AVT reader with the lister's three listings and its information on any bytes: the
// listing without options, the recursive one (/R), the folder headings (/D) and the header
// information (/I). Standard output goes nowhere; the fault is a crash, a sanitizer report, a
// hang or a run out of memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "avt/AvtFormat.h"
#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "reells/Lister.h"

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("avt-fuzz-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_file = (folder / "FUZZ.AVT").string();
  // The listings are written to standard output, which the fuzzer does not need.
  const int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere < 0 || dup2(nowhere, 1) < 0) std::abort();
  close(nowhere);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A file without the signature ends the lister's run at once (with its exit code), which
  // the test suite covers; the fuzzer keeps to the files that are read.
  if (size < 4 || std::memcmp(data, avt::kAvtSignature, 4) != 0) return 0;
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (int listing = 0; listing < 4; ++listing) {
    // Each listing is a run of its own, as each is a start of the lister.
    avt::OpenAvt(g_file);
    reells::ListOptions options;
    options.Recursive = listing >= 1;
    options.DirsOnly = listing == 2;
    if (listing == 3)
      reells::ShowAvtInfo();
    else
      reells::ListDir({}, avt::Header().RootOffset, options);
    avt::CloseAvt();
  }
  avt::Flush();
  return 0;
}
