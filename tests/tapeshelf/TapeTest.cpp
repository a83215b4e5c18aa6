// Catalogues read into tapes: the entries of TDR tapes (tree, order, names, hidden logs,
// sizes, figures), the refusal of damaged files, taking a file by its content, tape names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tapeshelf/engine/Catalogue.h"
#include "tests/support/TdrBuilder.h"

namespace {

using fixture::TdrFile;
using fixture::TdrFolder;
using fixture::TdrTape;
using tapeshelf::EntryKind;
using tapeshelf::Tape;

// A flat copy of one entry with its texts already in UTF-8. The defaulted operator== compares all
// five fields, so a test can hold a whole tape against a literal table.
struct Row {
  std::string Path;
  EntryKind Kind;
  std::uint64_t Size;
  std::string Description;  // UTF-8
  int Attributes;
  bool operator==(const Row&) const = default;
};

// gtest finds this by argument-dependent lookup when it prints a failed comparison, so it has to
// stay in the namespace of Row.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << r.Path << " " << (r.Kind == EntryKind::File ? "file" : "folder") << " " << r.Size << " \""
             << r.Description << "\" " << r.Attributes;
}

// Keeps the order of tape.Entries, so comparing the result checks the listing order as well as the
// fields.
std::vector<Row> Rows(const Tape& tape) {
  std::vector<Row> rows;
  for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
    const tapeshelf::Entry& e = tape.Entries[i];
    // Path and description are held in the tape's code page; Utf8 converts both so that they
    // compare with the literals written here.
    rows.push_back({tape.Utf8(tape.StoredPath(i)), e.Kind, e.Size, tape.Utf8(tape.EntryDescription(e)), e.Attributes});
  }
  return rows;
}

// A failed load is reported with EXPECT_TRUE, because gtest's ASSERT macros return without a value
// and do not compile in a function that returns a Tape. The caller then goes on with an empty
// Tape.
Tape LoadTdr(const TdrTape& tdr, const std::string& name = "shelf/TAPE12.TDR") {
  std::string fault;
  std::optional<Tape> tape = tapeshelf::LoadCatalogueBytes(fixture::BuildTdr(tdr), name, fault);
  EXPECT_TRUE(tape.has_value()) << fault;
  return tape ? std::move(*tape) : Tape{};
}

constexpr EntryKind kFile = EntryKind::File, kFolder = EntryKind::Folder;

// (root)  README.TXT, AVD00001.LOG (hidden), "MY FILE.TXT" (shown as MY.TXT)
//   DOCS "Документы" (866)    A.DOC, B.DOC "Второй"
//     OLD                      C.DOC, AVD00002.LOG (shown: only the root's logs are hidden)
//   DOCS                      D.DOC (a second folder of the same name keeps its own file)
//   EMPTY
TdrTape SampleTape() {
  TdrTape tape;
  // OLD adds up to 7 + 5 = 12, the first DOCS to 100 + 200 + 12 = 312 and the second to 40. The
  // tests below expect these sums, so a size changed here changes them too.
  tape.Root = TdrFolder("", {TdrFile("README.TXT", 1500), TdrFile("AVD00001.LOG", 10), TdrFile("MY FILE.TXT", 3)},
                     {TdrFolder("DOCS", {TdrFile("A.DOC", 100), TdrFile("B.DOC", 200).Described("\x82\xE2\xAE\xE0\xAE\xA9")},
                             {TdrFolder("OLD", {TdrFile("C.DOC", 7), TdrFile("AVD00002.LOG", 5).WithAttributes(0x21)})})
                          .Described("\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2\xEB"),
                      TdrFolder("DOCS", {TdrFile("D.DOC", 40)}), TdrFolder("EMPTY")});
  return tape;
}

// Each folder's own entries stand side by side, and a subfolder's block comes before the block of
// its parent's next sibling: C.DOC of OLD precedes D.DOC of the second DOCS. Stored paths do not
// tell twins apart, so both read DOCS.
TEST(TdrTape, FoldersFirstThenFilesDepthFirst) {
  const Tape tape = LoadTdr(SampleTape());
  const std::vector<Row> expected = {
      {"DOCS", kFolder, 312, "Документы", 0x10},
      {"DOCS", kFolder, 40, "", 0x10},
      {"EMPTY", kFolder, 0, "", 0x10},
      {"README.TXT", kFile, 1500, "", 0x20},
      {"MY.TXT", kFile, 3, "", 0x20},
      {"DOCS/OLD", kFolder, 12, "", 0x10},
      {"DOCS/A.DOC", kFile, 100, "", 0x20},
      {"DOCS/B.DOC", kFile, 200, "Второй", 0x20},
      {"DOCS/OLD/C.DOC", kFile, 7, "", 0x20},
      {"DOCS/OLD/AVD00002.LOG", kFile, 5, "", 0x21},
      {"DOCS/D.DOC", kFile, 40, "", 0x20},
  };
  EXPECT_EQ(Rows(tape), expected);
  EXPECT_EQ(tape.Name, "TAPE12");
  EXPECT_EQ(tape.Catalogue, "shelf/TAPE12.TDR");
  EXPECT_EQ(tape.Format, tapeshelf::CatalogueFormat::Tdr);
  // The root's entries are indexes 0 to 4, three folders and two files; the hidden AVD00001.LOG
  // takes no place among them.
  EXPECT_EQ(tape.RootEnd, 5u);
}

TEST(TdrTape, AFilterOfNamesLeavesOutFilesNotFoldersNorTheirSizes) {
  // The lower-case pattern matches upper-case names. "?" stands for one character, so A.DOC to
  // D.DOC pass while README.TXT, MY.TXT and AVD00002.LOG do not.
  const tapeshelf::ByteGlob pattern = tapeshelf::Glob("?.doc").ForCodePage(tapeshelf::Oem866());
  std::string fault;
  // The callback hands out a pointer, so the pattern has to outlive the load. OLD still shows 12
  // bytes although the 5 of AVD00002.LOG belong to a file left out.
  const std::optional<Tape> tape = tapeshelf::LoadCatalogueBytes(
      fixture::BuildTdr(SampleTape()), "TAPE12.TDR", fault, [&](const tapeshelf::CodePageTable&) { return &pattern; });
  ASSERT_TRUE(tape.has_value()) << fault;
  const std::vector<Row> expected = {
      {"DOCS", kFolder, 312, "Документы", 0x10},
      {"DOCS", kFolder, 40, "", 0x10},
      {"EMPTY", kFolder, 0, "", 0x10},
      {"DOCS/OLD", kFolder, 12, "", 0x10},
      {"DOCS/A.DOC", kFile, 100, "", 0x20},
      {"DOCS/B.DOC", kFile, 200, "Второй", 0x20},
      {"DOCS/OLD/C.DOC", kFile, 7, "", 0x20},
      {"DOCS/D.DOC", kFile, 40, "", 0x20},
  };
  EXPECT_EQ(Rows(*tape), expected);
}

TEST(TdrTape, RecordsBelowAMissingLevelBelongToNoFolder) {
  TdrTape tdr;
  fixture::TdrFolderRow deep = TdrFolder("DEEP", {TdrFile("LOST.TXT", 1)});
  deep.Depth = 3;  // right under a folder of depth 1
  fixture::TdrFolderRow second = TdrFolder("ROOT2", {TdrFile("GONE.TXT", 2)});
  second.Depth = 0;  // a second root ends the tree
  // The order of the records matters. DEEP stands before B to show that reading resumes at the
  // right level after a gap: A is 8 + 16 = 24, without the 1 byte of LOST.TXT. ROOT2 stands before
  // AFTER to show that later records are dropped even at a valid depth.
  tdr.Root = TdrFolder("", {TdrFile("TOP.TXT", 4)},
                    {TdrFolder("A", {TdrFile("A.TXT", 8)}, {deep, TdrFolder("B", {TdrFile("B.TXT", 16)})}), second,
                     TdrFolder("AFTER", {TdrFile("AFTER.TXT", 32)})});
  const std::vector<Row> expected = {
      {"A", kFolder, 24, "", 0x10},
      {"TOP.TXT", kFile, 4, "", 0x20},
      {"A/B", kFolder, 16, "", 0x10},
      {"A/A.TXT", kFile, 8, "", 0x20},
      {"A/B/B.TXT", kFile, 16, "", 0x20},
  };
  EXPECT_EQ(Rows(LoadTdr(tdr)), expected);
}

TEST(TdrTape, FiguresOfTheInformationPanel) {
  TdrTape tdr;
  tdr.Format = 4;
  tdr.TapeSeconds = 14400;
  tdr.RecordedSeconds = 3000;
  // 3 MiB + 1 byte recorded (the hidden log counts here): 3073 KB used, 1 KB per second.
  tdr.Root = TdrFolder("", {TdrFile("AVD00001.LOG", 1023), TdrFile("BIG.DAT", 3u << 20)}, {});
  tdr.Root.Files.push_back(TdrFile("ONE.DAT", 1));
  const Tape tape = LoadTdr(tdr);
  ASSERT_TRUE(tape.Figures.has_value());
  EXPECT_EQ(tape.Figures->TapeMinutes, 240);
  EXPECT_EQ(tape.Figures->RecordedMinutes, 50);
  EXPECT_EQ(tape.Figures->UsedMB, 4);      // ceil(3073 / 1024)
  // The 11400 s are the unrecorded rest, 14400 - 3000. 11400 / 1024 is 11.1, rounded up.
  EXPECT_EQ(tape.Figures->FreeMB, 12);     // 1 KB/s x 11400 s = 11400 KB
  // Rounded once from the sum in KB, 3073 + 11400, and not added up from the two rounded figures,
  // which would give 4 + 12 = 16.
  EXPECT_EQ(tape.Figures->TotalMB, 15);    // ceil(14473 / 1024)
}

TEST(Catalogue, RefusesWhatCannotBeRead) {
  TdrTape cut = SampleTape();
  cut.Damage.CutTo = 300;
  TdrTape noRoot = SampleTape();
  noRoot.Damage.NoRoot = true;
  TdrTape badDescription = SampleTape();
  // README.TXT now points far beyond the end of the built image, so one bad offset is enough to
  // refuse the whole catalogue.
  badDescription.Root.Files[0].DescriptionOffset = 99999;
  const struct {
    std::vector<std::uint8_t> Bytes;
    std::string Fault;
  } cases[] = {
      {fixture::BuildTdr(cut), "file is shorter than its image length"},
      {fixture::BuildTdr(noRoot), "folder table has no root record"},
      {fixture::BuildTdr(badDescription), "description block lies outside the file"},
      {{'A', 'V', 'T'}, "not a catalogue (neither the AVT signature nor a TDR head)"},
      {{'a', 'v', 't', 'p', 0, 0, 0, 0}, "not a catalogue (neither the AVT signature nor a TDR head)"},
      {{}, "not a catalogue (neither the AVT signature nor a TDR head)"},
      {{117, 0, 0, 0, 0, 0, 0, 0}, "not a catalogue (neither the AVT signature nor a TDR head)"},
  };
  // The fault is a fresh string for each case, so a message left by an earlier one cannot satisfy
  // the comparison.
  for (const auto& c : cases) {
    std::string fault;
    EXPECT_FALSE(tapeshelf::LoadCatalogueBytes(c.Bytes, "X.TDR", fault).has_value());
    EXPECT_EQ(fault, c.Fault);
  }
}

// Folder and last extension are dropped and the rest is put in upper case, Cyrillic included. Only
// the last dot of the file name counts: A.B.TDR gives A.B, and the dot in "dir.d/x" belongs to the
// folder.
TEST(Catalogue, TapeNamesFromFileNames) {
  const struct {
    const char* Path;
    const char* Name;
  } cases[] = {
      {"shelf/tape07.tdr", "TAPE07"},
      {"A.B.TDR", "A.B"},
      {"tapes/лента.avt", "ЛЕНТА"},
      {"tapes/ёжик.Tdr", "ЁЖИК"},
      {"NOEXT", "NOEXT"},
      {"dir.d/x", "X"},
  };
  for (const auto& c : cases) EXPECT_EQ(tapeshelf::TapeNameOf(c.Path), c.Name) << c.Path;
}

}  // namespace
