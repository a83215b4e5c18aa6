// Texts between the OEM and ANSI code pages, and the test of a request line's field.
#include "kasset/frame/Texts.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {
namespace {

// Checks conversion and upper case between code pages 866 and 1251, the choice between two names,
// and which bytes a request field may hold.
TEST(TextsTest, OemAndAnsiConversions) {
  if (!RussianCodePages()) GTEST_SKIP() << "the system's code pages are not 866 and 1251";
  // Byte E0 is a different letter in each page, so a conversion in the wrong direction changes the
  // text.
  EXPECT_EQ(kasset::OemToAnsi("a\xA0\xE0"), "a\xE0\xF0");
  EXPECT_EQ(kasset::AnsiToOem("a\xE0\xF0"), "a\xA0\xE0");
  EXPECT_EQ(kasset::OemUpperCase("tape07 \xA0\xE0"), "TAPE07 \x80\x90");
}

TEST(TextsTest, PreferNonEmpty) {
  EXPECT_EQ(kasset::PreferNonEmpty("LONGNAME.TXT", "LONGNA~1.TXT"), "LONGNA~1.TXT");
  EXPECT_EQ(kasset::PreferNonEmpty("LONGNAME.TXT", ""), "LONGNAME.TXT");
}

TEST(TextsTest, FitsRequestFieldRefusesTheSeparatorAndControlBytes) {
  // The text with a zero byte needs its length given, or it would end after "A" and fit. Space, ~
  // and \x80 border on refused bytes and must pass.
  const std::pair<std::string, bool> cases[] = {
      {"", true},       {"C:\\INCOMI~1\\", true}, {"\x8f\xa0\xaf\xaa\xa0", true},  {"A|B", false},
      {"A\rB", false},  {"A\nDISMOUNT", false},   {std::string("A\0B", 3), false}, {"A\x1f", false},
      {"A\x7f", false}, {"~ \x80", true},
  };
  for (const auto& [text, fits] : cases) EXPECT_EQ(kasset::FitsRequestField(text), fits) << text;
}

}  // namespace
}  // namespace frametest
