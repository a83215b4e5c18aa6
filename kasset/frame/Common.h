// Small services shared by the levels and the plugin object: running the Arvid software,
// the console, OEM/ANSI texts, paths and the information panel. Texts are OEM unless a
// routine says otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "kasset/host/FARIntf.h"

// The system's headers define OemToAnsi and AnsiToOem as macros (old aliases of its own
// conversion calls); they would rename the routines below in any file that includes both.
#ifdef OemToAnsi
#undef OemToAnsi
#endif
#ifdef AnsiToOem
#undef AnsiToOem
#endif

namespace kasset {

// Runs the command line `command` + " " + `parameters` (the parameters quoted when they hold
// a space, so that they reach the program as one argument) in the folder of the program
// (ProgramOfCommand up to its last "\" or ":"), behind a cleared console whose title is
// message 65, and waits for its end. The host's screen and the console title are put back in
// every case. The program's exit code, or -1 when it could not be started.
std::int32_t RunAndWait(const std::string& command, const std::string& parameters);

// The program that a command line names, without its parameters: the quoted text when the
// line begins with a quote, else the text up to the first program extension (.EXE, .COM,
// .BAT, .CMD, any case) that a space or the end follows, else up to the first space.
std::string ProgramOfCommand(const std::string& command);

// Blanks the whole console buffer (character 0 in the current colours), cursor to (0, 0).
void ClearConsole();

std::string OemToAnsi(const std::string& text);
std::string AnsiToOem(const std::string& text);
// Upper case by the system's ANSI case rules, for an OEM text.
std::string OemUpperCase(const std::string& text);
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
// `preferred` unless it is empty, else `fallback`.
std::string PreferNonEmpty(const std::string& fallback, const std::string& preferred);

// True when the text can stand as one field of a request line: it holds no "|" (the field
// separator) and no control byte (0 to 31, 127), which would end the line or start another.
bool FitsRequestField(const std::string& text);

// True when the system reports attributes for the path and they carry the folder bit.
bool IsDirectory(const std::string& path);
// True when the read-only bit of the attributes is clear; failed queries (all bits set)
// count as read-only.
bool NotReadOnly(std::uint32_t attributes);

// When the other panel is the information panel, has it updated and redrawn.
void RefreshInfoPanel(FarHandle plugin);

}  // namespace kasset
