// Loading the plugin library the way the host does, and finding the built plugin folder.
#include <stdexcept>
#include <string>

#include "tests/kasset/harness/ScriptedHost.h"
#include "tests/support/Files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace harness {

std::string PluginLibraryName() { return KASSET_LIBRARY_FILE; }

#ifdef _WIN32

PluginModule::PluginModule(const std::string& path) {
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (!handle_)
    throw std::runtime_error("cannot load " + path + " (error " +
                             std::to_string(GetLastError()) + ")");
}

PluginModule::~PluginModule() {
  if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

PluginModule::RawProc PluginModule::Symbol(const char* name) const {
  // Through void(*)(), the one function type every other may be cast from without a warning.
  return reinterpret_cast<RawProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name)));
}

std::string ProgramFolder() { return fixture::ProgramFolder(); }

std::string PluginFolder() { return ProgramFolder() + "\\plugin"; }

#else

PluginModule::PluginModule(const std::string& path) {
  // RTLD_LOCAL: the plugin's symbols stay its own, as in the host's process.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* error = dlerror();
    throw std::runtime_error("cannot load " + path + ": " + (error ? error : "unknown error"));
  }
}

PluginModule::~PluginModule() {
  if (handle_) dlclose(handle_);
}

PluginModule::RawProc PluginModule::Symbol(const char* name) const {
  return reinterpret_cast<RawProc>(dlsym(handle_, name));
}

std::string ProgramFolder() { return fixture::ProgramFolder(); }

std::string PluginFolder() { return ProgramFolder() + "/plugin"; }

#endif

}  // namespace harness
