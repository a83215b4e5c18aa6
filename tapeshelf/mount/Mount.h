// `tapeshelf mount`: the shelf as a read-only file system (FUSE), served in the foreground
// until interrupted or unmounted, or detached with Daemon.
#pragma once

#include <string>
#include <vector>

namespace tapeshelf::mount {

struct MountRequest {
  std::vector<std::string> Paths;  // catalogues and folders
  std::string MountPoint;
  unsigned Jobs = 0;  // 0: one per core
  bool Daemon = false;
};

// Mounts the shelf and serves it until it is unmounted; writes its messages to standard error
// and returns the program's exit code (2 when it cannot mount).
int RunMount(const MountRequest& request);

}  // namespace tapeshelf::mount
