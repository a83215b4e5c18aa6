// REELLS: prints the header information of one AVT file or lists its folders and files.
#include <cerrno>
#include <string>
#include <variant>
#include <vector>

#include "avt/AvtImage.h"
#include "console/Files.h"
#include "console/Options.h"
#include "console/Output.h"
#include "files/Lookup.h"
#include "reells/Lister.h"
#include "text/CodePages.h"
#include "text/Texts.h"
#include "text/Utf8.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The release of the listing and the catalogue format this lister follows.
constexpr const char* kRelease = "1.2";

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

// The file name in capitals, as the lister shows it. A UTF-8 name (the names of Linux) gets
// the capitals of its Latin and Cyrillic letters; any other is taken as a name in the OEM code
// page and gets its capitals byte by byte. Windows hands the name over in the ANSI code page:
// it is shown in the OEM code page of the console.
std::string ShownName(const std::string& name) {
#ifdef _WIN32
  std::string oem(name.size(), '\0');
  if (!name.empty()) CharToOemBuffA(name.c_str(), oem.data(), DWORD(name.size()));
  return text::UpperCase(oem);
#else
  return text::IsUtf8(name) ? text::CutText(text::UpperCaseUtf8(name)) : text::UpperCase(name);
#endif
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

// Opens the catalogue, found without regard to case, and writes the "Processing file" line
// once the file is there; messages show the name as shown. A file that cannot be used ends the
// run here, with the lister's message and exit code: a file that is not there or cannot be
// opened for reading is "not found", and standard error tells why.
avt::AvtImage OpenCatalogue(const std::string& fileName, const std::string& shownName) {
  const std::string openName = files::ResolveFileCase(fileName);
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(openName);
  if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
    if (*error == avt::AvtOpenError::NotFound || *error == avt::AvtOpenError::CannotOpen) {
      const int why = *error == avt::AvtOpenError::NotFound ? ENOENT : console::ReadError(openName);
      console::WriteNameLine(shownName + " not found.");
      console::ReportFileFailure(shownName, console::ErrorText(why != 0 ? why : EACCES));
      console::ExitProgram(2);
    }
    console::WriteNameLine("Processing file " + shownName);
    if (*error == avt::AvtOpenError::NoMemory) Fail("Can't initialize memory stream", 4);
    Fail("AVT signature not found", 5);
  }
  console::WriteNameLine("Processing file " + shownName);
  return std::move(std::get<avt::AvtImage>(opened));
}

void Run(const std::vector<std::string>& args) {
  console::WriteLine(std::string("ReelLs. Version ") + kRelease + "  (c) 2026 Arvid Tape Tools");
  if (args.empty()) {
    WriteUsage();
    console::ExitProgram(1);
  }

  // The file is opened under the name as given (found without regard to case anyway), so that
  // no upper-casing can change the bytes of a name in another code page.
  std::string fileName = args[0];
  if (fileName.find('.') == std::string::npos) fileName += ".AVT";
  avt::AvtImage image = OpenCatalogue(fileName, ShownName(fileName));

  reells::ListOptions options;
  options.Recursive = FindOption(args, 'R') != 0;
  options.DirsOnly = FindOption(args, 'D') != 0;
  if (options.DirsOnly) options.Recursive = true;
  console::WriteLine();

  if (FindOption(args, 'I') != 0)
    reells::ShowAvtInfo(image);
  else
    reells::ListDir(image, {}, image.Header().RootOffset, options);
}

void WriteHelp() {
  for (const char* line : {
           "Usage: reells FILENAME [OPTIONS]",
           "Lists the folders and files of an Arvid tape's AVT catalogue, or its header.",
           "A FILENAME without \".\" gets \".AVT\"; the file is found without regard to case.",
           "",
           "Options (\"/\" or \"-\" and the letter, in any case, anywhere on the command line):",
           "  /R         recursive: after a folder, list each of its subfolders",
           "  /D         only the folder headings (implies /R)",
           "  /T         accepted, changes nothing",
           "  /I         the header information instead of a listing",
       })
    console::WriteLine(line);
  console::WriteCommonOptionsHelp();
  for (const char* line : {
           "",
           "Exit codes: 0 done, 1 no argument (usage shown), 2 file not found, 3 file cannot",
           "be opened, 4 no memory for the catalogue, 5 not an AVT file, 8 standard output",
           "cannot be written.",
           "",
           "More in the manual page: man reells",
       })
    console::WriteLine(line);
}

}  // namespace

int main(int argc, char** argv) { console::RunProgram(argc, argv, {"reells", kRelease, WriteHelp, Run}); }
