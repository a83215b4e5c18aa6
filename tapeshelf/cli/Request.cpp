// request PATH... --get TAPE:/path --requests FOLDER --to DEST: the request files the plugin
// writes when the Arvid software runs on another machine, one per tape. Every item and field
// is checked before anything is written, so that a refusal writes no file at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "requests/RequestFile.h"
#include "tapeshelf/cli/RestoreCommands.h"
#include "tapeshelf/engine/Catalogue.h"
#include "tapeshelf/engine/Unicode.h"
#include "text/CodePages.h"

namespace tapeshelf::cli {

namespace {

// An item as given: its text (for messages), the tape's name and the path inside the tape.
struct Item {
  std::string Given;
  std::string Tape;
  std::string Path;
};

// A refusal: the message goes to standard error, nothing is written.
struct Refusal {
  std::string Subject, Reason;
};

Item ParseItem(const std::string& given) {
  std::size_t colon = given.find(":/");
  if (colon == std::string::npos) colon = given.find(':');
  if (colon == std::string::npos || colon == 0)
    throw Refusal{given, "not an item of the form TAPE:/path"};
  return {given, given.substr(0, colon), given.substr(colon + 1)};
}

// The items of find's output: the TAPE:/path that begins each text line (up to the first two
// spaces), or the tape and path of each JSON Lines object.
void ReadItems(std::istream& in, const std::string& source, std::vector<Item>& items) {
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '{') {
      const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
      if (!object.is_object() || !object.contains("tape") || !object.contains("path") ||
          !object["tape"].is_string() || !object["path"].is_string())
        throw Refusal{source + ":" + std::to_string(number), "a JSON line without \"tape\" and \"path\""};
      const std::string tape = object["tape"], path = object["path"];
      items.push_back({tape + ":/" + path, tape, "/" + path});
      continue;
    }
    items.push_back(ParseItem(line.substr(0, line.find("  "))));
  }
}

// The request folder through the system's calls: the file is written whole under a temporary
// name, and linked to its final name only while that name is free.
class SystemRequestFolder : public requests::RequestFolder {
 public:
  explicit SystemRequestFolder(std::string folder) : folder_(std::move(folder)) {}
  bool Exists(const std::string& name) override {
    struct stat info;
    return ::lstat(Path(name).c_str(), &info) == 0;
  }
  bool CreateNew(const std::string& name, const std::vector<std::uint8_t>& bytes) override {
    const std::string path = Path(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      fault_ = std::strerror(errno);
      return false;
    }
    std::size_t done = 0;
    bool good = true;
    while (good && done < bytes.size()) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      good = wrote > 0;
      if (good) done += static_cast<std::size_t>(wrote);
    }
    good = good && ::fsync(fd) == 0;
    if (!good) fault_ = std::strerror(errno);
    good = ::close(fd) == 0 && good;
    if (!good) ::unlink(path.c_str());
    return good;
  }
  Placed PlaceUnder(const std::string& temporary, const std::string& name) override {
    if (::link(Path(temporary).c_str(), Path(name).c_str()) == 0) return Placed::Done;
    if (errno == EEXIST) return Placed::Taken;
    fault_ = std::strerror(errno);
    return Placed::Failed;
  }
  void Remove(const std::string& name) override { ::unlink(Path(name).c_str()); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  const std::string& Fault() const { return fault_; }

 private:
  std::string folder_;
  std::string fault_ = "cannot be written";
};

std::string ComputerOf(const CommandLine& line) {
  if (line.Restore.Computer) {
    std::string name = UpperCaseUtf8(*line.Restore.Computer);
    if (!requests::IsComputerName(name))
      throw Refusal{"--computer " + *line.Restore.Computer,
                    "not a computer name the plugin could have (1 to 15 letters, digits or -_ and the like, "
                    "no space, dot or \\/:*?\"<>|)"};
    return name;
  }
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return requests::ComputerName(requests::HostComputerName(host));
}

// The destination as the Arvid machine sees it, in 866 with a final "\".
std::string DestinationOf(const std::string& given) {
  std::optional<std::string> oem = text::FromUtf8(given, text::kOem866);
  if (!oem) throw Refusal{"--to " + given, "holds a character that code page 866 has not"};
  if (oem->empty() || oem->back() != '\\') *oem += '\\';
  if (!requests::FitsField(*oem))
    throw Refusal{"--to " + given, "the destination folder holds \"|\" or a control character"};
  return *oem;
}

// True when the entry or one of its folders is the second or a later twin folder (NAME:N in a
// path): a request line names a folder by its plain name, which the Arvid side takes as the
// first of the twins, so nothing in a later twin can be asked for.
bool InLaterTwin(const Tape& tape, std::uint32_t index) {
  if (tape.Twins.empty()) return false;
  for (std::uint32_t at = index; at != kTapeRoot; at = tape.Entries[at].Parent)
    if (tape.Twin(at) > 1) return true;
  return false;
}

struct TapeRequests {
  const Tape* Of;
  std::vector<std::uint32_t> Entries;  // in the order given
};

}  // namespace

int RunRequest(const CommandLine& line, Console& console) {
  try {
    const RestoreOptions& o = line.Restore;
    std::vector<Item> items;
    for (const std::string& given : o.Gets) items.push_back(ParseItem(given));
    if (o.From) {
      if (*o.From == "-") {
        ReadItems(std::cin, "standard input", items);
      } else {
        std::ifstream in(*o.From, std::ios::binary);
        if (!in) throw Refusal{*o.From, std::strerror(errno)};
        ReadItems(in, *o.From, items);
      }
    }
    if (items.empty()) throw Refusal{"request", "no item to request"};
    const std::string destination = DestinationOf(o.Destination);
    const std::string computer = ComputerOf(line);
    struct stat info;
    if (::stat(o.RequestFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      throw Refusal{o.RequestFolder, "the request folder does not exist"};

    // The tapes the items name, each read once; the first catalogue of a name counts.
    const ShelfScan scan = ScanShelf(line.Paths);
    if (ReportScanFaults(scan, console)) return kExitTrouble;
    std::map<std::string, std::string> catalogues;
    for (const std::string& path : scan.Catalogues) catalogues.emplace(UpperCaseUtf8(TapeNameOf(path)), path);
    std::map<std::string, Tape> tapes;
    std::vector<TapeRequests> perTape;
    std::map<std::string, std::size_t> tapeIndex;
    for (const Item& item : items) {
      const std::string key = UpperCaseUtf8(item.Tape);
      const auto catalogue = catalogues.find(key);
      if (catalogue == catalogues.end()) throw Refusal{item.Given, "no tape " + item.Tape + " on the shelf"};
      auto loaded = tapes.find(key);
      if (loaded == tapes.end()) {
        std::string fault;
        std::optional<Tape> tape = LoadCatalogue(catalogue->second, fault);
        if (!tape) throw Refusal{catalogue->second, fault};
        loaded = tapes.emplace(key, std::move(*tape)).first;
        tapeIndex.emplace(key, perTape.size());
        perTape.push_back({&loaded->second, {}});
      }
      const Tape& tape = loaded->second;
      if (tape.Format != CatalogueFormat::Tdr)
        throw Refusal{item.Given, "only TDR tapes take requests; " + tape.Name + " is an AVT catalogue"};
      const std::optional<std::uint32_t> entry = FindEntry(tape, item.Path);
      if (!entry) throw Refusal{item.Given, "no folder or file '" + item.Path + "' on tape " + tape.Name};
      if (*entry == kTapeRoot) throw Refusal{item.Given, "the tape's root cannot be requested; name its folders"};
      if (InLaterTwin(tape, *entry))
        throw Refusal{item.Given,
                      "is or lies in the second (or a later) of twin folders of one name; a request line can name "
                      "only the first of them"};
      perTape[tapeIndex[key]].Entries.push_back(*entry);
    }

    // The lines of each tape, the fields tested; items inside a requested folder go.
    std::vector<std::vector<requests::Line>> files;
    for (const TapeRequests& requested : perTape) {
      const Tape& tape = *requested.Of;
      const std::set<std::uint32_t> folders(requested.Entries.begin(), requested.Entries.end());
      std::vector<requests::Line> lines;
      for (const std::uint32_t index : requested.Entries) {
        bool inside = false;
        for (std::uint32_t at = tape.Entries[index].Parent; at != kTapeRoot && !inside; at = tape.Entries[at].Parent)
          inside = folders.count(at) != 0;
        if (inside) continue;
        const Entry& e = tape.Entries[index];
        std::string folder = e.Parent == kTapeRoot ? std::string() : tape.StoredPath(e.Parent) + "\\";
        std::replace(folder.begin(), folder.end(), '/', '\\');
        const std::string name(tape.EntryName(e));
        const std::string shown = tape.Name + ":/" + tape.Utf8(tape.StoredPath(index));
        if (!requests::FitsField(folder)) throw Refusal{shown, "the tape folder holds \"|\" or a control byte"};
        if (!requests::FitsField(name)) throw Refusal{shown, "the name holds \"|\" or a control byte"};
        lines.push_back({e.Kind == EntryKind::Folder ? requests::LineKind::GetFolder : requests::LineKind::GetFile,
                         {folder, name, destination}});
      }
      if (o.Dismount) lines.push_back({requests::LineKind::Dismount, {}});
      requests::PutInFileOrder(lines);
      files.push_back(std::move(lines));
    }

    SystemRequestFolder folder(o.RequestFolder);
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::vector<std::string> texts;
      for (const requests::Line& l : files[i]) texts.push_back(requests::LineText(l));
      const requests::Created created =
          requests::CreateRequestFile(folder, computer, requests::FileBytes(texts));
      if (!created.Made) {
        console.Err(FaultLine(created.Name.empty() ? o.RequestFolder : folder.Path(created.Name),
                              "cannot write the request file: " + folder.Fault()));
        return kExitTrouble;
      }
      const std::size_t count = files[i].size() - (o.Dismount ? 1 : 0);
      console.Out(perTape[i].Of->Name + ": " + folder.Path(created.Name) + " (" + std::to_string(count) +
                  (count == 1 ? " request)\n" : " requests)\n"));
    }
  } catch (const Refusal& refusal) {
    console.Err(FaultLine(refusal.Subject, refusal.Reason));
    return kExitTrouble;
  }
  return console.Good() ? kExitDone : kExitTrouble;
}

}  // namespace tapeshelf::cli
