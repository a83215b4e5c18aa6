// The list file: a binary-mode output file with CR LF line ends, written through one buffer.
//
// The list is written to a new file in the folder of the list and put in place of the old
// list only when it is complete (Commit renames it over the old one), so a run that ends early
// leaves the old list as it was and no new file behind. A device or a pipe found under the
// list's name (/dev/null, NUL) is written directly and never replaced.
//
// The first failed write or close is remembered; later writes are dropped, so the run can
// report the failure at its next check instead of writing half a line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tapcat {

class ListFile {
 public:
  ListFile() = default;
  ~ListFile();  // a list not committed is given up: its new file is removed
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  // Starts the list named `name`. False when a folder has that name or the new file cannot
  // be made.
  bool Create(const std::string& name);
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  bool WriteOut();  // hands everything buffered to the system; false when anything failed
  // Writes out and closes the list; it is not yet in place. False when anything failed.
  bool Close();
  // Closes the list when still open, then puts it in place of the old one (it allocates
  // nothing). False when anything failed; the old list is then kept.
  bool Commit();
  bool Failed() const { return failed_; }
  // The system's error number of the first failure.
  int Error() const { return error_; }

 private:
  void Flush();
  void Fail(int error);
  void GiveUp();

  std::FILE* file_ = nullptr;
  std::string name_;
  std::string newName_;  // the new file until it is put in place; empty when writing directly
  std::string buffer_;
  bool failed_ = false;
  bool closed_ = false;  // closed after a complete list
  int error_ = 0;
};

}  // namespace tapcat
