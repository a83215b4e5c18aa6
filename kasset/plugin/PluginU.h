// The plugin's entry points, as the host calls them, the error guard that keeps every error
// of the plugin away from the host, and the panel object behind each handle the host holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "kasset/host/FARIntf.h"
#include "kasset/host/HostRoutines.h"

#if defined(_WIN32)
#define KASSET_EXPORT  // exported by the library's list of exports
#elif defined(__GNUC__)
#define KASSET_EXPORT __attribute__((visibility("default")))
#else
#define KASSET_EXPORT
#endif

namespace kasset {

class TLevel;
class TRootLevel;
class TTapeLevel;

// Runs the body of an entry point. Any error raised in it is shown in the host's error box
// and the entry point gets its failure value instead (none for a body without a result).
template <class Body, class... Failure>
std::invoke_result_t<Body&> RunGuarded(Body&& body, Failure... failure) noexcept {
  using Result = std::invoke_result_t<Body&>;
  static_assert(sizeof...(Failure) == (std::is_void_v<Result> ? 0 : 1),
                "a body with a result needs exactly one failure value");
  try {
    return body();
  } catch (...) {
    ShowException();
  }
  if constexpr (!std::is_void_v<Result>) return Result(failure...);
}

// One open panel; its address is the handle the host passes back to every entry point.
// Opened from a menu it owns the tape list, whose tapes own their levels; opened on one TDR
// file it owns that tape's level alone.
class TPlugin {
 public:
  // Without a file: the tape list of the tapes folder. With one: that TDR file (the path as
  // the host gives it). Throws when the file cannot be loaded.
  explicit TPlugin(const std::optional<std::string>& tdrFile = std::nullopt);
  ~TPlugin();
  TPlugin(const TPlugin&) = delete;
  TPlugin& operator=(const TPlugin&) = delete;

  // The host's change of folder: "..", "\" (the top), a name relative to CurDir, a path from
  // the top (holding "\", or beginning with it), or a name on the CD drive. False when there
  // is no such tape or folder; the panel then stays where it was.
  bool SetDirectory(const std::string& dir, int opMode);
  // Makes the level current; a change made outside a host operation has the information
  // panel refreshed.
  void SetCurrentLevel(TLevel* level);
  // The host's panel event: true to keep the panel open (only when it closes with pending
  // requests that the user keeps).
  bool ProcessEvent(int event);

  TLevel& Current() const { return *CurrentLevel; }
  // The level that answers for requested files: the tape list, or the one tape.
  TLevel& VirtualLevel() const;

  std::unique_ptr<TRootLevel> RootLevel;  // absent for a panel opened on a file
  TLevel* CurrentLevel = nullptr;
  std::int32_t LastOpMode = 0;  // of the most recent SetDirectory
  // The panel's path: "" at the tape list, else the tape name and its folders, "\" between
  // them, upper case (without a tape list: the folder path inside the one tape).
  std::string CurDir;

 private:
  std::unique_ptr<TTapeLevel> fileLevel_;  // the one tape of a panel opened on a file
};

}  // namespace kasset

extern "C" {
KASSET_EXPORT void FARAPI SetStartupInfo(const PluginStartupInfo* Info);
KASSET_EXPORT void FARAPI GetPluginInfo(PluginInfo* Info);
KASSET_EXPORT FarHandle FARAPI OpenPlugin(int OpenFrom, int Item);
KASSET_EXPORT FarHandle FARAPI OpenFilePlugin(char* Name, const unsigned char* Data, int DataSize);
KASSET_EXPORT void FARAPI ClosePlugin(FarHandle hPlugin);
KASSET_EXPORT void FARAPI GetOpenPluginInfo(FarHandle hPlugin, OpenPluginInfo* Info);
KASSET_EXPORT int FARAPI SetDirectory(FarHandle hPlugin, const char* Dir, int OpMode);
KASSET_EXPORT int FARAPI GetFindData(FarHandle hPlugin, PluginPanelItem** pPanelItem,
                                     int* pItemsNumber, int OpMode);
KASSET_EXPORT void FARAPI FreeFindData(FarHandle hPlugin, PluginPanelItem* PanelItem,
                                       int ItemsNumber);
KASSET_EXPORT int FARAPI GetVirtualFindData(FarHandle hPlugin, PluginPanelItem** pPanelItem,
                                            int* pItemsNumber, const char* Path);
KASSET_EXPORT void FARAPI FreeVirtualFindData(FarHandle hPlugin, PluginPanelItem* PanelItem,
                                              int ItemsNumber);
KASSET_EXPORT int FARAPI ProcessKey(FarHandle hPlugin, int Key, unsigned int ControlState);
KASSET_EXPORT int FARAPI ProcessEvent(FarHandle hPlugin, int Event, void* Param);
KASSET_EXPORT int FARAPI PutFiles(FarHandle hPlugin, PluginPanelItem* PanelItem, int ItemsNumber,
                                  int Move, int OpMode);
KASSET_EXPORT int FARAPI GetFiles(FarHandle hPlugin, PluginPanelItem* PanelItem, int ItemsNumber,
                                  int Move, char* DestPath, int OpMode);
KASSET_EXPORT int FARAPI MakeDirectory(FarHandle hPlugin, char* Name, int OpMode);
KASSET_EXPORT int FARAPI Configure(int ItemNumber);
}
