// Reading one catalogue file into a Tape: the file is taken by its content (the AVT signature,
// or the head of a TDR file), whatever its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tapeshelf/engine/Tape.h"

namespace tapeshelf {

// The tape name of a catalogue file: its name without folder and extension, upper-cased.
std::string TapeNameOf(const std::string& path);

// The tape of the catalogue at `path`, or nothing with the fault in `fault` (the file cannot
// be read, is no catalogue, or is a TDR file too damaged to be read).
std::optional<Tape> LoadCatalogue(const std::string& path, std::string& fault);
// The same from the file's bytes.
std::optional<Tape> LoadCatalogueBytes(std::vector<std::uint8_t> bytes, const std::string& path,
                                       std::string& fault);

// The two readers, for bytes known to be of their format (and for an AVT file by its name).
std::optional<Tape> LoadAvt(std::vector<std::uint8_t> bytes, const std::string& path, std::string& fault);
std::optional<Tape> LoadAvtFile(const std::string& path, std::string& fault);
std::optional<Tape> LoadTdr(std::vector<std::uint8_t> bytes, const std::string& path, std::string& fault);

}  // namespace tapeshelf
