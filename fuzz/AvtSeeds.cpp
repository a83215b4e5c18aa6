/*
 * Builds seed inputs for two fuzz targets: bare AVT images for one, and for the other a record of
 * settings, catalogue and title packed by InputWriter. Nearly every seed starts from the one
 * sample tape of ListedTape, varied in tree shape, header fields or damaged bytes. fuzz_make_seeds
 * numbers its files in the order of the returned vectors, so a seed inserted midway renames those
 * after it.
 */
#include "fuzz/Seeds.h"

#include <utility>

#include "fuzz/FuzzInput.h"
#include "tests/support/AvtBuilder.h"

namespace fuzz {
namespace {

using Bytes = Seed;

// ---- AVT catalogues --------------------------------------------------------------------------

fixture::AvtTape ListedTape() {
  using fixture::Dir;
  using fixture::DosTime;
  using fixture::File;
  fixture::AvtTape tape;
  tape.TapeName = "TAPE07";
  tape.Length = 180;
  tape.UsedSectors = 5000;
  const std::uint32_t time = DosTime(2026, 12, 1, 10, 30, 4);
  // Edge values sit among plain entries: 0xFFFFFFFF is the largest 32-bit size, so adding the 1500
  // of README.TXT gives 4294968795, past 32 bits; the 300-byte description exceeds what a one-byte
  // length can count.
  tape.Root = {
      File("README.TXT", 1500, time, "Read me first"),
      File("\xc0\xc1\xc2.TXT", 0xFFFFFFFFu, DosTime(1980, 1, 1)),
      Dir("GAMES", {Dir("DOOM", {File("DOOM.EXE", 700000, time, "The game\r\nin two lines"),
                                 File("DOOM.WAD", 11000000, time)},
                        time, "Doom and its levels"),
                    File("TETRIS.COM", 9000, time)},
          time),
      Dir("MUSIC", {File("A.MP3", 4000000, time)}, time, "Music"),
      Dir("SOFT", {Dir("ARC", {File("PKZIP.EXE", 42000, time)}), Dir("EMPTY", {})}),
      fixture::WithTextKind(File("LONG NAME OF A FILE.DOC", 1, time, std::string(300, 'd')), 3),
  };
  return tape;
}

}  // namespace

std::vector<Bytes> AvtCatalogues() {
  std::vector<Bytes> catalogues;
  const fixture::AvtTape tape = ListedTape();
  for (const fixture::TreeShape shape :
       {fixture::TreeShape::Balanced, fixture::TreeShape::RightChain, fixture::TreeShape::LeftChain})
    catalogues.push_back(fixture::BuildAvt(tape, shape));

  fixture::AvtTape byId = ListedTape();
  byId.Format = 9;
  byId.TapeId = 0x12345678;
  catalogues.push_back(fixture::BuildAvt(byId));

  fixture::AvtTape empty;
  catalogues.push_back(fixture::BuildAvt(empty));

  // Damaged: a link back to the first entry, and a child past the end.
  fixture::AvtLayout looped = fixture::LayOutAvt(ListedTape());
  // The keys are full paths with a leading backslash, so an entry renamed in ListedTape must be
  // renamed here too.
  fixture::PutU32(looped.Bytes, looped.Entries.at("\\GAMES") + fixture::kEntryRight,
                  looped.Entries.at("\\README.TXT"));
  catalogues.push_back(looped.Bytes);
  fixture::AvtLayout beyond = fixture::LayOutAvt(ListedTape());
  // SOFT is a folder, so this field holds its child's offset, not a size; the value stays positive
  // even as a signed 32-bit number.
  fixture::PutU32(beyond.Bytes, beyond.Entries.at("\\SOFT") + fixture::kEntrySizeOrChild, 0x7FFFFFF0u);
  catalogues.push_back(beyond.Bytes);
  // Not an AVT file: a sound catalogue with its signature's last letter changed.
  Bytes notSigned = fixture::BuildAvt(ListedTape());
  notSigned.at(3) = 'Q';
  catalogues.push_back(notSigned);
  return catalogues;
}

// ---- TAPCAT runs ----------------------------------------------------------------------------

namespace {

// CR LF follows the last line too: the single line AREA GAMES becomes 12 bytes, and an empty list
// gives none.
Bytes Lines(const std::vector<std::string>& lines) {
  Bytes bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

}  // namespace

std::vector<Bytes> TapcatRuns() {
  const Bytes catalogue = fixture::BuildAvt(ListedTape());
  const Bytes title = Lines({"  Tape 7", "  ======"});
  struct Run {
    std::vector<std::string> Configuration;
    bool WithTitle;
  };
  // The AREA folders are those of ListedTape, except VIDEO, which that tape lacks.
  const std::vector<Run> runs = {
      {{"; the example's settings", "COMMENT \"Tape 7\"", "SHOWDOTS yes", "NEWDAYS 30",
        "MAXNAMELEN 12", "PRESERVECASE no", "STATISTICS yes", "TITLE FUZZ.TIT",
        "AREA GAMES\\DOOM;Doom and its levels", "AREA MUSIC", "AREA SOFT;Programs;1",
        "AREA VIDEO;Not on this tape"},
       true},
      {{"MAXNAMELEN 0", "INCLUDEDIRS yes", "PRESERVECASE yes", "SHOWDOTS no", "STATISTICS no",
        "NEWDAYS 255", "AREA \\;The root", "INCLUDEDIRS no", "AREA GAMES"},
       false},
      {{"MAXNAMELEN 3", "COMMENT a comment longer than its field", "AREA SOFT/ARC;;1",
        "AREA SOFT;x;0", "TITLE"},
       true},
  };
  std::vector<Bytes> seeds;
  for (const Run& run : runs) {
    InputWriter input;
    // The title goes last because Raw writes no length, so it ends where the input ends. It is
    // written even when the leading byte is 0, as in the second run.
    input.Byte(run.WithTitle ? 1 : 0).Block(Lines(run.Configuration)).Block(catalogue).Raw(title);
    seeds.push_back(input.Bytes());
  }
  // The first run on a catalogue that is no AVT file (a text file).
  InputWriter notAvt;
  notAvt.Byte(1).Block(Lines(runs.front().Configuration)).Block(Lines({"AREA GAMES"})).Raw(title);
  seeds.push_back(notAvt.Bytes());
  return seeds;
}

}  // namespace fuzz
