#include <gtest/gtest.h>

#include <string>

#include "text/Utf8.h"

namespace {

TEST(Utf8, NamesThatDifferInCaseFoldAlike) {
  struct Case {
    std::string A, B;
  } cases[] = {
      {"ЯЩИК.AVT", "ящик.avt"},
      {"Ящик.Avt", "ящик.avt"},
      {"ЁЛКА ЀЏ", "ёлка ѐџ"},
      {"ÀÉÎÕÜÞ", "àéîõüþ"},
      {"ŁÓDŹ ŸŽ", "łódź ÿž"},
      {"ҐЄЇЎ ӀӁ Ԯ", "ґєїў ӏӂ ԯ"},
      {"ẠẾ", "ạế"},
      {"\x9F\x99\x88\x8A", "\x9F\x99\x88\x8A"},  // code page 866 bytes are no UTF-8: kept
  };
  for (const auto& c : cases) EXPECT_EQ(text::FoldCase(c.A), text::FoldCase(c.B)) << c.A;
  EXPECT_EQ(text::FoldCase("ЯЩИК.AVT"), "ящик.avt");
}

TEST(Utf8, OtherCharactersAndMalformedBytesStay) {
  struct Case {
    std::string Given, Folded;
  } cases[] = {
      {"ß", "ß"},                                      // no one-to-one capital
      {"İı", "İı"},                                    // dotted and dotless i have none either
      {"ΑΩ", "ΑΩ"},                                    // Greek is left alone
      {"\x9F\x99\x88\x8A.AVT", "\x9F\x99\x88\x8A.avt"},  // ASCII letters fold among other bytes
      {"\xD0", "\xD0"},                                // a sequence cut short
      {"\xC0\x80", "\xC0\x80"},                        // an overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(text::FoldCase(c.Given), c.Folded) << c.Given;
}

TEST(Utf8, CapitalsOfLatinAndCyrillicLetters) {
  struct Case {
    std::string Given, Upper;
  } cases[] = {
      {"ящик.avt", "ЯЩИК.AVT"},
      {"ёж і ї ґ", "ЁЖ І Ї Ґ"},
      {"straße ÿ ſ", "STRAßE Ÿ S"},
      {"łódź", "ŁÓDŹ"},
      {"\xE0\xA0", "\xE0\xA0"},  // malformed: kept byte for byte
  };
  for (const auto& c : cases) EXPECT_EQ(text::UpperCaseUtf8(c.Given), c.Upper) << c.Given;
}

TEST(Utf8, LettersOfTheCodePagesAloneChangeWhenAsked) {
  struct Case {
    std::string Given, Upper;
  } cases[] = {
      {"ящик.avt", "ЯЩИК.AVT"},
      {"ё ђ џ ґ і ў", "Ё Ђ Џ Ґ І Ў"},  // every Cyrillic letter of 866 and 1251
      {"é ÿ ſ ł ѣ ӂ", "é ÿ ſ ł ѣ ӂ"},  // letters that neither holds stay
  };
  for (const auto& c : cases) EXPECT_EQ(text::UpperCaseUtf8(c.Given, text::Letters::OfCodePages), c.Upper) << c.Given;
  EXPECT_EQ(text::SmallLetter(U'É', text::Letters::OfCodePages), U'É');
  EXPECT_EQ(text::SmallLetter(U'Ґ', text::Letters::OfCodePages), U'ґ');
  EXPECT_EQ(text::SmallLetter(U'Ѐ', text::Letters::OfCodePages), U'ѐ');
}

TEST(Utf8, WellFormedUtf8) {
  struct Case {
    std::string Text;
    bool Utf8;
  } cases[] = {
      {"", true},
      {"TAPE07.AVT", true},
      {"Ящик.avt", true},
      {"\xF0\x9F\x93\xBC", true},       // outside the basic plane
      {"\x9F\x99\x88\x8A", false},      // code page 866
      {"\xDF\xF9\xE8\xEA", false},      // code page 1251
      {"\xD0", false},                  // cut short
      {"\xC0\x80", false},              // overlong
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(text::IsUtf8(c.Text), c.Utf8) << c.Text;
}

}  // namespace
