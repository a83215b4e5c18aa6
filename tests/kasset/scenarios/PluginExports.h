// The plugin's seventeen entry points, looked up by their plain names in a loaded plugin
// library, with the host's signatures. Scenarios and the benchmark reach the plugin through
// these pointers only.
#pragma once

#include <stdexcept>
#include <string>

#include "kasset/host/FARIntf.h"
#include "tests/kasset/harness/ScriptedHost.h"

namespace scenario {

// Binds a plugin library's exports to typed function pointers, one Bind call per slot, while the
// object is constructed. A missing export throws out of the constructor, so a finished object has
// every pointer set and callers need no null checks. Only the pointers are kept, not the module,
// so they may be called only while the library stays loaded.
struct PluginExports {
  using SetStartupInfoFn = void(FARAPI*)(const PluginStartupInfo*);
  using GetPluginInfoFn = void(FARAPI*)(PluginInfo*);
  using OpenPluginFn = FarHandle(FARAPI*)(int, int);
  using OpenFilePluginFn = FarHandle(FARAPI*)(char*, const unsigned char*, int);
  using ClosePluginFn = void(FARAPI*)(FarHandle);
  using GetOpenPluginInfoFn = void(FARAPI*)(FarHandle, OpenPluginInfo*);
  using SetDirectoryFn = int(FARAPI*)(FarHandle, const char*, int);
  using GetFindDataFn = int(FARAPI*)(FarHandle, PluginPanelItem**, int*, int);
  using FreeFindDataFn = void(FARAPI*)(FarHandle, PluginPanelItem*, int);
  using GetVirtualFindDataFn = int(FARAPI*)(FarHandle, PluginPanelItem**, int*, const char*);
  using FreeVirtualFindDataFn = void(FARAPI*)(FarHandle, PluginPanelItem*, int);
  using ProcessKeyFn = int(FARAPI*)(FarHandle, int, unsigned);
  using ProcessEventFn = int(FARAPI*)(FarHandle, int, void*);
  using PutFilesFn = int(FARAPI*)(FarHandle, PluginPanelItem*, int, int, int);
  using GetFilesFn = int(FARAPI*)(FarHandle, PluginPanelItem*, int, int, char*, int);
  using MakeDirectoryFn = int(FARAPI*)(FarHandle, char*, int);
  using ConfigureFn = int(FARAPI*)(int);

  // The initialisers give every slot a defined value until its Bind call has run.
  SetStartupInfoFn SetStartupInfo = nullptr;
  GetPluginInfoFn GetPluginInfo = nullptr;
  OpenPluginFn OpenPlugin = nullptr;
  OpenFilePluginFn OpenFilePlugin = nullptr;
  ClosePluginFn ClosePlugin = nullptr;
  GetOpenPluginInfoFn GetOpenPluginInfo = nullptr;
  SetDirectoryFn SetDirectory = nullptr;
  GetFindDataFn GetFindData = nullptr;
  FreeFindDataFn FreeFindData = nullptr;
  GetVirtualFindDataFn GetVirtualFindData = nullptr;
  FreeVirtualFindDataFn FreeVirtualFindData = nullptr;
  ProcessKeyFn ProcessKey = nullptr;
  ProcessEventFn ProcessEvent = nullptr;
  PutFilesFn PutFiles = nullptr;
  GetFilesFn GetFiles = nullptr;
  MakeDirectoryFn MakeDirectory = nullptr;
  ConfigureFn Configure = nullptr;

  // Throws naming the first entry point the library does not export.
  explicit PluginExports(const harness::PluginModule& module) {
    // Each name must be paired with its own slot by hand: the signature comes from the slot, so a
    // wrong name would still compile and be called with the wrong arguments. The calls run top to
    // bottom; a library without OpenPlugin and GetFiles is reported for OpenPlugin.
    Bind(module, SetStartupInfo, "SetStartupInfo");
    Bind(module, GetPluginInfo, "GetPluginInfo");
    Bind(module, OpenPlugin, "OpenPlugin");
    Bind(module, OpenFilePlugin, "OpenFilePlugin");
    Bind(module, ClosePlugin, "ClosePlugin");
    Bind(module, GetOpenPluginInfo, "GetOpenPluginInfo");
    Bind(module, SetDirectory, "SetDirectory");
    Bind(module, GetFindData, "GetFindData");
    Bind(module, FreeFindData, "FreeFindData");
    Bind(module, GetVirtualFindData, "GetVirtualFindData");
    Bind(module, FreeVirtualFindData, "FreeVirtualFindData");
    Bind(module, ProcessKey, "ProcessKey");
    Bind(module, ProcessEvent, "ProcessEvent");
    Bind(module, PutFiles, "PutFiles");
    Bind(module, GetFiles, "GetFiles");
    Bind(module, MakeDirectory, "MakeDirectory");
    Bind(module, Configure, "Configure");
  }

 private:
  template <class F>
  static void Bind(const harness::PluginModule& module, F& slot, const char* name) {
    // F is deduced from the slot, and Export is told it explicitly because a name alone carries no
    // signature. Writing through the reference fills the member itself.
    slot = module.Export<F>(name);
    if (!slot) throw std::runtime_error(std::string("the plugin does not export ") + name);
  }
};

// The failure handle of OpenPlugin and OpenFilePlugin.
inline bool IsFailureHandle(FarHandle handle) {
  // The handle is compared as a signed integer of pointer width, so a negative constant would be
  // sign-extended and match in 32-bit and 64-bit builds alike.
  return reinterpret_cast<std::intptr_t>(handle) == kInvalidFarHandle;
}

}  // namespace scenario
