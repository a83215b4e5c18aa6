/*
 * Builds the content of a request file and puts it into a folder under a free numbered name. Lines
 * go through ordering, a field check, joining into text and conversion to bytes; the steps are
 * separate functions that share no state, so the caller runs them in that order. Joining does not
 * check the fields itself. The last step reaches the folder only through RequestFolder, which
 * reports name clashes.
 */
#include "requests/RequestFile.h"

#include <algorithm>
#include <cstdio>

namespace requests {

namespace {

// Where a kind's lines stand in the file.
int Rank(LineKind kind) {
  // Both get kinds share a rank, as do both put kinds, so folders and files of one group stay
  // mixed as they were given.
  switch (kind) {
    case LineKind::GetFolder:
    case LineKind::GetFile: return 0;
    case LineKind::MakeFolder: return 1;
    case LineKind::PutFolder:
    case LineKind::PutFile: return 2;
    case LineKind::Dismount: return 3;
  }
  return 3;
}

}  // namespace

bool FitsField(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // control bytes and national letters would be refused.
    const auto byte = static_cast<unsigned char>(c);
    return byte == '|' || byte < 0x20 || byte == 0x7F;
  });
}

const char* KindName(LineKind kind) {
  switch (kind) {
    case LineKind::GetFolder: return "GET-FOLDER";
    case LineKind::GetFile: return "GET-FILE";
    case LineKind::MakeFolder: return "MAKE-FOLDER";
    case LineKind::PutFolder: return "PUT-FOLDER";
    case LineKind::PutFile: return "PUT-FILE";
    case LineKind::Dismount: return "DISMOUNT";
  }
  return "";
}

void PutInFileOrder(std::vector<Line>& lines) {
  // The sort has to be stable because equal ranks are common: PutFile a, GetFile b, PutFolder c
  // becomes b, a, c.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return Rank(a.Kind) < Rank(b.Kind); });
}

std::optional<std::string> FirstUnfitField(const std::vector<Line>& lines) {
  for (const Line& line : lines)
    for (const std::string& field : line.Fields)
      if (!FitsField(field)) return field;
  return std::nullopt;
}

std::string LineText(const Line& line) {
  std::string text = KindName(line.Kind);
  for (const std::string& field : line.Fields) {
    text += '|';
    text += field;
  }
  return text;
}

std::vector<std::uint8_t> FileBytes(const std::vector<std::string>& texts) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& text : texts) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

std::string ComputerName(std::string systemName) {
  if (systemName.empty()) return "KASSET";
  if (systemName.size() > kComputerNameLimit) systemName.resize(kComputerNameLimit);
  return systemName;
}

std::string HostComputerName(std::string_view hostName) {
  // Without a dot, find gives npos and the whole name is kept; a name that is empty or begins with
  // a dot gives an empty result.
  std::string name(hostName.substr(0, hostName.find('.')));
  for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (name.size() > kComputerNameLimit) name.resize(kComputerNameLimit);
  return name;
}

bool IsComputerName(std::string_view name) {
  if (name.empty() || name.size() > kComputerNameLimit) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || (byte >= 'a' && byte <= 'z') ||
           std::string_view("./\\:*?\"<>|").find(c) != std::string_view::npos;
  });
}

std::string FileName(std::string_view computer, unsigned number) {
  char digits[16];
  // The precision sets a minimum of three digits, not a limit: 7 gives "007" and 1000 gives
  // "1000".
  std::snprintf(digits, sizeof digits, "%.3u", number);
  return std::string(computer) + "." + digits;
}

std::string TemporaryName(std::string_view computer, unsigned attempt) {
  return "~" + std::string(computer) + "-" + std::to_string(attempt) + ".TMP";
}

Created CreateRequestFile(RequestFolder& folder, std::string_view computer, const std::vector<std::uint8_t>& bytes) {
  // Temporary names left by a run that ended early are passed over.
  constexpr unsigned kTemporaryAttempts = 1000;
  std::optional<std::string> temporary;
  for (unsigned attempt = 0; attempt < kTemporaryAttempts && !temporary; ++attempt) {
    std::string name = TemporaryName(computer, attempt);
    // A failed creation counts as a name clash only if the name exists; otherwise the folder
    // cannot be written and further attempts are pointless.
    if (folder.CreateNew(name, bytes))
      temporary = std::move(name);
    else if (!folder.Exists(name))
      return {};
  }
  if (!temporary) return {};
  Created created;
  for (unsigned number = 0; number < kNumberLimit; ++number) {
    created.Name = FileName(computer, number);
    if (folder.Exists(created.Name)) continue;
    const RequestFolder::Placed placed = folder.PlaceUnder(*temporary, created.Name);
    // The Exists test above only saves work; PlaceUnder decides. Taken moves on to the next
    // number, while Failed leaves the loop with Made false and the name that failed.
    if (placed == RequestFolder::Placed::Taken) continue;
    created.Made = placed == RequestFolder::Placed::Done;
    break;
  }
  // Reached after success, failure or running out of numbers, since placing may leave the
  // temporary name behind.
  folder.Remove(*temporary);
  return created;
}

}  // namespace requests
