// The one buffered writer for standard output of the console programs. Output is written in
// binary mode (on Windows too), exactly the bytes given, and flushed only when the buffer is
// full or the program ends.
#pragma once

#include <string_view>

namespace console {

// Appends text, no line end.
void Write(std::string_view text);
// Appends text followed by CR LF.
void WriteLine(std::string_view text = {});
// Writes out what is buffered.
void Flush();
// Flushes, then ends the process with the exit code.
[[noreturn]] void ExitProgram(int code);
// True once a write to standard output has failed; later output is dropped.
bool OutputFailed();

}  // namespace console
