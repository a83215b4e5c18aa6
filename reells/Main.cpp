// REELLS: prints the header information of one AVT file or lists its folders and files.
#include <string>
#include <variant>
#include <vector>

#include "avt/AvtImage.h"
#include "console/Files.h"
#include "console/Output.h"
#include "reells/Lister.h"
#include "text/CodePages.h"

namespace {

// Position (from 1) of the first argument that selects the option: "/" or "-" followed by
// the letter in any case; whatever follows the letter is ignored. 0 when none does.
std::size_t FindOption(const std::vector<std::string>& args, char letter) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') &&
        text::UpperCaseByte(static_cast<unsigned char>(arg[1])) == static_cast<unsigned char>(letter))
      return i + 1;
  }
  return 0;
}

void WriteUsage() {
  console::WriteLine("Use : ReelLs <FileName> [Options]");
  console::WriteLine("Valid options are:");
  console::WriteLine("  /R : Recursive");
  console::WriteLine("  /D : Display only dirs without contents");
  console::WriteLine("  /T : Tree (NOT IMPLEMENTED YET)");
  console::WriteLine("  /I : Info only");
}

[[noreturn]] void Fail(const std::string& message, int exitCode) {
  console::WriteLine(message);
  console::ExitProgram(exitCode);
}

// Opens the catalogue (the name as shown; on a case-sensitive file system found without regard
// to case) and writes the "Processing file" line once the file is there. A file that cannot be
// used ends the run here, with the lister's message and exit code: a file that is not there or
// cannot be opened for reading is "not found".
avt::AvtImage OpenCatalogue(const std::string& fileName) {
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(console::ResolveFileCase(fileName));
  if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
    if (*error == avt::AvtOpenError::NotFound || *error == avt::AvtOpenError::CannotOpen)
      Fail(fileName + " not found.", 2);
    console::WriteLine("Processing file " + fileName);
    if (*error == avt::AvtOpenError::NoMemory) Fail("Can't initialize memory stream", 4);
    Fail("AVT signature not found", 5);
  }
  console::WriteLine("Processing file " + fileName);
  return std::move(std::get<avt::AvtImage>(opened));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : argc), argv + argc);

  console::WriteLine("ReelLs. Version 1.2  (c) 2026 Arvid Tape Tools");
  if (args.empty()) {
    WriteUsage();
    console::ExitProgram(1);
  }

  std::string fileName = args[0];
  if (fileName.find('.') == std::string::npos) fileName += ".AVT";
  fileName = text::UpperCase(fileName);
  avt::AvtImage image = OpenCatalogue(fileName);

  reells::ListOptions options;
  options.Recursive = FindOption(args, 'R') != 0;
  options.Tree = FindOption(args, 'T') != 0;
  options.DirsOnly = FindOption(args, 'D') != 0;
  if (options.DirsOnly) options.Recursive = true;
  console::WriteLine();

  if (FindOption(args, 'I') != 0)
    reells::ShowAvtInfo(image);
  else
    reells::ListDir(image, {}, image.Header().RootOffset, options);

  console::ExitProgram(0);
}
