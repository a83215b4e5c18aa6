// The lister's output: the header information and the listing of folders.
#pragma once

#include <cstdint>
#include <string>

namespace reells {

struct ListOptions {
  bool Recursive = false;  // after a folder, list each of its subfolders the same way
  bool DirsOnly = false;   // only the folder headings (implies Recursive)
  bool Tree = false;       // accepted, changes nothing
};

// The information lines of the loaded file's header and tape record, and an empty line.
void ShowAvtInfo();

// Lists the folder whose tree starts at `offset` under the heading `path` ("[Root]" when
// empty) and, when recursive, its subfolders depth-first.
void ListDir(const std::string& path, std::uint32_t offset, const ListOptions& options);

}  // namespace reells
