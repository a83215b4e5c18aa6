#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/Lookup.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32  // on Windows the file system ignores case itself and the name stays as given
TEST(ResolveFileCase, MatchesFoldersAndFileWithoutRegardToCase) {
  fixture::TempFolder folder;
  fs::create_directories(folder.File("Tapes/shelf1"));
  fs::create_directories(folder.File("Полка"));
  std::ofstream(folder.File("Tapes/shelf1/tape07.avt")) << "x";
  std::ofstream(folder.File("Tapes/shelf1/Exact.AVT")) << "x";
  std::ofstream(folder.File("Tapes/shelf1/exact.avt")) << "x";
  std::ofstream(folder.File("Tapes/shelf1/Twin.avt")) << "x";
  std::ofstream(folder.File("Tapes/shelf1/TWIN.avt")) << "x";
  std::ofstream(folder.File("Полка/ящик.avt")) << "x";
  std::ofstream(folder.File("Tapes/\x80\x91.AVT")) << "x";  // "АС.AVT" in code page 866
  std::ofstream(folder.File("Tapes/\x9F\xE9.avt")) << "x";  // "Ящ.avt" in code page 866
  fs::create_symlink("nowhere", folder.File("Tapes/Dangling"));
  const std::string base = folder.Path() + "/";
  struct Case {
    std::string Given, Want;
  } cases[] = {
      {base + "TAPES/SHELF1/TAPE07.AVT", base + "Tapes/shelf1/tape07.avt"},
      {base + "tapes//Shelf1/./TAPE07.avt", base + "Tapes//shelf1/./tape07.avt"},
      {base + "Tapes/shelf1/Exact.AVT", base + "Tapes/shelf1/Exact.AVT"},  // the exact name first
      {base + "Tapes/shelf1/EXACT.AVT", base + "Tapes/shelf1/Exact.AVT"},  // else the first in byte order
      {base + "tapes/shelf1/twin.AVT", base + "Tapes/shelf1/TWIN.avt"},
      {base + "ПОЛКА/ЯЩИК.AVT", base + "Полка/ящик.avt"},
      {base + "полка/Ящик.Avt", base + "Полка/ящик.avt"},
      // Names that are no UTF-8 are code page 866, found by its letters.
      {base + "Tapes/\xA0\xE1.avt", base + "Tapes/\x80\x91.AVT"},        // "ас.avt"
      {base + "Tapes/\x9F\x99.AVT", base + "Tapes/\x9F\xE9.avt"},        // "ЯЩ.AVT"
      {base + "Tapes/АС.AVT", base + "Tapes/АС.AVT"},                      // UTF-8 finds no 866 name
      {base + "TAPES/dangling", base + "Tapes/Dangling"},
      {base + "Tapes/Dangling", base + "Tapes/Dangling"},
      // What matches nothing is kept, and all after it; the folders before it are found.
      {base + "TAPES/SHELF1/MISSING.AVT", base + "Tapes/shelf1/MISSING.AVT"},
      {base + "TAPES/NO/SHELF1", base + "Tapes/NO/SHELF1"},
      {base + "TAPES/", base + "Tapes/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(files::ResolveFileCase(c.Given), c.Want) << c.Given;
}

TEST(ResolveFileCase, RelativeNamesResolveInTheWorkingFolder) {
  fixture::TempFolder folder;
  std::ofstream(folder.File("tape07.avt")) << "x";
  const auto saved = fs::current_path();
  fs::current_path(folder.Path());
  EXPECT_EQ(files::ResolveFileCase("TAPE07.AVT"), "tape07.avt");
  EXPECT_EQ(files::ResolveFileCase("./TAPE07.AVT"), "./tape07.avt");
  fs::current_path(saved);
}
#endif

TEST(SameFile, OneFileUnderAnyOfItsNames) {
  fixture::TempFolder folder;
  fs::create_directories(folder.File("sub"));
  std::ofstream(folder.File("sub/tape.avt")) << "x";
  std::ofstream(folder.File("sub/other.avt")) << "x";
  const std::string file = folder.File("sub/tape.avt");
  struct Case {
    std::string A, B;
    bool Same;
  } cases[] = {
      {file, file, true},
      {file, folder.File("sub/../sub/./tape.avt"), true},
      {file, folder.File("sub/other.avt"), false},
      {file, folder.File("sub/missing.avt"), false},
      {folder.File("sub/missing.avt"), folder.File("sub/missing.avt"), false},
      {folder.File("sub"), folder.File("sub/."), true},
      {file, "", false},
#ifdef _WIN32
      {file, folder.File("SUB/TAPE.AVT"), true},  // the file system ignores case
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(files::SameFile(c.A, c.B), c.Same) << c.A << " | " << c.B;

  // A relative name against the absolute one.
  const auto saved = fs::current_path();
  fs::current_path(folder.Path());
  EXPECT_TRUE(files::SameFile(std::string("sub") + fixture::kSeparator + "tape.avt", file));
  fs::current_path(saved);
}

#ifndef _WIN32
// Links need privileges that a Windows user does not have by default.
TEST(SameFile, LinksLeadToTheirFile) {
  fixture::TempFolder folder;
  std::ofstream(folder.File("tape.avt")) << "x";
  fs::create_symlink("tape.avt", folder.File("soft.avt"));
  fs::create_hard_link(folder.File("tape.avt"), folder.File("hard.avt"));
  fs::create_symlink("missing.avt", folder.File("dangling.avt"));
  EXPECT_TRUE(files::SameFile(folder.File("soft.avt"), folder.File("tape.avt")));
  EXPECT_TRUE(files::SameFile(folder.File("hard.avt"), folder.File("soft.avt")));
  EXPECT_FALSE(files::SameFile(folder.File("dangling.avt"), folder.File("missing.avt")));
}
#endif

}  // namespace
