/*
 * Checks, against real files in a temporary folder, that a path typed in the wrong case is turned
 * into the spelling found on disk, and that an existence check accepts files only. The case tests
 * are built only off Windows. Files are created before the lookup, and expected paths are compared
 * as text, so doubled slashes and "." parts must come back as given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/Files.h"
#include "tests/support/RunProgram.h"

namespace {

#ifndef _WIN32
TEST(ResolveFileCase, MatchesFoldersAndFileWithoutRegardToCase) {
  fixture::TempFolder folder;
  // Disk spellings mix cases on purpose. When the last part matches nothing, the whole path stays
  // as given: TAPES/SHELF1/MISSING.AVT keeps even its folders in capitals.
  std::filesystem::create_directories(folder.File("Tapes/shelf1"));
  std::ofstream(folder.File("Tapes/shelf1/tape07.avt")) << "x";
  std::ofstream(folder.File("Tapes/shelf1/Exact.AVT")) << "x";
  const std::string base = folder.Path() + "/";
  struct Case {
    std::string Given, Want;
  } cases[] = {
      {base + "TAPES/SHELF1/TAPE07.AVT", base + "Tapes/shelf1/tape07.avt"},
      {base + "tapes//Shelf1/./TAPE07.avt", base + "Tapes//shelf1/./tape07.avt"},
      {base + "Tapes/shelf1/Exact.AVT", base + "Tapes/shelf1/Exact.AVT"},
      {base + "TAPES/SHELF1/MISSING.AVT", base + "TAPES/SHELF1/MISSING.AVT"},
      {base + "TAPES", base + "Tapes"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(console::ResolveFileCase(c.Given), c.Want) << c.Given;
}

TEST(ResolveFileCase, RelativeNamesResolveInTheWorkingFolder) {
  fixture::TempFolder folder;
  std::ofstream(folder.File("tape07.avt")) << "x";
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  // EXPECT rather than ASSERT, so a mismatch still reaches the line that restores the working
  // folder.
  EXPECT_EQ(console::ResolveFileCase("TAPE07.AVT"), "tape07.avt");
  EXPECT_EQ(console::ResolveFileCase("./TAPE07.AVT"), "./tape07.avt");
  std::filesystem::current_path(saved);
}
#endif

TEST(Files, FileExists) {
  fixture::TempFolder folder;
  const std::string file = folder.File("present.avt");
  std::ofstream(file) << "x";
  EXPECT_TRUE(console::FileExists(file));
  {
    std::ifstream heldOpen(file);  // another reader keeps it open
    EXPECT_TRUE(console::FileExists(file));
  }
  EXPECT_FALSE(console::FileExists(folder.Path()));
  EXPECT_FALSE(console::FileExists(folder.File("absent.avt")));
  EXPECT_FALSE(console::FileExists(""));
}

}  // namespace
