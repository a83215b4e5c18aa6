// TAPCAT: writes a printable list of selected folders of one tape from its AVT catalogue.
#include <new>
#include <string>

#include "avt/AvtReader.h"
#include "avt/Console.h"
#include "avt/Text.h"
#include "files/Lookup.h"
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
  for (const std::string& line : ConfigurationReport(settings)) avt::WriteLine(line);
  // A console that cannot be written ends the run here, before the list is touched.
  avt::Flush();
  GenerateList(settings);
}

}  // namespace

int main(int argc, char** argv) {
  avt::SetProgramName("tapcat");
  try {
    Run(argc, argv);
  } catch (const tapcat::RunFailure& failure) {
    avt::WriteLine(avt::CutText(failure.Message));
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
