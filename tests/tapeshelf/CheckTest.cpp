// check: the files below a folder against the whole shelf: copies on several tapes, folders of
// the same name on two tapes, names in any case, a renamed file found by size, files on no
// tape, and the three formats.
#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/TdrBuilder.h"
#include "tests/tapeshelf/support/CommandRun.h"
#include "tests/tapeshelf/support/LocalTree.h"

namespace {

using fixture::RunTapeshelf;
using fixture::TdrFile;
using fixture::TdrFolder;

// Runs the check command of tapeshelf on a small local folder against a shelf of two tapes, A and
// B, and compares its text, JSON and CSV output and its exit codes. SetUp builds shelf and folder
// anew for each test, and Run adds a test's options to the fixed arguments. The local files are
// chosen so that each gives a different result: on one tape, on both, on none, or found only when
// fewer properties are compared. The separate CheckMarks test builds its own shelf for copies that
// match with a reservation.
class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both tapes have a folder WORK; all files dated 2001-05-17T12:30:00.
    fixture::TdrTape a, b;
    a.Root = TdrFolder("", {}, {TdrFolder("WORK", {TdrFile("PLAN.TXT", 100), TdrFile("BUDGET.XLS", 200)})});
    // OLDPLAN.TXT shares its 300 bytes with the local renamed.txt and nothing else, so only a
    // comparison by size pairs them.
    b.Root = TdrFolder("", {TdrFile("OLDPLAN.TXT", 300)}, {TdrFolder("WORK", {TdrFile("PLAN.TXT", 100)})});
    fixture::WriteTdr(folder_.File("shelf/A.TDR"), a);
    fixture::WriteTdr(folder_.File("shelf/B.TDR"), b);
    // sub/plan.txt agrees with PLAN.TXT in name and size but is dated 1999, so it counts as on no
    // tape until the date is left out of the comparison.
    fixture::MakeLocalTree(folder_.File("work"), {{"plan.txt", 100},
                                                  {"Budget.xls", 200},
                                                  {"renamed.txt", 300},
                                                  {"new.txt", 5},
                                                  {"sub/plan.txt", 100, 1999}});
  }
  fixture::CommandResult Run(std::vector<std::string> extra) {
    // The fixed time zone keeps the dates of the local files from depending on the machine that
    // runs the test.
    std::vector<std::string> arguments{"check", folder_.File("work"), folder_.File("shelf"), "--tz", "UTC0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunTapeshelf(arguments);
  }
  fixture::TempFolder folder_;
};

TEST_F(Check, TheTapesThatHoldEachFile) {
  // The files "on two or more" are counted in "on a tape" as well: by default 200 + 100 = 300
  // bytes are on a tape, 100 of them on two, and 300 + 5 + 100 = 405 on none. On a tape and on
  // none add up to 5 files and 705 bytes in every case, because --missing shortens the listing but
  // not the totals.
  const struct {
    std::vector<std::string> Options;
    std::vector<std::string> Expected;
  } cases[] = {
      {{},
       {"Budget.xls  A:/WORK/BUDGET.XLS", "new.txt  none", "plan.txt  A:/WORK/PLAN.TXT  B:/WORK/PLAN.TXT",
        "renamed.txt  none", "sub/plan.txt  none",
        "on a tape: 2 files, 300 bytes; on two or more: 1 files, 100 bytes; on none: 3 files, 405 bytes"}},
      {{"--missing"},
       {"new.txt  none", "renamed.txt  none", "sub/plan.txt  none",
        "on a tape: 2 files, 300 bytes; on two or more: 1 files, 100 bytes; on none: 3 files, 405 bytes"}},
      {{"--missing", "--by", "name,size"},
       {"new.txt  none", "renamed.txt  none",
        "on a tape: 3 files, 400 bytes; on two or more: 2 files, 200 bytes; on none: 2 files, 305 bytes"}},
      {{"--by", "size", "--missing"},
       {"new.txt  none",
        "on a tape: 4 files, 700 bytes; on two or more: 2 files, 200 bytes; on none: 1 files, 5 bytes"}},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.Options);
    EXPECT_EQ(fixture::Lines(result.Out), c.Expected) << ::testing::PrintToString(c.Options);
    // new.txt, with its 5 bytes, matches nothing under any of these options, so each run ends with
    // 1.
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
  }
  const auto bySize = Run({"--by", "size"});
  EXPECT_EQ(fixture::Lines(bySize.Out)[3], "renamed.txt  B:/OLDPLAN.TXT");
  // When size alone decides, a copy whose name agrees too is marked; the renamed file above gets
  // no mark.
  EXPECT_EQ(fixture::Lines(bySize.Out)[2], "plan.txt  A:/WORK/PLAN.TXT (same name)  B:/WORK/PLAN.TXT (same name)");
}

TEST_F(Check, JsonAndCsv) {
  const auto json = Run({"--json"});
  const auto objects = fixture::JsonLines(json.Out);
  // Five files and one object of totals. The check also guards the indexes used below.
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_EQ(objects[2].dump(),
            R"({"path":"plan.txt","size":100,"tapes":2,"copies":[{"tape":"A","path":"WORK/PLAN.TXT","alias":false,)"
            R"("undated":false},{"tape":"B","path":"WORK/PLAN.TXT","alias":false,"undated":false}]})");
  EXPECT_EQ(objects[5].dump(),
            R"({"files_on_tape":2,"bytes_on_tape":300,"files_on_two":1,"bytes_on_two":100,"files_on_none":3,)"
            R"("bytes_on_none":405})");
  const auto csv = fixture::CsvRecords(Run({"--csv"}).Out);
  ASSERT_EQ(csv.size(), 7u);
  // plan.txt is at 3 here but at 2 in the JSON, as one record comes before the files. Its two
  // copies share one field, parted by a semicolon, and the last six fields are empty for a file.
  EXPECT_EQ(csv[3], (std::vector<std::string>{"plan.txt", "100", "2", "A:/WORK/PLAN.TXT;B:/WORK/PLAN.TXT", "", "", "",
                                              "", "", ""}));
}

TEST_F(Check, EveryFileOnATapeAndBadInput) {
  fixture::TempFolder other;
  fixture::MakeLocalTree(other.File("held"), {{"PLAN.TXT", 100}});
  // The only file here is on both tapes, so nothing is missing and the code is 0, where the tests
  // above get 1.
  const auto held = RunTapeshelf({"check", other.File("held"), folder_.File("shelf"), "--tz", "UTC0"});
  EXPECT_EQ(held.ExitCode, 0) << held.Err;
  // The folder "nothing" is never created; bad input has its own code, 2, apart from the 1 for
  // files on no tape.
  const auto missing = RunTapeshelf({"check", other.File("nothing"), folder_.File("shelf")});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_NE(missing.Err.find("not a folder"), std::string::npos);
}

}  // namespace

namespace {

TEST(CheckMarks, AliasAndUndatedCopies) {
  fixture::TempFolder folder;
  fixture::TdrTape tape;
  // LONGRE~1.TXT has the form of a DOS short name for "Long report.txt". The second date packs
  // year 13 (1993), month 13 and day 1, which is no calendar date.
  tape.Root = fixture::TdrFolder("", {fixture::TdrFile("LONGRE~1.TXT", 10),
                                      fixture::TdrFile("OLD.DAT", 20).Dated(0x1A00 | 13 << 5 | 1, 0)});  // month 13
  fixture::WriteTdr(folder.File("shelf/T.TDR"), tape);
  // The year 1995 differs from the 1993 in the tape's date, so old.dat can match only if the
  // impossible date is not held against it.
  fixture::MakeLocalTree(folder.File("here"), {{"Long report.txt", 10}, {"old.dat", 20, 1995}});
  const auto result = fixture::RunTapeshelf({"check", folder.File("here"), folder.File("shelf"), "--tz", "UTC0"});
  EXPECT_EQ(fixture::Lines(result.Out),
            (std::vector<std::string>{"Long report.txt  T:/LONGRE~1.TXT (alias)", "old.dat  T:/OLD.DAT (undated)",
                                      "on a tape: 2 files, 30 bytes; on two or more: 0 files, 0 bytes; on none: 0 files, 0 bytes"}));
  // Alias and undated copies count as being on a tape, 10 + 20 = 30 bytes, so no file is missing.
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
}

}  // namespace
