// TAPCAT: writes a printable list of selected folders of one tape from its AVT catalogue.
#include <new>
#include <string>

#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "files/Lookup.h"
#include "avt/Text.h"
#include "tapcat/Config.h"
#include "tapcat/ListGenerator.h"
#include "tapcat/RunFailure.h"

namespace {

void Run(int argc, char** argv) {
  using namespace tapcat;
  avt::WriteLine(std::string(" Tapelister. Version ") + kVersionText +
                 "  (printable lists of Arvid tape catalogues)");
  if (argc < 2) throw RunFailure{"Use : TAPCAT <inifile>", kExitUsage};

  Settings settings = DeriveNames(argv[1]);
  const std::string iniOpenName = files::ResolveFileCase(settings.IniName);
  if (!avt::FileExists(iniOpenName) || !ReadConfiguration(settings, iniOpenName))
    throw RunFailure{settings.IniName + " not found.", kExitConfigurationMissing};
  if (settings.Areas.empty()) throw RunFailure{"No areas defined", kExitNoAreas};

  avt::OpenAvt(settings.FileName);  // finds the catalogue without regard to case itself
  for (const std::string& line : ConfigurationReport(settings)) avt::WriteLine(line);
  GenerateList(settings);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Run(argc, argv);
  } catch (const tapcat::RunFailure& failure) {
    avt::WriteLine(avt::CutText(failure.Message));
    avt::ExitProgram(failure.Code);
  } catch (const std::bad_alloc&) {
    avt::WriteLine("Not enough memory");
    avt::ExitProgram(tapcat::kExitNoMemory);
  }
  avt::ExitProgram(tapcat::kExitNormal);
}
