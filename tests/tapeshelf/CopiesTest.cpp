// copies: the files of the shelf grouped by the matching rule, the files on one tape only, and
// per tape what no other tape holds.
#include <gtest/gtest.h>

#include "tests/support/Files.h"
#include "tests/support/TdrBuilder.h"
#include "tests/tapeshelf/support/CommandRun.h"

namespace {

using fixture::RunTapeshelf;
using fixture::TdrDate;
using fixture::TdrFile;
using fixture::TdrFolder;
using fixture::TdrTime;

// Runs the copies command on a shelf of three small tapes and compares its complete text output,
// then samples its JSON and CSV forms. The fixture writes the catalogues before each test, and the
// expected groups, tape counts and byte sums all follow from those six files, so a change to a
// file in SetUp must be carried into the expected tables.
class Copies : public ::testing::Test {
 protected:
  void SetUp() override {
    // A and B share WORK/PLAN.TXT; B's OLD.TXT is A's PLAN.TXT under another name; C holds
    // only copies of A's files (one stored in small letters), one of them with another date.
    fixture::TdrTape a, b, c;
    a.Root = TdrFolder("", {}, {TdrFolder("WORK", {TdrFile("PLAN.TXT", 100), TdrFile("BUDGET.XLS", 200)})});
    b.Root = TdrFolder("", {TdrFile("OLD.TXT", 100)}, {TdrFolder("WORK", {TdrFile("PLAN.TXT", 100)})});
    c.Root = TdrFolder("", {TdrFile("plan.txt", 100),
                            TdrFile("BUDGET.XLS", 200).Dated(TdrDate(2002, 1, 1), TdrTime(0, 0, 0))});
    // The expected lines name the tapes A, B and C, as the catalogue files are named here, and
    // list them in that order.
    fixture::WriteTdr(folder_.File("shelf/A.TDR"), a);
    fixture::WriteTdr(folder_.File("shelf/B.TDR"), b);
    fixture::WriteTdr(folder_.File("shelf/C.TDR"), c);
  }
  fixture::TempFolder folder_;
};

TEST_F(Copies, GroupsSingleFilesAndTapes) {
  // A group bears the number of its first file in the whole listing. A's files are 1 and 2, B's
  // OLD.TXT is 3, and C's BUDGET.XLS, the sixth file, opens group 6 because its date differs from
  // A's. With dates ignored it joins group 2, which leaves OLD.TXT as the one single file.
  const struct {
    std::vector<std::string> Options;
    std::vector<std::string> Expected;
  } cases[] = {
      {{},
       {"A:/WORK/PLAN.TXT  group 1  3 tapes", "A:/WORK/BUDGET.XLS  group 2  1 tape", "B:/OLD.TXT  group 3  1 tape",
        "B:/WORK/PLAN.TXT  group 1  3 tapes", "C:/plan.txt  group 1  3 tapes", "C:/BUDGET.XLS  group 6  1 tape"}},
      {{"--single"}, {"A:/WORK/BUDGET.XLS  group 2  1 tape", "B:/OLD.TXT  group 3  1 tape", "C:/BUDGET.XLS  group 6  1 tape"}},
      {{"--single", "--ignore-dates"}, {"B:/OLD.TXT  group 3  1 tape"}},
      {{"--tapes"},
       {"A  2 files, 300 bytes; on no other tape: 1 files, 200 bytes",
        "B  2 files, 200 bytes; on no other tape: 1 files, 100 bytes",
        "C  2 files, 300 bytes; on no other tape: 1 files, 200 bytes"}},
      {{"--tapes", "--ignore-dates"},
       {"A  2 files, 300 bytes; on no other tape: 0 files, 0 bytes  (every file has a copy elsewhere)",
        "B  2 files, 200 bytes; on no other tape: 1 files, 100 bytes",
        "C  2 files, 300 bytes; on no other tape: 0 files, 0 bytes  (every file has a copy elsewhere)"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"copies", folder_.File("shelf")};
    // The options go behind the shelf's path, while the JSON and CSV calls below put them before
    // it; both orders must work.
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const auto result = RunTapeshelf(arguments);
    EXPECT_EQ(fixture::Lines(result.Out), c.Expected) << ::testing::PrintToString(c.Options);
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
  }
  const auto json = fixture::JsonLines(RunTapeshelf({"copies", "--json", "--single", folder_.File("shelf")}).Out);
  ASSERT_EQ(json.size(), 3u);
  // Record 1 is the second single file, after A's BUDGET.XLS. Its group stays 3 although --single
  // leaves out the other groups' files.
  EXPECT_EQ(json[1].dump(), R"({"tape":"B","path":"OLD.TXT","size":100,"date":"2001-05-17T12:30:00","tapes":1,"group":3})");
  const auto csv = fixture::CsvRecords(RunTapeshelf({"copies", "--csv", "--tapes", folder_.File("shelf")}).Out);
  // Four records are the header and one for each tape, so record 2 is B.
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(csv[0], (std::vector<std::string>{"tape", "files", "bytes", "single_files", "single_bytes", "safe"}));
  EXPECT_EQ(csv[2], (std::vector<std::string>{"B", "2", "200", "1", "100", "false"}));
}

}  // namespace
