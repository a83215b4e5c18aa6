// The lister's output: the header information and the listing of folders.
#pragma once

#include <cstdint>
#include <string>

#include "avt/AvtImage.h"

namespace reells {

struct ListOptions {
  bool Recursive = false;  // after a folder, list each of its subfolders the same way
  bool DirsOnly = false;   // only the folder headings (implies Recursive)
};

// The information lines of the catalogue's header and tape record, and an empty line.
void ShowAvtInfo(const avt::AvtImage& image);

// Lists the folder whose tree starts at `offset` under the heading `path` ("[Root]" when
// empty) and, when recursive, its subfolders depth-first.
void ListDir(avt::AvtImage& image, const std::string& path, std::uint32_t offset, const ListOptions& options);

}  // namespace reells
