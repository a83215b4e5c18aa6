// The plugin's entry points, as the host calls them, and the error guard that keeps every
// error of the plugin away from the host.
#pragma once

#include <type_traits>

#include "kasset/host/FARIntf.h"

#if defined(_WIN32)
#define KASSET_EXPORT  // exported by the library's list of exports
#elif defined(__GNUC__)
#define KASSET_EXPORT __attribute__((visibility("default")))
#else
#define KASSET_EXPORT
#endif

namespace kasset {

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

}  // namespace kasset

extern "C" {
KASSET_EXPORT void FARAPI SetStartupInfo(const PluginStartupInfo* Info);
KASSET_EXPORT void FARAPI GetPluginInfo(PluginInfo* Info);
KASSET_EXPORT int FARAPI Configure(int ItemNumber);
}
