#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "console/Files.h"
#include "tests/support/Files.h"

namespace {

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

TEST(Files, ReadErrorTellsWhy) {
  fixture::TempFolder folder;
  std::ofstream(folder.File("present.avt")) << "x";
  struct Case {
    std::string Name;
    int Error;
  } cases[] = {
      {folder.File("present.avt"), 0},
      {folder.Path(), EISDIR},
      {folder.File("absent.avt"), ENOENT},
      {folder.File("absent/deeper.avt"), ENOENT},
      {"", ENOENT},
  };
  for (const auto& c : cases) EXPECT_EQ(console::ReadError(c.Name), c.Error) << c.Name;
}

}  // namespace
