// Finding files by name as the tapes' home systems do, and telling whether two names lead to
// one file. The console programs and the plugin's stand-in for the Windows services all find
// files through ResolveFileCase, so that a name finds the same file everywhere.
#pragma once

#include <string>

namespace files {

// The name under which a file named without regard to case is found. On Windows, whose file
// systems ignore case themselves, the name as given. Elsewhere, with "/" between components
// (kept as written, "." and ".." included):
//   - a component that exists under exactly its name (a dangling link too) is kept;
//   - otherwise it becomes the entry of its folder that equals it without regard to case, the
//     first such entry in byte order: a UTF-8 name by the Latin and Cyrillic letters
//     (text::FoldCase), any other name, taken as code page 866, by the letters of 866
//     (text::UpperCaseByte); a name of one kind never matches a name of the other;
//   - a component that matches nothing is kept, and so is everything after it: a name of a
//     file yet to be made keeps the folders found on its way.
std::string ResolveFileCase(const std::string& name);

// True when both names lead, after links, to one existing file or folder: another spelling,
// a relative against an absolute name, a link, a hard link. False when either is missing.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace files
