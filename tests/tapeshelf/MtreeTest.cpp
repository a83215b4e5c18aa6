// export --mtree read back by bsdtar, in an empty folder (bsdtar reads files of the listed
// names where they exist): the paths, file sizes and days it lists are those of ls -R, for a
// TDR and an AVT tape with names mtree must encode and twin folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/support/AvtBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/TdrBuilder.h"
#include "tests/tapeshelf/support/CommandRun.h"

namespace {

using fixture::TdrFile;
using fixture::TdrFolder;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The lines ls -R gives for a tape, as bsdtar -tv would list them: "d" or "-", the size of a
// file (0 for a folder), the day, and the path below the tape's top folder.
std::vector<std::string> ExpectedListing(const std::string& tape, const std::string& catalogue) {
  std::vector<std::string> lines = {"d 0 Jan 1 1970 ./" + tape};
  for (const std::string& line : fixture::Lines(fixture::RunTapeshelf({"ls", "-R", catalogue}).Out)) {
    // "kind  size  YYYY-MM-DD HH:MM:SS  path", the path of a folder with a final "/".
    std::istringstream in(line);
    std::string kind, size, day, time;
    in >> kind >> size >> day >> time;
    std::string path;
    std::getline(in, path);
    path.erase(0, path.find_first_not_of(' '));
    if (path.back() == '/') path.pop_back();
    // The N-th of twin folders, NAME:N in the path ls writes, is the folder "NAME (N)" in mtree.
    for (std::size_t at = path.find(':'); at != std::string::npos; at = path.find(':', at)) {
      const std::size_t end = std::min(path.find('/', at), path.size());
      path.replace(at, end - at, " (" + path.substr(at + 1, end - at - 1) + ")");
    }
    const int month = std::stoi(day.substr(5, 2)), date = std::stoi(day.substr(8, 2));
    lines.push_back(kind + " " + (kind == "d" ? "0" : size) + " " + kMonths[month - 1] + " " + std::to_string(date) +
                    " " + day.substr(0, 4) + " ./" + tape + "/" + path);
  }
  return lines;
}

TEST(MtreeExport, BsdtarListsWhatLsShows) {
  fixture::TempFolder folder;
  fixture::TdrTape tdr;
  tdr.Root = TdrFolder("", {TdrFile("README.TXT", 1500)},
                       {TdrFolder("\x94\x8E\x92\x8E", {TdrFile("\x8A\x90\x9B\x8C.JPG", 4096)}),  // ФОТО/КРЫМ.JPG
                        // Twin folders: the second is DOCS:2 to ls, "DOCS (2)" in the export.
                        TdrFolder("DOCS", {TdrFile("A.TXT", 2)}), TdrFolder("DOCS", {TdrFile("B.TXT", 3)})});
  fixture::WriteTdr(folder.File("shelf/TAPE01.TDR"), tdr);
  fixture::AvtTape avt;
  avt.Root = {fixture::Dir("My #1 [old] = x", {fixture::File("a*b?.txt", 7, fixture::DosTime(1999, 12, 31, 23, 59, 58))},
                           fixture::DosTime(2000, 1, 2, 3, 4, 6)),
              fixture::File("\\back\\slash", 12, fixture::DosTime(2001, 5, 17, 12, 30))};
  fixture::WriteBytes(folder.File("shelf/TAPE02.AVT"), fixture::BuildAvt(avt));
  ::setenv("TZ", "UTC0", 1);

  const std::string program = fixture::ProgramPath("tapeshelf");
  const std::string mtree = folder.File("shelf.mtree"), listing = folder.File("listing.txt");
  const std::string empty = folder.File("empty");
  ASSERT_EQ(std::system(("mkdir '" + empty + "' && '" + program + "' export --mtree '" + folder.File("shelf") +
                         "' > '" + mtree + "'")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("cd '" + empty + "' && LC_ALL=C.UTF-8 bsdtar -tvf '" + mtree + "' > '" + listing + "'").c_str()),
            0);
  std::vector<std::string> listed;
  for (const std::string& line : fixture::Lines(fixture::ReadText(listing))) {
    // "drwxr-xr-x  0 0      0           0 May 17  2001 ./TAPE01/DOCS"
    std::istringstream in(line);
    std::string mode, links, user, group, size, month, day, year;
    in >> mode >> links >> user >> group >> size >> month >> day >> year;
    std::string path;
    std::getline(in, path);
    path.erase(0, 1);
    // bsdtar shows a backslash of a name doubled.
    for (std::size_t at = path.find("\\\\"); at != std::string::npos; at = path.find("\\\\", at + 1))
      path.erase(at, 1);
    listed.push_back(std::string(mode[0] == 'd' ? "d" : "-") + " " + size + " " + month + " " + day + " " + year + " " +
                     path);
  }
  std::vector<std::string> expected = ExpectedListing("TAPE01", folder.File("shelf/TAPE01.TDR"));
  const std::vector<std::string> second = ExpectedListing("TAPE02", folder.File("shelf/TAPE02.AVT"));
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(listed, expected);
}

}  // namespace
