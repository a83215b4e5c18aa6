// The one way a run of the list generator stops early: a message line for the console and
// the exit code. Thrown where the failure is found, written out by main.
#pragma once

#include <string>

namespace tapcat {

enum ExitCode : int {
  kExitNormal = 0,
  kExitUsage = 1,
  kExitConfigurationMissing = 2,
  kExitCatalogueUnusable = 3,  // the catalogue is not there or cannot be opened
  kExitNoMemory = 4,
  kExitNotAvt = 5,
  kExitNoAreas = 6,
  kExitFileError = 7,  // the list file or the title file could not be written or read
};

struct RunFailure {
  std::string Message;  // written as it stands: cut to 255 bytes where the message is built
  int Code;
};

}  // namespace tapcat
