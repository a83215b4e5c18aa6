// AVT catalogues read into tapes hold exactly what REELLS /R lists, in its order and texts:
// each fixture's listing is rebuilt from the tape, line by line in the lister's layout, and
// compared with what the lister prints for the same file, sound, damaged and looping files
// alike; and read with a filter of file names, they hold the same less the files left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tapeshelf/engine/Catalogue.h"
#include "tests/support/AvtBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"

namespace {

using fixture::AvtTape;
using fixture::Dir;
using fixture::DosTime;
using fixture::File;
using tapeshelf::EntryKind;
using tapeshelf::Tape;

// Code page 1251 to 866 as the lister converts: Cyrillic letters move down, yo becomes Latin
// e, the broken bar the small square; every other byte stays.
std::string ToListerText(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0xC0 && c <= 0xEF) ch = static_cast<char>(c - 0x40);
    else if (c >= 0xF0) ch = static_cast<char>(c - 0x10);
    else if (c == 0xB8) ch = 'e';
    else if (c == 0xA6) ch = static_cast<char>(0xFE);
  }
  return out;
}

std::string Column(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text.substr(0, width);
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return digits;
}

// The lister's output after its banner, "Processing file" line and empty line, rebuilt from the
// tape. Whether an item shows as a folder (its size in angle brackets) is taken from the
// lister's own line, for folder entries only: an entry of the tape's that is a file must show
// as a file.
std::string RebuiltListing(const Tape& tape, const std::vector<std::string>& listerLines) {
  std::string out;
  std::size_t line = 0;
  const auto lineShowsFolder = [&](std::size_t at) {
    return at < listerLines.size() && listerLines[at].size() >= 35 && listerLines[at][34] == '>';
  };
  struct Folder {
    std::uint32_t Index;
    std::string Heading;
  };
  std::vector<Folder> pending{{tapeshelf::kTapeRoot, "[Root]"}};
  while (!pending.empty()) {
    const Folder folder = pending.back();
    pending.pop_back();
    out += folder.Heading + "\r\n";
    ++line;
    const auto [begin, end] = tape.Children(folder.Index);
    std::vector<Folder> inner;
    for (std::uint32_t i = begin; i < end; ++i, ++line) {
      const tapeshelf::Entry& e = tape.Entries[i];
      const bool asFolder = e.Kind == EntryKind::Folder && lineShowsFolder(line);
      const std::string size = asFolder ? "<" + Grouped(e.Size) + ">" : Grouped(e.Size) + " ";
      char when[32];
      std::snprintf(when, sizeof when, " %02u.%02u.%04u %02u:%02u", e.DosTime >> 16 & 31, e.DosTime >> 21 & 15,
                    1980 + (e.DosTime >> 25), e.DosTime >> 11 & 31, e.DosTime >> 5 & 63);
      out += Column(ToListerText(tape.EntryName(e)), 20, false) + Column(size, 15, true) + when;
      if (e.DescriptionLength != 0) out += "  " + ToListerText(tape.EntryDescription(e));
      out += "\r\n";
      if (e.ChildrenEnd > e.ChildrenBegin) {
        std::string heading = folder.Index == tapeshelf::kTapeRoot ? "" : folder.Heading;
        heading += "\\" + ToListerText(tape.EntryName(e));
        inner.push_back({i, heading.substr(0, 255)});
      }
    }
    out += "\r\n";
    ++line;
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) pending.push_back(*it);
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// Lists the bytes with REELLS /R and reads them into a tape; compares the two.
void ExpectAsTheListerShows(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  fixture::TempFolder folder;
  fixture::WriteBytes(folder.File("TAPE.AVT"), bytes);
  const auto listed = fixture::RunProgram(fixture::ProgramPath("reells"), {"TAPE.AVT", "/R"}, folder.Path());
  ASSERT_EQ(listed.ExitCode, 0) << what;
  const std::size_t start = listed.Output.find("\r\n\r\n");  // after "Processing file" and the empty line
  ASSERT_NE(start, std::string::npos) << what;
  const std::string listing = listed.Output.substr(start + 4);

  std::string fault;
  const std::optional<Tape> tape = tapeshelf::LoadCatalogueBytes(bytes, folder.File("tape.avt"), fault);
  ASSERT_TRUE(tape.has_value()) << what << ": " << fault;
  EXPECT_EQ(tape->Name, "TAPE");
  const std::string rebuilt = RebuiltListing(*tape, SplitLines(listing));
  EXPECT_EQ(rebuilt, listing) << what;
}

// A read that leaves out the files a name pattern does not match holds every folder and the
// matching files of the whole read, in its order, with the same paths, dates and texts, and the
// same sizes for the entries the pattern matches (a folder it does not match has no size).
void ExpectFilteredReadAsTheWhole(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  const auto rows = [](const Tape& tape, const tapeshelf::ByteGlob& pattern, bool leaveOutFiles) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < tape.Entries.size(); ++i) {
      const tapeshelf::Entry& e = tape.Entries[i];
      const bool matches = pattern.Matches(tape.EntryName(e));
      if (leaveOutFiles && e.Kind == EntryKind::File && !matches) continue;
      out.push_back(tape.StoredPath(i) + "|" + (e.Kind == EntryKind::File ? "file" : "folder") + "|" +
                    (matches ? std::to_string(e.Size) : "-") + "|" + std::to_string(e.DosTime) + "|" +
                    std::string(tape.EntryDescription(e)));
    }
    return out;
  };
  std::string fault;
  const std::optional<Tape> whole = tapeshelf::LoadCatalogueBytes(bytes, "T.AVT", fault);
  ASSERT_TRUE(whole.has_value()) << what << ": " << fault;
  for (const char* text : {"[FX]", "*E*", "*.EXE"}) {
    const tapeshelf::ByteGlob pattern = tapeshelf::Glob(text).ForCodePage(tapeshelf::Ansi1251());
    const std::optional<Tape> kept = tapeshelf::LoadCatalogueBytes(
        bytes, "T.AVT", fault, [&](const tapeshelf::CodePageTable&) { return &pattern; });
    ASSERT_TRUE(kept.has_value()) << what << ": " << fault;
    EXPECT_EQ(rows(*kept, pattern, false), rows(*whole, pattern, true)) << what << ", " << text;
  }
}

const fixture::TreeShape kShapes[] = {fixture::TreeShape::Balanced, fixture::TreeShape::RightChain,
                                      fixture::TreeShape::LeftChain};

TEST(AvtTape, SoundCataloguesAsTheListerShowsThem) {
  const std::uint32_t day = DosTime(1996, 2, 1, 1, 9);
  const std::string longName(300, 'N');  // a chain of nine blocks: cut to 255 bytes
  AvtTape tape;
  tape.Root = {
      File("b", 1, day), File("a", 2, day), File("B", 3, day), File("ab", 4, day), File("A", 5, day),
      File("\xB8", 10, day), File("e", 11, day), File("\xC1\xE0\xE9\xF2", 12, day),  // ё, e, "Байт"
      Dir("GAMES",
          {Dir("DOOM", {File("DOOM.EXE", 709905, day, "Main program"), File("DOOM2.WAD", 14604584, day),
                        Dir("SAVES", {}), Dir("ONLY EMPTY", {Dir("E1", {}), Dir("E2", {})})}),
           File("A very long file name that takes several text blocks.txt", 120931, day,
                "Registered episodes\r\n2, 3 and 4"),
           File(longName, 1, day, std::string(280, 'd'))},
          day, "\xC8\xE3\xF0\xFB"),  // "Игры"
      Dir("BIG", {File("PART1.ISO", 3000000000u, day), File("PART2.ISO", 3000000000u, day)}),
      Dir("\xCC\xD3\xC7\xDB\xCA\xC0", {File("\xEF\xE5\xF1\xED\xFF.mp3", 4096, DosTime(2026, 12, 20, 23, 59, 58))}),
  };
  for (const auto shape : kShapes) {
    ExpectAsTheListerShows(fixture::BuildAvt(tape, shape), "shape " + std::to_string(int(shape)));
    ExpectFilteredReadAsTheWhole(fixture::BuildAvt(tape, shape), "shape " + std::to_string(int(shape)));
  }
  // The texts as the tape keeps them: as stored in code page 1251, shown in UTF-8.
  std::string fault;
  const auto read = tapeshelf::LoadCatalogueBytes(fixture::BuildAvt(tape), "T.AVT", fault);
  ASSERT_TRUE(read.has_value()) << fault;
  std::vector<std::string> paths;
  for (std::uint32_t i = 0; i < read->Entries.size(); ++i) paths.push_back(read->Utf8(read->StoredPath(i)));
  EXPECT_EQ(paths[0], "BIG");
  EXPECT_EQ(paths[2], "МУЗЫКА");
  EXPECT_NE(std::find(paths.begin(), paths.end(), "МУЗЫКА/песня.mp3"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "ё"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "GAMES/" + longName.substr(0, 255)), paths.end());
}

TEST(AvtTape, DamagedCataloguesAsTheListerShowsThem) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  {
    AvtTape tape;
    tape.Root = {File("FIRST", 10), File("SECOND", 20), File("THIRD", 30), Dir("D", {File("X", 7)})};
    auto layout = fixture::LayOutAvt(tape);
    fixture::PutU32(layout.Bytes, layout.Entries.at("\\SECOND") + fixture::kEntryLeft, 0xFFFFFFF0u);
    files.emplace_back("a Left link past the end", layout.Bytes);
  }
  {
    AvtTape tape;
    tape.Root = {Dir("D", {File("X", 7)}), File("F", 1), Dir("E", {File("Y", 8)})};
    auto layout = fixture::LayOutAvt(tape, fixture::TreeShape::RightChain);
    fixture::PutU32(layout.Bytes, layout.Entries.at("\\D") + fixture::kEntrySizeOrChild, 0x7FFFFFF0u);
    files.emplace_back("a Child past the end", layout.Bytes);
  }
  {
    AvtTape tape;
    tape.Root = {Dir("A", {Dir("B", {File("X", 7), File("LONG NAME WITH A CHAIN.TXT", 9, 0, "described")})}),
                 File("F", 1)};
    auto layout = fixture::LayOutAvt(tape);
    layout.Bytes.resize(layout.Bytes.size() - 30);  // the last text blocks cut off
    files.emplace_back("a file cut short", layout.Bytes);
  }
  {
    // A folder whose tree holds a folder that leads back to that same tree.
    fixture::AvtWriter w;
    const auto a = w.AddEntry("A", true, 0);
    const auto b = w.AddEntry("B", true, 0);
    const auto f = w.AddEntry("F", false, 10);
    w.SetChild(a, b);
    w.SetChild(b, b);
    w.SetLinks(b, 0, f);
    w.SetLinks(f, b, 0);
    w.SetRoot(a);
    files.emplace_back("links back into the folder", w.Bytes());
  }
  {
    // A subfolder whose tree is the root's.
    fixture::AvtWriter w;
    const auto top = w.AddEntry("TOP", true, 0);
    const auto file = w.AddEntry("FILE", false, 5);
    w.SetLinks(top, 0, file);
    w.SetChild(top, top);
    w.SetRoot(top);
    files.emplace_back("a folder holding the root", w.Bytes());
  }
  files.emplace_back("folders sharing trees", fixture::SharedTreesCatalogue(10));
  {
    // What is read after it reads as zeros, also when the file it belongs to is left out.
    AvtTape tape;
    tape.Root = {File("A", 1, 0, "described"), File("X", 2)};
    auto layout = fixture::LayOutAvt(tape, fixture::TreeShape::RightChain);
    fixture::PutU32(layout.Bytes, layout.Entries.at("\\A") + fixture::kEntryTextArea + 12, 0x7FFFFFF0u);
    files.emplace_back("a description past the end", layout.Bytes);
  }
  {
    fixture::AvtWriter empty;
    files.emplace_back("an empty root", empty.Bytes());
  }
  for (const auto& [what, bytes] : files) {
    ExpectAsTheListerShows(bytes, what);
    ExpectFilteredReadAsTheWhole(bytes, what);
  }
}

TEST(AvtTape, EntriesOfAZeroedReadAreNamelessUndatedFiles) {
  AvtTape tape;
  tape.Root = {File("FIRST", 10), File("SECOND", 20)};
  auto layout = fixture::LayOutAvt(tape, fixture::TreeShape::RightChain);
  fixture::PutU32(layout.Bytes, layout.Entries.at("\\FIRST") + fixture::kEntryRight, 0x7FFFFFF0u);
  std::string fault;
  const auto read = tapeshelf::LoadCatalogueBytes(layout.Bytes, "T.AVT", fault);
  ASSERT_TRUE(read.has_value()) << fault;
  ASSERT_EQ(read->Entries.size(), 2u);
  const tapeshelf::Entry& zero = read->Entries[0];  // "" sorts first
  EXPECT_EQ(read->EntryName(zero), "");
  EXPECT_EQ(zero.Kind, EntryKind::File);
  EXPECT_EQ(zero.Size, 0u);
  EXPECT_EQ(zero.DosTime, 0u);
  EXPECT_EQ(zero.Attributes, -1);
}

}  // namespace
