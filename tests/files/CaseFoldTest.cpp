#include <gtest/gtest.h>

#include <string>

#include "files/CaseFold.h"

namespace {

TEST(CaseFold, NamesThatDifferInCaseFoldAlike) {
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
  for (const auto& c : cases) EXPECT_EQ(files::FoldCase(c.A), files::FoldCase(c.B)) << c.A;
  EXPECT_EQ(files::FoldCase("ЯЩИК.AVT"), "ящик.avt");
}

TEST(CaseFold, OtherCharactersAndMalformedBytesStay) {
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
  for (const auto& c : cases) EXPECT_EQ(files::FoldCase(c.Given), c.Folded) << c.Given;
}

TEST(CaseFold, CapitalsOfLatinAndCyrillicLetters) {
  struct Case {
    std::string Given, Upper;
  } cases[] = {
      {"ящик.avt", "ЯЩИК.AVT"},
      {"ёж і ї ґ", "ЁЖ І Ї Ґ"},
      {"straße ÿ ſ", "STRAßE Ÿ S"},
      {"łódź", "ŁÓDŹ"},
      {"\xE0\xA0", "\xE0\xA0"},  // malformed: kept byte for byte
  };
  for (const auto& c : cases) EXPECT_EQ(files::UpperCaseUtf8(c.Given), c.Upper) << c.Given;
}

TEST(CaseFold, WellFormedUtf8) {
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
  for (const auto& c : cases) EXPECT_EQ(files::IsUtf8(c.Text), c.Utf8) << c.Text;
}

}  // namespace
