/*
 * Builds small tape catalogues in memory and writes the chosen one as a TDR file. Each recipe
 * nests File and Folder rows into a fresh TdrTape and leaves what it does not set at the builder's
 * defaults. WriteTape picks the recipe, may alter its copy, has fixture::WriteTdr write it and
 * only then sets the read-only attribute.
 */
#include "tests/kasset/scenarios/ScenarioTapes.h"

#include <filesystem>

#include "tests/kasset/scenarios/ScenarioFixture.h"

namespace scenario {
namespace {

using fixture::TdrFileRow;
using fixture::TdrFolderRow;
using fixture::TdrTape;

TdrFileRow File(const std::string& name, std::uint32_t size,
                std::optional<std::string> description = std::nullopt) {
  TdrFileRow file;
  file.Name = name;
  file.Size = size;
  file.Description = std::move(description);
  return file;
}

// Files come before subfolders, so a folder with a description but no subfolders must still pass
// an empty list for them.
TdrFolderRow Folder(const std::string& name, std::vector<TdrFileRow> files,
                    std::vector<TdrFolderRow> folders = {},
                    std::optional<std::string> description = std::nullopt) {
  TdrFolderRow folder;
  folder.Name = name;
  folder.Files = std::move(files);
  folder.Folders = std::move(folders);
  folder.Description = std::move(description);
  return folder;
}

// RUN.EXE fills the tape up to 3,686,400 KB used in 3600 seconds: 1024 KB a second, so the
// 10,800 seconds left hold 10,800 MB more.
constexpr std::uint32_t kOthersOfTape07 = 1500 + 10 + 300 + 2048 + 100 + 5;
// The other files add up to 3,963 bytes, which leaves 3,774,869,637 for RUN.EXE. The unsigned
// factors matter: the product, 3,774,873,600, fits 32 bits unsigned but not a signed int. A file
// added to Tape07 or resized there must be counted in kOthersOfTape07 too.
constexpr std::uint32_t kRunExeSize = 3686400u * 1024u - kOthersOfTape07;

TdrTape Tape07() {
  TdrTape tape;
  tape.Format = 4;
  tape.TapeSeconds = 14400;
  tape.RecordedSeconds = 3600;
  TdrFileRow readme = File("README.TXT", Tape07Readme::Size, "Read me first");
  readme.Date = Tape07Readme::Date;
  readme.Time = Tape07Readme::Time;
  tape.Root.Files = {readme, File("AVD12345.LOG", 300), File("NOTES", 10)};
  tape.Root.Folders = {
      Folder("DOCS", {File("MANUAL.DOC", 2048, "The manual"), File("AVD12345.LOG", 100)},
             {Folder("OLD", {File("OLD.TXT", 5)})}, "Documents"),
      Folder("PROGS", {File("RUN.EXE", kRunExeSize)}),
  };
  return tape;
}

TdrTape Tape08() {
  TdrTape tape;
  tape.Root.Files = {File("A.TXT", 1)};
  tape.Root.Folders = {Folder("DOCS", {File("B.TXT", 2)})};
  return tape;
}

TdrTape Direct() {
  TdrTape tape;
  tape.Root.Folders = {Folder("DOCS", {File("README.TXT", 7, "Direct readme")})};
  return tape;
}

TdrTape Hostile() {
  TdrTape tape;
  tape.Root.Files = {File("EVIL\rX.TXT", 1), File("PIPE|X.TXT", 2), File("GOOD.TXT", 3)};
  return tape;
}

// A path cut at its first space goes wrong in two ways here: "MY DIR" becomes "MY", which exists
// and holds B.TXT instead of A.TXT, while "ONLY ONE" becomes "ONLY", which does not exist.
TdrTape Spaced() {
  TdrTape tape;
  tape.Root.Folders = {
      Folder("MY DIR", {File("A.TXT", 1)}, {Folder("SUB", {File("S.TXT", 1)})}),
      Folder("MY", {File("B.TXT", 1)}),
      Folder("ONLY ONE", {File("C.TXT", 1)}, {Folder("SUB DIR", {File("D.TXT", 1)})}),
  };
  return tape;
}

}  // namespace

std::string WriteTape(const std::string& tapesFolder, const std::string& fileName, Tape tape) {
  TdrTape description;
  bool readOnly = true;
  switch (tape) {
    case Tape::Tape07: description = Tape07(); break;
    case Tape::Tape08: description = Tape08(); break;
    case Tape::Direct:
      description = Direct();
      readOnly = false;
      break;
    case Tape::Hostile: description = Hostile(); break;
    case Tape::Spaced: description = Spaced(); break;
    case Tape::Damaged:
      description = Tape08();
      description.Damage.CutTo = 150;  // the file table runs past the end of the file
      break;
  }
  std::string path = JoinPath(tapesFolder, fileName);
  fixture::WriteTdr(path, description);
  // Set after the writing, because a read-only file could not be opened for it.
  if (readOnly) SetReadOnly(path, true);
  return path;
}

}  // namespace scenario
