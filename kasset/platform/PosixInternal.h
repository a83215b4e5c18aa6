// Pieces shared by the files of the native (POSIX) stand-in for the Windows services.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform::posix {

// The native form of a Windows-style path: every "\" taken as "/", then found without regard
// to case as the console programs find their files (files::ResolveFileCase): components after
// the first one that cannot be found at all are kept as given, so that a path of a file yet to
// be created resolves its existing folders.
std::string NativePath(const std::string& path);

// The path with every component that is the short (8.3) name of an existing entry replaced
// by that entry's long name (PosixShortNames.cpp); other components stay as given.
std::string LongForm(const std::string& path);

// NativePath of the long form: the path every service of the stand-in opens.
std::string NativeLongPath(const std::string& path);

bool EqualNoCase(const std::string& a, const std::string& b);

// True when the name matches the mask: "*" any run of bytes, "?" any one byte, other bytes
// equal without regard to ASCII case. "*.*" matches every name, as on Windows.
bool MaskMatches(const std::string& mask, const std::string& name);

// The file time (100 ns units since 1601-01-01) of a POSIX time (PosixTime.cpp).
std::uint64_t FileTimeOf(const timespec& time);

}  // namespace platform::posix
