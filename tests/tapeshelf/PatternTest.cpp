// Shell patterns and description texts: the cases of Latin and Cyrillic letters, sets and
// ranges, the same answer on UTF-8 texts and on the bytes of both catalogue code pages, and
// the patterns refused.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "tapeshelf/engine/CodePages.h"
#include "tapeshelf/engine/Glob.h"
#include "tapeshelf/engine/Unicode.h"

namespace {

using tapeshelf::Glob;
using tapeshelf::TextNeedle;

TEST(Glob, MatchesTable) {
  const struct {
    const char* Pattern;
    const char* Text;
    bool Expected;
  } cases[] = {
      {"*", "", true},
      {"*", "DOOM.EXE", true},
      {"doom.exe", "DOOM.EXE", true},
      {"DOOM.EX", "DOOM.EXE", false},
      {"*.wad", "DOOM2.WAD", true},
      {"*.wad", "DOOM2.WAD.BAK", false},
      {"map0?.wad", "MAP01.WAD", true},
      {"map0?.wad", "MAP1.WAD", false},
      {"*a*b*c", "xaxxbxxxc", true},
      {"*a*b*c", "xaxxbxxxcd", false},
      {"a**b", "ab", true},
      // Cyrillic in both cases, Ё and the letters of the other Cyrillic alphabets.
      {"группа*", "Группа крови", true},
      {"ГРУППА*", "группа крови", true},
      {"*ЁЛОЧ*", "Ёлочные песни.mp3", true},
      {"*ёлоч*", "ЁЛОЧНЫЕ ПЕСНИ.MP3", true},
      // Е and Ё are one letter to a search, in either case and inside sets.
      {"*елоч*", "Ёлочные песни.mp3", true},
      {"*ОТЧЕТ*", "Отчёт.doc", true},
      {"*отчЁт*", "ОТЧЕТ.DOC", true},
      {"[е]ж", "Ёж", true},
      {"[!Е]ж", "ёж", false},
      {"[ё]ль", "ЕЛЬ", true},
      {"*ж*", "Ёж", true},
      {"ёж?", "Еж", false},
      {"їжак", "ЇЖАК", true},
      {"ґанок", "Ґанок", true},
      {"?ино", "Кино", true},  // ? is one character, not one byte
      {"??ино", "Кино", false},
      // Sets and ranges, with case.
      {"[а-я]*", "Музыка", true},
      {"[А-Я]*", "музыка", true},
      {"[a-c]*", "Beta", true},
      {"[!a-c]*", "Beta", false},
      {"[^a-c]*", "Delta", true},
      {"[]]x", "]x", true},
      {"[!]]x", "]x", false},
      {"[-a]x", "-x", true},
      {"[a-]x", "-x", true},
      {"[ёЁ]*", "Ёж", true},
      // Escapes.
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\[a]", "[a]", true},
      // Paths: * runs over "/".
      {"games/*/doom.exe", "GAMES/SHOOTERS/ID/DOOM.EXE", true},
      {"*/doom/*", "GAMES/DOOM/DOOM.EXE", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Glob(c.Pattern).Matches(c.Text), c.Expected) << c.Pattern << " on " << c.Text;
}

TEST(Glob, RefusesBadPatterns) {
  for (const char* bad : {"[abc", "[", "[!", "a\\", "[z-a]", "\xFF*", "[]"})
    EXPECT_THROW(Glob{bad}, std::invalid_argument) << bad;
}

// Every name that a pattern may meet in a catalogue: the byte matcher of each code page must
// give what the pattern gives on the name's UTF-8 text.
TEST(Glob, CodePageBytesMatchAsTheirUtf8) {
  const std::string longRun = "*" + std::string(255, 'a') + "*", longerRun = "*" + std::string(256, 'a') + "*";
  const char* patterns[] = {"*", "?", "*ё*", "[а-я]*", "[!А-Я]*", "*Ї*", "[ё-ї]", "*№*", "*\xC2\xA0*", "?*?", "*e",
                            "*aab*", "*a?a*", "*[ab]ab*", longRun.c_str(), longerRun.c_str()};
  std::vector<std::string> samples;
  for (unsigned b = 0; b < 256; ++b) samples.push_back(std::string(1, char(b)));
  for (unsigned b = 0xB0; b < 0x100; b += 7) samples.push_back(std::string{char(b), 'e', char(b + 1)});
  // Runs that begin again inside a partial match.
  for (const char* run : {"aaab", "AAB", "abaab", "aab", "aa", "xaxa", "bab"}) samples.push_back(run);
  for (const std::size_t n : {254, 255, 256, 257}) samples.push_back("x" + std::string(n, 'A'));
  for (const auto* table : {&tapeshelf::Ansi1251(), &tapeshelf::Oem866()})
    for (const char* pattern : patterns) {
      const Glob glob(pattern);
      const tapeshelf::ByteGlob bytes = glob.ForCodePage(*table);
      for (const std::string& sample : samples)
        EXPECT_EQ(bytes.Matches(sample), glob.Matches(tapeshelf::ToUtf8(sample, *table)))
            << pattern << " on " << sample;
    }
}

TEST(TextNeedle, FindsWithoutRegardToCase) {
  const struct {
    const char* Needle;
    const char* Text;
    bool Expected;
  } cases[] = {
      {"", "", true},
      {"", "anything", true},
      {"версия", "Концертная ВЕРСИЯ", true},
      {"ID SOFT", "id Software, 1993", true},
      {"ёлка", "Ёлка", true},
      {"елка", "Ёлка", true},
      {"ЁЛКА", "елка", true},
      {"ёжик", "Елка", false},
      {"1996", "id Software, 1993", false},
  };
  for (const auto& c : cases) {
    const TextNeedle needle(c.Needle);
    EXPECT_EQ(needle.FoundIn(c.Text), c.Expected) << c.Needle << " in " << c.Text;
    // The same answer on the text stored in either code page (all these letters are in both).
    for (const auto* table : {&tapeshelf::Ansi1251(), &tapeshelf::Oem866()}) {
      std::string stored;
      for (std::size_t at = 0; at < std::strlen(c.Text);) {
        const char32_t ch = *tapeshelf::DecodeUtf8(c.Text, at);
        for (unsigned b = 0; b < 256; ++b)
          if ((*table)[b] == ch) {
            stored += char(b);
            break;
          }
      }
      EXPECT_EQ(needle.ForCodePage(*table).FoundIn(stored), c.Expected) << c.Needle << " in " << c.Text;
    }
  }
  // A character that the code page lacks is found in none of its texts.
  EXPECT_FALSE(TextNeedle("і").ForCodePage(tapeshelf::Oem866()).FoundIn("\xA8"));
  EXPECT_TRUE(TextNeedle("і").ForCodePage(tapeshelf::Ansi1251()).FoundIn("\xB2"));  // І in 1251
}

TEST(CodePages, ControlBytesStayControlCharacters) {
  const std::string bytes{'\x01', '\x1B', '\x7F', 'A'};
  EXPECT_EQ(tapeshelf::ToUtf8(bytes, tapeshelf::Oem866()), bytes);
  EXPECT_EQ(tapeshelf::ToUtf8(bytes, tapeshelf::Ansi1251()), bytes);
  EXPECT_EQ(tapeshelf::ToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2\xF1", tapeshelf::Oem866()), "Приветё");
  EXPECT_EQ(tapeshelf::ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2\xB8\xB9", tapeshelf::Ansi1251()), "Приветё№");
}

}  // namespace
