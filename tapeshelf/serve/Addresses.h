// The addresses of the pages. Each names what it shows, so that it can be bookmarked and
// reloaded: a tape's folder is /tape/TAPE/PATH/, an entry is its folder with ?mark=NAME, a
// search is /find with the search's parameters.
#pragma once

#include <string>
#include <string_view>

namespace tapeshelf::serve {

// "/tape/TAPE07/" and "/tape/TAPE07/GAMES/DOOM/".
std::string FolderAddress(std::string_view tapeId, std::string_view folderPath);
// An entry's folder with the entry marked: "/tape/TAPE07/GAMES/?mark=DOOM#marked".
std::string EntryAddress(std::string_view tapeId, std::string_view folderPath, std::string_view name);

}  // namespace tapeshelf::serve
