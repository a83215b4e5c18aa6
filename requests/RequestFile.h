// The request file handed to the Arvid software: one line per request, fields separated by
// "|", every line ended by CR LF, the lines of gets first, then new folders, then puts, then
// the optional dismount line; named after the computer with the first free number, and never
// put in place of an existing file. What the plugin and tapeshelf both write by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace requests {

// True when the text can stand as one field of a request line: it holds no "|" (the field
// separator) and no control byte (0 to 31, 127), which would end the line or start another.
bool FitsField(std::string_view text);

enum class LineKind : std::uint8_t { GetFolder, GetFile, MakeFolder, PutFolder, PutFile, Dismount };
// "GET-FOLDER", "GET-FILE", "MAKE-FOLDER", "PUT-FOLDER", "PUT-FILE", "DISMOUNT": the same in
// every language.
const char* KindName(LineKind kind);

// One line before it is written: its kind and its fields, in the form the file carries them.
struct Line {
  LineKind Kind;
  std::vector<std::string> Fields;
};

// The lines in the order of the file, each kind in the order given: gets, new folders, puts,
// the dismount line.
void PutInFileOrder(std::vector<Line>& lines);
// The first field of the lines that does not fit, or nothing.
std::optional<std::string> FirstUnfitField(const std::vector<Line>& lines);
// The line as the kind's name and the fields joined by "|", without its line end.
std::string LineText(const Line& line);
// The file's bytes: each text followed by CR LF.
std::vector<std::uint8_t> FileBytes(const std::vector<std::string>& texts);

constexpr std::size_t kComputerNameLimit = 15;
// The computer name the files are named after: the system's name cut to 15 characters, or
// "KASSET" when the system gives none.
std::string ComputerName(std::string systemName);
// The computer name of a host name: its first label, letters A-Z upper-cased.
std::string HostComputerName(std::string_view hostName);
// True when the plugin could name its files so: 1 to 15 bytes, none of them a control byte, a
// space, "." or a character that no file name holds (\ / : * ? " < > |), and no small letter
// a-z (the system gives computer names in capitals).
bool IsComputerName(std::string_view name);
// "%s.%.3d" of the computer name and the number: COMP.000, ..., COMP.999, COMP.1000.
std::string FileName(std::string_view computer, unsigned number);

// The folder a request file is created in, as the system at hand reaches it. Names are of
// files in that folder.
class RequestFolder {
 public:
  virtual ~RequestFolder() = default;
  virtual bool Exists(const std::string& name) = 0;
  // Writes the bytes into a new file of that name; false when a file has the name or the
  // file cannot be written whole (then it does not stay).
  virtual bool CreateNew(const std::string& name, const std::vector<std::uint8_t>& bytes) = 0;
  enum class Placed { Done, Taken, Failed };
  // Gives the written file `temporary` the name `name` only when no file has it (Taken when
  // one has); the file may keep its temporary name as well.
  virtual Placed PlaceUnder(const std::string& temporary, const std::string& name) = 0;
  virtual void Remove(const std::string& name) = 0;
};

// The name a request file is written under before it is placed: "~COMP-0.TMP", "~COMP-1.TMP",
// ..., a name the Arvid side does not take for a request file.
std::string TemporaryName(std::string_view computer, unsigned attempt);

// How the creation ended: the name of the file made, or the name it failed under (empty when
// the file could not be written at all).
struct Created {
  bool Made = false;
  std::string Name;
};

// Numbers tried before the folder counts as unusable.
constexpr unsigned kNumberLimit = 1000000;

// Writes the file complete under a temporary name, then gives it the first name of the
// computer under which no file exists; a name taken between the test and the placing moves on
// to the next number, so that no file is ever replaced and no other program sees a part of
// the file. The temporary file does not stay.
Created CreateRequestFile(RequestFolder& folder, std::string_view computer, const std::vector<std::uint8_t>& bytes);

}  // namespace requests
