// The files and folders of this machine that verify and check compare with tapes: one folder's
// entries at a time, links to files taken as the files, links to folders not followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tapeshelf {

enum class LocalKind : std::uint8_t { File, Folder, Other };

struct LocalEntry {
  std::string Name;  // as the system gives it (any bytes)
  LocalKind Kind = LocalKind::Other;
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;  // since the epoch
};

// The entries of the folder at `path` in the byte order of their names, without "." and "..".
// False with the system's reason in `fault` when the folder cannot be read.
bool ReadLocalFolder(const std::string& path, std::vector<LocalEntry>& entries, std::string& fault);

// Every file below `root`, depth first, each folder's files in name order before its folders;
// `relative` is the path below root joined by "/". Folders that cannot be read go to `fault`
// and the walk goes on.
struct LocalFile {
  std::string Relative;
  std::string Name;
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
};
struct LocalFault {
  std::string Path;
  std::string Fault;
};
void WalkLocalFiles(const std::string& root, std::vector<LocalFile>& files, std::vector<LocalFault>& faults);

}  // namespace tapeshelf
