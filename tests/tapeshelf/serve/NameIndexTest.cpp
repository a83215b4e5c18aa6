// The name index answers as a scan does: over tapes of random names in both code pages, the
// entries a pattern matches among the index's candidates are those it matches among all, for
// patterns on names and on whole paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tapeshelf/engine/Glob.h"
#include "tapeshelf/engine/Output.h"
#include "tapeshelf/engine/Tape.h"
#include "tapeshelf/engine/Unicode.h"
#include "tapeshelf/serve/NameIndex.h"

namespace {

using tapeshelf::Glob;
using tapeshelf::serve::NameIndex;

struct Alphabet {
  const tapeshelf::CodePageTable* Table;
  std::string Bytes;  // the bytes names are made of: Latin, digits, and Cyrillic with Е, е, Ё, ё
};

tapeshelf::Tape RandomTape(const Alphabet& alphabet, std::mt19937& random, std::size_t entries) {
  tapeshelf::Tape tape;
  tape.CodePage = alphabet.Table;
  std::uniform_int_distribution<std::size_t> length(0, 12), pick(0, alphabet.Bytes.size() - 1);
  for (std::size_t i = 0; i < entries; ++i) {
    std::string name;
    for (std::size_t n = length(random); n > 0; --n) name += alphabet.Bytes[pick(random)];
    tapeshelf::Entry e;
    e.TextAt = tapeshelf::AddTexts(tape, name, "");
    e.NameLength = std::uint16_t(name.size());
    tape.Entries.push_back(e);
  }
  return tape;
}

// A pattern around a piece of a text (a name or a path of the tape, in UTF-8) of at most
// `longest` characters, in another case, with Ё and Е swapped, a character made "?" or a set,
// or stars between.
std::string RandomPattern(const std::string& text, std::size_t longest, std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> coin(0, 5);
  std::u32string chars;
  for (std::size_t at = 0; at < text.size();) chars += *tapeshelf::DecodeUtf8(text, at);
  std::u32string piece;
  if (!chars.empty()) {
    std::uniform_int_distribution<std::size_t> from(0, chars.size() - 1);
    const std::size_t start = from(random);
    piece = chars.substr(start, 1 + std::uniform_int_distribution<std::size_t>(0, longest - 1)(random));
  }
  std::string pattern = coin(random) < 4 ? "*" : "";
  for (char32_t c : piece) {
    switch (coin(random)) {
      case 0: c = tapeshelf::UpperCase(c); break;
      case 1: c = c == U'Ё' ? U'е' : c == U'е' ? U'Ё' : c == U'ё' ? U'Е' : tapeshelf::LowerCase(c); break;
      case 2:
        if (coin(random) == 0) {
          pattern += "?";
          continue;
        }
        if (coin(random) == 0) {
          pattern += "*";
          continue;
        }
        break;
      default: break;
    }
    if (c == U'*' || c == U'?' || c == U'[' || c == U'\\') pattern += '\\';
    tapeshelf::AppendUtf8(pattern, c);
  }
  if (coin(random) < 4) pattern += "*";
  return pattern;
}

const Alphabet kAlphabets[] = {
    {&tapeshelf::Ansi1251(), "ABCabc0.1_ \xC5\xE5\xA8\xB8\xCE\xEE\xD2\xF2\xC0\xE0*?"},
    {&tapeshelf::Oem866(), "ABCabc0.1_ \x85\xA5\xF0\xF1\x8E\xAE\x92\xE2\x80\xA0*?"},
};

TEST(NameIndex, AnswersAsAScanDoes) {
  std::mt19937 random(18);
  std::size_t lookedUp = 0, found = 0;
  for (const Alphabet& alphabet : kAlphabets) {
    const tapeshelf::Tape tape = RandomTape(alphabet, random, 3000);
    const NameIndex index(tape);
    std::uniform_int_distribution<std::size_t> entry(0, tape.Entries.size() - 1);
    for (int p = 0; p < 400; ++p) {
      const std::string pattern = RandomPattern(tape.Utf8(tape.EntryName(tape.Entries[entry(random)])), 7, random);
      const Glob glob(pattern);
      const tapeshelf::ByteGlob stored = glob.ForCodePage(*tape.CodePage);
      std::vector<std::uint32_t> scanned;
      for (std::uint32_t e = 0; e < tape.Entries.size(); ++e)
        if (stored.Matches(tape.EntryName(tape.Entries[e]))) scanned.push_back(e);
      const auto candidates = index.Candidates(tape, glob.LiteralRuns(3));
      if (!candidates) continue;
      ++lookedUp;
      found += scanned.size();
      std::vector<std::uint32_t> indexed;
      for (const std::uint32_t e : *candidates)
        if (stored.Matches(tape.EntryName(tape.Entries[e]))) indexed.push_back(e);
      EXPECT_EQ(indexed, scanned) << pattern;
    }
  }
  // The patterns were looked up often enough, with hits, for the comparison to mean something.
  EXPECT_GT(lookedUp, 200u);
  EXPECT_GT(found, 200u);
}

// Makes the entries of a random tape a tree in listing order: each folder's entries side by
// side after it. Some folders are twins, marked ":N" in paths, with numbers made of the
// digits that names hold too.
void MakeTree(tapeshelf::Tape& tape, std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> coin(0, 5), width(1, 12);
  const std::uint32_t count = std::uint32_t(tape.Entries.size());
  std::vector<std::uint32_t> folders{tapeshelf::kTapeRoot};
  std::uint32_t next = 0;
  for (std::size_t f = 0; f < folders.size() && next < count; ++f) {
    const std::uint32_t begin = next;
    next = std::min<std::uint32_t>(count, next + std::uint32_t(width(random)));
    if (folders[f] == tapeshelf::kTapeRoot) {
      tape.RootEnd = next;
    } else {
      tape.Entries[folders[f]].ChildrenBegin = begin;
      tape.Entries[folders[f]].ChildrenEnd = next;
    }
    for (std::uint32_t e = begin; e < next; ++e) {
      tape.Entries[e].Parent = folders[f];
      if (coin(random) < 2) {
        tape.Entries[e].Kind = tapeshelf::EntryKind::Folder;
        folders.push_back(e);
        static constexpr std::uint32_t kTwins[] = {2, 10, 101, 1100};
        if (coin(random) == 0) tape.Twins.emplace_back(e, kTwins[coin(random) % 4]);
      }
    }
  }
  tape.Entries.resize(next);
}

TEST(NameIndex, AnswersWholePathsAsAScanDoes) {
  std::mt19937 random(19);
  std::size_t lookedUp = 0, found = 0;
  for (const Alphabet& alphabet : kAlphabets) {
    for (const bool twins : {true, false}) {
      tapeshelf::Tape tape = RandomTape(alphabet, random, 3000);
      MakeTree(tape, random);
      if (!twins) tape.Twins.clear();
      const NameIndex index(tape);
      tapeshelf::EntryPaths paths(tape);
      std::uniform_int_distribution<std::size_t> entry(0, tape.Entries.size() - 1);
      for (int p = 0; p < 400; ++p) {
        const std::string pattern = RandomPattern(paths.Utf8(std::uint32_t(entry(random))), 16, random);
        const Glob glob(pattern);
        const tapeshelf::ByteGlob stored = glob.ForCodePage(*tape.CodePage);
        std::vector<std::uint32_t> scanned;
        for (std::uint32_t e = 0; e < tape.Entries.size(); ++e)
          if (stored.Matches(paths.Stored(e))) scanned.push_back(e);
        const auto candidates = index.PathCandidates(tape, glob.LiteralRuns(3));
        if (!candidates) continue;
        ++lookedUp;
        found += scanned.size();
        std::vector<std::uint32_t> indexed;
        for (const std::uint32_t e : *candidates)
          if (stored.Matches(paths.Stored(e))) indexed.push_back(e);
        EXPECT_EQ(indexed, scanned) << pattern;
      }
    }
  }
  EXPECT_GT(lookedUp, 600u);
  EXPECT_GT(found, 1000u);
}

TEST(NameIndex, ATapeHeldWithoutItsIndexIsScanned) {
  std::mt19937 random(20);
  const tapeshelf::Tape tape = RandomTape(kAlphabets[0], random, 10);
  const NameIndex none;
  EXPECT_FALSE(none.Candidates(tape, {U"abc"}));
  EXPECT_FALSE(none.PathCandidates(tape, {U"abc"}));
}

TEST(NameIndex, LiteralRunsAreThoseOfThreeCharactersOrMore) {
  EXPECT_EQ(Glob("*ОТЧЁТ*").LiteralRuns(3), (std::vector<std::u32string>{U"отчет"}));
  EXPECT_EQ(Glob("ab?cde*f[gh]ijk\\*l").LiteralRuns(3), (std::vector<std::u32string>{U"cde", U"ijk*l"}));
  EXPECT_TRUE(Glob("*.a*").LiteralRuns(3).empty());
}

}  // namespace
