// The AVT image opened on any bytes, and the lister's three listings and its information on
// what opens: the listing without options, the recursive one (/R), the folder headings (/D)
// and the header information (/I), each from an image opened anew as each is a start of the
// lister, two of them in code page 866 output and two in UTF-8. Every input is opened, with or
// without the signature. Standard output goes nowhere; the fault is a crash, a sanitizer
// report, a hang, a run out of memory, or an opening whose outcome is not the one the first
// bytes call for (the image for a file with the signature, "not an AVT file" for any other).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

#include "avt/AvtFormat.h"
#include "avt/AvtImage.h"
#include "console/Output.h"
#include "reells/Lister.h"

namespace {

std::string g_file;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "avt fault: %s\n", what);
  std::abort();
}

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
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const bool hasSignature = size >= 4 && std::memcmp(data, avt::kAvtSignature, 4) == 0;
  for (int listing = 0; listing < 4; ++listing) {
    std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(g_file);
    if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
      // The lister's message and exit code for it are the test suite's; here only the kind.
      if (*error != avt::AvtOpenError::NotAvt) Fault("a written file did not open");
      if (hasSignature) Fault("a file with the signature taken for no AVT file");
      return 0;
    }
    if (!hasSignature) Fault("a file without the signature opened");
    avt::AvtImage& image = std::get<avt::AvtImage>(opened);
    console::SetEncoding(listing % 2 == 0 ? console::Encoding::Cp866 : console::Encoding::Utf8);
    reells::ListOptions options;
    options.Recursive = listing >= 1;
    options.DirsOnly = listing == 2;
    if (listing == 3)
      reells::ShowAvtInfo(image);
    else
      reells::ListDir(image, {}, image.Header().RootOffset, options);
    console::Flush();
  }
  return 0;
}
