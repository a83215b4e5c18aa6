// The checks of a mount point before anything is mounted on it.
#pragma once

#include <optional>
#include <string>

namespace tapeshelf::mount {

// What keeps `path` from being a mount point: it is missing, no folder, already a mount point
// (or a file system mounted there has stopped answering), or not empty. Nothing when it is fit.
std::optional<std::string> MountPointFault(const std::string& path);

// What keeps this machine from mounting with FUSE (the device cannot be opened), or nothing.
std::optional<std::string> FuseDeviceFault();

}  // namespace tapeshelf::mount
