// The one buffered writer for standard output of the console programs, flushed only when the
// buffer is full or the program ends.
//
// The programs build their text in code page 866. In code page 866 output (the default) the
// bytes are written exactly as given, lines ending with CR LF, in binary mode on Windows too.
// In UTF-8 output every byte of that text is written as its UTF-8 character (the letters, the
// frame and shading characters, 0x10 as "►") and lines end with LF.
#pragma once

#include <string_view>

namespace avt {

enum class ConsoleEncoding { Cp866, Utf8 };

// The encoding of everything written from now on.
void SetConsoleEncoding(ConsoleEncoding encoding);
ConsoleEncoding GetConsoleEncoding();
// The encoding for a run that names none: UTF-8 when standard output is a terminal and the
// locale's character set is UTF-8, code page 866 otherwise (pipes, files, other locales). On
// Windows always code page 866, the console's own.
ConsoleEncoding AutomaticConsoleEncoding();

// Appends code page 866 text, no line end.
void Write(std::string_view text);
// Appends code page 866 text followed by the line end.
void WriteLine(std::string_view text = {});
// Appends a line of ASCII text and names as the system or the user gave them (from the command
// line, the configuration file), followed by the line end: in code page 866 output the bytes
// as they are; in UTF-8 output a line that is UTF-8 is shown as given (so a UTF-8 name is not
// converted twice), any other line is taken as code page 866 text. On Windows, where names
// are in the system's ANSI code page, UTF-8 output converts the line from that code page.
void WriteNameLine(std::string_view line);
// Writes out what is buffered.
void Flush();
// Flushes, then ends the process with the exit code.
[[noreturn]] void ExitProgram(int code);
// True once a write to standard output has failed; later output is dropped.
bool OutputFailed();

}  // namespace avt
