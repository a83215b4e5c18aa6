// REELLS: prints the header information of one AVT file or lists its folders and files.
#include <string>
#include <vector>

#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "files/Lookup.h"
#include "avt/Text.h"
#include "reells/Lister.h"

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

  avt::WriteLine("ReelLs. Version 1.2  (c) 2026 Arvid Tape Tools");
  if (args.empty()) {
    WriteUsage();
    avt::ExitProgram(1);
  }

  std::string fileName = args[0];
  if (fileName.find('.') == std::string::npos) fileName += ".AVT";
  fileName = avt::UpperCase(fileName);
  if (!avt::FileExists(files::ResolveFileCase(fileName))) {
    avt::WriteLine(fileName + " not found.");
    avt::ExitProgram(2);
  }
  avt::WriteLine("Processing file " + fileName);
  avt::OpenAvt(fileName);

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
  avt::ExitProgram(0);
}
