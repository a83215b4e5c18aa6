// The edits of byte texts, the configuration's numbers, lower case and the columns that are
// never cut.
#include <gtest/gtest.h>

#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/Numbers.h"
#include "text/Texts.h"

namespace text {
namespace {

TEST(Words, SpaceWordsAndLetterWords) {
  // Words count from 1 and are split at spaces only; a number past the last word gives an empty
  // text.
  EXPECT_EQ(WordAt(1, "  SHOWDOTS   = yes "), "SHOWDOTS");
  EXPECT_EQ(WordAt(2, "  SHOWDOTS   = yes "), "=");
  EXPECT_EQ(WordAt(4, "  SHOWDOTS   = yes "), "");
  EXPECT_EQ(WordAt(2, "KEY\tVALUE"), "");  // a tab is an ordinary byte
  EXPECT_EQ(AlnumWordAt(2, "SHOWDOTS = yes"), "yes");
  // Here every byte that is no letter or digit separates, so the minus sign is lost along with the
  // colon.
  EXPECT_EQ(AlnumWordAt(2, "NEWDAYS:-15x"), "15x");
  EXPECT_EQ(AlnumWordAt(2, "NEWDAYS"), "");
  // Code page 866 letters belong to words, box-drawing bytes and 0xF1 separate them.
  EXPECT_EQ(AlnumWordAt(2, "A \x80\xAF\xE0\xEF\xB3z"), "\x80\xAF\xE0\xEF");
  EXPECT_EQ(AlnumWordAt(3, "A \x80\xF1z"), "z");
}

TEST(CutToken, SplitsAtFirstSeparator) {
  // The token is returned with its spaces, and it and the separator leave the rest. Without a
  // separator the whole rest is the token. Once the rest is empty, calls give empty texts, so
  // callers must test the rest to tell the end from an empty token.
  std::string rest = "GAMES\\DOOM ; Doom ;1";
  EXPECT_EQ(CutToken(rest, ';'), "GAMES\\DOOM ");
  EXPECT_EQ(CutToken(rest, ';'), " Doom ");
  EXPECT_EQ(rest, "1");
  EXPECT_EQ(CutToken(rest, ';'), "1");
  EXPECT_EQ(rest, "");
  EXPECT_EQ(CutToken(rest, ';'), "");
}

TEST(TextOps, TrimCenterRemoveReplace) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("   "), "");
  // Only spaces are trimmed; the tab stays.
  EXPECT_EQ(Trim("\ta "), "\ta");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Center("Games", 11), "   Games   ");
  // Of the 5 - 2 = 3 blanks one goes left and two go right.
  EXPECT_EQ(Center("ab", 5), " ab  ");
  EXPECT_EQ(Center("toolongtext", 5), "toolongtext");
  EXPECT_EQ(RemoveChar("\"a\"b\"", '"'), "ab");
  EXPECT_EQ(ReplaceChar("a b c", ' ', '_'), "a_b_c");
}

TEST(StrToInt, AcceptsSignsAndHexadecimalOnlyAsAWhole) {
  // A text that is not wholly a number gives 0, just as "0" would. Leading spaces pass, trailing
  // ones do not. Decimal values must fit an int32, while hexadecimal ones may fill all 32 bits, so
  // $FFFFFFFF is -1.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"300", 300},      {"  12", 12},        {"+7", 7},          {"-7", -7},
      {"$1F", 31},       {"-$10", -16},       {"$FFFFFFFF", -1},  {"1A", 0},
      {"12 ", 0},        {"", 0},             {"-", 0},           {"$", 0},
      {"yes", 0},        {"2147483647", 2147483647},             {"2147483648", 0},
      {"-2147483648", INT32_MIN},             {"99999999999999999999", 0},
      {"$123456789", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(LowerCase, MirrorsUpperCaseOfCodePage866) {
  EXPECT_EQ(LowerCase("README.TXT"), "readme.txt");
  // А..П -> а..п, Р..Я -> р..я; Ё (0xF0), box bytes and digits stay.
  EXPECT_EQ(LowerCase("\x80\x8F\x90\x9F\xF0\xB3" "1"), "\xA0\xAF\xE0\xEF\xF0\xB3" "1");
}

TEST(Padding, NeverCuts) {
  // Right alignment puts the blanks in front, left alignment behind.
  EXPECT_EQ(PadRightAligned("12", 5), "   12");
  EXPECT_EQ(PadRightAligned("123456", 5), "123456");
  EXPECT_EQ(PadLeftAligned("ab", 4), "ab  ");
  EXPECT_EQ(PadLeftAligned("abcdef", 4), "abcdef");
  EXPECT_EQ(Repeat("\xC4", 3), "\xC4\xC4\xC4");
  EXPECT_EQ(Repeat("x", 0), "");
}

}  // namespace
}  // namespace text
