// The process environment for tests that point the programs and the plugin at their own
// folders and settings.
#pragma once

#include <optional>
#include <string>

namespace fixture {

// The variable's value, or nothing when it is not set.
std::optional<std::string> GetEnvironment(const std::string& name);
// Sets the variable, or removes it for nothing. On Windows both the C runtime's copy (getenv)
// and the process environment (which the system's own calls and started programs read) change.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

}  // namespace fixture
