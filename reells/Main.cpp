// REELLS: prints the header information of one AVT file or lists its folders and files.
#include <string>
#include <vector>

#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "avt/Text.h"
#include "files/CaseFold.h"
#include "files/Lookup.h"
#include "reells/Lister.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : argc), argv + argc);
  avt::SetProgramName("reells");
  try {
    avt::WriteLine("ReelLs. Version 1.2  (c) 2026 Arvid Tape Tools");
    if (args.empty()) {
      WriteUsage();
      avt::ExitProgram(1);
    }

    std::string fileName = args[0];
    if (fileName.find('.') == std::string::npos) fileName += ".AVT";
    const std::string shownName = ShownName(fileName);
    const std::string openName = files::ResolveFileCase(fileName);
    if (!avt::FileExists(openName)) {
      avt::WriteLine(shownName + " not found.");
      avt::ReportFileFailure(shownName, avt::ErrorText(files::ReadError(openName)));
      avt::ExitProgram(2);
    }
    avt::WriteLine("Processing file " + shownName);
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
