// File names of the console programs: finding a file without regard to case, and whether a
// file can be read.
#pragma once

#include <string>

namespace console {

// The programs upper-case the file names they are given (the tapes' catalogues come from
// systems whose file names ignore case). On a case-sensitive file system that name need not
// exist as written, so this resolves it:
//   - the name itself when a file or folder of exactly that name exists (and always on Windows);
//   - otherwise the name with each component (folders and the file) replaced by the first
//     existing entry of its folder, in byte order, that equals it without regard to ASCII case;
//   - the name itself when some component matches nothing.
// Both "/" and (on Windows) "\" separate components; the separators are kept as written.
std::string ResolveFileCase(const std::string& name);

// True when `name` is a file (not a folder) that can be opened for reading; the file is opened
// for reading only, shared with other readers and writers, and closed at once.
bool FileExists(const std::string& name);

}  // namespace console
