#include "fuzz/Seeds.h"

#include <utility>

#include "fuzz/FuzzInput.h"
#include "tests/support/TdrBuilder.h"

namespace fuzz {
namespace {

using Bytes = Seed;

// ---- TDR files ------------------------------------------------------------------------------

fixture::TdrTape BrowsedTape() {
  using fixture::TdrFile;
  using fixture::TdrFolder;
  fixture::TdrTape tape;
  tape.RecordedSeconds = 600;
  tape.Root = TdrFolder("", {TdrFile("README.TXT", 1500).Described("Read me first"),
                          TdrFile("AVD12345.LOG", 300), TdrFile("NOTES", 10)},
                     {TdrFolder("DOCS", {TdrFile("MANUAL.DOC", 2048).Described("The manual"),
                                      TdrFile("AVD12345.LOG", 100)},
                             {TdrFolder("OLD", {TdrFile("OLD.TXT", 5)})})
                          .Described("Documents"),
                      TdrFolder("PROGS", {TdrFile("RUN.EXE", 0xFFFFFFFFu)}),
                      TdrFolder("EMPTY")});
  return tape;
}

std::vector<fixture::TdrTape> Tapes() {
  using fixture::TdrFile;
  using fixture::TdrFolder;
  std::vector<fixture::TdrTape> tapes;
  tapes.push_back(BrowsedTape());

  fixture::TdrTape empty;
  tapes.push_back(empty);

  // A chain of nested folders, each with a file, and odd names.
  fixture::TdrTape deep;
  fixture::TdrFolderRow inner = TdrFolder("LEVEL9", {TdrFile("LAST.TXT", 9)});
  for (int level = 8; level >= 1; --level)
    inner = TdrFolder("LEVEL" + std::to_string(level), {TdrFile("F" + std::to_string(level) + ".TXT", 1)},
                   {inner});
  deep.Root = TdrFolder("", {TdrFile("MY FILE.TXT", 1), TdrFile("PIPE|X.TXT", 2), TdrFile("EVIL\rX", 3)},
                     {inner});
  deep.ImageLengthZero = true;
  tapes.push_back(deep);

  // A sound tape with trailing bytes and slack in the folder table.
  fixture::TdrTape slack = BrowsedTape();
  slack.TrailingBytes = 40;
  slack.DirTableSlack = 20;
  tapes.push_back(slack);

  // Damaged ones: a description outside, a file count too large, a cut image.
  fixture::TdrTape outside = BrowsedTape();
  outside.Root.Files[0].DescriptionOffset = 9999;
  tapes.push_back(outside);
  fixture::TdrTape counted = BrowsedTape();
  counted.Root.Folders[0].FileCount = 200;
  tapes.push_back(counted);
  fixture::TdrTape depths = BrowsedTape();
  depths.Root.Folders[1].Depth = 3;
  tapes.push_back(depths);
  fixture::TdrTape cut = BrowsedTape();
  cut.Damage.CutTo = 300;
  tapes.push_back(cut);
  return tapes;
}

// ---- Plugin scripts ---------------------------------------------------------------------------
// Each call as the plugin target reads it (see PluginFuzz.cpp): a call byte, then its bytes.
// A name byte of 130 names the destination folder; 200 and a text give the text.

// The first byte's bits of where Arvid runs, then the byte of its exit code after the tape.
constexpr std::uint8_t kArvidHere = 4;
constexpr std::uint8_t kRequestFolderMissing = 8;
constexpr std::uint8_t kRequestFolderAFile = 8 | 16;

constexpr std::uint8_t kDestination = 130;
constexpr std::uint8_t kTyped = 200;

InputWriter& EnterText(InputWriter& in, const std::string& dir) {
  return in.Byte(0).Byte(3).Text(dir).Byte(0);
}
InputWriter& List(InputWriter& in) { return in.Byte(1).Byte(0); }
// Copies the listed items of the mask out; the "Delayed" dialog is confirmed with the
// destination folder typed.
InputWriter& Get(InputWriter& in, std::uint8_t mask) {
  return in.Byte(2).Byte(mask).Byte(kDestination).Byte(0).Byte(0x80 | 4).Byte(kDestination);
}
InputWriter& Put(InputWriter& in, const std::string& name) {
  return in.Byte(3).Byte(1).Byte(0x20).Byte(kTyped).Text(name).Byte(1).Byte(0);
}
InputWriter& NewFolder(InputWriter& in, const std::string& name) {
  return in.Byte(4).Byte(kTyped).Text(name).Byte(1);
}
InputWriter& Requested(InputWriter& in) { return in.Byte(5).Byte(kDestination).Byte(0); }
// F2 with its menu's first line chosen: the requests are placed.
InputWriter& Place(InputWriter& in) { return in.Byte(6).Byte(0).Byte(1).Byte(0); }
InputWriter& Info(InputWriter& in) { return in.Byte(7); }

}  // namespace

std::vector<Bytes> PluginScripts() {
  const Bytes tape = fixture::BuildTdr(BrowsedTape());
  std::vector<Bytes> seeds;

  // Opened on the file: browse, record one of each request, show and place them, for each
  // place of Arvid: elsewhere with the request folder there, missing or a file; on this
  // machine ending with 0, with an error code, or never started.
  const struct {
    std::uint8_t Place;
    std::uint8_t ExitCode;
  } placings[] = {{0, 0}, {kRequestFolderMissing, 0}, {kRequestFolderAFile, 0},
                  {kArvidHere, 0}, {kArvidHere, 3}, {kArvidHere, 255}};
  for (const auto& placing : placings) {
    InputWriter onFile;
    onFile.Byte(static_cast<std::uint8_t>(1 | placing.Place)).Block(tape).Byte(placing.ExitCode);
    List(onFile);
    Info(onFile);
    EnterText(onFile, "DOCS");
    List(onFile);
    Get(onFile, 0x03);
    NewFolder(onFile, "NEWDIR");
    Put(onFile, "LOCAL.TXT");
    Requested(onFile);
    EnterText(onFile, "NEWDIR");
    List(onFile);
    Info(onFile);
    Place(onFile);
    seeds.push_back(onFile.Bytes());
  }

  // From the plugins menu: the tape list, the tape, its folders, requests left at closing.
  InputWriter fromMenu;
  fromMenu.Byte(0).Block(tape).Byte(0);
  List(fromMenu);
  EnterText(fromMenu, "FUZZ\\DOCS\\OLD");
  List(fromMenu);
  Get(fromMenu, 0x01);
  EnterText(fromMenu, "..");
  Info(fromMenu);
  fromMenu.Byte(8).Byte(1);  // closing: discard
  seeds.push_back(fromMenu.Bytes());

  // A writable tape: direct mode.
  InputWriter direct;
  direct.Byte(3).Block(tape).Byte(0);
  List(direct);
  EnterText(direct, "PROGS");
  List(direct);
  Info(direct);
  seeds.push_back(direct.Bytes());

  // Each of the other tapes opened and listed at every folder level.
  for (const fixture::TdrTape& other : Tapes()) {
    InputWriter walk;
    walk.Byte(1).Block(fixture::BuildTdr(other)).Byte(0);
    List(walk);
    for (int i = 0; i < 4; ++i) walk.Byte(0).Byte(0).Byte(static_cast<std::uint8_t>(i)).Byte(0);
    List(walk);
    seeds.push_back(walk.Bytes());
  }
  return seeds;
}

std::vector<Bytes> TdrFiles() {
  std::vector<Bytes> files;
  for (const fixture::TdrTape& tape : Tapes()) files.push_back(fixture::BuildTdr(tape));
  return files;
}

}  // namespace fuzz
