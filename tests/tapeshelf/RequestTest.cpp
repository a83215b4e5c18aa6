// request: the request files for the Arvid software, byte by byte as the request file's
// contract gives them: one file per tape under the first free number of the computer, lines in
// the order given, items inside requested folders dropped, and every refusal before anything
// is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/support/AvtBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/TdrBuilder.h"
#include "tests/tapeshelf/support/CommandRun.h"

namespace {

using fixture::RunTapeshelf;
using fixture::TdrFile;
using fixture::TdrFolder;

// TAPE01: (root) README.TXT, DOCS/{OLD/{A.DOC}, B.DOC}, ПИСЬМА/{МАМЕ.TXT}, and two folders
// TWIN, the second holding X.TXT.
fixture::TdrTape Tape01() {
  fixture::TdrTape tape;
  // The first TWIN is empty and the second holds X.TXT, so a test can tell which of the two a path
  // reached. The Cyrillic names are given as code page 866 bytes, the form in which the request
  // lines must repeat them.
  tape.Root = TdrFolder(
      "", {TdrFile("README.TXT", 10)},
      {TdrFolder("DOCS", {TdrFile("B.DOC", 2)}, {TdrFolder("OLD", {TdrFile("A.DOC", 1)})}),
       TdrFolder("\x8F\x88\x91\x9C\x8C\x80", {TdrFile("\x8C\x80\x8C\x85.TXT", 3)}),  // ПИСЬМА/МАМЕ.TXT
       TdrFolder("TWIN"), TdrFolder("TWIN", {TdrFile("X.TXT", 4)})});
  return tape;
}

// Gives each test a new shelf of two TDR tapes and one AVT tape, and an empty request folder
// beside it. Tests call Run and then compare Written with the exact files expected.
class RequestCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::WriteTdr(folder_.File("shelf/TAPE01.TDR"), Tape01());
    fixture::TdrTape second;
    second.Root = TdrFolder("", {TdrFile("GAME.EXE", 5)});
    // The file name is in small letters, yet the command's output calls the tape TAPE02.
    fixture::WriteTdr(folder_.File("shelf/tape02.tdr"), second);
    fixture::AvtTape avt;
    avt.Root = {fixture::File("REPORT.DOC", 7)};
    // This tape serves the refusals: requests are made for TDR tapes only.
    fixture::WriteBytes(folder_.File("shelf/ARCHIVE.AVT"), fixture::BuildAvt(avt));
    // The command doesn't create this folder; it refuses to run when the folder is missing, as the
    // last test shows.
    std::filesystem::create_directories(Requests());
  }
  std::string Shelf() const { return folder_.File("shelf"); }
  std::string Requests() const { return folder_.File("requests"); }
  fixture::CommandResult Run(std::vector<std::string> extra) {
    std::vector<std::string> arguments{"request", Shelf(), "--requests", Requests(), "--computer", "COMP"};
    // The extra arguments come last, so a case that gives its own --computer overrides COMP.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunTapeshelf(arguments);
  }
  // Every file of the request folder and its bytes.
  std::map<std::string, std::string> Written() const {
    // The map sorts by file name, because a directory is read in no fixed order.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Requests()))
      files[entry.path().filename().string()] = fixture::ReadText(entry.path().string());
    return files;
  }
  fixture::TempFolder folder_;
};

TEST_F(RequestCommand, OneFilePerTapeInTheOrderGiven) {
  // Seven items become six lines: DOCS/OLD/A.DOC is dropped because DOCS/OLD is requested as a
  // whole. Small letters in a tape's or folder's name are accepted.
  const auto result = Run({"--to", "C:\\RESTORE", "--get", "TAPE01:/DOCS/B.DOC", "--get", "tape02:/GAME.EXE",
                           "--get", "TAPE01:/README.TXT", "--get", "TAPE01:/пИСЬМА", "--get", "TAPE01:/DOCS/OLD",
                           "--get", "TAPE01:/DOCS/OLD/A.DOC", "--get", "TAPE01:/TWIN"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(fixture::Lines(result.Out),
            (std::vector<std::string>{"TAPE01: " + Requests() + "/COMP.000 (5 requests)",
                                      "TAPE02: " + Requests() + "/COMP.001 (1 request)"}));
  // A line holds the kind, the parent folder with a final backslash (empty for the top folder),
  // the name and the destination, which gains its final backslash here. Names are written as the
  // tape stores them, not as typed, and lines end in CR LF. TAPE01 gets number 000 because it is
  // named first.
  const std::map<std::string, std::string> expected = {
      {"COMP.000",
       "GET-FILE|DOCS\\|B.DOC|C:\\RESTORE\\\r\n"
       "GET-FILE||README.TXT|C:\\RESTORE\\\r\n"
       "GET-FOLDER||\x8F\x88\x91\x9C\x8C\x80|C:\\RESTORE\\\r\n"
       "GET-FOLDER|DOCS\\|OLD|C:\\RESTORE\\\r\n"
       "GET-FOLDER||TWIN|C:\\RESTORE\\\r\n"},
      {"COMP.001", "GET-FILE||GAME.EXE|C:\\RESTORE\\\r\n"}};
  EXPECT_EQ(Written(), expected);
}

TEST_F(RequestCommand, TheFirstFreeNumberBesideOtherMachinesFiles) {
  // Numbers are counted for each computer alone: COMP.000 and COMP.001 are taken, while OTHER.002
  // doesn't keep COMP from using 002.
  fixture::WriteText(Requests() + "/COMP.000", "mine");
  fixture::WriteText(Requests() + "/COMP.001", "mine too");
  fixture::WriteText(Requests() + "/OTHER.002", "another machine's");
  const auto result =
      Run({"--to", "D:\\Входящие\\", "--dismount", "--get", "TAPE01:/README.TXT"});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  // The files already there must keep their contents. The destination came with its final
  // backslash, so none is added, and its Cyrillic letters turn into 866 bytes. DISMOUNT follows
  // the requests as the last line.
  const std::map<std::string, std::string> expected = {
      {"COMP.000", "mine"},
      {"COMP.001", "mine too"},
      {"OTHER.002", "another machine's"},
      {"COMP.002", "GET-FILE||README.TXT|D:\\\x82\xE5\xAE\xA4\xEF\xE9\xA8\xA5\\\r\nDISMOUNT\r\n"}};
  EXPECT_EQ(Written(), expected);
}

TEST_F(RequestCommand, ItemsFromFindsOutput) {
  fixture::TempFolder scratch;
  // One file mixes both forms of find's output, a text line with size and date behind the path and
  // a JSON object whose path has no leading slash.
  fixture::WriteText(scratch.File("found.txt"),
                     "TAPE01:/DOCS/B.DOC  2  2001-05-17T12:30:00\n"
                     "{\"tape\":\"TAPE01\",\"path\":\"README.TXT\",\"kind\":\"file\"}\n");
  const auto result = Run({"--to", "C:\\R\\", "--from", scratch.File("found.txt")});
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(Written().at("COMP.000"), "GET-FILE|DOCS\\|B.DOC|C:\\R\\\r\nGET-FILE||README.TXT|C:\\R\\\r\n");

  // find piped into request on standard input.
  std::filesystem::remove(Requests() + "/COMP.000");
  // The earlier COMP.000 had to go first: otherwise this run would take number 001 and the check
  // below would read the old file.
  const std::string program = fixture::ProgramPath("tapeshelf");
  // Single quotes keep the shell from expanding [AB].DOC and from eating the backslash of C:\R.
  const std::string command = "'" + program + "' find '[AB].DOC' '" + Shelf() + "' | '" + program + "' request '" +
                              Shelf() + "' --from - --requests '" + Requests() + "' --to 'C:\\R' --computer COMP";
  // The shell reports the status of the last command in the pipe, so a failure of find would show
  // only in the contents checked next.
  ASSERT_EQ(std::system(("(" + command + ") >/dev/null").c_str()), 0);
  EXPECT_EQ(Written().at("COMP.000"), "GET-FILE|DOCS\\|B.DOC|C:\\R\\\r\nGET-FILE|DOCS\\OLD\\|A.DOC|C:\\R\\\r\n");
}

TEST_F(RequestCommand, RefusalsWriteNothing) {
  // The first two cases put a good item before the bad one, so a command that wrote as it went
  // would leave a file behind. A bar in the destination is refused because the bar separates the
  // fields of a line.
  const struct {
    std::vector<std::string> Arguments;
    const char* Message;
  } cases[] = {
      {{"--to", "C:\\R", "--get", "TAPE01:/README.TXT", "--get", "ARCHIVE:/REPORT.DOC"}, "only TDR tapes"},
      {{"--to", "C:\\R", "--get", "TAPE01:/README.TXT", "--get", "TAPE09:/README.TXT"}, "no tape TAPE09"},
      {{"--to", "C:\\R", "--get", "TAPE01:/NOTHING.TXT"}, "no folder or file"},
      // The first TWIN is the plain name and holds no X.TXT; the second is TWIN:2.
      {{"--to", "C:\\R", "--get", "TAPE01:/TWIN/X.TXT"}, "no folder or file '/TWIN/X.TXT'"},
      {{"--to", "C:\\R", "--get", "TAPE01:/TWIN:2/X.TXT"}, "lies in the second (or a later) of twin folders"},
      {{"--to", "C:\\R", "--get", "TAPE01:/twin:2"}, "lies in the second (or a later) of twin folders"},
      {{"--to", "C:\\日本", "--get", "TAPE01:/README.TXT"}, "code page 866"},
      {{"--to", "C:\\A|B", "--get", "TAPE01:/README.TXT"}, "destination folder holds"},
      {{"--to", "C:\\R", "--computer", "MY BOX", "--get", "TAPE01:/README.TXT"}, "not a computer name"},
      {{"--to", "C:\\R", "--computer", "SIXTEEN-LETTERS-", "--get", "TAPE01:/README.TXT"}, "not a computer name"},
      {{"--to", "C:\\R", "--get", "TAPE01"}, "TAPE:/path"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.Arguments);
    EXPECT_EQ(result.ExitCode, 2) << c.Message;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    // All cases share one request folder, so a file left by one case would fail the later ones
    // too.
    EXPECT_TRUE(Written().empty()) << c.Message;
  }
  // Run isn't used here, since it would name the existing request folder.
  const auto missingFolder = RunTapeshelf({"request", Shelf(), "--requests", folder_.File("none"), "--to", "C:\\R",
                                           "--get", "TAPE01:/README.TXT"});
  EXPECT_EQ(missingFolder.ExitCode, 2);
  EXPECT_NE(missingFolder.Err.find("does not exist"), std::string::npos);
}

}  // namespace
