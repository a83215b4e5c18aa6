// A generated shelf for the load test and the benchmark of the server: AVT and TDR catalogues
// side by side, a million entries in all, every name and figure a function of its position so
// that the requests of a test can be written down beforehand.
//
// Tape k (k = 0 .. Tapes-1) is SHELF<kk>.AVT for even k and SHELF<kk>.TDR for odd k. Each tape
// holds kTopFolders folders D0 .. D9 under its root, each with kSubFolders folders S00 .. S19,
// each with FilesPerFolder files. File j of a folder is F<jjjjj>.DAT on a TDR tape and
// "Файл <jjjjj>.dat" on an AVT tape; every 7th file has the description "Отчёт за <year>"
// ("report of the year"); dates run over 1990-2019.
#pragma once

#include <cstddef>
#include <string>

namespace fixture {

struct GeneratedShelf {
  int Tapes = 20;
  int FilesPerFolder = 250;  // 20 x (10 + 200 folders + 200 x 250 files) = 1,004,200 entries
  std::size_t Entries() const;
};

constexpr int kTopFolders = 10;
constexpr int kSubFolders = 20;

// Writes the catalogues into `folder` and returns their number of entries.
std::size_t WriteGeneratedShelf(const std::string& folder, const GeneratedShelf& shelf = {});

// "SHELF07"
std::string GeneratedTapeName(int tape);

}  // namespace fixture
