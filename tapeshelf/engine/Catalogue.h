// Reading one catalogue file into a Tape: the file is taken by its content (the AVT signature,
// or the head of a TDR file), whatever its name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tapeshelf/engine/Glob.h"
#include "tapeshelf/engine/Tape.h"

namespace tapeshelf {

// What a search lets a reading leave out: given the code page of a tape's texts, the pattern
// that every file the search can find has as its stored name, or nothing to keep every file.
// A tape read with it holds the files whose names match and every folder (the folders hold
// the paths), in listing order, with the figures of the whole tape; a folder whose name does
// not match may be left with size 0 (it is never found, so its size is never shown). What is
// left out is read all the same where it could change what a damaged file reads.
using FileFilter = std::function<const ByteGlob*(const CodePageTable& codePage)>;

// The tape name of a catalogue file: its name without folder and extension, upper-cased.
std::string TapeNameOf(const std::string& path);

// The tape of the catalogue at `path`, or nothing with the fault in `fault` (the file cannot
// be read, is no catalogue, or is a TDR file too damaged to be read).
std::optional<Tape> LoadCatalogue(const std::string& path, std::string& fault, const FileFilter& keep = {});
// The same from the file's bytes.
std::optional<Tape> LoadCatalogueBytes(std::vector<std::uint8_t> bytes, const std::string& path,
                                       std::string& fault, const FileFilter& keep = {});

// The two readers, for bytes known to be of their format (and for an AVT file by its name).
std::optional<Tape> LoadAvt(std::vector<std::uint8_t> bytes, const std::string& path, std::string& fault,
                            const FileFilter& keep = {});
std::optional<Tape> LoadAvtFile(const std::string& path, std::string& fault, const FileFilter& keep = {});
std::optional<Tape> LoadTdr(std::vector<std::uint8_t> bytes, const std::string& path, std::string& fault,
                            const FileFilter& keep = {});

}  // namespace tapeshelf
