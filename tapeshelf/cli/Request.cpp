#include "tapeshelf/cli/RestoreCommands.h"

namespace tapeshelf::cli {

int RunRequest(const CommandLine&, Console& console) {
  console.Err("tapeshelf: this command is not available yet\n");
  return kExitTrouble;
}

}  // namespace tapeshelf::cli
