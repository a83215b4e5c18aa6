#include "console/Output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/CodePages.h"
#include "text/Utf8.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#endif

namespace console {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// The UTF-8 form of each byte of code page 866, from the text kit's table; the byte 0x10, the
// mark of a cut name, shows as the triangle it is on the screens of the tapes' home systems.
struct Utf8Form {
  std::uint8_t Length;
  char Bytes[3];
};
using Utf8Forms = std::array<Utf8Form, 256>;

Utf8Forms MakeUtf8Forms() {
  Utf8Forms forms{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::string utf8;
    text::AppendUtf8(utf8, byte == 0x10 ? U'\u25BA' : text::kOem866[byte]);
    forms[byte].Length = static_cast<std::uint8_t>(utf8.size());
    std::memcpy(forms[byte].Bytes, utf8.data(), std::min<std::size_t>(utf8.size(), 3));
  }
  return forms;
}

// True when one of the eight bytes is 0x80 or above, or the cut mark 0x10.
bool HoldsNonPlain(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const std::uint64_t marks = bytes ^ (kOnes * 0x10);
  return ((bytes | ((marks - kOnes) & ~marks)) & kHighs) != 0;
}

// The first byte from `at` on that is not plain ASCII text to copy as it is: 0x80 or above,
// or the cut mark; eight bytes at a time, as listings are mostly ASCII.
const char* PlainRunEnd(const char* at, const char* end) {
  for (std::uint64_t bytes; end - at >= 8; at += 8) {
    std::memcpy(&bytes, at, 8);
    if (HoldsNonPlain(bytes)) break;
  }
  while (at < end && static_cast<unsigned char>(*at) < 0x80 && *at != '\x10') ++at;
  return at;
}

// Code page 866 text in UTF-8. Runs of ASCII bytes, most of a listing, are copied as they are.
void AppendOemAsUtf8(std::string& out, std::string_view cp866) {
  static const Utf8Forms forms = MakeUtf8Forms();
  const char* at = cp866.data();
  const char* const end = at + cp866.size();
  while (at < end) {
    const char* const run = PlainRunEnd(at, end);
    if (run > at) out.append(at, std::size_t(run - at));
    if (run == end) break;
    const Utf8Form& form = forms[static_cast<unsigned char>(*run)];
    out.append(form.Bytes, form.Length);
    at = run + 1;
  }
}

// UTF-8 text in code page 866: each character as its 866 byte, "?" for one that 866 lacks.
void AppendUtf8AsOem(std::string& out, std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++at;
      continue;
    }
    const char32_t c = text::DecodeUtf8(utf8, at).value_or(U'?');
    out += static_cast<char>(text::OemByte(c).value_or('?'));
  }
}

class StandardOutput {
 public:
  StandardOutput() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode = 0;
    console_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!GetConsoleMode(console_, &mode)) console_ = nullptr;
#endif
    buffer_.reserve(kBufferSize);
  }
  // A last flush for a program that returns from main; every failure has been seen by then.
  ~StandardOutput() {
    if (!failed_) WriteOut();
  }

  void SetEncoding(Encoding encoding) { encoding_ = encoding; }

  void Append(std::string_view text) {
    if (failed_) return;
    if (encoding_ == Encoding::Utf8) AppendOemAsUtf8(buffer_, text);
    else buffer_.append(text);
    Written();
  }

  void AppendLineEnd() {
    if (failed_) return;
    buffer_.append(encoding_ == Encoding::Utf8 ? "\n" : "\r\n");
    Written();
  }

  // Text that may hold names as given: see WriteNameLine.
  void AppendName(std::string_view name) {
    if (failed_) return;
#ifdef _WIN32
    // The programs hand over names in the console's code page already.
    constexpr bool kNamesMayBeUtf8InCp866 = false;
#else
    constexpr bool kNamesMayBeUtf8InCp866 = true;
#endif
    if (!text::IsUtf8(name)) Append(name);
    else if (encoding_ == Encoding::Utf8) buffer_.append(name);
    else if (kNamesMayBeUtf8InCp866) AppendUtf8AsOem(buffer_, name);
    else buffer_.append(name);
    Written();
  }

  void Flush() {
    if (failed_) return;
    if (!WriteOut()) throw OutputFailure{error_};
  }

  bool Failed() const { return failed_; }
  int Error() const { return error_; }

 private:
  void Written() {
    if (buffer_.size() >= kBufferSize) Flush();
  }

  bool WriteOut() {
    errno = 0;
#ifdef _WIN32
    if (console_ != nullptr && encoding_ == Encoding::Utf8) {
      if (!WriteConsoleUtf8()) failed_ = true;
      buffer_.clear();
      if (failed_) error_ = EIO;
      return !failed_;
    }
#endif
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) failed_ = true;
    buffer_.clear();
    if (!failed_ && std::fflush(stdout) != 0) failed_ = true;
    if (failed_) error_ = errno != 0 ? errno : EIO;
#ifdef _WIN32
    // The C runtime reports a pipe whose reader has gone as an invalid argument.
    const DWORD cause = GetLastError();
    if (failed_ && (cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE)) error_ = EPIPE;
#endif
    return !failed_;
  }

#ifdef _WIN32
  // A console shows UTF-8 text whatever its code page when it is handed the characters; the
  // buffer always ends with a whole character, as every piece appended is whole.
  bool WriteConsoleUtf8() {
    if (buffer_.empty()) return true;
    const int wide = MultiByteToWideChar(CP_UTF8, 0, buffer_.data(), int(buffer_.size()), nullptr, 0);
    if (wide <= 0) return false;
    std::wstring text(std::size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, buffer_.data(), int(buffer_.size()), text.data(), wide);
    DWORD written = 0;
    for (std::size_t at = 0; at < text.size(); at += written) {
      if (!WriteConsoleW(console_, text.data() + at, DWORD(text.size() - at), &written, nullptr) || written == 0)
        return false;
    }
    return true;
  }

  HANDLE console_ = nullptr;
#endif

  std::string buffer_;
  Encoding encoding_ = Encoding::Cp866;
  bool failed_ = false;
  int error_ = 0;
};

StandardOutput& Output() {
  static StandardOutput output;
  return output;
}

std::string& ProgramName() {
  static std::string name;
  return name;
}

bool OutputIsTerminal() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
  return isatty(STDOUT_FILENO) != 0;
#endif
}

#ifndef _WIN32
// The character set named by a locale name such as "ru_RU.UTF-8" or "en_US.utf8@euro".
bool NamesUtf8(const char* locale) {
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return false;
  std::string codeset(dot + 1, std::strcspn(dot + 1, "@"));
  for (char& c : codeset) c = char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  return codeset == "UTF-8" || codeset == "UTF8";
}

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG, in that order) has the character set
// UTF-8. A locale this machine does not have is judged by its name: a terminal set up on
// another machine still speaks what the name says. The program's own locale stays "C".
bool LocaleIsUtf8() {
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        utf8 = NamesUtf8(value);
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}
#endif

}  // namespace

void SetEncoding(Encoding encoding) { Output().SetEncoding(encoding); }

Encoding AutomaticEncoding() {
#ifdef _WIN32
  return Encoding::Cp866;
#else
  return LocaleIsUtf8() ? Encoding::Utf8 : Encoding::Cp866;
#endif
}

void SetProgramName(std::string_view name) { ProgramName() = name; }

void Write(std::string_view text) { Output().Append(text); }

void WriteLine(std::string_view text) {
  Output().Append(text);
  Output().AppendLineEnd();
}

void WriteNameLine(std::string_view line) {
  Output().AppendName(line);
  Output().AppendLineEnd();
}

void Flush() { Output().Flush(); }

void ExitProgram(int code) {
  try {
    Output().Flush();
  } catch (const OutputFailure& failure) {
    ExitOnOutputFailure(failure);
  }
  if (Output().Failed()) ExitOnOutputFailure({Output().Error()});
  std::exit(code);
}

void ExitOnOutputFailure(const OutputFailure& failure) {
  // A reader that has gone (a pager or "head" that has seen enough) is no failure to report.
  if (failure.Error != EPIPE) {
    std::string line = "standard output: ";
    line += ErrorText(failure.Error);
    WriteErrorLine(line);
  }
  std::exit(kExitOutputFailed);
}

void WriteErrorLine(std::string_view text) {
  std::string line = ProgramName();
  line += ": ";
  line += text;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void ReportFileFailure(std::string_view file, std::string_view reason) {
  if (OutputIsTerminal()) return;
  std::string line(file);
  line += ": ";
  line += reason;
  WriteErrorLine(line);
}

std::string_view ErrorText(int error) { return std::strerror(error); }

}  // namespace console
