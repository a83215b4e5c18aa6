// TAPCAT: writes a printable list of selected folders of one tape from its AVT catalogue.
#include <new>
#include <string>
#include <variant>

#include "avt/AvtImage.h"
#include "console/Files.h"
#include "console/Output.h"
#include "tapcat/Config.h"
#include "tapcat/ListGenerator.h"
#include "tapcat/RunFailure.h"
#include "text/Texts.h"

namespace {

// The catalogue named by the configuration, found without regard to case; a file that cannot
// be used stops the run with the list generator's message and exit code.
avt::AvtImage OpenCatalogue(const std::string& fileName) {
  using tapcat::RunFailure;
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(console::ResolveFileCase(fileName));
  if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
    switch (*error) {
      case avt::AvtOpenError::NotFound:
      case avt::AvtOpenError::CannotOpen:
        // The name in full, as the catalogue's messages always gave it.
        throw RunFailure{"Error opening file " + fileName, tapcat::kExitCatalogueUnusable};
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
  const std::string iniOpenName = console::ResolveFileCase(settings.IniName);
  if (!console::FileExists(iniOpenName) || !ReadConfiguration(settings, iniOpenName))
    throw RunFailure{text::CutText(settings.IniName + " not found."), kExitConfigurationMissing};
  if (settings.Areas.empty()) throw RunFailure{"No areas defined", kExitNoAreas};

  avt::AvtImage catalogue = OpenCatalogue(settings.FileName);
  for (const std::string& line : ConfigurationReport(settings)) console::WriteLine(line);
  GenerateList(settings, std::move(catalogue));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Run(argc, argv);
  } catch (const tapcat::RunFailure& failure) {
    console::WriteLine(failure.Message);
    console::ExitProgram(failure.Code);
  } catch (const std::bad_alloc&) {
    console::WriteLine("Not enough memory");
    console::ExitProgram(tapcat::kExitNoMemory);
  }
  console::ExitProgram(tapcat::kExitNormal);
}
