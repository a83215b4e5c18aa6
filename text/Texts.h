// Byte texts of the console programs: the 255-byte rule and the edits built on it. A "space" is
// the byte 0x20 only; positions and counts are in bytes.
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
// s with every byte `from` replaced by `to`; with every byte c removed. Never cut.
std::string ReplaceChar(std::string s, char from, char to);
std::string RemoveChar(std::string s, char c);

std::string Trim(const std::string& s);       // leading and trailing spaces removed
std::string TrimRight(const std::string& s);  // trailing spaces removed

// The n-th (from 1) run of non-space bytes; empty when there are fewer.
std::string WordAt(int n, const std::string& s);
// The n-th (from 1) run of letters and digits: "0"-"9", "A"-"Z", "a"-"z" and the code
// page 866 letters 0x80-0xAF and 0xE0-0xEF; every other byte separates. Empty when there
// are fewer.
std::string AlnumWordAt(int n, const std::string& s);
// Returns the part of s before the first byte c and leaves the part after it in s; when c
// does not occur, returns all of s and leaves s empty.
std::string CutToken(std::string& s, char c);

}  // namespace text
