// TAPCAT: writes a printable list of selected folders of one tape from its AVT catalogue.
#include <new>
#include <string>
#include <vector>

#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "avt/ConsoleOptions.h"
#include "files/Lookup.h"
#include "avt/Text.h"
#include "tapcat/Config.h"
#include "tapcat/ListGenerator.h"
#include "tapcat/RunFailure.h"

namespace {

void WriteHelp() {
  for (const char* line : {
           "Usage: tapcat NAME",
           "Writes the printable list of selected folders of an Arvid tape, as the",
           "configuration file NAME.Ini says (a NAME with an extension is used as it stands):",
           "the catalogue, the title and the list file default to NAME.Avt, NAME.Tit and",
           "NAME.Txt. The list file is code page 866 with CR LF line ends.",
           "",
           "Options (anywhere on the command line):",
           "  --utf8     console output in UTF-8, lines ending with LF",
           "  --cp866    console output in code page 866, lines ending with CR LF",
           "  -h, --help, /?  this help",
           "  --version  the version",
           "Without --utf8 or --cp866 the output is UTF-8 when it goes to a terminal and the",
           "locale's character set is UTF-8, code page 866 otherwise (on Windows always 866).",
           "",
           "Exit codes: 0 done, 1 no argument (usage shown), 2 configuration file not found,",
           "3 catalogue cannot be opened, 4 not enough memory, 5 no catalogue signature,",
           "6 no AREA line, 7 the list file cannot be written or the title file cannot be read.",
           "",
           "More in the manual page, with every key of the configuration file: man tapcat",
       })
    avt::WriteLine(line);
}

void Run(const std::vector<std::string>& args) {
  using namespace tapcat;
  avt::WriteLine(std::string(" Tapelister. Version ") + kVersionText +
                 "  (printable lists of Arvid tape catalogues)");
  if (args.empty()) throw RunFailure{"Use : TAPCAT <inifile>", kExitUsage};

  Settings settings = DeriveNames(args[0]);
  const std::string iniOpenName = files::ResolveFileCase(settings.IniName);
  if (!avt::FileExists(iniOpenName) || !ReadConfiguration(settings, iniOpenName))
    throw RunFailure{settings.IniName + " not found.", kExitConfigurationMissing};
  if (settings.Areas.empty()) throw RunFailure{"No areas defined", kExitNoAreas};

  avt::OpenAvt(settings.FileName);  // finds the catalogue without regard to case itself
  for (const ReportLine& line : ConfigurationReport(settings)) {
    if (line.HoldsName) avt::WriteNameLine(line.Text);
    else avt::WriteLine(line.Text);
  }
  GenerateList(settings);
}

}  // namespace

int main(int argc, char** argv) {
  const avt::ConsoleOptions console = avt::ReadConsoleOptions(argc, argv);
  avt::StartConsole(console);
  if (console.Asked == avt::ConsoleOptions::Request::Help) {
    WriteHelp();
    avt::ExitProgram(tapcat::kExitNormal);
  }
  if (console.Asked == avt::ConsoleOptions::Request::Version) {
    avt::WriteLine(avt::VersionLine("tapcat", tapcat::kVersionText));
    avt::ExitProgram(tapcat::kExitNormal);
  }
  try {
    Run(console.Args);
  } catch (const tapcat::RunFailure& failure) {
    // Failure messages are ASCII text and the names of files.
    avt::WriteNameLine(avt::CutText(failure.Message));
    avt::ExitProgram(failure.Code);
  } catch (const std::bad_alloc&) {
    avt::WriteLine("Not enough memory");
    avt::ExitProgram(tapcat::kExitNoMemory);
  }
  avt::ExitProgram(tapcat::kExitNormal);
}
