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
// The encoding for a run that names none: UTF-8 when the locale's character set is UTF-8,
// wherever standard output goes (a terminal, a pipe, a file), so that the tools of a UTF-8
// system read it; code page 866, the tapes' own, in every other locale ("C", "POSIX", none,
// KOI8-R too). On Windows always code page 866, the console's own.
Encoding AutomaticEncoding();

// The name that begins the program's lines on standard error ("reells", "tapcat").
void SetProgramName(std::string_view name);

// Appends code page 866 text, no line end.
void Write(std::string_view text);
// Appends code page 866 text followed by the line end.
void WriteLine(std::string_view text = {});
// Appends a line of ASCII text and names as the user gave them (on the command line, in the
// configuration file), followed by the line end. A line that is UTF-8 is UTF-8 text: as given
// in UTF-8 output (so a UTF-8 name is not converted twice), in code page 866 output each
// character as its 866 byte ("?" for one 866 lacks; on Windows, whose programs hand over
// names in the console's code page, the bytes as they are). Any other line is code page 866
// text.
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
