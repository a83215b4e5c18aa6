// RunMount of a build without libfuse3: every other command works; mount says why it cannot.
#include <cstdio>

#include "tapeshelf/mount/Mount.h"

namespace tapeshelf::mount {

int RunMount(const MountRequest&) {
  std::fputs("tapeshelf: mount: this tapeshelf was built without FUSE (libfuse3)\n", stderr);
  return 2;
}

}  // namespace tapeshelf::mount
