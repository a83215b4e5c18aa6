// Settings: loading with defaults, and the values stored that loading refuses.
#include <optional>

#include "kasset/frame/ConfigU.h"
#include "kasset/host/Errors.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/frame/SettingsFixture.h"

namespace frametest {
namespace {

// Most defaults are spelled out, so that a change in Settings itself is noticed. RequestFolder is
// compared with a fresh Settings and then only checked to begin with two backslashes.
void ExpectDefaults(const Settings& settings) {
  const Settings defaults;
  EXPECT_TRUE(settings.AddToDisksMenu);
  EXPECT_EQ(settings.DisksMenuDigit, '4');
  EXPECT_EQ(settings.TapesDirectory, "C:\\Arvid\\TDR");
  EXPECT_EQ(settings.CDDrive, "E:\\");
  EXPECT_TRUE(settings.SituatedLocally);
  EXPECT_EQ(settings.AVComStr, "C:\\Arvid\\ARVID20.EXE -Y_AVCOMST.EXE");
  EXPECT_EQ(settings.RequestFolder, defaults.RequestFolder);
  EXPECT_EQ(settings.RequestFolder.rfind("\\\\", 0), 0u) << "a network share path";
  EXPECT_EQ(settings.DriveLettersSubstitution,
            (std::array<std::string, 8>{"M:", "R:", "", "", "", "", "", ""}));
  EXPECT_FALSE(settings.AddDismount);
}

TEST_F(ConfigTest, AnEmptyRegistryGivesTheDefaults) {
  // SetUp has already put the defaults in place, so without this change the test would pass even
  // if loading did nothing.
  Config().TapesDirectory = "changed before loading";
  kasset::LoadSettings();
  ExpectDefaults(Config());
}

TEST_F(ConfigTest, StoredValuesAreRead) {
  Store("AddToDisksMenu", "0");
  Store("DisksMenuDigit", "7x");
  Store("TapesDirectory", "D:\\TAPES");
  // A stored empty text is a value, not a missing one: CDDrive becomes empty instead of falling
  // back to "E:\". In the same way substitution 0 below is emptied, while substitution 1, which is
  // not stored, keeps "R:".
  Store("CDDrive", "");
  Store("SituatedLocally", "0");
  Store("AVComStr", "D:\\AV\\AV.EXE");
  Store("RequestFolder", "\\\\HOST\\REQ");
  Store("DriveLettersSubstitution0", "");
  Store("DriveLettersSubstitution7", "C:=\\\\PC\\C");
  Store("AddDismount", "1");
  kasset::LoadSettings();
  const Settings& s = Config();
  EXPECT_FALSE(s.AddToDisksMenu);
  // Only the first character of "7x" is taken.
  EXPECT_EQ(s.DisksMenuDigit, '7');
  EXPECT_EQ(s.TapesDirectory, "D:\\TAPES");
  EXPECT_EQ(s.CDDrive, "");
  EXPECT_FALSE(s.SituatedLocally);
  EXPECT_EQ(s.AVComStr, "D:\\AV\\AV.EXE");
  EXPECT_EQ(s.RequestFolder, "\\\\HOST\\REQ");
  EXPECT_EQ(s.DriveLettersSubstitution,
            (std::array<std::string, 8>{"", "R:", "", "", "", "", "", "C:=\\\\PC\\C"}));
  EXPECT_TRUE(s.AddDismount);
}

TEST_F(ConfigTest, BooleansAreReadAsNumbers) {
  struct Case {
    const char* stored;
    bool dismount;  // AddDismount, default false
    bool disks;     // AddToDisksMenu, default true
  };
  // The two settings have opposite defaults, which tells a refused text from a number: "1a" gives
  // false and true, so both fell back, while "0" gives false for both. 99999999999 does not fit
  // into 32 bits and is refused, but 0xFFFFFFFF still fits and is not zero.
  const Case cases[] = {
      {"1", true, true},     {"0", false, false},   {"0x10", true, true},   {"0X0", false, false},
      {"-1", true, true},    {"2", true, true},     {"abc", false, true},   {"", false, true},
      {"0x", false, true},   {"1a", false, true},   {"0xFFFFFFFF", true, true},
      {"99999999999", false, true},
  };
  // The registry and the settings carry over from row to row, so a refused text must bring back
  // the default and not leave the previous row's value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Store("AddDismount", c.stored);
    Store("AddToDisksMenu", c.stored);
    kasset::LoadSettings();
    EXPECT_EQ(Config().AddDismount, c.dismount);
    EXPECT_EQ(Config().AddToDisksMenu, c.disks);
  }
}

TEST_F(ConfigTest, AnEmptyDigitTextMeansNoDigit) {
  // Without any stored value the digit would be '4'; the empty text is how a user's choice of no
  // digit is kept.
  Store("DisksMenuDigit", "");
  kasset::LoadSettings();
  EXPECT_EQ(Config().DisksMenuDigit, 0);
}

TEST_F(ConfigTest, ANonTextValueStopsLoadingWithAnError) {
  Store("TapesDirectory", "D:\\TAPES");
  // Written past Store, which the other tests use, to give the value a number type. The length 4
  // is needed because the text would otherwise end at its first zero byte.
  ASSERT_TRUE(platform::RegistryWrite(SettingsKeyPath(), "SituatedLocally",
                                      {platform::RegValueType::Number, std::string("\1\0\0\0", 4)}));
  try {
    kasset::LoadSettings();
    FAIL() << "no error";
  } catch (const kasset::RegistryError& error) {
    EXPECT_NE(std::string(error.what()).find("SituatedLocally"), std::string::npos) << error.what();
  }
  // These checks depend on the order of loading: the four settings before SituatedLocally hold
  // their stored or default values. Moving a setting in that order changes what is expected here.
  const Settings& s = Config();
  EXPECT_TRUE(s.AddToDisksMenu);  // read before the fault
  EXPECT_EQ(s.DisksMenuDigit, '4');
  EXPECT_EQ(s.TapesDirectory, "D:\\TAPES");
  EXPECT_EQ(s.CDDrive, "E:\\");
  EXPECT_FALSE(s.SituatedLocally);  // not read: empty, false, no digit from here on
  EXPECT_EQ(s.AVComStr, "");
  EXPECT_EQ(s.RequestFolder, "");
  EXPECT_EQ(s.DriveLettersSubstitution[0], "");
  EXPECT_FALSE(s.AddDismount);
}

}  // namespace
}  // namespace frametest
