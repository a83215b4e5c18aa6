// Reading a request file the way the Arvid software does: strictly, line by line, by the
// documented line kinds and field rules. A line that breaks a rule is reported, never guessed.
#pragma once

#include <string>
#include <vector>

namespace arvidsim {

enum class RequestKind { GetFolder, GetFile, PutFolder, PutFile, MakeFolder, Dismount };

struct Request {
  RequestKind Kind;
  std::vector<std::string> Fields;  // the fields after the kind
  std::string Line;                 // the line as read, without its CR LF
};

struct LineFault {
  int LineNumber;  // counted from 1
  std::string Reason;
  std::string Line;
};

struct RequestFile {
  std::vector<Request> Requests;
  std::vector<LineFault> Faults;  // empty for a sound file
};

// The file's bytes: lines ending with CR LF, fields separated by "|".
RequestFile ParseRequestFile(const std::string& bytes);

}  // namespace arvidsim
