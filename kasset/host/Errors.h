// The plugin's own error types. Every error raised inside the plugin is one of these, the TDR
// reader's tdr::TdrError or a standard library exception; the error guard of each entry point
// catches it and shows it in the host's error box, naming its kind.
#pragma once

#include <stdexcept>
#include <string>

namespace kasset {

class PluginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* KindName() const noexcept { return "EPluginError"; }
};

// A registry value that cannot be read as a text, or a key or value that cannot be written.
class RegistryError : public PluginError {
 public:
  using PluginError::PluginError;
  const char* KindName() const noexcept override { return "ERegistryError"; }
};

// A file or folder operation of the plugin that failed.
class FileError : public PluginError {
 public:
  using PluginError::PluginError;
  const char* KindName() const noexcept override { return "EFileError"; }
};

}  // namespace kasset
