// The commands from "which tape holds it" to getting it back: verify, check, copies, request
// and export --mtree, each in a file of its own, and the parts of the other commands they use.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tapeshelf/cli/Commands.h"
#include "tapeshelf/engine/Shelf.h"

namespace tapeshelf::cli {

constexpr int kStdout = 0, kStderr = 1;
// Text a job gathers before handing it on.
constexpr std::size_t kPieceSize = 256 * 1024;

std::string FaultLine(const std::string& path, const std::string& fault);
// Reports what the shelf scan could not take; true when something was reported.
bool ReportScanFaults(const ShelfScan& scan, Console& console);
unsigned JobsOf(const CommandLine& line);
// For a catalogue that could not be read: its fault goes to standard error in its turn, and
// `unreadable` is set. False when the catalogue was read.
bool ReportUnread(std::size_t index, const LoadedCatalogue& catalogue, OrderedOutput& output,
                  std::atomic<bool>& unreadable);
OrderedOutput MakeOutput(Console& console);
// Names compared as the shelf's case rules allow.
bool SameName(std::string_view a, std::string_view b);
// The entry a folder path inside the tape names ("/" or "\\" between components, any case, a
// twin folder as NAME:N), kTapeRoot for the root; nothing when there is none.
std::optional<std::uint32_t> FindEntry(const Tape& tape, const std::string& path);

int RunVerify(const CommandLine& line, Console& console);
int RunCheck(const CommandLine& line, Console& console);
int RunCopies(const CommandLine& line, Console& console);
int RunRequest(const CommandLine& line, Console& console);
int RunMtreeExport(const CommandLine& line, Console& console);

}  // namespace tapeshelf::cli
