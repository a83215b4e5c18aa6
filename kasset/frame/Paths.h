// Paths of the plugin: the parts of a path, its short form, and what the system reports about
// a file. Texts are OEM unless a routine says otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace kasset {

// The file-name part of the path (after its last "\", "/" or ":") without its extension
// (from its last "."), upper-cased: "C:\Arvid\TDR\tape07.tdr" gives "TAPE07".
std::string FileTitleUpper(const std::string& path);
// The system's short (8.3) form of the path; the path itself when the system gives none.
std::string ShortPathName(const std::string& path);

// Moves the text before the first "\" of `path` into `first` and leaves the rest after it in
// `path`; without a "\" the whole path goes to `first` and `path` becomes empty.
void SplitFirstComponent(std::string& path, std::string& first);
// Appends "\" unless the text already ends with one (an empty text becomes "\").
void AddTrailingBackslash(std::string& text);

// True when the system reports attributes for the path (ANSI) and they carry the folder bit.
bool IsDirectory(const std::string& path);
// True when the read-only bit of the attributes is clear; failed queries (all bits set)
// count as read-only.
bool NotReadOnly(std::uint32_t attributes);

}  // namespace kasset
