// The settings tests' fixture: the registry values of the settings stored and read back, and
// the one dialog the host was shown.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "kasset/frame/ConfigU.h"
#include "kasset/platform/Platform.h"
#include "tests/kasset/frame/FrameFixture.h"

namespace frametest {

using kasset::Config;
using kasset::Settings;

inline constexpr const char* kValueNames[] = {
    "AddToDisksMenu", "DisksMenuDigit", "TapesDirectory", "CDDrive", "SituatedLocally",
    "AVComStr", "RequestFolder", "DriveLettersSubstitution0", "DriveLettersSubstitution1",
    "DriveLettersSubstitution2", "DriveLettersSubstitution3", "DriveLettersSubstitution4",
    "DriveLettersSubstitution5", "DriveLettersSubstitution6", "DriveLettersSubstitution7",
    "AddDismount"};

class ConfigTest : public FrameTest {
 protected:
  void Store(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::RegistryWriteText(SettingsKeyPath(), name, text));
  }
  std::optional<std::string> Stored(const std::string& name) {
    const std::optional<platform::RegValue> value =
        platform::RegistryRead(SettingsKeyPath(), name);
    if (!value) return std::nullopt;
    EXPECT_EQ(value->Type, platform::RegValueType::Text) << name;
    return value->Data;
  }
  // Every settings value of the registry, by name; absent ones left out.
  std::map<std::string, std::string> StoredValues() {
    std::map<std::string, std::string> values;
    for (const char* name : kValueNames)
      if (std::optional<std::string> text = Stored(name)) values[name] = *text;
    return values;
  }
  // The one dialog the host was shown, as a compact table.
  harness::HostCall OnlyDialog() {
    const auto calls = Host().CallsOf("Dialog");
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? harness::HostCall{} : calls[0];
  }
};

}  // namespace frametest
