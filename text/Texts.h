// Byte texts of the console programs: the 255-byte rule and the edits built on it.
#pragma once

#include <cstddef>
#include <string>

namespace text {

// Texts the console programs build keep at most this many bytes.
constexpr std::size_t kMaxText = 255;

// Keeps the first kMaxText bytes.
std::string CutText(std::string s);

// s with every occurrence of `find` (left to right, never overlapping) replaced by `repl`, cut
// to kMaxText bytes. Text produced by `repl` is not searched again. An empty `find` changes
// nothing.
std::string ReplaceAll(const std::string& find, const std::string& repl, const std::string& s);

}  // namespace text
