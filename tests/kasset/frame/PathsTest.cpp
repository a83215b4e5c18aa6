// Paths: their parts, the short form, and what the system reports about a file.
#include <fstream>

#include "kasset/frame/Paths.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {
namespace {

// Checks the path helpers, first on plain strings by tables of input and expected result, then on
// a real file and folder in the test's temporary folder. Only the last test needs the disk and the
// fixture.
TEST(PathsTest, SplitFirstComponent) {
  struct Case {
    std::string path, first, rest;
  };
  const Case cases[] = {
      {"TAPE07\\DOCS\\OLD", "TAPE07", "DOCS\\OLD"},
      {"TAPE07", "TAPE07", ""},
      {"TAPE07\\", "TAPE07", ""},
      {"\\DOCS", "", "DOCS"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    // A leftover value shows that the output is overwritten even when the first component is
    // empty, as for \DOCS.
    std::string first = "old";
    kasset::SplitFirstComponent(path, first);
    EXPECT_EQ(first, c.first) << c.path;
    EXPECT_EQ(path, c.rest) << c.path;
  }
}

TEST(PathsTest, FileTitleUpper) {
  struct Case {
    std::string path, title;
  };
  std::vector<Case> cases = {
      {"C:\\Arvid\\TDR\\tape07.tdr", "TAPE07"},
      {"A.B.TDR", "A.B"},
      {"C:\\Arvid\\noext", "NOEXT"},
      {"C:tape.tdr", "TAPE"},
      {"C:\\dir.x\\name", "NAME"},
      {".tdr", ""},
  };
  // In code page 866 capitals lie at no single distance: A0 becomes 80, E2 becomes 92 and F1
  // becomes F0. The row holds only where the system uses that page.
  if (RussianCodePages())
    cases.push_back({"C:\\\xAB\xA5\xAD\xE2\xA0 \xF1.tdr", "\x8B\x85\x8D\x92\x80 \xF0"});
  for (const Case& c : cases) EXPECT_EQ(kasset::FileTitleUpper(c.path), c.title) << c.path;
}

TEST(PathsTest, AddTrailingBackslash) {
  for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
           {"C:\\OUT\\", "C:\\OUT\\"}, {"C:\\OUT", "C:\\OUT\\"}, {"X", "X\\"}, {"", "\\"}}) {
    std::string changed = text;
    kasset::AddTrailingBackslash(changed);
    EXPECT_EQ(changed, expected) << text;
  }
}

TEST(PathsTest, NotReadOnly) {
  // Only bit 0x01 decides, so 0x20 passes and 0x21 does not. 0xFFFFFFFF, which Windows returns
  // when attributes cannot be read, has that bit set and so counts as not writable.
  const std::pair<std::uint32_t, bool> cases[] = {
      {0x00, true}, {0x20, true}, {0x10, true}, {0x01, false}, {0x21, false}, {0xFFFFFFFF, false}};
  for (const auto& [attributes, expected] : cases)
    EXPECT_EQ(kasset::NotReadOnly(attributes), expected) << attributes;
}

TEST_F(FrameTest, IsDirectoryAndShortPathName) {
  std::ofstream(Temp() / "file.txt") << "x";
  EXPECT_TRUE(kasset::IsDirectory(PluginPath(Temp())));
  EXPECT_FALSE(kasset::IsDirectory(PluginPath(Temp() / "file.txt")));
  EXPECT_FALSE(kasset::IsDirectory(PluginPath(Temp() / "missing")));

  const std::string missing = PluginPath(Temp() / "no such folder" / "long name.txt");
  // Without an existing file there is no short form to ask for, and the path comes back as given.
  EXPECT_EQ(kasset::ShortPathName(missing), missing);
  EXPECT_FALSE(kasset::ShortPathName(PluginPath(Temp() / "file.txt")).empty());
}

}  // namespace
}  // namespace frametest
