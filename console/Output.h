// The one buffered writer for standard output of the console programs, and their lines on
// standard error. Output is written in binary mode (on Windows too), exactly the bytes given,
// and flushed only when the buffer is full, when asked, or when the program ends.
//
// A write to standard output that fails throws OutputFailure once; later output is dropped.
// The programs end on it with ExitOnOutputFailure: a closed pipe ends them quietly, any other
// failure with one line on standard error and kExitOutputFailed.
#pragma once

#include <string_view>

namespace console {

// The exit code of both programs when standard output cannot be written.
constexpr int kExitOutputFailed = 8;

struct OutputFailure {
  int Error;  // the system's error number
};

// The name that begins the program's lines on standard error ("reells", "tapcat").
void SetProgramName(std::string_view name);

// Appends text, no line end.
void Write(std::string_view text);
// Appends text followed by CR LF.
void WriteLine(std::string_view text = {});
// Writes out what is buffered.
void Flush();
// Flushes, then ends the process with the exit code (or as ExitOnOutputFailure when the
// output has failed).
[[noreturn]] void ExitProgram(int code);
[[noreturn]] void ExitOnOutputFailure(const OutputFailure& failure);
// True once a write to standard output has failed.
bool OutputFailed();

// "program: text" on standard error.
void WriteErrorLine(std::string_view text);
// For a failure whose message on standard output names a file: "program: file: reason" on
// standard error as well, so that scripts see it, unless standard output is a terminal
// (where the message has been seen).
void ReportFileFailure(std::string_view file, std::string_view reason);
// The system's text for an error number ("No such file or directory").
std::string_view ErrorText(int error);

}  // namespace console
