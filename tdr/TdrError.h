// The one error of the TDR reader: a file that cannot be read or is damaged. It holds the file's
// name and the fault; its message joins them ("NAME : folder table lies outside the file").
#pragma once

#include <stdexcept>
#include <string>

namespace tdr {

class TdrError : public std::runtime_error {
 public:
  TdrError(const std::string& path, const std::string& fault)
      : std::runtime_error(path + " : " + fault), path_(path), fault_(fault) {}
  // An error of no particular file: the message is the fault.
  explicit TdrError(const std::string& message) : std::runtime_error(message), fault_(message) {}

  const std::string& Path() const { return path_; }
  const std::string& Fault() const { return fault_; }

 private:
  std::string path_;
  std::string fault_;
};

}  // namespace tdr
