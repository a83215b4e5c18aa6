#include "avt/Console.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/CaseFold.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#endif

namespace avt {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// The characters of code page 866, each byte as the screens of the tapes' home systems show
// it: the control bytes as their small pictures (0x10 the triangle "►" that marks a cut name),
// then ASCII, the Cyrillic letters, the frame and shading characters.
constexpr char32_t kCp866[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x0410, 0x0411,
    0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,
    0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438,
    0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449,
    0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E,
    0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Each byte's UTF-8 form, built once: the first byte holds the length.
using Utf8Forms = std::array<std::array<char, 4>, 256>;
Utf8Forms MakeUtf8Forms() {
  Utf8Forms forms{};
  for (std::size_t b = 0; b < 256; ++b) {
    const char32_t c = kCp866[b];
    auto& f = forms[b];
    if (c < 0x80) {
      f = {1, char(c)};
    } else if (c < 0x800) {
      f = {2, char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    } else {
      f = {3, char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
  }
  return forms;
}

void AppendUtf8(std::string& out, std::string_view cp866) {
  static const Utf8Forms forms = MakeUtf8Forms();
  for (const char byte : cp866) {
    const auto& f = forms[static_cast<unsigned char>(byte)];
    out.append(f.data() + 1, std::size_t(f[0]));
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

  void SetEncoding(ConsoleEncoding encoding) { encoding_ = encoding; }
  ConsoleEncoding Encoding() const { return encoding_; }

  void Append(std::string_view text) {
    if (failed_) return;
    if (encoding_ == ConsoleEncoding::Utf8) AppendUtf8(buffer_, text);
    else buffer_.append(text);
    Written();
  }

  void AppendLineEnd() {
    if (failed_) return;
    buffer_.append(encoding_ == ConsoleEncoding::Utf8 ? "\n" : "\r\n");
    Written();
  }

  // Text that may hold names as given: see WriteNameLine.
  void AppendName(std::string_view name) {
    if (failed_) return;
    if (encoding_ == ConsoleEncoding::Cp866 || files::IsUtf8(name)) buffer_.append(name);
    else AppendUtf8(buffer_, name);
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
    if (console_ != nullptr && encoding_ == ConsoleEncoding::Utf8) {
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
  ConsoleEncoding encoding_ = ConsoleEncoding::Cp866;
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

void SetConsoleEncoding(ConsoleEncoding encoding) { Output().SetEncoding(encoding); }

ConsoleEncoding GetConsoleEncoding() { return Output().Encoding(); }

ConsoleEncoding AutomaticConsoleEncoding() {
#ifdef _WIN32
  return ConsoleEncoding::Cp866;
#else
  return isatty(STDOUT_FILENO) && LocaleIsUtf8() ? ConsoleEncoding::Utf8 : ConsoleEncoding::Cp866;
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

bool OutputFailed() { return Output().Failed(); }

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

}  // namespace avt
