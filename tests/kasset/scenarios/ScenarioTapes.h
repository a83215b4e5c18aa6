// The tapes the scenarios browse, written as TDR files into a tapes folder.
//
// TAPE07 (tape mode, read-only file), format 4, 240 minutes, 60 recorded:
//   README.TXT  1500 bytes  "Read me first"      17.05.2003 12:30:10
//   NOTES         10 bytes
//   AVD12345.LOG 300 bytes  (an Arvid log: hidden in the root)
//   DOCS (folder) "Documents"
//     MANUAL.DOC 2048 bytes "The manual"
//     AVD12345.LOG 100 bytes (shown: not in the root)
//     OLD (folder)
//       OLD.TXT  5 bytes
//   PROGS (folder)
//     RUN.EXE    (large: the tape's used space comes to exactly 3600 MB)
// TAPE08 (tape mode): A.TXT; DOCS\B.TXT.
// DIRECT (direct mode, writable file): DOCS\README.TXT "Direct readme".
// HOSTILE (tape mode): files whose names hold a CR and a "|", as a damaged or forged
// catalogue could carry them: "EVIL<CR>X.TXT", "PIPE|X.TXT", and the sound GOOD.TXT.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/TdrBuilder.h"

namespace scenario {

enum class Tape { Tape07, Tape08, Direct, Hostile, Damaged };

// Writes the tape's TDR file under the file name given (the tape name comes from it) and
// sets the read-only attribute for the tapes shown in tape mode. The damaged tape has a
// file table that runs past the end of its image. Returns the file's path.
std::string WriteTape(const std::string& tapesFolder, const std::string& fileName, Tape tape);

// What TAPE07's README.TXT carries, for the checks of the listing.
struct Tape07Readme {
  static constexpr std::uint32_t Size = 1500;
  static constexpr std::uint16_t Date = fixture::TdrDate(2003, 5, 17);
  static constexpr std::uint16_t Time = fixture::TdrTime(12, 30, 10);
};

}  // namespace scenario
