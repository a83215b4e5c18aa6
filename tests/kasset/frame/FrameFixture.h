// The plugin's frame tested in this process: a scripted host's startup record is installed
// as the plugin's own, the registry lives in a fresh folder per test (natively) or under a
// fresh key (under Windows), and message texts come from the plugin's language file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kasset/frame/ConfigU.h"
#include "kasset/host/FARIntf.h"
#include "kasset/host/HostRoutines.h"
#include "tests/kasset/harness/ScriptedHost.h"

namespace frametest {

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh folder of this test, removed afterwards.
  const std::filesystem::path& Temp() const { return temp_; }
  harness::ScriptedHost& Host() { return *host_; }
  std::string Msg(int number) const { return host_->Msg(number); }
  // The host's root key handed to the plugin; the settings live in its subkey "KASSET".
  const std::string& RootKey() const { return rootKey_; }
  std::string SettingsKeyPath() const { return "\\" + rootKey_ + "\\KASSET"; }

 private:
  std::filesystem::path temp_;
  std::string rootKey_;
  std::unique_ptr<harness::ScriptedHost> host_;
  PluginStartupInfo info_{};
};

// The folder of this test program, with a trailing separator.
std::string ProgramFolder();
// A path in the plugin's own form ("\" between components).
std::string PluginPath(const std::filesystem::path& path);
void SetEnvironment(const std::string& name, const std::string& value);
// The code pages the plugin's users have: OEM 866 and ANSI 1251 (always so natively).
bool RussianCodePages();

}  // namespace frametest
