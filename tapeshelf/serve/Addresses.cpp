/*
 * Encodes the tape id, folder path and entry name apart from one another, then joins them, so the
 * separators written here are never themselves encoded.
 */
#include "tapeshelf/serve/Addresses.h"

#include "tapeshelf/serve/WebText.h"

namespace tapeshelf::serve {

std::string FolderAddress(std::string_view tapeId, std::string_view folderPath) {
  std::string address = "/tape/" + EncodeComponent(tapeId) + "/";
  if (!folderPath.empty()) address += EncodePath(folderPath) + "/";
  return address;
}

std::string EntryAddress(std::string_view tapeId, std::string_view folderPath, std::string_view name) {
  return FolderAddress(tapeId, folderPath) + "?mark=" + EncodeComponent(name) + "#marked";
}

}  // namespace tapeshelf::serve
