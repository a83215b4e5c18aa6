// verify: a tape folder against a folder of this machine, with each kind of difference, names
// in both cases and alphabets and as 8.3 aliases, dates at the two-second edge, and the
// refusals of bad input. Local times are set as UTC and compared with --tz UTC0.
#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/TdrBuilder.h"
#include "tests/tapeshelf/support/CommandRun.h"
#include "tests/tapeshelf/support/LocalTree.h"

namespace {

using fixture::LocalSpec;
using fixture::RunTapeshelf;
using fixture::TdrFile;
using fixture::TdrFolder;

// The bytes are the name as the tape stores it. A hex escape takes in every hex digit that
// follows, so the dot is what ends the last one; a letter such as D right after it would be
// swallowed.
const std::string kLetter866 = "\x8F\x88\x91\x9C\x8C\x8E.DOC";  // ПИСЬМО.DOC

// (root) README.TXT 1500, DOCS/{LONGRE~1.TXT 10, ПИСЬМО.DOC 20}, EMPTY/; all dated
// 2001-05-17T12:30:00.
fixture::TdrTape Tape() {
  fixture::TdrTape tape;
  // Five entries, two folders and three files, of 1500 + 10 + 20 = 1530 bytes: the totals that the
  // reports below begin with.
  tape.Root = TdrFolder("", {TdrFile("README.TXT", 1500)},
                        {TdrFolder("DOCS", {TdrFile("LONGRE~1.TXT", 10), TdrFile(kLetter866, 20)}), TdrFolder("EMPTY")});
  return tape;
}

// The restored tree that holds everything as the tape has it.
std::vector<LocalSpec> Restored() {
  // A trailing slash makes a folder. Specs without a date get one that compares equal to the
  // tape's, so a case spells out a date only where it tests one.
  return {{"readme.txt", 1500}, {"DOCS/Long report.txt", 10}, {"DOCS/письмо.doc", 20}, {"EMPTY/"}};
}

// The totals describe the tape's side, so they stay at 5 entries and 1530 bytes even when
// something is missing locally. An extra is listed but adds to the differences only with --strict.
// "Long report.txt" of 11 bytes is not accepted for LONGRE~1.TXT and gives a missing and an extra
// line, whereas письмо.doc, matched by its own name, gives a size line.
TEST(Verify, DifferencesOfEachKind) {
  const struct {
    const char* What;
    std::vector<LocalSpec> Local;
    std::vector<std::string> Arguments;  // beyond the catalogue and the folder
    std::vector<std::string> Expected;   // lines of standard output
    // 0 without differences, 1 with some; refused input ends with 2, as the last test shows.
    int Exit;
  } cases[] = {
      {"equal", Restored(), {}, {"5 entries checked, 1530 bytes, 0 differences, 0 extra"}, 0},
      {"the step before (DOS rounded up)",
       {{"README.TXT", 1500, 2001, 5, 17, 12, 29, 59}, {"DOCS/Long report.txt", 10}, {"DOCS/ПИСЬМО.DOC", 20}, {"EMPTY/"}},
       {},
       {"5 entries checked, 1530 bytes, 0 differences, 0 extra"},
       0},
      {"two seconds after",
       {{"readme.txt", 1500, 2001, 5, 17, 12, 30, 2}, {"DOCS/Long report.txt", 10}, {"DOCS/письмо.doc", 20}, {"EMPTY/"}},
       {},
       {"date  README.TXT", "5 entries checked, 1530 bytes, 1 differences, 0 extra"},
       1},
      {"dates left out",
       {{"readme.txt", 1500, 1999}, {"DOCS/Long report.txt", 10}, {"DOCS/письмо.doc", 20}, {"EMPTY/"}},
       {"--ignore-dates"},
       {"5 entries checked, 1530 bytes, 0 differences, 0 extra"},
       0},
      {"missing, size and extra",
       {{"readme.txt", 1500}, {"DOCS/Long report.txt", 10}, {"DOCS/письмо.doc", 21}, {"extra.bin", 3}},
       {},
       {"missing  EMPTY/", "extra  extra.bin", "size  DOCS/ПИСЬМО.DOC",
        "5 entries checked, 1530 bytes, 2 differences, 1 extra"},
       1},
      {"extra counts when strict",
       {{"readme.txt", 1500}, {"DOCS/Long report.txt", 10}, {"DOCS/письмо.doc", 20}, {"EMPTY/"}, {"EMPTY/new.txt"}},
       {"--strict"},
       {"extra  EMPTY/new.txt", "5 entries checked, 1530 bytes, 1 differences, 1 extra"},
       1},
      {"an alias needs equal size and date",
       {{"readme.txt", 1500}, {"DOCS/Long report.txt", 11}, {"DOCS/письмо.doc", 20}, {"EMPTY/"}},
       {},
       {"missing  DOCS/LONGRE~1.TXT", "extra  DOCS/Long report.txt",
        "5 entries checked, 1530 bytes, 1 differences, 1 extra"},
       1},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that no local file of an earlier case turns up as an extra.
    fixture::TempFolder folder;
    fixture::WriteTdr(folder.File("T1.TDR"), Tape());
    fixture::MakeLocalTree(folder.File("restored"), c.Local);
    std::vector<std::string> arguments{"verify", folder.File("T1.TDR"), folder.File("restored"), "--tz", "UTC0"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const auto result = RunTapeshelf(arguments);
    EXPECT_EQ(fixture::Lines(result.Out), c.Expected) << c.What;
    EXPECT_EQ(result.ExitCode, c.Exit) << c.What << ": " << result.Err;
  }
}

// The named folder becomes the root of the comparison: DOCS itself is not counted, which leaves 2
// entries of 10 + 20 = 30 bytes, and paths are reported without "DOCS/". Its name is found in
// either case.
TEST(Verify, FolderOfTheTapeAndOtherFormats) {
  fixture::TempFolder folder;
  fixture::WriteTdr(folder.File("T1.TDR"), Tape());
  fixture::MakeLocalTree(folder.File("docs"), {{"Long report.txt", 10}, {"письмо.doc", 21}});
  const auto json = RunTapeshelf({"verify", folder.File("T1.TDR") + ":docs", folder.File("docs"), "--tz", "UTC0", "--json"});
  // The expected vector stands in parentheses because the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(fixture::Lines(json.Out),
            (std::vector<std::string>{
                R"({"difference":"size","kind":"file","path":"ПИСЬМО.DOC","local_size":21,"tape_size":20})",
                R"({"checked":2,"bytes":30,"differences":1,"extra":0})"}));
  EXPECT_EQ(json.ExitCode, 1);
  const auto csv = RunTapeshelf({"verify", folder.File("T1.TDR") + ":DOCS", folder.File("docs"), "--tz", "UTC0", "--csv"});
  // Compared as raw text, so the CRLF line ends are checked too. Differences and summary share one
  // header of eleven columns, and each row leaves the other's columns empty: the size row ends in
  // six empty fields, the summary has seven between its first word and the count.
  EXPECT_EQ(csv.Out,
            "difference,kind,path,local_size,tape_size,local_date,tape_date,checked,bytes,differences,extra\r\n"
            "size,file,ПИСЬМО.DOC,21,20,,,,,,\r\n"
            "summary,,,,,,,2,30,1,0\r\n");
}

// Twin folders go by the names ls gives them: LETTERS, then LETTERS:2, in the folder named on
// the command line, in the report and in the local folder compared.
TEST(Verify, TwinFoldersAsTheReaderNumbersThem) {
  fixture::TdrTape tape;
  // The twins hold different files, so a mix-up shows. They are paired by numbered name and not by
  // content: B.TXT under a local LETTERS is an extra there, and A.TXT is missing. A missing folder
  // is one difference; its files get no lines of their own but still count among the 4 entries.
  tape.Root = TdrFolder("", {}, {TdrFolder("LETTERS", {TdrFile("A.TXT", 1)}), TdrFolder("LETTERS", {TdrFile("B.TXT", 2)})});
  const struct {
    const char* What;
    std::string Folder;  // of the tape, after "T1.TDR:"; empty for the root
    std::vector<LocalSpec> Local;
    std::vector<std::string> Expected;
    int Exit;
  } cases[] = {
      {"both twins", "", {{"LETTERS/A.TXT", 1}, {"LETTERS:2/B.TXT", 2}},
       {"4 entries checked, 3 bytes, 0 differences, 0 extra"}, 0},
      {"the second one missing", "", {{"letters/a.txt", 1}},
       {"missing  LETTERS:2/", "4 entries checked, 3 bytes, 1 differences, 0 extra"}, 1},
      {"the second in the first's place", "", {{"LETTERS/B.TXT", 2}},
       {"missing  LETTERS:2/", "missing  LETTERS/A.TXT", "extra  LETTERS/B.TXT",
        "4 entries checked, 3 bytes, 2 differences, 1 extra"}, 1},
      {"the second named", "letters:2", {{"B.TXT", 2}}, {"1 entries checked, 2 bytes, 0 differences, 0 extra"}, 0},
  };
  for (const auto& c : cases) {
    fixture::TempFolder folder;
    fixture::WriteTdr(folder.File("T1.TDR"), tape);
    fixture::MakeLocalTree(folder.File("restored"), c.Local);
    // The colon is added only when a folder is named; the root is asked for by the bare catalogue
    // path.
    const std::string catalogue = folder.File("T1.TDR") + (c.Folder.empty() ? "" : ":" + c.Folder);
    const auto result = RunTapeshelf({"verify", catalogue, folder.File("restored"), "--tz", "UTC0"});
    EXPECT_EQ(fixture::Lines(result.Out), c.Expected) << c.What;
    EXPECT_EQ(result.ExitCode, c.Exit) << c.What << ": " << result.Err;
  }
}

// The catalogue before ":FOLDER" is found as every command finds a named catalogue: in any
// case, and without its extension.
TEST(Verify, CatalogueIsFoundInAnyCaseAndWithoutItsExtension) {
  fixture::TdrTape tape;
  // With twins the argument holds two colons after the file name, and the part to look up is
  // LETTERS:2 as a whole. Only the second twin holds B.TXT, so a clean result proves that the
  // right one was found.
  tape.Root = TdrFolder("", {}, {TdrFolder("LETTERS", {TdrFile("A.TXT", 1)}), TdrFolder("LETTERS", {TdrFile("B.TXT", 2)})});
  fixture::TempFolder folder;
  fixture::WriteTdr(folder.File("T1.TDR"), tape);
  fixture::MakeLocalTree(folder.File("restored"), {{"B.TXT", 2}});
  for (const char* named : {"t1.tdr:LETTERS:2", "T1:letters:2", "t1:LETTERS:2"}) {
    const auto result = RunTapeshelf({"verify", folder.File(named), folder.File("restored"), "--tz", "UTC0"});
    EXPECT_EQ(fixture::Lines(result.Out), std::vector<std::string>{"1 entries checked, 2 bytes, 0 differences, 0 extra"})
        << named << ": " << result.Err;
    EXPECT_EQ(result.ExitCode, 0) << named;
  }
}

TEST(Verify, BadInputIsRefused) {
  fixture::TempFolder folder;
  fixture::WriteTdr(folder.File("T1.TDR"), Tape());
  // The local tree matches the tape in full, so each refusal comes from the one bad argument of
  // its case.
  fixture::MakeLocalTree(folder.File("restored"), Restored());
  const struct {
    std::vector<std::string> Arguments;
    const char* Message;
  } cases[] = {
      {{"verify", folder.File("T1.TDR"), folder.File("nothing")}, "not a folder that can be read"},
      {{"verify", folder.File("T1.TDR") + ":NOWHERE", folder.File("restored")}, "no folder or file 'NOWHERE'"},
      {{"verify", folder.File("NONE.TDR"), folder.File("restored")}, "NONE.TDR"},
      {{"verify", folder.File("T1.TDR"), folder.File("restored"), "--tz", "Nowhere/Atlantis"}, "unknown time zone"},
  };
  for (const auto& c : cases) {
    const auto result = RunTapeshelf(c.Arguments);
    EXPECT_EQ(result.ExitCode, 2) << c.Message;
    // Only a fragment is looked for, since the full message may hold the path of the temporary
    // folder.
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    // Nothing may reach standard output on a refusal, so a caller that reads the report does not
    // take a partial one for a result.
    EXPECT_EQ(result.Out, "") << c.Message;
  }
}

}  // namespace
