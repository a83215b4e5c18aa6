// TAPCAT: writes a printable list of selected folders of one tape from its AVT catalogue.
#include <cerrno>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "avt/AvtImage.h"
#include "console/Files.h"
#include "console/Options.h"
#include "console/Output.h"
#include "files/Lookup.h"
#include "tapcat/Config.h"
#include "tapcat/ListGenerator.h"
#include "tapcat/RunFailure.h"
#include "text/Texts.h"

namespace {

// The catalogue named by the configuration, found without regard to case; a file that cannot
// be used stops the run with the list generator's message and exit code.
avt::AvtImage OpenCatalogue(const std::string& fileName) {
  using tapcat::RunFailure;
  const std::string openName = files::ResolveFileCase(fileName);
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(openName);
  if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
    switch (*error) {
      case avt::AvtOpenError::NotFound:
      case avt::AvtOpenError::CannotOpen: {
        const int why = *error == avt::AvtOpenError::NotFound ? ENOENT : console::ReadError(openName);
        // The name in full, as the catalogue's messages always gave it.
        throw RunFailure{"Error opening file " + fileName, tapcat::kExitCatalogueUnusable, fileName,
                         std::string(console::ErrorText(why != 0 ? why : EACCES))};
      }
      case avt::AvtOpenError::NoMemory:
        throw RunFailure{"Can't initialize memory stream", tapcat::kExitNoMemory};
      case avt::AvtOpenError::NotAvt:
        throw RunFailure{"AVT signature not found", tapcat::kExitNotAvt};
    }
  }
  return std::move(std::get<avt::AvtImage>(opened));
}

void WriteHelp() {
  for (const char* line : {
           "Usage: tapcat NAME",
           "Writes the printable list of selected folders of an Arvid tape, as the",
           "configuration file NAME.Ini says (a NAME with an extension is used as it stands):",
           "the catalogue, the title and the list file default to NAME.Avt, NAME.Tit and",
           "NAME.Txt. The list file is code page 866 with CR LF line ends.",
           "",
           "Options (anywhere on the command line):",
       })
    console::WriteLine(line);
  console::WriteCommonOptionsHelp();
  for (const char* line : {
           "",
           "Exit codes: 0 done, 1 no argument (usage shown), 2 configuration file not found,",
           "3 catalogue cannot be opened, 4 not enough memory, 5 no catalogue signature,",
           "6 no AREA line, 7 the list file cannot be written or the title file cannot be read,",
           "8 standard output cannot be written, 9 OUTFILE names the catalogue, the title or",
           "the configuration file.",
           "",
           "More in the manual page, with every key of the configuration file: man tapcat",
       })
    console::WriteLine(line);
}

void Run(const std::vector<std::string>& args) {
  using namespace tapcat;
  console::WriteLine(std::string(" Tapelister. Version ") + kVersionText +
                     "  (printable lists of Arvid tape catalogues)");
  if (args.empty()) throw RunFailure{"Use : TAPCAT <inifile>", kExitUsage};

  Settings settings = DeriveNames(args[0]);
  const std::string iniOpenName = files::ResolveFileCase(settings.IniName);
  const ConfigurationFile ini = console::FileExists(iniOpenName) ? ReadConfiguration(settings, iniOpenName)
                                                                  : ConfigurationFile{};
  if (!ini.Opened)
    throw RunFailure{text::CutText(settings.IniName + " not found."), kExitConfigurationMissing, settings.IniName,
                     std::string(console::ErrorText(console::ReadError(iniOpenName)))};
  if (ini.LineFeedLineEnds)
    console::WriteErrorLine(settings.IniName + ": has LF line ends; TAPCAT reads lines ended by CR LF (or CR)");
  if (settings.Areas.empty()) throw RunFailure{"No areas defined", kExitNoAreas};
  RefuseListOverInput(settings, iniOpenName);

  avt::AvtImage catalogue = OpenCatalogue(settings.FileName);
  for (const ReportLine& line : ConfigurationReport(settings)) {
    if (line.HoldsName) console::WriteNameLine(line.Text);
    else console::WriteLine(line.Text);
  }
  // A console that cannot be written ends the run here, before the list is touched.
  console::Flush();
  GenerateList(settings, std::move(catalogue));
}

// The run, its failures turned into their message and exit code.
void RunAndReport(const std::vector<std::string>& args) {
  try {
    Run(args);
  } catch (const tapcat::RunFailure& failure) {
    // Failure messages are ASCII text and the names of files.
    console::WriteNameLine(failure.Message);
    if (!failure.Reason.empty()) console::ReportFileFailure(failure.FileName, failure.Reason);
    console::ExitProgram(failure.Code);
  } catch (const std::bad_alloc&) {
    console::WriteLine("Not enough memory");
    console::ExitProgram(tapcat::kExitNoMemory);
  }
}

}  // namespace

int main(int argc, char** argv) { console::RunProgram(argc, argv, {"tapcat", tapcat::kVersionText, WriteHelp, RunAndReport}); }
