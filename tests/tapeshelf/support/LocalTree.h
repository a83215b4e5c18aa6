// Folders of this machine for the tests of verify and check, built from a readable list:
// each file with its size (made by truncation) and its modification time (as UTC).
#pragma once

#include <string>
#include <vector>

namespace fixture {

struct LocalSpec {
  std::string Path;  // below the root, "/" between components; a final "/" makes a folder
  std::uint64_t Size = 0;
  int Year = 2001, Month = 5, Day = 17, Hour = 12, Minute = 30, Second = 0;
};

// Makes every file and folder below `root`; throws std::runtime_error on failure.
void MakeLocalTree(const std::string& root, const std::vector<LocalSpec>& entries);

}  // namespace fixture
