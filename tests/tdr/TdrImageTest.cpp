// The TDR reader: recognition, names, tables, descriptions, dates, tape figures, and the
// refusal of every kind of damaged file.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "tdr/TdrImage.h"
#include "tests/support/Files.h"
#include "tests/support/TdrBuilder.h"

namespace {

using fixture::TdrFile;
using fixture::TdrFolder;
using fixture::TdrTape;
using tdr::TdrEntry;
using tdr::TdrImage;

// Every image loaded from memory gets the name TAPE.TDR, which the damage test expects at the
// start of each message.
TdrImage Load(const TdrTape& tape) { return TdrImage::FromBytes(fixture::BuildTdr(tape), "TAPE.TDR"); }

// A tape with folders on three levels, files in most of them and some descriptions:
//   (root) README.TXT, AVD00001.LOG
//   DOCS          "Documents"   A.DOC, B.DOC "Second"
//     OLD                       C.DOC
//   GAMES
TdrTape SampleTape() {
  // Tests below use fixed indexes into this tape: folder records 0 to 3 are the root, DOCS, OLD
  // and GAMES, and file records 0 to 4 run from README.TXT to C.DOC. A folder or file added here
  // shifts them.
  TdrTape tape;
  tape.Root = TdrFolder("", {TdrFile("README.TXT", 1500), TdrFile("AVD00001.LOG", 10).Described("log")},
                        {TdrFolder("DOCS", {TdrFile("A.DOC", 100), TdrFile("B.DOC", 200).Described("Second")},
                                   {TdrFolder("OLD", {TdrFile("C.DOC", 7)})})
                             .Described("Documents"),
                         TdrFolder("GAMES")});
  return tape;
}

TEST(TdrRecognition, ExtensionAndFirstDword) {
  // The bytes 116, 0, 0, 0 are the dword 116 with its lowest byte first. The fifth byte shows that
  // data behind the dword does not matter; the cases pass their own size, so the same array also
  // serves as one that is too short.
  const unsigned char tdr[] = {116, 0, 0, 0, 9};
  const unsigned char other[] = {117, 0, 0, 0};
  const struct {
    std::string Name;
    const unsigned char* Data;
    std::size_t Size;
    bool Expected;
  } cases[] = {
      {"TAPE07.TDR", tdr, 5, true},
      {"c:\\arvid\\tdr\\tape07.tdr", tdr, 4, true},
      {"A.B.Tdr", tdr, 4, true},
      {"TAPE07.TDR", tdr, 3, false},   // fewer than 4 bytes given
      {"TAPE07.TDR", nullptr, 0, false},
      {"TAPE07.TDR", other, 4, false},  // first dword is not 116
      {"TAPE07.TXT", tdr, 4, false},
      {"TAPE07.TDRX", tdr, 4, false},
      {"TDR", tdr, 4, false},
      {"C:\\X.TDR\\FILE", tdr, 4, false},  // the extension of a folder does not count
  };
  for (const auto& sample : cases)
    EXPECT_EQ(tdr::IsTdrFile(sample.Name, sample.Data, sample.Size), sample.Expected) << sample.Name;
}

// The array sizes admit only literals of exactly 8 and 3 characters plus the terminator, so a name
// that is not padded to full width does not compile. The terminator is not copied, as the fields
// are fixed-width.
TdrEntry EntryNamed(const char (&base)[9], const char (&extension)[4]) {
  TdrEntry entry;
  std::memcpy(entry.BaseName, base, 8);
  std::memcpy(entry.Extension, extension, 3);
  return entry;
}

// The shown name ends each part at its first space, while the matching name drops only what
// trails: "MY FILE " is shown as MY but matched as MY FILE, and the extension " B " vanishes from
// the one and stays as " B" in the other. A trailing byte 0x01 is kept when shown and dropped when
// matching.
TEST(TdrNames, DisplayNameAndPathMatchingName) {
  const struct {
    TdrEntry Entry;
    std::string Display, Match;
  } cases[] = {
      {EntryNamed("README  ", "TXT"), "README.TXT", "README.TXT"},
      {EntryNamed("DATA    ", "   "), "DATA", "DATA"},
      {EntryNamed("MY FILE ", "   "), "MY", "MY FILE"},
      {EntryNamed("ABCDEFGH", "XYZ"), "ABCDEFGH.XYZ", "ABCDEFGH.XYZ"},
      {EntryNamed("DATA\x01   ", "TX "), "DATA\x01.TX", "DATA.TX"},
      {EntryNamed("A       ", " B "), "A", "A. B"},
  };
  for (const auto& sample : cases) {
    EXPECT_EQ(tdr::EntryName(sample.Entry), sample.Display);
    EXPECT_EQ(tdr::FolderMatchName(sample.Entry), sample.Match);
  }
}

// AVD and LOG must stand in upper case at their fixed places, and the other five bytes of the base
// name are free. Lower case, a shifted AVD or a shortened extension leaves the file visible.
TEST(TdrNames, ArvidLogsHiddenInTheRoot) {
  const struct {
    TdrEntry Entry;
    bool Hidden;
  } cases[] = {
      {EntryNamed("AVD12345", "LOG"), true},
      {EntryNamed("AVD     ", "LOG"), true},  // "?" takes spaces too
      {EntryNamed("AVD1234 ", "LOG"), true},
      {EntryNamed("avd12345", "log"), false},
      {EntryNamed("AVD12345", "LO "), false},
      {EntryNamed("AVX12345", "LOG"), false},
      {EntryNamed("XAVD1234", "LOG"), false},
  };
  for (const auto& sample : cases) EXPECT_EQ(tdr::IsHiddenRootLog(sample.Entry), sample.Hidden);
}

TEST(TdrFigures, MegabytesAsThePanelShowsThem) {
  // The results are those of adding 1023 and dividing by 1024 in 32 bits. 2147482624 + 1023 is
  // just the largest int32 and gives 2097151; 2147483647 + 1023 wraps to -2147482626, which
  // divided toward zero gives -2097151.
  const struct {
    std::int32_t KB;
    std::int32_t MB;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {2147482624, 2097151}, {2147483647, -2097151}};
  for (const auto& sample : cases) EXPECT_EQ(tdr::CeilMegabytes(sample.KB), sample.MB) << sample.KB;
  tdr::TapeFigures figures;
  figures.UsedKB = 2147483647;
  figures.FreeKB = 2;
  // 2147483647 + 2 is 2147483649, and less 2^32 that is -2147483647.
  EXPECT_EQ(tdr::TotalKB(figures), -2147483647);  // wraps as the panel's figure does
}

TEST(TdrImageTables, FoldersDepthFirstAndFilesInFolderOrder) {
  const TdrImage image = Load(SampleTape());
  // ASSERT ends the test here, since with fewer folders the loop below would ask for records past
  // the end.
  ASSERT_EQ(image.FolderCount(), 4);
  const struct {
    std::string Name;
    std::uint16_t Depth, FileCount;
  } folders[] = {{"", 0, 2}, {"DOCS", 1, 2}, {"OLD", 2, 1}, {"GAMES", 1, 0}};
  for (std::uint32_t k = 0; k < 4; ++k) {
    const auto record = image.DirRecord(k);
    EXPECT_EQ(tdr::FolderMatchName(record.Entry), folders[k].Name);
    // Depth and file count are read twice, from the whole record and through their own accessors,
    // so that the two ways must agree.
    EXPECT_EQ(record.Depth, folders[k].Depth);
    EXPECT_EQ(image.DirDepth(k), folders[k].Depth);
    EXPECT_EQ(record.FileCount, folders[k].FileCount);
    EXPECT_EQ(image.DirFileCount(k), folders[k].FileCount);
    EXPECT_EQ(record.Entry.Attributes, 0x10);
  }
  // The file table holds the files of one folder after another in folder order: two of the root,
  // two of DOCS, one of OLD and none of GAMES. That makes B.DOC entry 3.
  ASSERT_EQ(image.FileEntryCount(), 5u);
  const char* files[] = {"README.TXT", "AVD00001.LOG", "A.DOC", "B.DOC", "C.DOC"};
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(tdr::EntryName(image.FileEntry(i)), files[i]);
  EXPECT_EQ(image.FileEntry(3).ByteSize, 200u);
  EXPECT_EQ(image.FileEntry(3).Attributes, 0x20);

  // Indexes start at 0, so the count itself is the first index refused.
  EXPECT_THROW(image.DirRecord(4), std::out_of_range);
  EXPECT_THROW(image.DirDepth(4), std::out_of_range);
  EXPECT_THROW(image.FileEntry(5), std::out_of_range);
}

TEST(TdrImageTables, DescriptionsAndDates) {
  TdrTape tape = SampleTape();
  tape.Root.Files[0].Date = fixture::TdrDate(2004, 2, 29);
  tape.Root.Files[0].Time = fixture::TdrTime(13, 45, 58);
  tape.Root.Files[1].Date = 0;  // no valid date
  const TdrImage image = Load(tape);

  // Folder records' blocks come first in the area: DOCS's is at its first byte.
  EXPECT_EQ(image.DirRecord(1).Entry.DescriptionOffset, 1u);
  EXPECT_EQ(image.Description(image.DirRecord(1).Entry), "Documents");
  // A record without a description gives no value at all, which callers can tell from an empty
  // text.
  EXPECT_FALSE(image.Description(image.DirRecord(2).Entry).has_value());
  EXPECT_FALSE(image.Description(image.FileEntry(0)).has_value());
  EXPECT_EQ(image.Description(image.FileEntry(1)), "log");
  EXPECT_EQ(image.Description(image.FileEntry(3)), "Second");

  // Dates and times come back as stored; the plugin has the system convert them.
  EXPECT_EQ(image.FileEntry(0).DosDate, fixture::TdrDate(2004, 2, 29));
  EXPECT_EQ(image.FileEntry(0).DosTime, fixture::TdrTime(13, 45, 58));
  EXPECT_EQ(image.FileEntry(1).DosDate, 0u);

  // An entry that did not come from this image cannot make it read outside.
  TdrEntry stray = image.FileEntry(1);
  // The same offset stored in a file makes loading throw, as the damage test shows; asked of a
  // loaded image, it only gives no description.
  stray.DescriptionOffset = 0xFFFFFFFFu;
  EXPECT_FALSE(image.Description(stray).has_value());
}

TEST(TdrImageLength, OnlyTheImageIsLoaded) {
  // Taken from a build and not written as a number, so it follows any change to the sample tape.
  const std::size_t imageSize = fixture::BuildTdr(SampleTape()).size();

  TdrTape trailing = SampleTape();
  trailing.TrailingBytes = 50;
  EXPECT_EQ(Load(trailing).ImageSize(), imageSize);

  TdrTape whole = trailing;
  // With its length stored, the image ends before the 50 trailing bytes. With a stored length of
  // zero the whole file counts as the image, and the 50 are included.
  whole.ImageLengthZero = true;
  EXPECT_EQ(Load(whole).ImageSize(), imageSize + 50);

  // A folder table size that is not a multiple of 40 leaves the remainder out.
  TdrTape slack = SampleTape();
  // 39 is the largest remainder that does not make a record: 4 * 40 + 39 = 199, and 199 / 40 is
  // still 4.
  slack.DirTableSlack = 39;
  EXPECT_EQ(Load(slack).FolderCount(), 4);
}

// The file as the system names it; the plugin reads it through its own platform layer (any
// case, "\\" between components) and hands the bytes over.
TEST(TdrImageFile, LoadsFromAPath) {
  fixture::TempFolder folder;
  fixture::WriteTdr(folder.File("TAPE07.TDR"), SampleTape());
  const std::string path = folder.File("TAPE07.TDR");
  const TdrImage image(path);
  // The image keeps the path as it was given, folder included.
  EXPECT_EQ(image.Path(), path);
  EXPECT_EQ(image.FolderCount(), 4);
}

TEST(TdrFigures, RatesTimesAndSpace) {
  // Remaining time is the tape's time less the recorded time, but not below 0; the average rate is
  // the used KB divided by the recorded seconds; free space is that rate times the remaining time.
  // For 100 seconds of tape, 7 recorded and 100 KB used: 93 seconds left, 100 / 7 = 14, and 14 *
  // 93 = 1302. An untruncated rate would give 1328.
  const struct {
    std::uint16_t Format, TapeSeconds, RecordedSeconds;
    std::int32_t UsedKB;
    tdr::TapeFigures Expected;  // NominalRate, UsedKB, RemainingSeconds, AverageRate, FreeKB
  } cases[] = {
      {4, 14400, 3600, 360000, {100, 360000, 10800, 100, 1080000}},
      {2, 14400, 3600, 360000, {100, 360000, 10800, 100, 1080000}},
      {0, 14400, 3600, 360000, {200, 360000, 10800, 100, 1080000}},
      {1, 100, 7, 100, {200, 100, 93, 14, 1302}},  // the average rate is truncated
      {3, 100, 0, 100, {200, 100, 100, 0, 0}},      // nothing recorded: no rate, no free space
      {0xFFFF, 100, 200, 100, {200, 100, 0, 0, 0}}, // recorded beyond the tape: no time left
      {5, 0, 0, 0, {200, 0, 0, 0, 0}},
  };
  for (const auto& sample : cases) {
    const auto figures =
        tdr::ComputeFigures(sample.Format, sample.TapeSeconds, sample.RecordedSeconds, sample.UsedKB);
    // Formats 2 and 4 have the nominal rate 100; each other value tried, 0xFFFF among them, has
    // 200.
    EXPECT_EQ(figures.NominalRate, sample.Expected.NominalRate) << sample.Format;
    EXPECT_EQ(figures.UsedKB, sample.Expected.UsedKB);
    EXPECT_EQ(figures.RemainingSeconds, sample.Expected.RemainingSeconds) << sample.RecordedSeconds;
    EXPECT_EQ(figures.AverageRate, sample.Expected.AverageRate) << sample.RecordedSeconds;
    EXPECT_EQ(figures.FreeKB, sample.Expected.FreeKB) << sample.RecordedSeconds;
  }
}

TEST(TdrFigures, UsedSpaceCarriesTheRemainders) {
  // Bytes are summed before they become KB, so 1023 + 1 makes 1 KB where each file alone would
  // give 0. Two files of 0xFFFFFFFF bytes make 8589934590 bytes, or 8388607 KB; rounding each down
  // first would give 8388606, and the byte sum does not fit 32 bits.
  const struct {
    std::vector<std::uint32_t> Sizes;
    std::int32_t UsedKB;
  } cases[] = {
      {{1023, 1}, 1},
      {{1023}, 0},
      {{1023, 1023, 2}, 2},
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, 8388607},
  };
  for (const auto& sample : cases) {
    TdrTape tape;
    tape.Format = 2;
    tape.RecordedSeconds = 10;
    // Files spread over two folders: the sum runs over the whole file table.
    tape.Root.Folders = {TdrFolder("SUB")};
    // Sizes go to the root and to SUB in turn, so the table holds the first and third before the
    // second. The sum must not depend on that order.
    for (std::size_t i = 0; i < sample.Sizes.size(); ++i)
      (i % 2 == 0 ? tape.Root.Files : tape.Root.Folders[0].Files)
          .push_back(TdrFile("F" + std::to_string(i), sample.Sizes[i]));
    const auto figures = Load(tape).Figures();
    EXPECT_EQ(figures.UsedKB, sample.UsedKB);
    EXPECT_EQ(figures.NominalRate, 100);
    // Truncated over the 10 recorded seconds: 8388607 / 10 gives 838860.
    EXPECT_EQ(figures.AverageRate, sample.UsedKB / 10);
  }
}

// One damaged file per fault, each refused with the file's name and the fault.
TEST(TdrDamage, EveryDamagedFileIsRefused) {
  const std::size_t sampleSize = fixture::BuildTdr(SampleTape()).size();
  const struct {
    std::string What;
    // Lambdas without captures convert to this plain function pointer, so the size of the
    // undamaged file has to come in as an argument.
    void (*Damage)(TdrTape&, std::size_t sampleSize);
    std::string Fault;
  } cases[] = {
      {"ten bytes", [](TdrTape& t, std::size_t) { t.Damage.CutTo = 10; }, "head lies outside the file"},
      {"image shorter than the head", [](TdrTape& t, std::size_t) { t.Damage.ImageLength = 100; },
       "head lies outside the file"},
      {"file cut before its image length", [](TdrTape& t, std::size_t size) { t.Damage.CutTo = size - 1; },
       "file is shorter than its image length"},
      {"folder table offset", [](TdrTape& t, std::size_t) { t.Damage.DirTableOffset = 0xFFFFFFF0u; },
       "folder table lies outside the file"},
      {"folder table size", [](TdrTape& t, std::size_t) { t.Damage.DirTableSize = 40 * 5000; },
       "folder table lies outside the file"},
      {"empty folder table", [](TdrTape& t, std::size_t) { t.Damage.DirTableSize = 39; },
       "folder table has no root record"},
      {"first record not the root", [](TdrTape& t, std::size_t) { t.Damage.NoRoot = true; },
       "folder table has no root record"},
      {"root file count", [](TdrTape& t, std::size_t) { t.Root.FileCount = 60000; },
       "file table lies outside the file"},
      {"subfolder file count", [](TdrTape& t, std::size_t) { t.Root.Folders[0].Folders[0].FileCount = 0xFFFF; },
       "file table lies outside the file"},
      {"file description offset", [](TdrTape& t, std::size_t) { t.Root.Files[0].DescriptionOffset = 0xFFFFFFFFu; },
       "description block lies outside the file"},
      {"folder description offset", [](TdrTape& t, std::size_t) { t.Root.Folders[1].DescriptionOffset = 5000; },
       "description block lies outside the file"},
      {"description base", [](TdrTape& t, std::size_t) { t.Damage.DescriptionBase = 0xFFFFFFFFu; },
       "description block lies outside the file"},
      {"text of the last block cut off", [](TdrTape& t, std::size_t size) {
         // Only the stored length is one byte short and the file stays whole. The check of file
         // against image length therefore passes, and the fault shows at the end of the last
         // description.
         t.Damage.ImageLength = static_cast<std::uint32_t>(size - 1);
       }, "description block lies outside the file"},
  };
  for (const auto& sample : cases) {
    // A fresh tape for each case, so that one damage cannot hide another.
    TdrTape tape = SampleTape();
    sample.Damage(tape, sampleSize);
    try {
      Load(tape);
      // Reached only when the load did not throw. ADD_FAILURE lets the remaining cases run, where
      // FAIL would leave the test.
      ADD_FAILURE() << sample.What << ": loaded";
    } catch (const tdr::TdrError& error) {
      // The whole message is compared, so a file refused for a different fault fails the case too.
      EXPECT_EQ(std::string(error.what()), "TAPE.TDR : " + sample.Fault) << sample.What;
    }
  }
}

TEST(TdrDamage, UnreadableFileIsRefused) {
  fixture::TempFolder folder;
  // Nothing is written under this name, so the load finds no file.
  const std::string path = folder.File("MISSING.TDR");
  try {
    TdrImage image(path);
    ADD_FAILURE() << "loaded";
  } catch (const tdr::TdrError& error) {
    EXPECT_EQ(std::string(error.what()), path + " : file cannot be read");
  }
}

}  // namespace
