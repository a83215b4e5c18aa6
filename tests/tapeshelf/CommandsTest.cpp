// The commands on shelves of catalogues built by code: what each command shows in each
// format, patterns, filters at their edges, damaged catalogues among good ones, the order of
// the shelf, and the command lines refused before anything is read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/AvtBuilder.h"
#include "tests/support/TdrBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/tapeshelf/support/CommandRun.h"

namespace {

using fixture::TdrDate;
using fixture::TdrTime;
using fixture::TdrFile;
using fixture::TdrFolder;
using fixture::AvtTape;
using fixture::DosTime;
using fixture::Lines;
using fixture::RunTapeshelf;
using fixture::TdrTape;

// Code page 866 of the Cyrillic names used here.
const std::string kMusic866 = "\x8C\xE3\xA7\xEB\xAA\xA0";       // Музыка
// Only the first byte differs from kMusic866 (0xAC against 0x8C), the lower-case form of the same
// letter. Patterns that find both names therefore need case folding of Cyrillic, not just of
// ASCII.
const std::string kMusicLower866 = "\xAC\xE3\xA7\xEB\xAA\xA0";  // музыка
// The hex escape before ".MP3" ends at the dot because a dot is no hex digit. A letter from A to F
// placed there would be swallowed into the escape.
const std::string kSong866 = "\x8F\x85\x91\x8D\x9F.MP3";        // ПЕСНЯ.MP3

// Tape "A" (shelf/A/tape01.tdr):
//   (root)  README.TXT 1500 2001-05-17T12:30:00 "Read me"
//   Музыка  "Песни" (a folder of 866 names)
//     ПЕСНЯ.MP3   4096 1999-12-31T23:59:58
//     музыка.TXT  1024 2000-01-01T00:00:00
//   EMPTY
TdrTape TapeA() {
  // Only Root is set, so the builder's defaults supply the rest. StatsPerTapeAndTotal relies on
  // them for minutes and megabytes, and changing a default changes its expected rows.
  TdrTape tape;
  // Entries without Dated() take the builder's date, which the tests expect as 2001-05-17,
  // 12:30:00 for files and 12:00:00 for folders. No folder gets a size here: the 5120 expected for
  // Музыка is 4096 + 1024, the sum of its files.
  tape.Root = TdrFolder("", {TdrFile("README.TXT", 1500).Described("Read me")},
                     {TdrFolder(kMusic866,
                             {TdrFile(kSong866, 4096).Dated(TdrDate(1999, 12, 31), TdrTime(23, 59, 58)),
                              TdrFile(kMusicLower866 + ".TXT", 1024).Dated(TdrDate(2000, 1, 1), TdrTime(0, 0, 0))})
                          .Described("\x8F\xA5\xE1\xAD\xA8"),
                      TdrFolder("EMPTY")});
  return tape;
}

// Tape "B" (shelf/B/TAPE02.TDR): (root) DOOM.EXE 709905, GAMES/DOOM/DOOM.WAD 1025 without a
// date (month 13).
TdrTape TapeB() {
  TdrTape tape;
  // The date word is written by hand because it must be invalid: 0x1A00 | 13 << 5 | 1 is 0x1BA1,
  // with year field 13, month field 13 and day 1. The size 1025 is one above 1K, which puts the
  // file right at the edge of the size filters.
  tape.Root = TdrFolder("", {TdrFile("DOOM.EXE", 709905).Described("id Software, 1993")},
                     {TdrFolder("GAMES", {}, {TdrFolder("DOOM", {TdrFile("DOOM.WAD", 1025).Dated(0x1A00 | 13 << 5 | 1, 0)})})});
  return tape;
}

// Gives the tests below a small shelf on disk with two good catalogues and one unrelated file.
// GoogleTest builds a new fixture object for each test, so a test may add catalogues, pipes or
// links to the shelf without disturbing the others.
class Shelf : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two catalogues differ in the case of their names and extensions, so both spellings must
    // be recognised when the folder is searched. The tape is still expected as TAPE01 in the
    // output.
    fixture::WriteTdr(folder_.File("shelf/A/tape01.tdr"), TapeA());
    fixture::WriteTdr(folder_.File("shelf/B/TAPE02.TDR"), TapeB());
    // The extension alone must keep this file out. If it were opened, it would be reported as no
    // catalogue, as JUNK.AVT is, and the tests that expect exit code 0 and empty standard error
    // would fail.
    fixture::WriteText(folder_.File("shelf/NOTES.TXT"), "not a catalogue, not looked at");
  }
  // The same helper builds the arguments and the expected messages, so paths in the output are
  // compared in the spelling in which they were passed.
  std::string Path(const std::string& relative) const { return folder_.File(relative); }
  // Adds broken catalogues to the shelf: a cut TDR file and a file without any signature.
  void AddDamaged() {
    // The cut copy starts as a full tape B, so it contains a DOOM.EXE of its own. A search that
    // still listed entries from it would show up as an extra match.
    TdrTape cut = TapeB();
    cut.Damage.CutTo = 200;
    fixture::WriteTdr(Path("shelf/A/CUT.TDR"), cut);
    // The .AVT extension gets the file picked up from the folder, and only its content then shows
    // that it is no catalogue.
    fixture::WriteText(Path("shelf/JUNK.AVT"), "JUNK");
  }

  fixture::TempFolder folder_;
};

// Within a tape the order goes level by level: folders of the root, files of the root, then what
// lies one level deeper. That is why DOOM.EXE stands between GAMES and GAMES/DOOM.
TEST_F(Shelf, FindShowsTapePathSizeDateAndDescription) {
  const auto result = RunTapeshelf({"find", "*", Path("shelf")});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  // Fields are separated by two spaces, an empty description leaves no trailing field, and a
  // missing date is shown as "-". Folder sizes take in everything below them, so GAMES shows the
  // 1025 bytes of a file two levels down.
  const std::vector<std::string> expected = {
      "TAPE01:/Музыка  5120  2001-05-17T12:00:00  Песни",
      "TAPE01:/EMPTY  0  2001-05-17T12:00:00",
      "TAPE01:/README.TXT  1500  2001-05-17T12:30:00  Read me",
      "TAPE01:/Музыка/ПЕСНЯ.MP3  4096  1999-12-31T23:59:58",
      "TAPE01:/Музыка/музыка.TXT  1024  2000-01-01T00:00:00",
      "TAPE02:/GAMES  1025  2001-05-17T12:00:00",
      "TAPE02:/DOOM.EXE  709905  2001-05-17T12:30:00  id Software, 1993",
      "TAPE02:/GAMES/DOOM  1025  2001-05-17T12:00:00",
      "TAPE02:/GAMES/DOOM/DOOM.WAD  1025  -",
  };
  EXPECT_EQ(Lines(result.Out), expected);
}

TEST_F(Shelf, PatternsAndFilters) {
  // Without --path a pattern is held against the entry's own name, and it must cover all of it:
  // "doom" finds the folder DOOM but not DOOM.EXE. With --path, "doom*" loses GAMES/DOOM, because
  // that path begins with "GAMES". The size rows sit on the edges: between 1025 and 4096 only the
  // 1500 bytes of README.TXT remain, since both limits are themselves excluded.
  const struct {
    std::vector<std::string> Options;
    std::string Pattern;
    std::vector<std::string> Paths;  // of the matches, tape included
  } cases[] = {
      {{}, "музыка*", {"TAPE01:/Музыка", "TAPE01:/Музыка/музыка.TXT"}},
      {{}, "МУЗЫКА", {"TAPE01:/Музыка"}},
      {{}, "[п-р]есня.mp3", {"TAPE01:/Музыка/ПЕСНЯ.MP3"}},
      {{}, "doom*", {"TAPE02:/DOOM.EXE", "TAPE02:/GAMES/DOOM", "TAPE02:/GAMES/DOOM/DOOM.WAD"}},
      {{"--type", "f"}, "doom", {}},
      {{"--type", "d"}, "doom", {"TAPE02:/GAMES/DOOM"}},
      {{"--type=f"}, "doom*", {"TAPE02:/DOOM.EXE", "TAPE02:/GAMES/DOOM/DOOM.WAD"}},
      // --path: the whole path, where * also runs over "/".
      {{"--path"}, "games/*.wad", {"TAPE02:/GAMES/DOOM/DOOM.WAD"}},
      {{"--path"}, "*.wad", {"TAPE02:/GAMES/DOOM/DOOM.WAD"}},
      {{"--path"}, "doom*", {"TAPE02:/DOOM.EXE"}},
      {{"--path"}, "музыка/п*", {"TAPE01:/Музыка/ПЕСНЯ.MP3"}},
      // Sizes: strictly larger, strictly smaller; K is 1024.
      {{"--larger", "1K", "--type", "f"}, "*", {"TAPE01:/README.TXT", "TAPE01:/Музыка/ПЕСНЯ.MP3", "TAPE02:/DOOM.EXE", "TAPE02:/GAMES/DOOM/DOOM.WAD"}},
      {{"--larger", "1025", "--smaller", "4096"}, "*", {"TAPE01:/README.TXT"}},
      {{"--smaller", "1025", "--type", "f"}, "*", {"TAPE01:/Музыка/музыка.TXT"}},
      // Dates: --newer at or after, --older strictly before; the undated DOOM.WAD matches neither.
      {{"--newer", "2000-01-01"}, "*.*", {"TAPE01:/README.TXT", "TAPE01:/Музыка/музыка.TXT", "TAPE02:/DOOM.EXE"}},
      {{"--older", "2000-01-01"}, "*.*", {"TAPE01:/Музыка/ПЕСНЯ.MP3"}},
      {{"--newer", "1999-12-31T23:59:58", "--older", "2000-01-01T00:00:00"}, "*", {"TAPE01:/Музыка/ПЕСНЯ.MP3"}},
      {{"--newer", "1999-12-31T23:59:59", "--older", "2000-01-01T00:00:01"}, "*", {"TAPE01:/Музыка/музыка.TXT"}},
      // Descriptions: held anywhere, any case.
      {{"--description", "SOFTWARE"}, "*", {"TAPE02:/DOOM.EXE"}},
      {{"--description", "песни"}, "*", {"TAPE01:/Музыка"}},
      {{"--description", "песни"}, "x*", {}},
  };
  for (const auto& c : cases) {
    // The options go after the pattern and the folder, so the table also checks that options are
    // accepted behind the positional arguments.
    std::vector<std::string> args = {"find", c.Pattern, Path("shelf")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const auto result = RunTapeshelf(args);
    std::vector<std::string> found;
    // Keeps the part before the first double space, which is the tape and path. This works as long
    // as no name in the shelf contains two spaces in a row; a line without a double space would be
    // kept whole.
    for (const std::string& line : Lines(result.Out)) found.push_back(line.substr(0, line.find("  ")));
    EXPECT_EQ(found, c.Paths) << c.Pattern << " " << ::testing::PrintToString(c.Options);
    // A search that ran without faults but matched nothing ends with 1, which keeps it apart from
    // the 2 used for faults and refused command lines.
    EXPECT_EQ(result.ExitCode, c.Paths.empty() ? 1 : 0) << c.Pattern;
  }
}

TEST_F(Shelf, DamagedCataloguesAreReportedAndTheOthersSearched) {
  AddDamaged();
  // JUNK.AVT is reached twice, once as an argument and once through the folder, and is expected to
  // be reported both times: arguments that overlap are not merged.
  const auto result = RunTapeshelf({"find", "doom.exe", Path("shelf/JUNK.AVT"), Path("shelf")});
  // A fault decides the exit code even though a match was found and printed, so 2 does not mean
  // that the output is empty.
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_EQ(Lines(result.Out), std::vector<std::string>{"TAPE02:/DOOM.EXE  709905  2001-05-17T12:30:00  id Software, 1993"});
  // One line per fault, naming the file; in the order of the shelf.
  const std::string notCatalogue = ": not a catalogue (neither the AVT signature nor a TDR head)";
  // The argument comes first, then the contents of the folder in path order, where "A/CUT.TDR"
  // precedes "JUNK.AVT".
  EXPECT_EQ(Lines(result.Err), (std::vector<std::string>{
                                   "tapeshelf: " + Path("shelf/JUNK.AVT") + notCatalogue,
                                   "tapeshelf: " + Path("shelf/A/CUT.TDR") + ": file is shorter than its image length",
                                   "tapeshelf: " + Path("shelf/JUNK.AVT") + notCatalogue,
                               }));
}

TEST_F(Shelf, LoopingAndCutAvtCataloguesListAsTheListerListsThem) {
  AddDamaged();
  // A folder that holds itself, and a file whose last entry lies past its end.
  fixture::AvtWriter loop;
  // The folder is stored with size 0, yet 10 is expected for it below. That number comes from
  // DOOM.WAD, which is reached through the folder's own tree.
  const auto doom = loop.AddEntry("DOOM", true, 0);
  const auto wad = loop.AddEntry("DOOM.WAD", false, 10);
  // The entry becomes its own child, so a walk that follows children without remembering where it
  // has been would never end.
  loop.SetChild(doom, doom);
  // DOOM.WAD hangs beside DOOM in the same tree, so it is listed at the top level as
  // LOOP:/DOOM.WAD and not below the folder.
  loop.SetLinks(doom, 0, wad);
  loop.SetRoot(doom);
  fixture::WriteBytes(Path("shelf/LOOP.AVT"), loop.Bytes());
  // The right-hand chain makes ZZZ reachable only through the right link of DOOM.EXE, so spoiling
  // that one link cuts off ZZZ and nothing else.
  AvtTape cut;
  cut.Root = {fixture::File("DOOM.EXE", 7), fixture::File("ZZZ", 8)};
  auto layout = fixture::LayOutAvt(cut, fixture::TreeShape::RightChain);
  // The link is patched in the finished bytes, after layout and before writing, because only then
  // is the position of the entry known. The new target lies far beyond the end of this tiny file.
  // DOOM.EXE itself stays intact and must still be listed.
  fixture::PutU32(layout.Bytes, layout.Entries.at("\\DOOM.EXE") + fixture::kEntryRight, 0x7FFFFFF0u);
  fixture::WriteBytes(Path("shelf/CUT.AVT"), layout.Bytes);

  const auto result = RunTapeshelf({"find", "doom*", Path("shelf")});
  // LOOP.AVT and CUT.AVT add nothing to the faults: a bad link inside an AVT tree only shortens
  // the listing, while a cut TDR file is refused as a whole.
  EXPECT_EQ(result.ExitCode, 2);  // for the broken catalogues only
  // The loop ends where it leads back: DOOM holds the root's own tree, which is not listed again.
  EXPECT_EQ(Lines(result.Out), (std::vector<std::string>{
                                   "TAPE02:/DOOM.EXE  709905  2001-05-17T12:30:00  id Software, 1993",
                                   "TAPE02:/GAMES/DOOM  1025  2001-05-17T12:00:00",
                                   "TAPE02:/GAMES/DOOM/DOOM.WAD  1025  -",
                                   "CUT:/DOOM.EXE  7  -",
                                   "LOOP:/DOOM  10  -",
                                   "LOOP:/DOOM.WAD  10  -",
                               }));
  EXPECT_EQ(Lines(result.Err).size(), 2u);  // CUT.TDR and JUNK.AVT
}

TEST_F(Shelf, AvtEntriesInJsonLines) {
  AvtTape tape;
  // AVT names are given in code page 1251 here, whereas the TDR fixtures use 866. Both have to
  // come out as the same UTF-8 text.
  tape.Root = {fixture::Dir("\xCC\xF3\xE7\xFB\xEA\xE0",  // Музыка
                            {fixture::File("\xCF\xE5\xF1\xED\xFF.mp3", 4096, DosTime(1999, 12, 31, 23, 59, 58),
                                           "\xC7\xE0\xEF\xE8\xF1\xFC\r\n1988")}),  // Песня.mp3, "Запись\r\n1988"
               fixture::File("README", 12, DosTime(2001, 5, 17, 12, 30))};
  fixture::WriteBytes(Path("avt/TAPE09.AVT"), fixture::BuildAvt(tape));
  const auto result = RunTapeshelf({"export", "--json", Path("avt")});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  const auto objects = fixture::JsonLines(result.Out);
  const std::string catalogue = Path("avt/TAPE09.AVT");
  // An ordered_json compares its keys in order, so the sequence of fields is checked along with
  // the values. The folder's time of 0 becomes a null date, its size is the 4096 of the file
  // inside, and attributes are null for these AVT entries. The line break in the description
  // disappears, leaving "Запись1988".
  const std::vector<nlohmann::ordered_json> expected = {
      {{"tape", "TAPE09"}, {"catalogue", catalogue}, {"path", "Музыка"}, {"kind", "folder"}, {"size", 4096},
       {"dos_time", 0}, {"date", nullptr}, {"description", ""}, {"attributes", nullptr}},
      {{"tape", "TAPE09"}, {"catalogue", catalogue}, {"path", "README"}, {"kind", "file"}, {"size", 12},
       {"dos_time", DosTime(2001, 5, 17, 12, 30)}, {"date", "2001-05-17T12:30:00"}, {"description", ""},
       {"attributes", nullptr}},
      {{"tape", "TAPE09"}, {"catalogue", catalogue}, {"path", "Музыка/Песня.mp3"}, {"kind", "file"}, {"size", 4096},
       {"dos_time", DosTime(1999, 12, 31, 23, 59, 58)}, {"date", "1999-12-31T23:59:58"}, {"description", "Запись1988"},
       {"attributes", nullptr}},
  };
  EXPECT_EQ(objects, expected);
  const auto csv = fixture::CsvRecords(RunTapeshelf({"export", "--csv", Path("avt")}).Out);
  // One heading and three entries. The count has to hold before csv[1] is read.
  ASSERT_EQ(csv.size(), 4u);
  // CSV has no null, so the missing date and attributes appear as empty fields, just like the
  // empty description.
  EXPECT_EQ(csv[1], (std::vector<std::string>{"TAPE09", catalogue, "Музыка", "folder", "4096", "0", "", "", ""}));
}

TEST_F(Shelf, MissingArgumentsAndBrokenLinksAreFaults) {
  // The link points at a file that does not exist. Because its name ends in .TDR it must be
  // reported and not silently passed over.
  std::filesystem::create_symlink(Path("nowhere.tdr"), Path("shelf/LINK.TDR"));
  const auto result = RunTapeshelf({"stats", "--json", Path("missing"), Path("shelf")});
  EXPECT_EQ(result.ExitCode, 2);
  const auto err = Lines(result.Err);
  ASSERT_EQ(err.size(), 2u);
  EXPECT_EQ(err[0], "tapeshelf: " + Path("missing") + ": No such file or directory");
  // Only the start of the line is compared, so the wording of the reason after the path is left
  // open.
  EXPECT_EQ(err[1].rfind("tapeshelf: " + Path("shelf/LINK.TDR") + ": ", 0), 0u) << err[1];
  EXPECT_EQ(fixture::JsonLines(result.Out).size(), 3u);  // the two tapes and the total
}

TEST_F(Shelf, FolderThatCannotBeReadIsAFault) {
  // Root is not held back by permission bits, so the folder would be readable and the expected
  // fault would not occur.
  if (geteuid() == 0) GTEST_SKIP() << "every folder can be read by root";
  std::filesystem::create_directories(Path("shelf/LOCKED"));
  std::filesystem::permissions(Path("shelf/LOCKED"), std::filesystem::perms::none);
  const auto result = RunTapeshelf({"find", "doom.exe", Path("shelf")});
  // The permissions are restored before the checks, whatever their outcome, because a folder
  // without any permissions cannot be opened for a recursive clean-up by an ordinary user.
  std::filesystem::permissions(Path("shelf/LOCKED"), std::filesystem::perms::owner_all);
  EXPECT_EQ(result.ExitCode, 2);
  // The one line is DOOM.EXE from tape B: a locked folder does not stop the search of its
  // neighbours.
  EXPECT_EQ(Lines(result.Out).size(), 1u);
  EXPECT_EQ(result.Err.rfind("tapeshelf: " + Path("shelf/LOCKED") + ": cannot read folder: ", 0), 0u) << result.Err;
}

TEST_F(Shelf, ShelfOrderIsArgumentsThenBytesOfPaths) {
  fixture::WriteTdr(Path("shelf/a.tdr"), TapeB());
  fixture::WriteTdr(Path("other/Z.TDR"), TapeB());
  // The result must not depend on the number of jobs. With four jobs catalogues may finish in
  // another order, but the rows still have to follow the shelf.
  for (const char* jobs : {"1", "4"}) {
    const auto result = RunTapeshelf({"stats", "--csv", "-j", jobs, Path("other"), Path("shelf")});
    std::vector<std::string> catalogues;
    for (const auto& record : fixture::CsvRecords(result.Out)) catalogues.push_back(record[1]);
    // Comparison by bytes puts capitals before small letters: "A/" is 0x41, "B/" is 0x42 and
    // "a.tdr" starts with 0x61, so it comes last. The first item is the column heading, and the
    // empty last one belongs to the total, which has no catalogue.
    EXPECT_EQ(catalogues, (std::vector<std::string>{"catalogue", Path("other/Z.TDR"), Path("shelf/A/tape01.tdr"),
                                                    Path("shelf/B/TAPE02.TDR"), Path("shelf/a.tdr"), ""}));
  }
}

TEST_F(Shelf, ExportAsJsonLinesAndCsv) {
  // One expected row serves both formats. An empty Date means null in JSON and an empty field in
  // CSV.
  struct Expected {
    std::string Tape, Path, Kind;
    std::uint64_t Size;
    std::uint32_t DosTime;
    std::string Date, Description;
    int Attributes;
  };
  // The date fills the upper 16 bits and the time the lower 16. The date is widened to 32 bits
  // before the shift, and the shift binds tighter than the "|".
  const std::uint32_t folderTime = std::uint32_t{TdrDate(2001, 5, 17)} << 16 | TdrTime(12, 0, 0);
  const std::uint32_t fileTime = std::uint32_t{TdrDate(2001, 5, 17)} << 16 | TdrTime(12, 30, 0);
  // This gives 0x1BA10000. The export keeps the raw number in dos_time although no valid date can
  // be made of it, so the stored value is not lost.
  const std::uint32_t undated = std::uint32_t{0x1A00 | 13 << 5 | 1} << 16;
  const std::string tape02 = Path("shelf/B/TAPE02.TDR");
  // The attributes are the usual DOS bits, 0x10 for a directory and 0x20 for archive. CSV writes
  // them in decimal, as 16 and 32.
  const std::vector<Expected> expected = {
      {"TAPE02", "GAMES", "folder", 1025, folderTime, "2001-05-17T12:00:00", "", 0x10},
      {"TAPE02", "DOOM.EXE", "file", 709905, fileTime, "2001-05-17T12:30:00", "id Software, 1993", 0x20},
      {"TAPE02", "GAMES/DOOM", "folder", 1025, folderTime, "2001-05-17T12:00:00", "", 0x10},
      {"TAPE02", "GAMES/DOOM/DOOM.WAD", "file", 1025, undated, "", "", 0x20},
  };
  const auto json = RunTapeshelf({"export", "--json", tape02});
  EXPECT_EQ(json.ExitCode, 0);
  const auto objects = fixture::JsonLines(json.Out);
  // A wrong count stops the test here, since the loop indexes both lists with the same number.
  ASSERT_EQ(objects.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& o = objects[i];
    const Expected& e = expected[i];
    std::vector<std::string> keys;
    // The keys are collected in the order in which they are met, so a reordered field fails even
    // when its value is right.
    for (const auto& item : o.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"tape", "catalogue", "path", "kind", "size", "dos_time", "date",
                                              "description", "attributes"}));
    EXPECT_EQ(o["tape"], e.Tape);
    EXPECT_EQ(o["catalogue"], tape02);
    EXPECT_EQ(o["path"], e.Path);
    EXPECT_EQ(o["kind"], e.Kind);
    EXPECT_EQ(o["size"], e.Size);
    EXPECT_EQ(o["dos_time"], e.DosTime);
    if (e.Date.empty())
      EXPECT_TRUE(o["date"].is_null());
    else
      EXPECT_EQ(o["date"], e.Date);
    EXPECT_EQ(o["description"], e.Description);
    EXPECT_EQ(o["attributes"], e.Attributes);
  }

  const auto csv = RunTapeshelf({"export", "--csv", tape02});
  const auto records = fixture::CsvRecords(csv.Out);
  ASSERT_EQ(records.size(), expected.size() + 1);
  EXPECT_EQ(records[0], (std::vector<std::string>{"tape", "catalogue", "path", "kind", "size", "dos_time", "date",
                                                  "description", "attributes"}));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(records[i + 1], (std::vector<std::string>{e.Tape, tape02, e.Path, e.Kind, std::to_string(e.Size),
                                                        std::to_string(e.DosTime), e.Date, e.Description,
                                                        std::to_string(e.Attributes)}));
  }
}

TEST_F(Shelf, CsvQuotesWhereNeeded) {
  TdrTape tape;
  // The first description holds everything that forces quoting in CSV: a comma, quotes and a line
  // break. The second holds none of it and must stay unquoted.
  tape.Root = TdrFolder("", {TdrFile("A.TXT", 1).Described("comma, \"quote\"\r\nand lines"), TdrFile("B.TXT", 2).Described("plain")});
  fixture::WriteTdr(Path("q/Q,1.TDR"), tape);
  const auto csv = RunTapeshelf({"find", "--csv", "*", Path("q")});
  // Inside a quoted field a quote is doubled, and the line break is written as it is.
  EXPECT_NE(csv.Out.find("\"comma, \"\"quote\"\"\r\nand lines\""), std::string::npos);
  // The 32 is the attributes column, the last of the record, and the record itself ends in CR LF.
  EXPECT_NE(csv.Out.find(",plain,32\r\n"), std::string::npos);
  const auto records = fixture::CsvRecords(csv.Out);
  // Heading and two entries: the line break inside the quotes must not count as the end of a
  // record.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1][1], Path("q/Q,1.TDR"));
  EXPECT_EQ(records[1][7], "comma, \"quote\"\r\nand lines");
  // For reading, control characters of a text are shown as "?": one line per entry.
  const auto text = RunTapeshelf({"find", "a.txt", Path("q")});
  // CR and LF are replaced one by one, hence two question marks.
  EXPECT_EQ(Lines(text.Out), std::vector<std::string>{"Q,1:/A.TXT  1  2001-05-17T12:30:00  comma, \"quote\"??and lines"});
}

TEST_F(Shelf, LsShowsOneFolderOrAllBelowIt) {
  const std::string tape01 = Path("shelf/A/tape01.tdr");
  // The folder argument is matched in any case, with or without a slash at either end, and with
  // backslashes. Paths are printed from the root of the tape even when a subfolder is listed.
  // Naming a file lists that file alone, and an empty folder prints nothing but still succeeds
  // with 0.
  const struct {
    std::vector<std::string> Args;
    std::vector<std::string> Lines;
  } cases[] = {
      {{"ls", tape01},
       {"d         5120 2001-05-17 12:00:00 Музыка/", "d            0 2001-05-17 12:00:00 EMPTY/",
        "-         1500 2001-05-17 12:30:00 README.TXT"}},
      {{"ls", tape01, "МУЗЫКА/"},
       {"-         4096 1999-12-31 23:59:58 Музыка/ПЕСНЯ.MP3", "-         1024 2000-01-01 00:00:00 Музыка/музыка.TXT"}},
      {{"ls", "-R", tape01},
       {"d         5120 2001-05-17 12:00:00 Музыка/", "d            0 2001-05-17 12:00:00 EMPTY/",
        "-         1500 2001-05-17 12:30:00 README.TXT", "-         4096 1999-12-31 23:59:58 Музыка/ПЕСНЯ.MP3",
        "-         1024 2000-01-01 00:00:00 Музыка/музыка.TXT"}},
      {{"ls", tape01, "/музыка/песня.mp3"}, {"-         4096 1999-12-31 23:59:58 Музыка/ПЕСНЯ.MP3"}},
      {{"ls", tape01, "EMPTY"}, {}},
      {{"ls", Path("shelf/B/TAPE02.TDR"), "games\\doom"}, {"-         1025 -                   GAMES/DOOM/DOOM.WAD"}},
  };
  for (const auto& c : cases) {
    const auto result = RunTapeshelf(c.Args);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Lines(result.Out), c.Lines) << ::testing::PrintToString(c.Args);
  }
  const auto json = fixture::JsonLines(RunTapeshelf({"ls", "--json", "-R", tape01}).Out);
  // The same five entries as the text listing with -R, so index 4 is the last of them.
  ASSERT_EQ(json.size(), 5u);
  EXPECT_EQ(json[4]["path"], "Музыка/музыка.TXT");

  // A path that is not on the tape is a fault with exit code 2, unlike a find without matches,
  // which ends with 1.
  const auto missing = RunTapeshelf({"ls", tape01, "MUSIC"});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Out, "");
  EXPECT_EQ(missing.Err, "tapeshelf: " + tape01 + ": no folder or file 'MUSIC' on tape TAPE01\n");
  // README.TXT exists but is a file, so nothing can lie below it.
  EXPECT_EQ(RunTapeshelf({"ls", tape01, "README.TXT/X"}).ExitCode, 2);

  // What is no file is refused before anything is read: a pipe is never waited on.
  ASSERT_EQ(mkfifo(Path("shelf/PIPE.TDR").c_str(), 0600), 0);
  // Opening a pipe for reading normally blocks until someone writes to it, so a missing check
  // would show up as a hanging test. The wording depends on the command: ls accepts only a
  // catalogue, while export also accepts folders and says so.
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } refused[] = {
      {{"ls", Path("shelf/PIPE.TDR")}, "tapeshelf: " + Path("shelf/PIPE.TDR") + ": not a regular file\n"},
      {{"ls", Path("shelf")}, "tapeshelf: " + Path("shelf") + ": is a folder, not a catalogue\n"},
      {{"export", Path("shelf/PIPE.TDR")}, "tapeshelf: " + Path("shelf/PIPE.TDR") + ": neither a file nor a folder\n"},
  };
  for (const auto& c : refused) {
    const auto result = RunTapeshelf(c.Args);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Err, c.Err);
  }
  // Here the pipe is met while the folder is searched and not named directly, which gives the
  // other message. The text is only looked for within standard error.
  EXPECT_NE(RunTapeshelf({"export", Path("shelf")}).Err.find(Path("shelf/PIPE.TDR") + ": not a regular file"),
            std::string::npos);
}

TEST_F(Shelf, StatsPerTapeAndTotal) {
  const auto json = RunTapeshelf({"stats", "--json", Path("shelf")});
  EXPECT_EQ(json.ExitCode, 0);
  const auto rows = fixture::JsonLines(json.Out);
  // Two tapes and the total; the rows are indexed below.
  ASSERT_EQ(rows.size(), 3u);
  // Tape A: 5 entries (3 files, 2 folders), 6620 bytes, 1999-12-31 to 2001-05-17; a 240-minute
  // tape with 60 minutes recorded, 6 KB used (ceil: 1 MB), 0 KB per second: nothing free.
  const nlohmann::ordered_json a = {
      {"tape", "TAPE01"}, {"catalogue", Path("shelf/A/tape01.tdr")}, {"format", "TDR"}, {"entries", 5},
      {"files", 3}, {"folders", 2}, {"bytes", 6620}, {"oldest", "1999-12-31T23:59:58"},
      {"newest", "2001-05-17T12:30:00"}, {"tape_minutes", 240}, {"recorded_minutes", 60}, {"used_mb", 1},
      {"free_mb", 0}, {"total_mb", 1}};
  EXPECT_EQ(rows[0], a);
  // Two files and two folders. The bytes are 709905 + 1025 = 710930: folder sizes are left out, as
  // they would count the same files again.
  EXPECT_EQ(rows[1]["entries"], 4);
  EXPECT_EQ(rows[1]["bytes"], 710930);
  // The undated DOOM.WAD is ignored here, and folders do count: 12:00:00 is their time, half an
  // hour before that of DOOM.EXE.
  EXPECT_EQ(rows[1]["oldest"], "2001-05-17T12:00:00");
  // The total adds up the rows, for example 6620 + 710930 = 717550 bytes and 1 + 1 = 2 MB used,
  // while oldest and newest span both tapes. Fields that belong to a single tape are null.
  const nlohmann::ordered_json total = {
      {"tape", nullptr}, {"catalogue", nullptr}, {"format", nullptr}, {"entries", 9}, {"files", 5},
      {"folders", 4}, {"bytes", 717550}, {"oldest", "1999-12-31T23:59:58"}, {"newest", "2001-05-17T12:30:00"},
      {"tape_minutes", 480}, {"recorded_minutes", 120}, {"used_mb", 2}, {"free_mb", 0}, {"total_mb", 2}};
  EXPECT_EQ(rows[2], total);

  const auto text = Lines(RunTapeshelf({"stats", Path("shelf")}).Out);
  // Heading, two tapes and the total, so the total is text[3].
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(text[0].substr(0, 40), "TAPE    FORMAT  ENTRIES  FILES  FOLDERS ");
  // The 9 falls under the last letter of ENTRIES, so this also checks that numbers are aligned to
  // the right.
  EXPECT_EQ(text[3].substr(0, 24), "total                 9 ");
}

TEST(CommandLine, RefusedBeforeAnythingIsRead) {
  // None of the folders named here is created by the test. Were one opened first, the message
  // would be about a missing file and start with "tapeshelf: " instead of "usage: ". The rows
  // cover bad values, missing or surplus arguments, and options that exist but belong to another
  // command.
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{}, "no command given"},
      {{"search", "x"}, "unknown command 'search'"},
      {{"find", "[abc", "missing-folder"}, "bad pattern or text: a \"[\" of the pattern has no \"]\""},
      {{"find", "*", "missing-folder", "--newer", "2001-02-30"}, "invalid date '2001-02-30' for --newer (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)"},
      {{"find", "*", "missing-folder", "--older", "2001-02-03 10:00"}, "invalid date '2001-02-03 10:00' for --older (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)"},
      {{"find", "*", "missing-folder", "--larger", "1.5M"}, "invalid size '1.5M' for --larger (digits, then K, M or G)"},
      {{"find", "*", "missing-folder", "--type", "x"}, "invalid type 'x' (f or d)"},
      {{"find", "*", "missing-folder", "--smaller"}, "option --smaller needs a value"},
      {{"find", "*"}, "find needs at least one catalogue or folder"},
      {{"find"}, "find needs a pattern and at least one catalogue or folder"},
      {{"export", "missing-folder", "--json", "--csv"}, "--json and --csv exclude each other"},
      {{"export", "missing-folder", "--path"}, "option --path does not apply to this command"},
      {{"stats", "missing-folder", "--newer", "2001-01-01"}, "option --newer does not apply to this command"},
      {{"ls", "a", "b", "c"}, "ls needs a catalogue and at most one folder"},
      {{"export", "missing-folder", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"export", "missing-folder", "-j", "0"}, "invalid number of jobs '0'"},
      {{"export", "missing-folder", "--json=yes"}, "option --json takes no value"},
  };
  for (const auto& c : cases) {
    const auto result = RunTapeshelf(c.Args);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    // The whole of standard error is compared, so a single line is allowed and only the first
    // problem found is named.
    EXPECT_EQ(result.Err, "usage: " + c.Message + "\n") << ::testing::PrintToString(c.Args);
  }
}

// The program itself: help, version, exit codes, and a pattern after "--".
TEST(Program, HelpVersionAndExitCodes) {
  const std::string program = fixture::ProgramPath("tapeshelf");
  const auto help = fixture::RunProgram(program, {"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Output.rfind("Usage: tapeshelf COMMAND", 0), 0u);
  const auto version = fixture::RunProgram(program, {"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Output.rfind("tapeshelf ", 0), 0u);
  EXPECT_EQ(fixture::RunProgram(program, {}).ExitCode, 2);
  // A malformed pattern ends with 2, not with the 1 of a search without matches, so scripts can
  // tell the two apart.
  EXPECT_EQ(fixture::RunProgram(program, {"find", "[", "."}).ExitCode, 2);

  fixture::TempFolder folder;
  TdrTape tape;
  tape.Root = TdrFolder("", {TdrFile("-X.TXT", 5)});
  fixture::WriteTdr(folder.File("T.TDR"), tape);
  // Without "--" the pattern would be taken for options because of its leading dash.
  const auto found = fixture::RunProgram(program, {"find", "--", "-x.txt", folder.File("T.TDR")});
  EXPECT_EQ(found.ExitCode, 0);
  EXPECT_EQ(found.Output, "T:/-X.TXT  5  2001-05-17T12:30:00\n");
  EXPECT_EQ(fixture::RunProgram(program, {"find", "nothing", folder.File("T.TDR")}).ExitCode, 1);
}

// The shipped example TAPE08.TDR is what its generator writes.
TEST(Examples, TdrCatalogueIsGenerated) {
  fixture::TempFolder folder;
  // The generator writes into a temporary folder, never over the shipped example. Its success is
  // asserted first, since otherwise there might be no file to compare.
  const auto run = fixture::RunProgram(fixture::ProgramPath("make_tdr_example"), {folder.File("TAPE08.TDR")});
  ASSERT_EQ(run.ExitCode, 0);
  // The comparison is byte for byte, so a change to the generator's output needs a newly written
  // example as well. TAPE_SOURCE_DIR has to be a string literal, as it is joined to the path at
  // compile time.
  EXPECT_EQ(fixture::ReadBytes(folder.File("TAPE08.TDR")), fixture::ReadBytes(TAPE_SOURCE_DIR "/examples/TAPE08.TDR"));
}

// The README's quick start: a Cyrillic pattern over both shipped examples.
TEST(Examples, QuickStartFindsLettersOnBothTapes) {
  const auto result = RunTapeshelf({"find", "*письм*", TAPE_SOURCE_DIR "/examples"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  std::vector<std::string> paths;
  // "Письмо другу.txt" contains a single space, which is why the cut is made at two.
  for (const std::string& line : Lines(result.Out)) paths.push_back(line.substr(0, line.find("  ")));
  EXPECT_EQ(paths, (std::vector<std::string>{"TAPE07:/DOCS/Письма", "TAPE07:/DOCS/Письма/Письмо другу.txt",
                                             "TAPE08:/DOCS/ПИСЬМА", "TAPE08:/DOCS/ПИСЬМА:2",
                                             "TAPE08:/DOCS/ПИСЬМА/ПИСЬМО1.TXT", "TAPE08:/DOCS/ПИСЬМА/ПИСЬМО2.TXT"}));
}

// Е and Ё are one letter: typed either way, the pattern finds both spellings.
TEST(Examples, CyrillicEFindsYo) {
  // The second pattern also mixes upper and lower case, so folding of case and of the two letters
  // must work together. The results hold both spellings: "Отчёт.xls" and "ОТЧЕТЫ".
  for (const char* pattern : {"*ОТЧЕТ*", "*отчЁт*"}) {
    const auto result = RunTapeshelf({"find", pattern, TAPE_SOURCE_DIR "/examples"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    std::vector<std::string> paths;
    for (const std::string& line : Lines(result.Out)) paths.push_back(line.substr(0, line.find("  ")));
    EXPECT_EQ(paths, (std::vector<std::string>{"TAPE07:/DOCS/Отчёт.xls", "TAPE08:/DOCS/ОТЧЕТЫ"})) << pattern;
  }
}

}  // namespace

namespace {

// An empty pattern matches the empty name only, as any glob does: the nameless entries that
// a damaged catalogue can hold, nothing on an undamaged shelf.
TEST_F(Shelf, EmptyPatternMatchesOnlyEmptyNames) {
  // The nameless file is put in the root, so its whole path is empty too and it is printed as
  // "NAMELESS:/". The named file beside it shows that the empty pattern does not match everything.
  TdrTape nameless;
  nameless.Root = TdrFolder("", {TdrFile("", 7), TdrFile("NAMED.TXT", 5)});
  fixture::WriteTdr(Path("damaged/NAMELESS.TDR"), nameless);
  // The second row shows that the root itself is no entry: with --path an empty pattern would
  // otherwise find it. The last row shows that "*" takes in the empty name as well.
  const struct {
    std::vector<std::string> Args;
    int Code;
    std::vector<std::string> Found;
  } cases[] = {
      {{"find", "", Path("shelf")}, 1, {}},
      {{"find", "--path", "", Path("shelf")}, 1, {}},
      {{"find", "", Path("damaged")}, 0, {"NAMELESS:/"}},
      {{"find", "*", Path("damaged")}, 0, {"NAMELESS:/", "NAMELESS:/NAMED.TXT"}},
  };
  for (const auto& c : cases) {
    const auto result = RunTapeshelf(c.Args);
    std::vector<std::string> found;
    for (const std::string& line : Lines(result.Out)) found.push_back(line.substr(0, line.find("  ")));
    EXPECT_EQ(result.ExitCode, c.Code) << ::testing::PrintToString(c.Args) << result.Err;
    EXPECT_EQ(found, c.Found) << ::testing::PrintToString(c.Args);
  }
}

// A folder without catalogues is one line on standard error and exit 2; the other arguments
// are still served.
TEST_F(Shelf, FolderWithoutCataloguesIsAFaultAndTheOthersAreServed) {
  // Neither the empty subfolder nor the text file counts as a catalogue, so the search has to go
  // through both before it reports the folder.
  std::filesystem::create_directories(Path("d/sub"));
  fixture::WriteText(Path("d/NOTES.TXT"), "no catalogue");
  // The fault is the same whether the empty folder comes first or last. Stats prints its total
  // even when there is no tape to add up, while export then prints nothing. The 9 lines are the 5
  // entries of tape A and the 4 of tape B.
  const struct {
    std::vector<std::string> Args;
    std::size_t OutLines;
  } cases[] = {
      {{"stats", "--json", Path("d"), Path("shelf")}, 3},  // the two tapes and the total
      {{"export", "--json", Path("shelf"), Path("d")}, 9},
      {{"find", "doom.exe", Path("d"), Path("shelf")}, 1},
      {{"stats", "--json", Path("d")}, 1},  // the total alone
      {{"export", "--json", Path("d")}, 0},
  };
  for (const auto& c : cases) {
    const auto result = RunTapeshelf(c.Args);
    EXPECT_EQ(result.ExitCode, 2) << ::testing::PrintToString(c.Args);
    EXPECT_EQ(result.Err, "tapeshelf: " + Path("d") + ": no AVT or TDR catalogue found\n")
        << ::testing::PrintToString(c.Args);
    EXPECT_EQ(Lines(result.Out).size(), c.OutLines) << ::testing::PrintToString(c.Args);
  }
}

// A catalogue named as an argument is found in any case, and without an extension as .AVT,
// then .TDR, as the console programs find theirs.
TEST_F(Shelf, NamedCataloguesAreFoundInAnyCaseAndWithoutExtension) {
  fixture::WriteTdr(Path("shelf/B/ЯЩИК.TDR"), TapeB());
  // BOTH exists with either extension, so the name "both" alone shows which one is tried first.
  AvtTape avt;
  avt.Root = {fixture::File("F.TXT", 3)};
  fixture::WriteBytes(Path("shelf/B/BOTH.AVT"), fixture::BuildAvt(avt));
  fixture::WriteTdr(Path("shelf/B/BOTH.TDR"), TapeB());
  // Folder names within the given path are matched in any case too, as "SHELF/B/tape02" shows, and
  // Cyrillic names are folded like Latin ones.
  const struct {
    std::string Given, Catalogue;
  } cases[] = {
      {"shelf/B/TAPE02.TDR", "shelf/B/TAPE02.TDR"},
      {"shelf/b/tape02.tdr", "shelf/B/TAPE02.TDR"},
      {"SHELF/B/tape02", "shelf/B/TAPE02.TDR"},
      {"shelf/a/TAPE01", "shelf/A/tape01.tdr"},
      {"shelf/B/ящик", "shelf/B/ЯЩИК.TDR"},
      {"shelf/B/Ящик.tdr", "shelf/B/ЯЩИК.TDR"},
      {"shelf/B/both", "shelf/B/BOTH.AVT"},
  };
  for (const auto& c : cases) {
    const auto stats = RunTapeshelf({"stats", "--csv", Path(c.Given)});
    EXPECT_EQ(stats.ExitCode, 0) << c.Given << stats.Err;
    const auto records = fixture::CsvRecords(stats.Out);
    // Heading, one tape and the total: a name without an extension yields one catalogue, not both
    // files of that name.
    ASSERT_EQ(records.size(), 3u) << c.Given;
    // The catalogue is reported as it is spelled on disk, not as it was typed.
    EXPECT_EQ(records[1][1], Path(c.Catalogue)) << c.Given;
    EXPECT_EQ(RunTapeshelf({"ls", Path(c.Given)}).ExitCode, 0) << c.Given;
  }
  const auto missing = RunTapeshelf({"ls", Path("shelf/B/nothing")});
  EXPECT_EQ(missing.ExitCode, 2);
  // When nothing is found, the message repeats the name as given, without an extension added.
  EXPECT_EQ(missing.Err.rfind("tapeshelf: " + Path("shelf/B/nothing") + ": ", 0), 0u) << missing.Err;
}

TEST(Program, AFailedWriteSaysWhy) {
  // On Linux, writing to /dev/full fails with the error for a full disk, which gives a write error
  // without filling anything.
  fixture::RunSetup setup;
  setup.Output = fixture::OutputTo::File;
  setup.OutputFile = "/dev/full";
  const auto run = fixture::RunProgram(fixture::ProgramPath("tapeshelf"), {"export", TAPE_SOURCE_DIR "/examples"}, setup);
  // The catalogues themselves are readable, so the 2 comes from the output alone: a truncated
  // export must not look like a success.
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Error, "tapeshelf: standard output: No space left on device\n");
}

}  // namespace
