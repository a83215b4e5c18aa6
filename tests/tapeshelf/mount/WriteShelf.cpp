// Writes a generated shelf (AVT and TDR catalogues; see ShelfGenerator.h) for the mount's tests:
//   tapeshelf_mount_shelf FOLDER TAPES FILES_PER_FOLDER
// and prints its number of entries.
#include <cstdio>
#include <cstdlib>

#include "tests/tapeshelf/serve/ShelfGenerator.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: tapeshelf_mount_shelf FOLDER TAPES FILES_PER_FOLDER\n", stderr);
    return 2;
  }
  fixture::GeneratedShelf shelf;
  shelf.Tapes = std::atoi(argv[2]);
  shelf.FilesPerFolder = std::atoi(argv[3]);
  std::printf("%zu\n", fixture::WriteGeneratedShelf(argv[1], shelf));
  return 0;
}
