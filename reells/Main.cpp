// REELLS: prints the header information of one AVT file or lists its folders and files.
#include <string>
#include <vector>

#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "avt/ConsoleOptions.h"
#include "avt/Text.h"
#include "files/CaseFold.h"
#include "files/Lookup.h"
#include "reells/Lister.h"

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
        avt::UpperCaseByte(static_cast<unsigned char>(arg[1])) == static_cast<unsigned char>(letter))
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
  return avt::UpperCase(oem);
#else
  return files::IsUtf8(name) ? avt::CutText(files::UpperCaseUtf8(name)) : avt::UpperCase(name);
#endif
}

void WriteUsage() {
  avt::WriteLine("Use : ReelLs <FileName> [Options]");
  avt::WriteLine("Valid options are:");
  avt::WriteLine("  /R : Recursive");
  avt::WriteLine("  /D : Display only dirs without contents");
  avt::WriteLine("  /T : Tree (NOT IMPLEMENTED YET)");
  avt::WriteLine("  /I : Info only");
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
           "  --utf8     console output in UTF-8, lines ending with LF",
           "  --cp866    console output in code page 866, lines ending with CR LF",
           "  -h, --help, /?  this help",
           "  --version  the version",
           "Without --utf8 or --cp866 the output is UTF-8 when it goes to a terminal and the",
           "locale's character set is UTF-8, code page 866 otherwise (on Windows always 866).",
           "",
           "Exit codes: 0 done, 1 no argument (usage shown), 2 file not found, 3 file cannot",
           "be opened, 4 no memory for the catalogue, 5 not an AVT file, 8 standard output",
           "cannot be written.",
           "",
           "More in the manual page: man reells",
       })
    avt::WriteLine(line);
}

}  // namespace

int main(int argc, char** argv) {
  avt::SetProgramName("reells");
  const avt::ConsoleOptions console = avt::ReadConsoleOptions(argc, argv);
  avt::StartConsole(console);
  const std::vector<std::string>& args = console.Args;
  try {
    if (console.Asked == avt::ConsoleOptions::Request::Help) {
      WriteHelp();
      avt::ExitProgram(0);
    }
    if (console.Asked == avt::ConsoleOptions::Request::Version) {
      avt::WriteLine(avt::VersionLine("reells", kRelease));
      avt::ExitProgram(0);
    }

    avt::WriteLine(std::string("ReelLs. Version ") + kRelease + "  (c) 2026 Arvid Tape Tools");
    if (args.empty()) {
      WriteUsage();
      avt::ExitProgram(1);
    }

    std::string fileName = args[0];
    if (fileName.find('.') == std::string::npos) fileName += ".AVT";
    const std::string shownName = ShownName(fileName);
    const std::string openName = files::ResolveFileCase(fileName);
    if (!avt::FileExists(openName)) {
      avt::WriteNameLine(shownName + " not found.");
      avt::ReportFileFailure(shownName, avt::ErrorText(files::ReadError(openName)));
      avt::ExitProgram(2);
    }
    avt::WriteNameLine("Processing file " + shownName);
    avt::OpenAvt(openName, shownName);

    reells::ListOptions options;
    options.Recursive = FindOption(args, 'R') != 0;
    options.Tree = FindOption(args, 'T') != 0;
    options.DirsOnly = FindOption(args, 'D') != 0;
    if (options.DirsOnly) options.Recursive = true;
    avt::WriteLine();

    if (FindOption(args, 'I') != 0)
      reells::ShowAvtInfo();
    else
      reells::ListDir({}, avt::Header().RootOffset, options);

    avt::CloseAvt();
  } catch (const avt::OutputFailure& failure) {
    avt::ExitOnOutputFailure(failure);
  }
  avt::ExitProgram(0);
}
