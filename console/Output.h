// The one buffered writer for standard output of the console programs, and their lines on
// standard error. Output is flushed only when the buffer is full, when asked, or when the
// program ends.
//
// The programs build their text in code page 866. In code page 866 output (the default) the
// bytes are written exactly as given, lines ending with CR LF, in binary mode on Windows too.
// In UTF-8 output every byte of that text is written as its UTF-8 character (the letters, the
// frame and shading characters, 0x10 as "►") and lines end with LF.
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

enum class Encoding { Cp866, Utf8 };

// The encoding of everything written from now on.
void SetEncoding(Encoding encoding);
// The encoding for a run that names none: UTF-8 when standard output is a terminal and the
// locale's character set is UTF-8, code page 866 otherwise (pipes, files, other locales). On
// Windows always code page 866, the console's own.
Encoding AutomaticEncoding();

// The name that begins the program's lines on standard error ("reells", "tapcat").
void SetProgramName(std::string_view name);

// Appends code page 866 text, no line end.
void Write(std::string_view text);
// Appends code page 866 text followed by the line end.
void WriteLine(std::string_view text = {});
// Appends a line of ASCII text and names as the user gave them (on the command line, in the
// configuration file), followed by the line end: in code page 866 output the bytes as they
// are; in UTF-8 output a line that is UTF-8 is shown as given (so a UTF-8 name is not
// converted twice), any other line is taken as code page 866 text.
void WriteNameLine(std::string_view line);
// Writes out what is buffered.
void Flush();
// Flushes, then ends the process with the exit code (or as ExitOnOutputFailure when the
// output has failed).
[[noreturn]] void ExitProgram(int code);
[[noreturn]] void ExitOnOutputFailure(const OutputFailure& failure);

// "program: text" on standard error.
void WriteErrorLine(std::string_view text);
// For a failure whose message on standard output names a file: "program: file: reason" on
// standard error as well, so that scripts see it, unless standard output is a terminal
// (where the message has been seen).
void ReportFileFailure(std::string_view file, std::string_view reason);
// The system's text for an error number ("No such file or directory").
std::string_view ErrorText(int error);

}  // namespace console
