// The AVT image opened on any bytes, and the lister's three listings and its information on
// what opens: the listing without options, the recursive one (/R), the folder headings (/D)
// and the header information (/I), each from an image opened anew as each is a start of the
// lister, two of them in code page 866 output and two in UTF-8. Every input is opened, with or
// without the signature. The fault is a crash, a sanitizer report, a hang, a run out of memory,
// an opening whose outcome is not the one the first bytes call for (the image for a file with
// the signature, "not an AVT file" for any other), or a recursive listing that disagrees with
// the reader's folder walk: every heading and every item line of /R, sizes of folders
// included, is written anew from what the walk hands out, by the text kit's column and number
// forms, and must be the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "avt/AvtFormat.h"
#include "avt/AvtImage.h"
#include "avt/AvtWalk.h"
#include "console/Output.h"
#include "reells/Lister.h"
#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/DosTime.h"
#include "text/Numbers.h"
#include "text/Texts.h"

namespace {

std::string g_file;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "avt fault: %s\n", what);
  std::abort();
}

// The recursive listing in code page 866 as the walk's folders give it, one line at a time.
class ExpectedListing : public avt::FolderVisitor {
 public:
  std::string Text;

  bool VisitFolder(std::uint32_t tag, avt::FolderList& folder) override {
    const std::string path = paths_[tag];
    Line(path.empty() ? "[Root]" : path);
    for (avt::FolderItem& item : folder.Items()) {
      const std::string name = text::WinToDos(std::string(folder.Name(item)));
      const std::string size = text::ThousandSep(text::IntToStr(static_cast<std::int64_t>(item.Size)));
      const text::DosDateTime time = text::DecodeDosTime(item.Time);
      std::string line = text::FitLeftAligned(name, 20) +
                         text::PadRightAligned(item.Child != 0 ? "<" + size + ">" : size + " ", 15) + " " +
                         text::DateStr(time.Year, time.Month, time.Day) + " " + text::TimeStr(time.Hour, time.Minute);
      if (!folder.Description(item).empty()) line += "  " + text::WinToDos(std::string(folder.Description(item)));
      Line(line);
      if (item.Child != 0) {
        item.Tag = static_cast<std::uint32_t>(paths_.size());
        paths_.push_back(text::CutText(path + "\\" + name));
      }
    }
    Line("");
    return true;
  }

 private:
  void Line(const std::string& line) { Text += line + "\r\n"; }
  std::vector<std::string> paths_{std::string()};
};

// What the program wrote to standard output since the last call, which empties it.
std::string TakeOutput() {
  console::Flush();
  std::string written;
  char chunk[65536];
  off_t at = 0;
  for (ssize_t got; (got = pread(1, chunk, sizeof chunk, at)) > 0; at += got) written.append(chunk, std::size_t(got));
  if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0) std::abort();
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("avt-fuzz-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_file = (folder / "FUZZ.AVT").string();
  // The listings are written to a file of this run, read back for the recursive one.
  const int output = open((folder / "OUTPUT").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (output < 0 || dup2(output, 1) < 0) std::abort();
  close(output);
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
    console::SetEncoding(listing % 2 == 1 ? console::Encoding::Cp866 : console::Encoding::Utf8);
    reells::ListOptions options;
    options.Recursive = listing >= 1;
    options.DirsOnly = listing == 2;
    if (listing == 3)
      reells::ShowAvtInfo(image);
    else
      reells::ListDir(image, {}, image.Header().RootOffset, options);
    const std::string written = TakeOutput();
    if (listing == 1) {
      std::variant<avt::AvtImage, avt::AvtOpenError> again = avt::AvtImage::Open(g_file);
      avt::AvtImage& walked = std::get<avt::AvtImage>(again);
      ExpectedListing expected;
      avt::WalkFolders(walked, walked.Header().RootOffset, 0, expected);
      if (written != expected.Text) Fault("the recursive listing differs from the folder walk");
    }
  }
  return 0;
}
