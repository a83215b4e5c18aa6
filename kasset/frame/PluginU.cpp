#include "kasset/frame/PluginU.h"

#include <string>

#include "kasset/frame/ConfigU.h"
#include "kasset/host/FARLang.h"

namespace kasset {
namespace {

// The host reads the menu strings after GetPluginInfo returns; they stay here until the next
// call.
struct MenuRegistration {
  std::string DisksText, PluginsText, GeneralText, RequestText;
  const char* DisksStrings[1] = {};
  int DisksNumbers[1] = {};
  const char* PluginsStrings[1] = {};
  const char* ConfigStrings[2] = {};
};
MenuRegistration g_menu;

// The disks menu's hot number: the digit's character code less that of "0"; 0 when that is
// negative (no digit at all included).
int HotNumber(char digit) {
  int number = static_cast<unsigned char>(digit) - '0';
  return number < 0 ? 0 : number;
}

}  // namespace
}  // namespace kasset

using namespace kasset;

extern "C" void FARAPI SetStartupInfo(const PluginStartupInfo* Info) {
  RunGuarded([&] {
    StoreStartupInfo(Info);
    LoadSettings();
  });
}

extern "C" void FARAPI GetPluginInfo(PluginInfo* Info) {
  RunGuarded([&] {
    if (!Info) return;
    MenuRegistration& menu = g_menu;
    menu.DisksText = GetMsg(MDisksMenuString);
    menu.PluginsText = GetMsg(MPluginName);
    menu.GeneralText = GetMsg(MConfigGeneralMenu);
    menu.RequestText = GetMsg(MConfigRequestMenu);
    menu.DisksStrings[0] = menu.DisksText.c_str();
    menu.DisksNumbers[0] = HotNumber(Config().DisksMenuDigit);
    menu.PluginsStrings[0] = menu.PluginsText.c_str();
    menu.ConfigStrings[0] = menu.GeneralText.c_str();
    menu.ConfigStrings[1] = menu.RequestText.c_str();

    Info->StructSize = static_cast<int>(sizeof(PluginInfo));
    Info->DiskMenuStrings = menu.DisksStrings;
    Info->DiskMenuNumbers = menu.DisksNumbers;
    Info->DiskMenuStringsNumber = Config().AddToDisksMenu ? 1 : 0;
    Info->PluginMenuStrings = menu.PluginsStrings;
    Info->PluginMenuStringsNumber = 1;
    Info->PluginConfigStrings = menu.ConfigStrings;
    Info->PluginConfigStringsNumber = 2;
  });
}

extern "C" int FARAPI Configure(int ItemNumber) {
  return RunGuarded([&] { return ShowConfiguration(ItemNumber) ? -1 : 0; }, 0);
}
