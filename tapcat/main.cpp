// TAPCAT: writes a printable list of selected folders of one tape from its AVT catalogue.
#include <new>
#include <string>
#include <vector>

#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "avt/ConsoleOptions.h"
#include "avt/Text.h"
#include "files/Lookup.h"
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
           "6 no AREA line, 7 the list file cannot be written or the title file cannot be read,",
           "8 standard output cannot be written, 9 OUTFILE names the catalogue, the title or",
           "the configuration file.",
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
  const ConfigurationFile ini = avt::FileExists(iniOpenName) ? ReadConfiguration(settings, iniOpenName)
                                                              : ConfigurationFile{};
  if (!ini.Opened)
    throw RunFailure{settings.IniName + " not found.", kExitConfigurationMissing, settings.IniName,
                     std::string(avt::ErrorText(files::ReadError(iniOpenName)))};
  if (ini.LineFeedLineEnds)
    avt::WriteErrorLine(settings.IniName + ": has LF line ends; TAPCAT reads lines ended by CR LF (or CR)");
  if (settings.Areas.empty()) throw RunFailure{"No areas defined", kExitNoAreas};
  RefuseListOverInput(settings, iniOpenName);

  avt::OpenAvt(settings.FileName);  // finds the catalogue without regard to case itself
  for (const ReportLine& line : ConfigurationReport(settings)) {
    if (line.HoldsName) avt::WriteNameLine(line.Text);
    else avt::WriteLine(line.Text);
  }
  // A console that cannot be written ends the run here, before the list is touched.
  avt::Flush();
  GenerateList(settings);
}

}  // namespace

int main(int argc, char** argv) {
  avt::SetProgramName("tapcat");
  const avt::ConsoleOptions console = avt::ReadConsoleOptions(argc, argv);
  avt::StartConsole(console);
  try {
    if (console.Asked == avt::ConsoleOptions::Request::Help) {
      WriteHelp();
      avt::ExitProgram(tapcat::kExitNormal);
    }
    if (console.Asked == avt::ConsoleOptions::Request::Version) {
      avt::WriteLine(avt::VersionLine("tapcat", tapcat::kVersionText));
      avt::ExitProgram(tapcat::kExitNormal);
    }
    Run(console.Args);
  } catch (const tapcat::RunFailure& failure) {
    // Failure messages are ASCII text and the names of files.
    avt::WriteNameLine(avt::CutText(failure.Message));
    if (!failure.Reason.empty()) avt::ReportFileFailure(failure.FileName, failure.Reason);
    avt::ExitProgram(failure.Code);
  } catch (const std::bad_alloc&) {
    avt::WriteLine("Not enough memory");
    avt::ExitProgram(tapcat::kExitNoMemory);
  } catch (const avt::OutputFailure& failure) {
    avt::ExitOnOutputFailure(failure);
  }
  avt::ExitProgram(tapcat::kExitNormal);
}
