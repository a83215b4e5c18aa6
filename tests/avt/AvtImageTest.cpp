/*
 * Checks how avt::AvtImage opens an AVT catalogue and reads its entries, texts, folder sizes and
 * paths. The AvtReader tests build a catalogue with the fixture builders, send it through a real
 * file with Load and read on from Header().RootOffset; the AvtOpen tests call Open and FromBytes
 * themselves and look at the error or at several images side by side. Damage is a lasting state of
 * one image: after a read past the end Failed() is true, and later entries, texts and folder sizes
 * come back empty or zero. The damage tests therefore depend on call order: whatever is to be seen
 * intact is read before the bad offset.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "avt/AvtImage.h"
#include "tests/support/AvtBuilder.h"
#include "tests/support/RunProgram.h"
#include "text/CodePages.h"

namespace {

using fixture::AvtNode;
using fixture::AvtTape;
using fixture::Dir;
using fixture::File;

// The temporary folder object ends with this call, while the tests go on reading the image handed
// back, so an image has to work without the file it came from.
std::variant<avt::AvtImage, avt::AvtOpenError> OpenFile(const std::vector<std::uint8_t>& bytes) {
  fixture::TempFolder folder;
  const std::string path = folder.File("TAPE.AVT");
  fixture::WriteBytes(path, bytes);
  return avt::AvtImage::Open(path);
}

// One loaded image at a time, as the console programs hold it; names and descriptions read in
// code page 866, as they show them.
class AvtReader : public ::testing::Test {
 protected:
  // Going through Open, not FromBytes, puts the file reading under test as well. A second Load
  // replaces the image held so far.
  void Load(const std::vector<std::uint8_t>& bytes) {
    std::variant<avt::AvtImage, avt::AvtOpenError> opened = OpenFile(bytes);
    // A failed ASSERT leaves this function only, not the test that called it. image_ then stays
    // empty, and the next Image() call throws from value() instead of reading nothing.
    ASSERT_TRUE(std::holds_alternative<avt::AvtImage>(opened));
    image_.emplace(std::move(std::get<avt::AvtImage>(opened)));
  }
  // Builds a tape whose other fields keep the builder's defaults. The shape decides how sibling
  // entries are linked by Left and Right; the order they are listed in should not depend on it.
  void Load(std::vector<AvtNode> root, fixture::TreeShape shape = fixture::TreeShape::Balanced) {
    AvtTape tape;
    tape.Root = std::move(root);
    Load(fixture::BuildAvt(tape, shape));
  }
  void Close() { image_.reset(); }

  avt::AvtImage& Image() { return image_.value(); }
  const avt::AvtHeader& Header() { return Image().Header(); }
  // The image hands out text in code page 1251; converting here lets the tests compare with the
  // bytes a console would show.
  std::string EntryName(const avt::AvtEntry& e) { return text::WinToDos(Image().EntryName(e)); }
  std::string EntryDescription(const avt::AvtEntry& e) { return text::WinToDos(Image().EntryDescription(e)); }

  // Names of the entries of the tree at `offset`, in walk order.
  std::vector<std::string> WalkNames(std::uint32_t offset) {
    std::vector<std::string> names;
    // The name is read inside the visit, while the walk is still under way. In a damaged image
    // this matters: names visited before the bad link are real, those after it are empty.
    Image().WalkTree(offset, [&](const avt::AvtEntry& e) { names.push_back(EntryName(e)); });
    return names;
  }

 private:
  std::optional<avt::AvtImage> image_;
};

// The text kind says where an entry's texts lie. Kind 0 is tried with a name of exactly 16 bytes
// and kind 1 with one of exactly 12, so neither has room for a closing zero; kind 2 has 12 bytes
// of name and a description besides.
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
  Image().WalkTree(Header().RootOffset, [&](const avt::AvtEntry& e) {
    names.push_back(EntryName(e));
    descriptions.push_back(EntryDescription(e));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"SIXTEEN_BYTES_NM", "TWELVE_BYTES", "TWELVE_DESC_", longName + ".",
                                             "\x8F\xE0\xA8\xA2\xA5\xE2.TXT", "EMPTYDESC"}));
  // CR LF pairs vanish without a space in their place, hence "oneline". The letter 0xB8 of 1251
  // comes out as a Latin "e", not as 0xF1, its own place in code page 866.
  EXPECT_EQ(descriptions, (std::vector<std::string>{"", "", "Short description", "Line oneline two", "e\xAB\xAA\xA0", ""}));
}

TEST_F(AvtReader, InlineNamesNeverRunIntoTheFieldsBehindThem) {
  AvtTape tape;
  tape.Root = {fixture::WithTextKind(File("TWELVE_BYTES", 1), 1)};
  auto layout = fixture::LayOutAvt(tape);
  const std::uint32_t entry = layout.Entries.at("\\TWELVE_BYTES");
  // The twelve letters fill the name to its last byte. A reader that looked for a zero instead of
  // counting to 12 would give "TWELVE_BYTESABCD".
  fixture::PutU32(layout.Bytes, entry + fixture::kEntryTextArea + 12, 0x44434241);  // "ABCD", not read
  // 0xE3 sets every bit but those two groups (0xE3 | 0x10 | 0x0C is 0xFF), so the entry must still
  // be a file of text kind 1.
  layout.Bytes[entry + fixture::kEntryFlags] |= 0xE3;  // bits other than 0x10 and 0x0C mean nothing
  Load(layout.Bytes);
  // RootOffset leads to the first entry of the top level, not to an entry for the root itself;
  // here that is the tape's one file.
  const auto e = Image().ReadEntry(Header().RootOffset);
  EXPECT_FALSE(e.IsDir());
  EXPECT_EQ(EntryName(e), "TWELVE_BYTES");
  EXPECT_EQ(EntryDescription(e), "");
}

TEST_F(AvtReader, TextChains) {
  // 8 full blocks: 288 bytes, of which the first 255 count; CR LF pairs go after the cut.
  std::string eightBlocks;
  // A block carries 36 bytes of text, so 288 bytes fill eight. The running alphabet makes a lost
  // or swapped block visible, which a single repeated letter would hide.
  for (int i = 0; eightBlocks.size() < 288; ++i) eightBlocks += char('a' + i % 26);
  std::string withBreaks = std::string(250, 'x') + "\r\n" + std::string(40, 'y');
  fixture::AvtWriter writer;
  const auto full = writer.AddText(eightBlocks);
  const auto broken = writer.AddText(withBreaks);
  // A chain whose first piece ends early: only the bytes before the zero count.
  const auto early = writer.AddText(std::string("ab\0cd", 5) + std::string(31, 'z') + "tail");
  Load(writer.Bytes());
  EXPECT_EQ(Image().ReadText(full), eightBlocks.substr(0, 255));
  // The cut counts the line break: 250 x, CR, LF and 3 y make 255. Removing the pair first would
  // have let 5 y through.
  EXPECT_EQ(Image().ReadText(broken), std::string(250, 'x') + std::string(3, 'y'));
  // The zero ends its own block's piece, not the chain: "ab" is taken from the first 36 bytes,
  // "cd" and the z's are dropped, and reading goes on with "tail".
  EXPECT_EQ(Image().ReadText(early), "abtail");
  // Offset 0 stands for "no text". It gives an empty string without touching the image, as the
  // Failed() check behind it confirms.
  EXPECT_EQ(Image().ReadText(0), "");
  EXPECT_FALSE(Image().Failed());
}

// The format number decides how the tape record is read: up to 8 it holds a name, from 9 on a
// number. The cases sit on both sides of that border.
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
    // "EIGHTCHR" uses all eight bytes and has no zero behind it, so a reader that ran on would
    // return "EIGHTCHRZ".
    bytes[36 + 16] = 'Z';  // behind the 8-byte name field
    Load(bytes);
    // A reference into the loaded image, so it is used up before Close() at the end of the round.
    const auto& record = Image().TapeRecord();
    EXPECT_EQ(record.HasName(), c.Format <= 8);
    if (record.HasName()) {
      EXPECT_EQ(record.TapeName(), c.WantName);
    } else {
      EXPECT_EQ(record.TapeId(), c.Id);
    }
    EXPECT_EQ(record.Length, 180);
    EXPECT_EQ(Header().Version, 7);
    EXPECT_EQ(Header().Checksum, -3);
    EXPECT_EQ(Header().UsedSectors, 123456);
    // A tape without entries has root offset 0, the same value that means "no link" elsewhere.
    EXPECT_EQ(Header().RootOffset, 0u);
    Close();
  }
}

// A walk gives an entry, then all that hangs on its Left, then all on its Right. The builder lays
// out each shape to suit that order, so a balanced tree and two plain chains must list the same 37
// names.
TEST_F(AvtReader, WalkOrderIsTheChildrenOrderForEveryShape) {
  std::vector<AvtNode> root;
  std::vector<std::string> want;
  for (int i = 0; i < 37; ++i) {
    root.push_back(File(fixture::Join({"F", std::to_string(i)}), std::uint32_t(i)));
    want.push_back(fixture::Join({"F", std::to_string(i)}));
  }
  for (auto shape : {fixture::TreeShape::Balanced, fixture::TreeShape::RightChain, fixture::TreeShape::LeftChain}) {
    Load(root, shape);
    EXPECT_EQ(WalkNames(Header().RootOffset), want);
    // The sizes are 0 to 36, which add up to 666 in each shape.
    EXPECT_EQ(Image().DirSize(Header().RootOffset), 36u * 37u / 2u);
    Close();
  }
}

// Walking and summing from inside a visit must not disturb the walk outside. If walks shared their
// place in the tree, the outer one would stop early or repeat; three visits of three names give
// nine.
TEST_F(AvtReader, WalksNestIndependently) {
  Load({File("A", 1), File("B", 2), File("C", 3)});
  const std::uint32_t root = Header().RootOffset;
  std::vector<std::string> inner;
  Image().WalkTree(root, [&](const avt::AvtEntry&) {
    const auto names = WalkNames(root);
    inner.insert(inner.end(), names.begin(), names.end());
    EXPECT_EQ(Image().DirSize(root), 6u);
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
  // DirSize takes the offset of a folder's first child, not of the folder's own entry, which is
  // why Child() is passed.
  Image().WalkTree(Header().RootOffset, [&](const avt::AvtEntry& e) { sizes[EntryName(e)] = Image().DirSize(e.Child()); });
  // 4,000,000,000 twice plus 300,000,000 from SUB. Each file fits in 32 bits, but the sum is past
  // 4,294,967,295 and would wrap in a 32-bit total.
  EXPECT_EQ(sizes["BIG"], 8300000000u);
  EXPECT_EQ(sizes["HOLLOW"], 0u);
  EXPECT_EQ(sizes["EMPTY"], 0u);
  EXPECT_EQ(Image().DirSize(Header().RootOffset), 8300000005u);
  EXPECT_EQ(Image().DirSize(0), 0u);
}

// Components match in any letter case, with "/" or "\" between them and one separator allowed at
// the end. A leading or doubled separator makes an empty component, which matches nothing. GAMES
// holds a file DOOM ahead of the folder Doom, so files have to be passed over, and a folder
// without entries counts as not found.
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
    const auto found = Image().FindDir(c.Path);
    // The check has to end the test on a mismatch; the case's path is printed because the loop
    // gives no other hint which one failed.
    ASSERT_EQ(found.has_value(), c.Found) << c.Path;
    if (found) {
      EXPECT_EQ(EntryName(*found), c.Name) << c.Path;
    }
  }
}

// The caller gets a reason instead of an image: a missing file and a missing folder on the way to
// it are both NotFound, while a path that exists but is a folder is CannotOpen. The signature is
// compared with its letter case.
TEST(AvtOpen, FailuresGiveTheirReasons) {
  fixture::TempFolder folder;
  const std::string lower = folder.File("LOWER.AVT");
  fixture::WriteBytes(lower, {'a', 'v', 't', 'p', 0, 0, 0, 0});
  const struct {
    std::string Path;
    avt::AvtOpenError Want;
  } cases[] = {
      {folder.File("MISSING.AVT"), avt::AvtOpenError::NotFound},
      {folder.File("MISSING/TAPE.AVT"), avt::AvtOpenError::NotFound},
      {folder.Path(), avt::AvtOpenError::CannotOpen},  // a folder is no file
      {lower, avt::AvtOpenError::NotAvt},
  };
  for (const auto& c : cases) {
    const std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(c.Path);
    ASSERT_TRUE(std::holds_alternative<avt::AvtOpenError>(opened)) << c.Path;
    EXPECT_EQ(std::get<avt::AvtOpenError>(opened), c.Want) << c.Path;
  }
  // Nothing at all, and one byte less than the four-letter signature: both must be refused before
  // the signature is compared as a whole.
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'A', 'V', 'T'}}) {
    const std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::FromBytes(bytes);
    ASSERT_TRUE(std::holds_alternative<avt::AvtOpenError>(opened));
    EXPECT_EQ(std::get<avt::AvtOpenError>(opened), avt::AvtOpenError::NotAvt);
  }
}

// A buffer kept from file to file holds each file alone: a shorter file after a longer one reads
// zeros past its own end, not the bytes the longer one left there.
TEST(AvtOpen, ABufferKeptForTheNextFileReadsEachFileAsItsOwn) {
  AvtTape large, small;
  large.Root = {Dir("D", {File("A long name that takes a chain of text blocks", 40), File("B", 2)}), File("C", 7)};
  small.Root = {File("A long name that takes a chain of text blocks", 5, 0, "and a description as long as it")};
  std::vector<std::uint8_t> cut = fixture::BuildAvt(small);
  // Without its last 20 bytes the small file sends some read past its end. That is the place where
  // leftovers of the large file would show up in a kept buffer.
  cut.resize(cut.size() - 20);
  fixture::TempFolder folder;
  const std::string largePath = folder.File("LARGE.AVT"), cutPath = folder.File("CUT.AVT");
  fixture::WriteBytes(largePath, fixture::BuildAvt(large));
  fixture::WriteBytes(cutPath, cut);
  // Puts all that a walk shows, and whether the image failed on the way, into one string, so that
  // two images can be compared in a single step.
  const auto read = [](avt::AvtImage& image) {
    std::string seen;
    image.WalkTree(image.Header().RootOffset, [&](const avt::AvtEntry& e) {
      seen += image.EntryName(e) + "|" + image.EntryDescription(e) + "|" + std::to_string(e.Size()) + "\n";
    });
    return seen + (image.Failed() ? "failed" : "sound");
  };
  std::vector<std::uint8_t> buffer;
  // Long, short, long: the second round looks for leftovers, the third checks that the buffer
  // grows back to the full file. The image opened without the buffer is the yardstick in each
  // round.
  for (const std::string& path : {largePath, cutPath, largePath}) {
    std::variant<avt::AvtImage, avt::AvtOpenError> own = avt::AvtImage::Open(path);
    std::variant<avt::AvtImage, avt::AvtOpenError> kept = avt::AvtImage::Open(path, buffer);
    ASSERT_TRUE(std::holds_alternative<avt::AvtImage>(own) && std::holds_alternative<avt::AvtImage>(kept)) << path;
    EXPECT_EQ(read(std::get<avt::AvtImage>(kept)), read(std::get<avt::AvtImage>(own))) << path;
  }
  // Shows that the cut file really is read past its end; if it were not, the comparisons above
  // would pass without having tested the zeros.
  std::variant<avt::AvtImage, avt::AvtOpenError> again = avt::AvtImage::Open(cutPath, buffer);
  EXPECT_TRUE(read(std::get<avt::AvtImage>(again)).ends_with("failed"));
  const auto missing = avt::AvtImage::Open(folder.File("MISSING.AVT"), buffer);
  ASSERT_TRUE(std::holds_alternative<avt::AvtOpenError>(missing));
  EXPECT_EQ(std::get<avt::AvtOpenError>(missing), avt::AvtOpenError::NotFound);
}

// Images share nothing: one that has failed leaves another as it was, and images opened in
// threads of their own read the same as one alone.
TEST(AvtOpen, ImagesAreIndependentOfEachOther) {
  AvtTape tape;
  tape.Root = {Dir("D", {File("A", 40), File("B", 2)}), File("C", 7, 0, "See")};
  const std::vector<std::uint8_t> bytes = fixture::BuildAvt(tape);
  // Sums each top-level folder by DirSize and each file by its own size: 40 + 2 for D and 7 for C
  // give 49.
  auto total = [](avt::AvtImage& image) {
    std::uint64_t sum = 0;
    std::string names;
    image.WalkTree(image.Header().RootOffset, [&](const avt::AvtEntry& e) {
      names += image.EntryName(e) + image.EntryDescription(e) + ";";
      sum += e.IsDir() ? image.DirSize(e.Child()) : e.Size();
    });
    return names + std::to_string(sum);
  };
  std::variant<avt::AvtImage, avt::AvtOpenError> first = avt::AvtImage::FromBytes(bytes);
  std::variant<avt::AvtImage, avt::AvtOpenError> second = OpenFile(bytes);
  avt::AvtImage& a = std::get<avt::AvtImage>(first);
  avt::AvtImage& b = std::get<avt::AvtImage>(second);
  // Fails the second image on purpose, before either has been walked, so its total below is taken
  // wholly in the failed state.
  b.ReadEntry(0xFFFFFFF0u);
  EXPECT_TRUE(b.Failed());
  EXPECT_FALSE(a.Failed());
  EXPECT_EQ(total(a), "D;CSee;49");
  // The header was read before the failure, so the walk still starts at the root offset. It finds
  // one zero entry there, with no name, no links and size 0.
  EXPECT_EQ(total(b), ";0");

  // Sized before the threads start, so no element moves while they run, and each thread writes to
  // its own element only.
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      std::variant<avt::AvtImage, avt::AvtOpenError> own = avt::AvtImage::FromBytes(bytes);
      // Fifty totals of one image also show that repeated sums give the same result as the first.
      for (int round = 0; round < 50; ++round) seen[i] = total(std::get<avt::AvtImage>(own));
    });
  // The results may be read only when all threads have ended.
  for (std::thread& t : threads) t.join();
  for (const std::string& s : seen) EXPECT_EQ(s, "D;CSee;49");
}

// ---- Damaged images ---------------------------------------------------------------------

TEST_F(AvtReader, ALinkPastTheEndReadsAsZeroEntriesAndFailsTheImage) {
  AvtTape tape;
  tape.Root = {File("FIRST", 10), File("SECOND", 20), File("THIRD", 30), Dir("D", {File("X", 7)})};
  auto layout = fixture::LayOutAvt(tape, fixture::TreeShape::Balanced);
  // Balanced over four: FIRST has Left SECOND and Right THIRD, whose Right is D.
  const std::uint32_t second = layout.Entries.at("\\SECOND");
  // An offset far beyond the file. SECOND itself stays readable; just the step to its Left goes
  // wrong.
  fixture::PutU32(layout.Bytes, second + fixture::kEntryLeft, 0x7FFFFF00);
  Load(layout.Bytes);
  const std::uint32_t root = Header().RootOffset;
  const std::uint32_t dirD = layout.Entries.at("\\D");
  std::vector<std::string> names;
  std::vector<std::uint32_t> times;
  Image().WalkTree(root, [&](const avt::AvtEntry& e) {
    names.push_back(EntryName(e));
    times.push_back(e.Time | e.Size() | e.Left | e.Right | e.Flags);
  });
  // SECOND's Left is the first empty name and fails the image. THIRD's offset was already known
  // from FIRST, so it is still visited, but now reads as zeros. With its Right gone too, D is not
  // reached, which leaves four names.
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "SECOND", "", ""}));
  EXPECT_EQ(times[2], 0u);
  EXPECT_EQ(times[3], 0u);
  EXPECT_TRUE(Image().Failed());
  // D lies undamaged in the file, yet reads as zeros as well: after a failure even good offsets
  // give nothing.
  EXPECT_EQ(Image().ReadEntry(dirD).Child(), 0u);
  EXPECT_EQ(Image().DirSize(root), 0u);
  EXPECT_EQ(Image().ReadText(dirD), "");
}

TEST_F(AvtReader, OffsetsNegativeAsInt32ReadLikeOffsetsPastTheEnd) {
  // The last value is 2^32 - 40. Adding the 40 bytes of an entry to it in 32 bits gives 0, so a
  // bounds check done that way would let it pass.
  for (std::uint32_t bad : {0x80000000u, 0xFFFFFFFFu, 0xFFFFFFD8u}) {
    Load({File("A", 1)});
    // A zero entry still carries the offset that was asked for.
    EXPECT_EQ(Image().ReadEntry(bad).Offset, bad);
    EXPECT_TRUE(Image().Failed()) << bad;
    EXPECT_EQ(Image().ReadEntry(Header().RootOffset).Size(), 0u);
    Close();
  }
}

TEST_F(AvtReader, DirSizeIsZeroOnceTheImageHasFailedEvenWhenKnown) {
  Load({Dir("D", {File("A", 40), File("B", 2)})});
  const auto d = Image().ReadEntry(Header().RootOffset);
  EXPECT_EQ(Image().DirSize(d.Child()), 42u);
  // The second call asks for a sum already worked out. Both must give 42 before the failure, so
  // that the 0 afterwards cannot come from a wrong sum.
  EXPECT_EQ(Image().DirSize(d.Child()), 42u);
  Image().ReadEntry(0xFFFFFFF0u);
  EXPECT_EQ(Image().DirSize(d.Child()), 0u);
}

TEST_F(AvtReader, CutOffFileListsWhatLiesBeforeTheCut) {
  AvtTape tape;
  tape.Root = {File("A", 1), File("B", 2), File("C", 3)};
  auto bytes = fixture::BuildAvt(tape, fixture::TreeShape::RightChain);
  // Entries take 40 bytes: 60 bytes remove the last one and half of the one before it.
  bytes.resize(bytes.size() - 60);  // C gone, B cut in its middle
  Load(bytes);
  // An entry that is only partly there reads as zeros throughout, not as the half that is left. B
  // therefore has no Right either, and the walk ends without trying C.
  EXPECT_EQ(WalkNames(Header().RootOffset), (std::vector<std::string>{"A", ""}));
  EXPECT_TRUE(Image().Failed());
}

TEST_F(AvtReader, HeaderOrTapeRecordPastTheEndReadAsZeros) {
  auto bytes = fixture::BuildAvt(AvtTape{});
  // Twenty bytes keep the signature, so the file still opens; the header behind it is incomplete
  // and reads as zeros as a whole.
  bytes.resize(20);
  Load(bytes);
  EXPECT_EQ(Header().Version, 0);
  EXPECT_EQ(Header().RootOffset, 0u);
  EXPECT_EQ(Image().TapeRecord().Format, 0);
  EXPECT_TRUE(Image().Failed());
}

// A link back to an entry already on the way ends that branch quietly. The image does not count as
// failed, since each offset lies inside it.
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
  // A block is 40 bytes, its link to the next one first. 100 letters take three blocks (36 + 36 +
  // 28), so this makes the third lead back to the second.
  fixture::PutU32(w.Bytes(), text + 80, text + 40);
  Load(w.Bytes());
  EXPECT_EQ(WalkNames(a), (std::vector<std::string>{"A", "B", "C", "D"}));
  // Each file counts once: 1 + 2 + 4, and 8 from inside the folder D.
  EXPECT_EQ(Image().DirSize(a), 1u + 2 + 4 + 8);
  EXPECT_EQ(Image().DirSize(sub), 8u);  // the folder D is not on this walk's path: S + D's tree again stops at S
  EXPECT_EQ(Image().ReadText(text), std::string(100, 't'));
  EXPECT_FALSE(Image().FindDir("X").has_value());
  EXPECT_FALSE(Image().Failed());
}

TEST_F(AvtReader, SharedLinksEndInBoundedTime) {
  // Forty entries whose Left and Right both point at the next one: 2^40 paths through them.
  fixture::AvtWriter w;
  std::vector<std::uint32_t> entries;
  for (int i = 0; i < 40; ++i) entries.push_back(w.AddEntry(fixture::Join({"E", std::to_string(i)}), false, 1));
  // The last entry keeps no links, so there is no cycle here and a check for cycles alone would
  // not stop the walk from doubling at each step.
  for (int i = 0; i + 1 < 40; ++i) w.SetLinks(entries[i], entries[i + 1], entries[i + 1]);
  w.SetRoot(entries[0]);
  Load(w.Bytes());
  std::uint64_t visits = 0;
  Image().WalkTree(entries[0], [&](const avt::AvtEntry&) { ++visits; });
  EXPECT_GE(visits, 40u);
  // An entry takes 40 bytes, so the image's size divided by 40 bounds how many it can hold; the
  // walk must give up near that number. As each file has size 1, the same bound serves for
  // DirSize.
  EXPECT_LE(visits, Image().Size() / 40 + 1);
  EXPECT_LE(Image().DirSize(entries[0]), Image().Size() / 40 + 1);
}

// A walk or a sum that called itself for each link or each folder would use up the stack here. The
// chain is tried through Left and through Right, since either side could be the one handled by
// recursion.
TEST_F(AvtReader, ChainsOfAMillionEntriesAndDeepNesting) {
  constexpr int kEntries = 1000000;
  for (bool left : {false, true}) {
    fixture::AvtWriter w;
    std::uint32_t previous = 0;
    for (int i = 0; i < kEntries; ++i) {
      const auto e = w.AddEntry("F", false, 3);
      // No entry lies at offset 0, so previous == 0 marks the first round, in which the root is
      // set.
      if (previous != 0) w.SetLinks(previous, left ? e : 0, left ? 0 : e);
      else w.SetRoot(e);
      previous = e;
    }
    Load(w.Bytes());
    std::uint64_t visits = 0;
    Image().WalkTree(Header().RootOffset, [&](const avt::AvtEntry&) { ++visits; });
    EXPECT_EQ(visits, std::uint64_t(kEntries));
    EXPECT_EQ(Image().DirSize(Header().RootOffset), 3u * kEntries);
    Close();
  }
  // Folders nested 100,000 deep, one file at the bottom.
  fixture::AvtWriter w;
  // Built from the inside out: each new folder takes the tree made so far as its child, and the
  // last one becomes the root.
  std::uint32_t inner = w.AddEntry("BOTTOM", false, 77);
  for (int i = 0; i < 100000; ++i) {
    const auto folder = w.AddEntry("D", true, 0);
    w.SetChild(folder, inner);
    inner = folder;
  }
  w.SetRoot(inner);
  Load(w.Bytes());
  EXPECT_EQ(Image().DirSize(Header().RootOffset), 77u);
  // The search has to go down three folders and then fail on the fourth name, while the same path
  // ending in D succeeds.
  EXPECT_FALSE(Image().FindDir("D\\D\\D\\X").has_value());
  EXPECT_TRUE(Image().FindDir("D\\D\\D\\D").has_value());
}

}  // namespace
