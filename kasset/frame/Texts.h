// Texts between the host's code page (OEM, in which the host passes names and typed input)
// and the system's (ANSI, of its file and case functions), and the test a text must pass to
// stand in a request line.
#pragma once

#include <string>

// The system's headers define OemToAnsi and AnsiToOem as macros (old aliases of its own
// conversion calls); they would rename the routines below in any file that includes both.
#ifdef OemToAnsi
#undef OemToAnsi
#endif
#ifdef AnsiToOem
#undef AnsiToOem
#endif

namespace kasset {

std::string OemToAnsi(const std::string& text);
std::string AnsiToOem(const std::string& text);
// Upper case by the system's ANSI case rules, for an OEM text.
std::string OemUpperCase(const std::string& text);

// `preferred` unless it is empty, else `fallback`.
std::string PreferNonEmpty(const std::string& fallback, const std::string& preferred);

// True when the text can stand as one field of a request line: it holds no "|" (the field
// separator) and no control byte (0 to 31, 127), which would end the line or start another.
bool FitsRequestField(const std::string& text);

}  // namespace kasset
