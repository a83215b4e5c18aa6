// Twin folders in paths: of two or more folders of one name in one folder, the first keeps its
// name and the N-th is named NAME:N in a path (":" is in no name of either catalogue format).
// The catalogue readers number the twins; these two read and write the mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

struct TwinName {
  std::string_view Name;
  std::uint32_t Twin = 1;  // 1: the plain name
};

// NAME:N, N of 2 and more in up to 6 digits: NAME and N; any other component: itself and 1.
TwinName SplitTwinMark(std::string_view component);
// Appends ":N" for a twin of 2 and more, nothing for 1.
void AppendTwinMark(std::string& out, std::uint32_t twin);

}  // namespace text
