/*
 * Checks the free functions of avt/AvtReader.h, which work on one image held for the whole
 * process: OpenAvt loads it, Header, WalkTree, ReadEntry, DirSize, FindDir and the text functions
 * read it, and CloseAvt lets it go. The tests build a catalogue with the fixture builders, write
 * it to a file and open that. As no image object is passed about, each test depends on the one
 * loaded last, and the fixture closes it afterwards. An open that fails ends the process with an
 * exit code, whereas damage found later only sets ImageFailed() and turns further reads into
 * zeros.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "avt/AvtReader.h"
#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"

namespace {

using fixture::AvtNode;
using fixture::AvtTape;
using fixture::Dir;
using fixture::File;

// Nothing is returned to check: if OpenAvt cannot load the file, it ends the whole test program.
// The temporary folder object is gone once this returns, so the reads that follow must not need
// the file.
void Load(const std::vector<std::uint8_t>& bytes) {
  fixture::TempFolder folder;
  const std::string path = folder.File("TAPE.AVT");
  fixture::WriteBytes(path, bytes);
  avt::OpenAvt(path);
}

// Only the entries and the way they are linked matter to the callers; the tape's other fields keep
// the builder's defaults.
void Load(std::vector<AvtNode> root, fixture::TreeShape shape = fixture::TreeShape::Balanced) {
  AvtTape tape;
  tape.Root = std::move(root);
  Load(fixture::BuildAvt(tape, shape));
}

// Names of the entries of the tree at `offset`, in walk order.
std::vector<std::string> WalkNames(std::uint32_t offset) {
  std::vector<std::string> names;
  // The name is read during the visit, so it shows the state the image is in at that step of the
  // walk, failed or not.
  avt::WalkTree(offset, [&](const avt::AvtEntry& e) { names.push_back(avt::EntryName(e)); });
  return names;
}

class AvtReader : public ::testing::Test {
 protected:
  // Runs after a failed test too, so its image does not reach the next one. Tests that close the
  // image themselves get here with nothing open, so a second CloseAvt must be harmless.
  void TearDown() override { avt::CloseAvt(); }
};

// Names of exactly 16 and 12 bytes leave no room for a closing zero in the entry, so the length
// has to come from the text kind. The longer name needs a chain of blocks of 36 bytes each.
TEST_F(AvtReader, NamesAndDescriptionsByTextKind) {
  const std::string longName = "A name of forty-five characters, two blocks.";  // 44 + "."
  Load({
      fixture::WithTextKind(File("SIXTEEN_BYTES_NM", 1), 0),
      fixture::WithTextKind(File("TWELVE_BYTES", 2), 1),
      fixture::WithTextKind(File("TWELVE_DESC_", 3, 0, "Short description"), 2),
      File(longName + ".", 4, 0, "Line one\r\nline two\r\n"),
      File("\xCF\xF0\xE8\xE2\xE5\xF2.TXT", 5, 0, "\xB8\xEB\xEA\xE0"),  // 1251 text
      fixture::WithTextKind(File("EMPTYDESC", 6, 0, ""), 2),
  });
  std::vector<std::string> names, descriptions;
  avt::WalkTree(avt::Header().RootOffset, [&](const avt::AvtEntry& e) {
    names.push_back(avt::EntryName(e));
    descriptions.push_back(avt::EntryDescription(e));
  });
  // EntryName returns code page 866 directly, with no conversion in the test: the 1251 bytes CF F0
  // E8 arrive as 8F E0 A8.
  EXPECT_EQ(names, (std::vector<std::string>{"SIXTEEN_BYTES_NM", "TWELVE_BYTES", "TWELVE_DESC_", longName + ".",
                                             "\x8F\xE0\xA8\xA2\xA5\xE2.TXT", "EMPTYDESC"}));
  // Line breaks are dropped, not turned into spaces, and the 1251 letter 0xB8 becomes a Latin "e".
  // A kind that allows a description may still have an empty one.
  EXPECT_EQ(descriptions, (std::vector<std::string>{"", "", "Short description", "Line oneline two", "e\xAB\xAA\xA0", ""}));
}

TEST_F(AvtReader, InlineNamesNeverRunIntoTheFieldsBehindThem) {
  AvtTape tape;
  tape.Root = {fixture::WithTextKind(File("TWELVE_BYTES", 1), 1)};
  auto layout = fixture::LayOutAvt(tape);
  const std::uint32_t entry = layout.Entries.at("\\TWELVE_BYTES");
  // Stored low byte first, so the four letters stand right behind the name. Reading past its 12
  // bytes would give "TWELVE_BYTESABCD".
  fixture::PutU32(layout.Bytes, entry + fixture::kEntryTextArea + 12, 0x44434241);  // "ABCD", not read
  // With 0x10 and 0x0C left alone, neither the folder mark nor the text kind changes; a reader
  // that compared the whole flag byte would go wrong here.
  layout.Bytes[entry + fixture::kEntryFlags] |= 0xE3;  // bits other than 0x10 and 0x0C mean nothing
  Load(layout.Bytes);
  const auto e = avt::ReadEntry(avt::Header().RootOffset);
  EXPECT_FALSE(e.IsDir());
  EXPECT_EQ(avt::EntryName(e), "TWELVE_BYTES");
  EXPECT_EQ(avt::EntryDescription(e), "");
}

TEST_F(AvtReader, TextChains) {
  // 8 full blocks: 288 bytes, of which the first 255 count; CR LF pairs go after the cut.
  std::string eightBlocks;
  // The letters run through the alphabet, so a block left out or read twice changes the result.
  for (int i = 0; eightBlocks.size() < 288; ++i) eightBlocks += char('a' + i % 26);
  std::string withBreaks = std::string(250, 'x') + "\r\n" + std::string(40, 'y');
  fixture::AvtWriter writer;
  const auto full = writer.AddText(eightBlocks);
  const auto broken = writer.AddText(withBreaks);
  // A chain whose first piece ends early: only the bytes before the zero count.
  const auto early = writer.AddText(std::string("ab\0cd", 5) + std::string(31, 'z') + "tail");
  Load(writer.Bytes());
  EXPECT_EQ(avt::ReadText(full), eightBlocks.substr(0, 255));
  // Cutting comes first, removal second: 250 x, the two bytes of the break and 3 y are the 255
  // bytes kept.
  EXPECT_EQ(avt::ReadText(broken), std::string(250, 'x') + std::string(3, 'y'));
  // A zero closes the piece of its block, and the chain goes on: "ab" from the first block, "tail"
  // from the second.
  EXPECT_EQ(avt::ReadText(early), "abtail");
  EXPECT_EQ(avt::ReadText(0), "");
  // Covers all reads above, that of offset 0 included: it means "no text" and is no damage.
  EXPECT_FALSE(avt::ImageFailed());
}

// Formats up to 8 carry a tape name, later ones a number in its stead; 8 and 9 test the border
// from both sides.
TEST_F(AvtReader, TapeRecordAndHeader) {
  struct Case {
    std::uint16_t Format;
    std::string Name;
    std::uint32_t Id;
    std::string WantName;
  } cases[] = {
      {8, "EIGHTCHR", 0, "EIGHTCHR"},
      {3, "ABC", 0, "ABC"},
      {9, "", 0xDEADBEEF, ""},
  };
  for (const auto& c : cases) {
    AvtTape tape;
    tape.Version = 7;
    tape.Checksum = -3;
    tape.UsedSectors = 123456;
    tape.Format = c.Format;
    tape.Length = 180;
    tape.TapeName = c.Name;
    tape.TapeId = c.Id;
    auto bytes = fixture::BuildAvt(tape);
    // Only the eight-letter case can catch an overrun, since "ABC" ends before the field does.
    bytes[36 + 16] = 'Z';  // behind the 8-byte name field
    Load(bytes);
    // Refers to the image now open, so it must not be used after CloseAvt below.
    const auto& record = avt::TapeRecord();
    EXPECT_EQ(record.HasName(), c.Format <= 8);
    if (record.HasName()) {
      EXPECT_EQ(record.TapeName(), c.WantName);
    } else {
      EXPECT_EQ(record.TapeId(), c.Id);
    }
    EXPECT_EQ(record.Length, 180);
    EXPECT_EQ(avt::Header().Version, 7);
    EXPECT_EQ(avt::Header().Checksum, -3);
    EXPECT_EQ(avt::Header().UsedSectors, 123456);
    EXPECT_EQ(avt::Header().RootOffset, 0u);
    avt::CloseAvt();
  }
}

// In a walk the entry comes first, then its Left side, then its Right side. Three ways of linking
// the same 37 files must give one order and one sum, 0 + 1 + ... + 36 = 666.
TEST_F(AvtReader, WalkOrderIsTheChildrenOrderForEveryShape) {
  std::vector<AvtNode> root;
  std::vector<std::string> want;
  for (int i = 0; i < 37; ++i) {
    root.push_back(File(fixture::Join({"F", std::to_string(i)}), std::uint32_t(i)));
    want.push_back(fixture::Join({"F", std::to_string(i)}));
  }
  for (auto shape : {fixture::TreeShape::Balanced, fixture::TreeShape::RightChain, fixture::TreeShape::LeftChain}) {
    Load(root, shape);
    EXPECT_EQ(WalkNames(avt::Header().RootOffset), want);
    EXPECT_EQ(avt::DirSize(avt::Header().RootOffset), 36u * 37u / 2u);
    avt::CloseAvt();
  }
}

// Although there is one image for the process, each walk needs a place of its own: a full walk and
// a sum run inside each of three visits, and the outer walk must still see A, B and C once each.
TEST_F(AvtReader, WalksNestIndependently) {
  Load({File("A", 1), File("B", 2), File("C", 3)});
  const std::uint32_t root = avt::Header().RootOffset;
  std::vector<std::string> inner;
  avt::WalkTree(root, [&](const avt::AvtEntry&) {
    const auto names = WalkNames(root);
    inner.insert(inner.end(), names.begin(), names.end());
    EXPECT_EQ(avt::DirSize(root), 6u);
  });
  EXPECT_EQ(inner, (std::vector<std::string>{"A", "B", "C", "A", "B", "C", "A", "B", "C"}));
}

TEST_F(AvtReader, DirSizeSumsWholeSubtreesIn64Bits) {
  Load({
      Dir("BIG", {File("A", 4000000000u), File("B", 4000000000u), Dir("SUB", {File("C", 300000000u)})}),
      Dir("HOLLOW", {Dir("E1", {}), Dir("E2", {Dir("E3", {})})}),
      Dir("EMPTY", {}),
      File("TOP", 5),
  });
  std::map<std::string, std::uint64_t> sizes;
  // The offset handed to DirSize is that of the folder's contents, so an empty folder comes down
  // to DirSize(0), which is 0.
  avt::WalkTree(avt::Header().RootOffset, [&](const avt::AvtEntry& e) { sizes[avt::EntryName(e)] = avt::DirSize(e.Child()); });
  EXPECT_EQ(sizes["BIG"], 8300000000u);
  EXPECT_EQ(sizes["HOLLOW"], 0u);
  EXPECT_EQ(sizes["EMPTY"], 0u);
  // The 8,300,000,000 bytes of BIG and the 5 of TOP; in 32 bits the sum would have wrapped.
  EXPECT_EQ(avt::DirSize(avt::Header().RootOffset), 8300000005u);
  EXPECT_EQ(avt::DirSize(0), 0u);
}

// The path is in code page 866 and is matched without regard to case against names stored in 1251.
// The result is the folder's entry, so its name comes back as stored ("Doom" for "games/doom"),
// not as typed. Files and empty folders do not count as matches, nor do empty components, apart
// from one separator at the end.
TEST_F(AvtReader, FindDir) {
  Load({
      Dir("GAMES", {File("DOOM", 1), Dir("Doom", {File("DOOM.EXE", 2)}), Dir("EMPTY", {})}),
      Dir("\xCC\xF3\xE7\xFB\xEA\xE0", {Dir("\xD0\xEE\xEA", {File("x", 1)})}),  // "Музыка\Рок" in 1251
      Dir("ONLYFILE", {File("SUB", 1)}),
  });
  struct Case {
    std::string Path;
    bool Found;
    std::string Name;
  } cases[] = {
      {"games/doom", true, "Doom"},
      {"GAMES\\DOOM\\", true, "Doom"},
      {"GAMES", true, "GAMES"},
      {"\xAC\xE3\xA7\xEB\xAA\xA0\\\xE0\xAE\xAA", true, "\x90\xAE\xAA"},  // lower-case 866
      {"GAMES\\EMPTY", false, ""},
      {"ONLYFILE\\SUB", false, ""},
      {"\\GAMES", false, ""},
      {"GAMES\\\\DOOM", false, ""},
      {"", false, ""},
      {"NOWHERE", false, ""},
  };
  for (const auto& c : cases) {
    const auto found = avt::FindDir(c.Path);
    // Stops at the first mismatch and prints the path, as the loop itself does not tell the cases
    // apart.
    ASSERT_EQ(found.has_value(), c.Found) << c.Path;
    if (found) {
      EXPECT_EQ(avt::EntryName(*found), c.Name) << c.Path;
    }
  }
}

// EXPECT_EXIT runs the call in a process of its own, so the exit does not take the test program
// with it. Code 3 stands for a file that cannot be had, whether missing or a folder, and 5 for one
// without the signature; the empty pattern accepts whatever is printed.
TEST(AvtOpen, FailuresEndTheProcessWithTheirCodes) {
  fixture::TempFolder folder;
  const std::string missing = folder.File("MISSING.AVT");
  EXPECT_EXIT(avt::OpenAvt(missing), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(avt::OpenAvt(folder.Path()), ::testing::ExitedWithCode(3), "");
  const std::string lower = folder.File("LOWER.AVT");
  fixture::WriteBytes(lower, {'a', 'v', 't', 'p', 0, 0, 0, 0});
  EXPECT_EXIT(avt::OpenAvt(lower), ::testing::ExitedWithCode(5), "");
}

// ---- Damaged images ---------------------------------------------------------------------

TEST_F(AvtReader, ALinkPastTheEndReadsAsZeroEntriesAndFailsTheImage) {
  AvtTape tape;
  tape.Root = {File("FIRST", 10), File("SECOND", 20), File("THIRD", 30), Dir("D", {File("X", 7)})};
  auto layout = fixture::LayOutAvt(tape, fixture::TreeShape::Balanced);
  // Balanced over four: FIRST has Left SECOND and Right THIRD, whose Right is D.
  const std::uint32_t second = layout.Entries.at("\\SECOND");
  // Damages one link only, so that the entries read before it can be told from those read after
  // it.
  fixture::PutU32(layout.Bytes, second + fixture::kEntryLeft, 0x7FFFFF00);
  Load(layout.Bytes);
  const std::uint32_t root = avt::Header().RootOffset;
  const std::uint32_t dirD = layout.Entries.at("\\D");
  std::vector<std::string> names;
  std::vector<std::uint32_t> times;
  avt::WalkTree(root, [&](const avt::AvtEntry& e) {
    names.push_back(avt::EntryName(e));
    times.push_back(e.Time | e.Size() | e.Left | e.Right | e.Flags);
  });
  // The walk reads the bad Left of SECOND as a zero entry. THIRD comes next, its offset known
  // since FIRST, and is zero as well because the image has failed by then; its link to D is lost
  // with it.
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "SECOND", "", ""}));
  EXPECT_EQ(times[2], 0u);
  EXPECT_EQ(times[3], 0u);
  EXPECT_TRUE(avt::ImageFailed());
  EXPECT_EQ(avt::ReadEntry(dirD).Child(), 0u);
  // The whole sum is given up. FIRST and SECOND alone would make 30, but a partial sum is not
  // reported.
  EXPECT_EQ(avt::DirSize(root), 0u);
  EXPECT_EQ(avt::ReadText(dirD), "");
}

TEST_F(AvtReader, OffsetsNegativeAsInt32ReadLikeOffsetsPastTheEnd) {
  // As signed numbers these are the lowest int32, -1 and -40. A check that only asked whether the
  // offset is below the size would let them pass if it compared signed values.
  for (std::uint32_t bad : {0x80000000u, 0xFFFFFFFFu, 0xFFFFFFD8u}) {
    Load({File("A", 1)});
    EXPECT_EQ(avt::ReadEntry(bad).Offset, bad);
    EXPECT_TRUE(avt::ImageFailed()) << bad;
    // The root entry is intact in the file, but the earlier bad read has already failed the image.
    EXPECT_EQ(avt::ReadEntry(avt::Header().RootOffset).Size(), 0u);
    avt::CloseAvt();
  }
}

TEST_F(AvtReader, DirSizeIsZeroOnceTheImageHasFailedEvenWhenKnown) {
  Load({Dir("D", {File("A", 40), File("B", 2)})});
  const auto d = avt::ReadEntry(avt::Header().RootOffset);
  EXPECT_EQ(avt::DirSize(d.Child()), 42u);
  // Asked again to cover a sum that is already known; the failure below must override that one
  // too.
  EXPECT_EQ(avt::DirSize(d.Child()), 42u);
  avt::ReadEntry(0xFFFFFFF0u);
  EXPECT_EQ(avt::DirSize(d.Child()), 0u);
}

TEST_F(AvtReader, CutOffFileListsWhatLiesBeforeTheCut) {
  AvtTape tape;
  tape.Root = {File("A", 1), File("B", 2), File("C", 3)};
  auto bytes = fixture::BuildAvt(tape, fixture::TreeShape::RightChain);
  // At 40 bytes an entry, the cut takes one and a half of them.
  bytes.resize(bytes.size() - 60);  // C gone, B cut in its middle
  Load(bytes);
  // The right chain leads from A to B to C. B is incomplete, so it reads as an empty entry without
  // links and C is not asked for.
  EXPECT_EQ(WalkNames(avt::Header().RootOffset), (std::vector<std::string>{"A", ""}));
  EXPECT_TRUE(avt::ImageFailed());
}

TEST_F(AvtReader, HeaderOrTapeRecordPastTheEndReadAsZeros) {
  auto bytes = fixture::BuildAvt(AvtTape{});
  // Enough for the signature, so OpenAvt accepts the file and does not end the process, but too
  // short for the header.
  bytes.resize(20);
  Load(bytes);
  EXPECT_EQ(avt::Header().Version, 0);
  EXPECT_EQ(avt::Header().RootOffset, 0u);
  EXPECT_EQ(avt::TapeRecord().Format, 0);
  EXPECT_TRUE(avt::ImageFailed());
}

// Links lead back to a parent, to the entry itself, to the top and out of a folder to the folder's
// own entry. Each entry must be listed and counted once, without the image being marked as failed.
TEST_F(AvtReader, CyclesAreNotFollowed) {
  fixture::AvtWriter w;
  const auto a = w.AddEntry("A", false, 1);
  const auto b = w.AddEntry("B", false, 2);
  const auto c = w.AddEntry("C", false, 4);
  const auto sub = w.AddEntry("S", false, 8);
  const auto dir = w.AddEntry("D", true, 0);
  w.SetLinks(a, b, c);
  w.SetLinks(b, a, b);    // back to its parent and to itself
  w.SetLinks(c, dir, a);  // back to the top
  w.SetChild(dir, sub);
  w.SetLinks(sub, dir, 0);  // from inside the folder back to the folder's own entry
  w.SetRoot(a);
  // A text chain that comes back to its second block.
  const auto text = w.AddText(std::string(100, 't'));
  // Blocks lie 40 bytes apart and begin with the link to the next, so the third of the three
  // blocks now points to the second. Reading must end with the 100 letters there are.
  fixture::PutU32(w.Bytes(), text + 80, text + 40);
  Load(w.Bytes());
  EXPECT_EQ(WalkNames(a), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(avt::DirSize(a), 1u + 2 + 4 + 8);
  EXPECT_EQ(avt::DirSize(sub), 8u);  // the folder D is not on this walk's path: S + D's tree again stops at S
  EXPECT_EQ(avt::ReadText(text), std::string(100, 't'));
  // A search that finds nothing has to try all links on the level, so it too would run for ever on
  // a cycle.
  EXPECT_FALSE(avt::FindDir("X").has_value());
  EXPECT_FALSE(avt::ImageFailed());
}

TEST_F(AvtReader, SharedLinksEndInBoundedTime) {
  // Forty entries whose Left and Right both point at the next one: 2^40 paths through them.
  fixture::AvtWriter w;
  std::vector<std::uint32_t> entries;
  for (int i = 0; i < 40; ++i) entries.push_back(w.AddEntry(fixture::Join({"E", std::to_string(i)}), false, 1));
  // No entry leads back to an earlier one, so this is not a cycle; the work must be limited by a
  // count of visits.
  for (int i = 0; i + 1 < 40; ++i) w.SetLinks(entries[i], entries[i + 1], entries[i + 1]);
  w.SetRoot(entries[0]);
  Load(w.Bytes());
  std::uint64_t visits = 0;
  avt::WalkTree(entries[0], [&](const avt::AvtEntry&) { ++visits; });
  EXPECT_GE(visits, 40u);
  // No image holds more entries than its size divided by the 40 bytes of one, which gives the walk
  // its limit.
  EXPECT_LE(visits, avt::ImageSize() / 40 + 1);
  EXPECT_LE(avt::DirSize(entries[0]), avt::ImageSize() / 40 + 1);
}

// Guards against recursion: one call per entry or per folder level would exhaust the stack at
// these depths.
TEST_F(AvtReader, ChainsOfAMillionEntriesAndDeepNesting) {
  constexpr int kEntries = 1000000;
  for (bool left : {false, true}) {
    fixture::AvtWriter w;
    std::uint32_t previous = 0;
    for (int i = 0; i < kEntries; ++i) {
      const auto e = w.AddEntry("F", false, 3);
      // Each entry hangs on the one before, through Left in the first round and through Right in
      // the second. Offset 0 holds no entry, so it can mark the start.
      if (previous != 0) w.SetLinks(previous, left ? e : 0, left ? 0 : e);
      else w.SetRoot(e);
      previous = e;
    }
    Load(w.Bytes());
    std::uint64_t visits = 0;
    avt::WalkTree(avt::Header().RootOffset, [&](const avt::AvtEntry&) { ++visits; });
    EXPECT_EQ(visits, std::uint64_t(kEntries));
    EXPECT_EQ(avt::DirSize(avt::Header().RootOffset), 3u * kEntries);
    avt::CloseAvt();
  }
  // Folders nested 100,000 deep, one file at the bottom.
  fixture::AvtWriter w;
  // The innermost file is written first and each folder is wrapped around what exists, so the
  // variable ends up as the outermost folder.
  std::uint32_t inner = w.AddEntry("BOTTOM", false, 77);
  for (int i = 0; i < 100000; ++i) {
    const auto folder = w.AddEntry("D", true, 0);
    w.SetChild(folder, inner);
    inner = folder;
  }
  w.SetRoot(inner);
  Load(w.Bytes());
  // The one file's size has to come up through all 100,000 levels.
  EXPECT_EQ(avt::DirSize(avt::Header().RootOffset), 77u);
  EXPECT_FALSE(avt::FindDir("D\\D\\D\\X").has_value());
  EXPECT_TRUE(avt::FindDir("D\\D\\D\\D").has_value());
}

}  // namespace
