// The AVT file of a console run: loaded once into memory, then read by offset.
//
// Reads follow one rule: a read that reaches past the end of the file (an offset of 2^31 or
// more counts as past the end) gives zeros and leaves the image failed, and every later read
// of the run gives zeros too. A zero entry is a file with an empty name, size 0, time 0 and no
// links, so walks end soon after a bad offset. Walks are iterative and never follow a link
// back to an entry on the path being walked, so cyclic files end too; a walk that reads more
// entries than the file can hold side by side (links shared by many entries) stops there.
// Walks may nest: a walk started from a visit has a path of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "avt/AvtFormat.h"

namespace avt {

// Loads the file. Returns only on success; otherwise writes one message line and ends the
// process: 3 cannot be opened (with the reason on standard error, see ReportFileFailure),
// 4 no memory for the image, 5 no "AVTP" signature. On a case-sensitive file system a name
// without an exact match is resolved with ResolveFileCase; messages show shownName, or the
// name as given when that is empty.
void OpenAvt(const std::string& fileName, const std::string& shownName = {});
void CloseAvt();

const AvtHeader& Header();
const AvtTapeRecord& TapeRecord();
// Bytes in the loaded image (0 when none is loaded).
std::uint64_t ImageSize();
// True once a read has reached past the end of the file.
bool ImageFailed();

AvtEntry ReadEntry(std::uint32_t offset);
// A chained text with CR LF pairs removed, before code-page conversion; empty for offset 0.
std::string ReadText(std::uint32_t offset);
// Code page 866.
std::string EntryName(const AvtEntry& e);
// Code page 866; empty when the entry has none.
std::string EntryDescription(const AvtEntry& e);
// Sum of the sizes of all files in the tree at `offset` and in all trees below it; 0 for
// offset 0. Each folder's size is computed once per run; once the image has failed, every
// non-zero offset gives 0 (as re-reading it would).
std::uint64_t DirSize(std::uint32_t offset);
// Calls visit for every entry of the tree at `offset` (one folder level, never its Child) in
// pre-order: entry, its Left tree, its Right tree. Nothing for offset 0.
void WalkTree(std::uint32_t offset, const std::function<void(const AvtEntry&)>& visit);
// Looks a folder up by its path below the root ("\" or "/" between components, any case).
// Not found for an empty path, a missing component, a file, or a folder with no entries on
// the way (the last component included).
std::optional<AvtEntry> FindDir(const std::string& path);

}  // namespace avt
