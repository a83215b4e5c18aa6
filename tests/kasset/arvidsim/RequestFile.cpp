/*
 * Turns the raw bytes of a request file into typed requests and per-line faults. ParseRequestFile
 * first cuts the bytes into lines, then takes each line through a fixed chain: control bytes,
 * splitting at the bars, the kind table, the field count, the place of DISMOUNT and last the field
 * rules of that kind. The first check that fails records a fault and ends work on that line, so a
 * terminated line yields either one request or one fault. Later lines are still read after a
 * fault, and the caller gets both lists.
 */
#include "tests/kasset/arvidsim/RequestFile.h"

#include <optional>

namespace arvidsim {
namespace {

struct KindRule {
  const char* Name;
  RequestKind Kind;
  std::size_t FieldCount;
};

// FieldCount leaves out the kind itself. It must cover each index FieldsFault uses for that kind,
// because the count check is what makes those reads valid.
constexpr KindRule kKinds[] = {
    {"GET-FOLDER", RequestKind::GetFolder, 3}, {"GET-FILE", RequestKind::GetFile, 3},
    {"PUT-FOLDER", RequestKind::PutFolder, 3}, {"PUT-FILE", RequestKind::PutFile, 3},
    {"MAKE-FOLDER", RequestKind::MakeFolder, 2}, {"DISMOUNT", RequestKind::Dismount, 0},
};

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = line.find('|', start);
    // With no bar left, bar - start is still at least the rest of the line, and substr stops at
    // its end. Empty fields are kept: "MAKE-FOLDER||NEW" gives three texts, the middle one empty,
    // which later stands for the root.
    fields.push_back(line.substr(start, bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

bool HasControlByte(const std::string& text) {
  // The loop variable is unsigned so that bytes from 0x80 up are not taken for negative numbers
  // and refused. A lone CR or LF, which the line splitting leaves inside a line, is caught here.
  for (unsigned char c : text)
    if (c < 32) return true;
  return false;
}

// A path inside the tape: components joined by "\", none empty; the root is the empty text.
// withTrailing: the path ends with "\" (unless it is the root).
std::optional<std::string> TapeFolderFault(const std::string& path, bool withTrailing) {
  // The root has to return first, since front() and back() need a text that is not empty.
  if (path.empty()) return std::nullopt;
  if (path.front() == '\\') return "tape folder starts with \\";
  bool trailing = path.back() == '\\';
  if (withTrailing && !trailing) return "tape folder does not end with \\";
  if (!withTrailing && trailing) return "tape folder ends with \\";
  std::string inner = withTrailing ? path.substr(0, path.size() - 1) : path;
  if (inner.find("\\\\") != std::string::npos) return "empty folder name in tape folder";
  return std::nullopt;
}

std::optional<std::string> LocalFolderFault(const std::string& path) {
  if (path.empty()) return "empty folder of this machine";
  if (path.back() != '\\') return "folder of this machine does not end with \\";
  return std::nullopt;
}

std::optional<std::string> NameFault(const std::string& name) {
  if (name.empty()) return "empty name";
  if (name.find('\\') != std::string::npos) return "name holds \\";
  return std::nullopt;
}

// Needs the fields without the kind, already counted against the kind's rule, as it indexes them
// unchecked. Only the first fault in field order is returned.
std::optional<std::string> FieldsFault(RequestKind kind, const std::vector<std::string>& f) {
  std::optional<std::string> fault;
  switch (kind) {
    case RequestKind::GetFolder:
    case RequestKind::GetFile:
      if ((fault = TapeFolderFault(f[0], true))) return fault;
      if ((fault = NameFault(f[1]))) return fault;
      return LocalFolderFault(f[2]);
    case RequestKind::PutFolder:
    case RequestKind::PutFile:
      if ((fault = LocalFolderFault(f[0]))) return fault;
      if ((fault = NameFault(f[1]))) return fault;
      return TapeFolderFault(f[2], false);
    case RequestKind::MakeFolder:
      if ((fault = TapeFolderFault(f[0], false))) return fault;
      return NameFault(f[1]);
    case RequestKind::Dismount:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

RequestFile ParseRequestFile(const std::string& bytes) {
  RequestFile file;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      // The unfinished tail is never added to lines, so it is only reported. It is recorded before
      // the loop below runs, so Faults need not be in line order.
      file.Faults.push_back({static_cast<int>(lines.size()) + 1, "line does not end with CR LF",
                             bytes.substr(start)});
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  // Number 0 marks a fault of the whole file. A file with just an unfinished tail already has its
  // fault and does not get this one too.
  if (lines.empty() && file.Faults.empty())
    file.Faults.push_back({0, "the request file holds no request", ""});

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    auto fault = [&](const std::string& reason) { file.Faults.push_back({number, reason, line}); };
    if (line.empty()) {
      fault("empty line");
      continue;
    }
    if (HasControlByte(line)) {
      fault("control byte in the line");
      continue;
    }
    std::vector<std::string> fields = SplitFields(line);
    const KindRule* rule = nullptr;
    for (const KindRule& candidate : kKinds)
      if (fields[0] == candidate.Name) rule = &candidate;
    if (!rule) {
      fault("unknown line kind");
      continue;
    }
    // Dropping the kind makes the indexes match those in FieldsFault and the size match
    // FieldCount: "MAKE-FOLDER|A|B" leaves two fields.
    fields.erase(fields.begin());
    if (fields.size() != rule->FieldCount) {
      fault("expected " + std::to_string(rule->FieldCount) + " fields, found " +
            std::to_string(fields.size()));
      continue;
    }
    // Only lines ended by CR LF count here, and an empty one counts too: "DISMOUNT" followed by an
    // empty line is refused.
    if (rule->Kind == RequestKind::Dismount && i + 1 != lines.size()) {
      fault("DISMOUNT is not the last line");
      continue;
    }
    if (auto reason = FieldsFault(rule->Kind, fields)) {
      fault(*reason);
      continue;
    }
    file.Requests.push_back({rule->Kind, std::move(fields), line});
  }
  return file;
}

}  // namespace arvidsim
