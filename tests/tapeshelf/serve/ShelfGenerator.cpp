/*
 * Writes tape catalogues whose content follows from the tape and file numbers alone, so repeated
 * runs give the same names, sizes and dates. WriteGeneratedShelf alternates between two builders,
 * which fill the same folder tree in the types of their own format and differ in file names and
 * text encoding. Both take years from YearOf. Entries gets its count by arithmetic rather than
 * from the trees, so its formula must change along with their loops.
 */
#include "tests/tapeshelf/serve/ShelfGenerator.h"

#include <cstdio>

#include "tests/support/TdrBuilder.h"
#include "tests/support/AvtBuilder.h"
#include "tests/support/Files.h"

namespace fixture {

namespace {

// "Файл " and "Отчёт за " in code page 1251 (AVT texts) and 866 (TDR texts).
const std::string kFileWordCp1251 = "\xD4\xE0\xE9\xEB ";
const std::string kReportCp1251 = "\xCE\xF2\xF7\xB8\xF2 \xE7\xE0 ";
const std::string kReportCp866 = "\x8E\xE2\xE7\xF1\xE2 \xA7\xA0 ";

// The format must take exactly one int; a result longer than 31 characters is cut.
std::string Numbered(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Tape 3, file 10 gives (21 + 10) % 30 = 1, hence 1991; the remainder keeps years within 1990 to
// 2019.
int YearOf(int tape, int file) { return 1990 + (tape * 7 + file) % 30; }

AvtTape AvtShelfTape(int tape, const GeneratedShelf& shelf) {
  AvtTape out;
  out.TapeName = GeneratedTapeName(tape);
  for (int top = 0; top < kTopFolders; ++top) {
    std::vector<AvtNode> subs;
    for (int sub = 0; sub < kSubFolders; ++sub) {
      std::vector<AvtNode> files;
      files.reserve(std::size_t(shelf.FilesPerFolder));
      for (int j = 0; j < shelf.FilesPerFolder; ++j) {
        // Days stop at 28 so that each month has them. File 30 of tape 2 has 2112 bytes and the
        // date 3 July 2004, 06:30.
        const int year = YearOf(tape, j);
        files.push_back(File(kFileWordCp1251 + Numbered("%05d.dat", j), std::uint32_t(1000 + 37 * j + tape),
                             DosTime(year, 1 + j % 12, 1 + j % 28, j % 24, j % 60),
                             j % 7 == 0 ? kReportCp1251 + std::to_string(year) : std::string()));
      }
      subs.push_back(Dir(Numbered("S%02d", sub), std::move(files), DosTime(2000, 1, 1 + sub)));
    }
    out.Root.push_back(Dir(Numbered("D%d", top), std::move(subs), DosTime(2000, 1, 1)));
  }
  return out;
}

TdrTape TdrShelfTape(int tape, const GeneratedShelf& shelf) {
  TdrTape out;
  out.TapeSeconds = 14400;
  // Tape 19 gives 9300; the 16-bit field holds the value up to tape 206 (65400).
  out.RecordedSeconds = static_cast<std::uint16_t>(3600 + 300 * tape);
  out.Root = TdrFolder("");
  for (int top = 0; top < kTopFolders; ++top) {
    TdrFolderRow topFolder = TdrFolder(Numbered("D%d", top));
    for (int sub = 0; sub < kSubFolders; ++sub) {
      TdrFolderRow subFolder = TdrFolder(Numbered("S%02d", sub));
      subFolder.Files.reserve(std::size_t(shelf.FilesPerFolder));
      for (int j = 0; j < shelf.FilesPerFolder; ++j) {
        const int year = YearOf(tape, j);
        TdrFileRow file = TdrFile(Numbered("F%05d.DAT", j), std::uint32_t(1000 + 37 * j + tape))
                               .Dated(TdrDate(year, 1 + j % 12, 1 + j % 28), TdrTime(j % 24, j % 60, 0));
        if (j % 7 == 0) file = file.Described(kReportCp866 + std::to_string(year));
        subFolder.Files.push_back(std::move(file));
      }
      topFolder.Folders.push_back(std::move(subFolder));
    }
    out.Root.Folders.push_back(std::move(topFolder));
  }
  return out;
}

}  // namespace

std::size_t GeneratedShelf::Entries() const {
  // The 1 counts the subfolder itself; tape roots are left out. One tape with 2 files per folder
  // has 10 + 200 * 3 = 610 entries.
  return std::size_t(Tapes) * (kTopFolders + kTopFolders * kSubFolders * (1 + std::size_t(FilesPerFolder)));
}

std::string GeneratedTapeName(int tape) { return Numbered("SHELF%02d", tape); }

std::size_t WriteGeneratedShelf(const std::string& folder, const GeneratedShelf& shelf) {
  for (int tape = 0; tape < shelf.Tapes; ++tape) {
    const std::string base = folder + "/" + GeneratedTapeName(tape);
    if (tape % 2 == 0) WriteBytes(base + ".AVT", BuildAvt(AvtShelfTape(tape, shelf)));
    else WriteTdr(base + ".TDR", TdrShelfTape(tape, shelf));
  }
  return shelf.Entries();
}

}  // namespace fixture
