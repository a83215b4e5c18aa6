// Running the Arvid software: a program started behind a cleared console and waited for, the
// host's screen and the console title put back afterwards.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace kasset
