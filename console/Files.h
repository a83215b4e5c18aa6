// File names of the console programs: whether a file can be read, and why not. The programs
// find their files without regard to case with files::ResolveFileCase first.
#pragma once

#include <string>

namespace console {

// True when `name` is a file (not a folder) that can be opened for reading; the file is opened
// for reading only, shared with other readers and writers, and closed at once.
bool FileExists(const std::string& name);

// Why the name cannot be opened for reading as a file: the system's error number (EISDIR for
// a folder); 0 when it can.
int ReadError(const std::string& name);

}  // namespace console
