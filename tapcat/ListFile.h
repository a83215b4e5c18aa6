// The list file: a binary-mode output file with CR LF line ends, written through one
// buffer. The first failed write or close is remembered; later writes are dropped, so the
// run can report the failure at its next check instead of writing half a line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tapcat {

class ListFile {
 public:
  ListFile() = default;
  ~ListFile();
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  bool Create(const std::string& name);  // replaces any file of that name; false on failure
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  bool WriteOut();                       // hands everything buffered to the system; false when anything failed
  bool Close();                          // flushes and closes; false when anything failed
  bool Failed() const { return failed_; }

 private:
  void Flush();

  std::FILE* file_ = nullptr;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace tapcat
