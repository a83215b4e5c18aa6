// TAPCAT: writes a printable list of selected folders of one tape from its AVT catalogue.
#include <cerrno>
#include <new>
#include <string>
#include <variant>

#include "avt/AvtImage.h"
#include "console/Files.h"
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

void Run(int argc, char** argv) {
  using namespace tapcat;
  console::WriteLine(std::string(" Tapelister. Version ") + kVersionText +
                 "  (printable lists of Arvid tape catalogues)");
  if (argc < 2) throw RunFailure{"Use : TAPCAT <inifile>", kExitUsage};

  Settings settings = DeriveNames(argv[1]);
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
  for (const std::string& line : ConfigurationReport(settings)) console::WriteLine(line);
  // A console that cannot be written ends the run here, before the list is touched.
  console::Flush();
  GenerateList(settings, std::move(catalogue));
}

}  // namespace

int main(int argc, char** argv) {
  console::SetProgramName("tapcat");
  try {
    Run(argc, argv);
  } catch (const tapcat::RunFailure& failure) {
    console::WriteLine(failure.Message);
    if (!failure.Reason.empty()) console::ReportFileFailure(failure.FileName, failure.Reason);
    console::ExitProgram(failure.Code);
  } catch (const std::bad_alloc&) {
    console::WriteLine("Not enough memory");
    console::ExitProgram(tapcat::kExitNoMemory);
  } catch (const console::OutputFailure& failure) {
    console::ExitOnOutputFailure(failure);
  }
  console::ExitProgram(tapcat::kExitNormal);
}
