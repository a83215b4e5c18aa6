// The platform layer's behaviour as the plugin relies on it. These tests hold for the real
// system and for the native stand-in alike; the few that check only the stand-in say so.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <set>

#include "kasset/platform/Platform.h"
#include "tests/support/Files.h"

namespace {

using fixture::TempFolder;
namespace fs = std::filesystem;

// Lets a text be compared with what ReadWholeFile returns. That result is optional, so one
// comparison checks both that the file was read and that its bytes are right.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Quotes keep a path with spaces together as one word of a command line.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// ---- Registry ----------------------------------------------------------------------------

// Every test gets a key of its own; natively also a store file of its own.
class RegistryTest : public ::testing::Test {
 protected:
  // On Windows the tests write to the real registry, so the key itself has to keep them apart.
  // Natively the variable is set before the first access, which sends every read and write of the
  // test to a file in its own scratch folder.
  void SetUp() override {
#ifndef _WIN32
    ::setenv("KASSET_REGISTRY", scratch_.File("registry.txt").c_str(), 1);
#endif
    // The count of clock ticks becomes part of the key, so a run does not find values that an
    // earlier one wrote.
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    key_ = "Software\\KassetPlatformTests\\Run" + std::to_string(stamp);
  }
  TempFolder scratch_;
  std::string key_;
};

// The texts hold what a store kept as plain text would have to escape: quotes, a tab, an equals
// sign, a line break and bytes above 0x7F. The empty text must come back as a value that is
// present and empty, not as a missing one.
TEST_F(RegistryTest, TextValuesSurviveAnyBytes) {
  const std::string texts[] = {"C:\\Arvid\\TDR", "", "\xC0\xE1\xE2 100% \"quoted\"\t=x", "line\nnext"};
  int index = 0;
  for (const std::string& text : texts) {
    // Each text has a value name of its own, so no write can hide the loss of an earlier one.
    const std::string name = "Value" + std::to_string(index++);
    ASSERT_TRUE(platform::RegistryWriteText(key_, name, text));
    const auto value = platform::RegistryRead(key_, name);
    ASSERT_TRUE(value.has_value()) << name;
    EXPECT_EQ(value->Type, platform::RegValueType::Text);
    EXPECT_EQ(value->Data, text);
  }
}

TEST_F(RegistryTest, KeysAndNamesIgnoreCaseAndLeadingBackslash) {
  ASSERT_TRUE(platform::RegistryWriteText(key_ + "\\KASSET", "TapesDirectory", "D:\\TDR"));
  std::string other = "\\" + key_ + "\\kasset";
  // Through unsigned char, because toupper is undefined for negative values, which a plain char
  // can hold. The key read differs from the key written in case and in the leading backslash at
  // once.
  for (char& c : other) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto value = platform::RegistryRead(other, "TAPESDIRECTORY");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->Data, "D:\\TDR");
}

// Nothing is written first. A missing entry gives an empty optional, which callers can tell from a
// value whose text is empty.
TEST_F(RegistryTest, MissingKeyOrValueGivesNothing) {
  EXPECT_FALSE(platform::RegistryRead(key_ + "\\Nowhere", "Value").has_value());
  EXPECT_FALSE(platform::RegistryRead(key_, "Value").has_value());
}

TEST_F(RegistryTest, NonTextValuesKeepTheirType) {
  const struct {
    platform::RegValueType Type;
    // The length of 4 is given explicitly because the data contain zero bytes; built from the
    // literal alone, the first string would end after \x10.
    std::string Data;
  } cases[] = {
      {platform::RegValueType::Number, std::string("\x10\0\0\0", 4)},
      {platform::RegValueType::Binary, std::string("a\0b\xFF", 4)},
  };
  // Both cases use the same value name, so the second write also has to change the type from
  // Number to Binary, not just the data.
  for (const auto& sample : cases) {
    ASSERT_TRUE(platform::RegistryWrite(key_, "AddToDisksMenu", {sample.Type, sample.Data}));
    const auto value = platform::RegistryRead(key_, "AddToDisksMenu");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->Type, sample.Type);
    EXPECT_EQ(value->Data, sample.Data);
  }
  // A text written over a value of another type replaces it.
  ASSERT_TRUE(platform::RegistryWriteText(key_, "AddToDisksMenu", "1"));
  EXPECT_EQ(platform::RegistryRead(key_, "AddToDisksMenu")->Type, platform::RegValueType::Text);
}

#ifndef _WIN32
TEST_F(RegistryTest, NativeStoreIsTheFileThatTheEnvironmentNames) {
  ASSERT_TRUE(platform::RegistryWriteText(key_, "CDDrive", "E:\\"));
  EXPECT_TRUE(fs::exists(scratch_.File("registry.txt")));
  ::setenv("KASSET_REGISTRY", scratch_.File("other.txt").c_str(), 1);
  EXPECT_FALSE(platform::RegistryRead(key_, "CDDrive").has_value());
  ::setenv("KASSET_REGISTRY", scratch_.File("registry.txt").c_str(), 1);
  EXPECT_EQ(platform::RegistryRead(key_, "CDDrive")->Data, "E:\\");
}
#endif

// ---- Files and folders --------------------------------------------------------------------

TEST(PlatformFiles, CreateNewRefusesAnExistingName) {
  TempFolder scratch;
  const std::string path = scratch.File("HOST.001");
  ASSERT_TRUE(platform::CreateNewFile(path, Bytes("first")));
  // The refusal must come before anything is written: the file still holds "first" afterwards,
  // neither emptied nor replaced.
  EXPECT_FALSE(platform::CreateNewFile(path, Bytes("second")));
  EXPECT_EQ(platform::ReadWholeFile(path), Bytes("first"));

  EXPECT_TRUE(platform::RemoveFile(path));
  EXPECT_FALSE(platform::ReadWholeFile(path).has_value());
  // Removing a file that is already gone reports failure. So does creating a file below folders
  // that do not exist: they are not made on the way.
  EXPECT_FALSE(platform::RemoveFile(path));
  EXPECT_FALSE(platform::CreateNewFile(scratch.File("no/folder/HOST.002"), Bytes("x")));
}

TEST(PlatformFiles, AttributesOfFoldersFilesAndReadOnlyFiles) {
  TempFolder scratch;
  fixture::WriteText(scratch.File("plain.tdr"), "x");
  fixture::WriteText(scratch.File("locked.tdr"), "x");
  // Write permission is taken from owner, group and others alike, as a file that one of them may
  // still write is not plainly read-only.
  fs::permissions(scratch.File("locked.tdr"), fs::perms::owner_write | fs::perms::group_write |
                                                  fs::perms::others_write, fs::perm_options::remove);

  const std::uint32_t folder = platform::FileAttributes(scratch.Path());
  // Ruled out first, because bits taken from the invalid value say nothing about the folder.
  ASSERT_NE(folder, platform::kInvalidAttributes);
  EXPECT_NE(folder & platform::kAttrDirectory, 0u);
  const std::uint32_t plain = platform::FileAttributes(scratch.File("plain.tdr"));
  EXPECT_EQ(plain & (platform::kAttrDirectory | platform::kAttrReadOnly), 0u);
  EXPECT_NE(platform::FileAttributes(scratch.File("locked.tdr")) & platform::kAttrReadOnly, 0u);
  EXPECT_EQ(platform::FileAttributes(scratch.File("missing.tdr")), platform::kInvalidAttributes);
}

TEST(PlatformFiles, PathsAreFoundWithoutRegardToCase) {
  TempFolder scratch;
  fixture::WriteText(scratch.File("tapes/tape07.tdr"), "contents");
  // Combines the two differences between a host path and a native one: backslashes as separators
  // and another case, in the folder as well as in the file name.
  const std::string upper = scratch.Path() + "\\TAPES\\TAPE07.TDR";
  EXPECT_EQ(platform::ReadWholeFile(upper), Bytes("contents"));
  EXPECT_EQ(platform::FileAttributes(upper) & platform::kAttrDirectory, 0u);
  // A new file in an existing folder named in another case lands in that folder.
  ASSERT_TRUE(platform::CreateNewFile(scratch.Path() + "\\TAPES\\NEW.REQ", Bytes("r")));
  // Looks in the folder by its spelling on disk. Were a second folder TAPES made beside it on a
  // system that respects case, the file would not be found here.
  EXPECT_TRUE(fs::exists(fs::path(scratch.File("tapes")) / "NEW.REQ"));
#ifndef _WIN32
  // Names on Linux are UTF-8: Cyrillic letters are found without regard to case as well.
  fixture::WriteText(scratch.File("Полка/ящик.tdr"), "cyrillic");
  EXPECT_EQ(platform::ReadWholeFile(scratch.Path() + "\\ПОЛКА\\Ящик.TDR"), Bytes("cyrillic"));
#endif
}

// The short form of a path holds no space and names the same file as the long form; a name
// that is a valid 8.3 name stays as it is.
TEST(PlatformFiles, ShortPathsHoldNoSpaceAndNameTheSameFile) {
  TempFolder scratch;
  // The space in the folder name matters for both files: the path of HOST.000 holds one as well,
  // although the file name itself needs no shortening.
  fixture::WriteText(scratch.File("Temp Dir/Long report name.html"), "report");
  fixture::WriteText(scratch.File("Temp Dir/HOST.000"), "request");
  for (const std::string name : {"Long report name.html", "HOST.000"}) {
    const std::string path = scratch.File("Temp Dir/" + name);
    const std::string shortPath = platform::ShortPath(path);
    ASSERT_FALSE(shortPath.empty()) << path;
    EXPECT_EQ(shortPath.find(' '), std::string::npos) << shortPath;
    // Reading through the short path and getting the contents of the long one shows that both name
    // the same file, whatever the short form looks like.
    EXPECT_EQ(platform::ReadWholeFile(shortPath), Bytes(fixture::ReadText(path))) << shortPath;
    EXPECT_NE(platform::FileAttributes(shortPath), platform::kInvalidAttributes) << shortPath;
  }
  const std::string request = platform::ShortPath(scratch.File("Temp Dir/HOST.000"));
  // The last 9 characters are the separator and the 8 of HOST.000, so the name must be unchanged
  // and stand as a whole component.
  EXPECT_EQ(request.substr(request.size() - 9), std::string(1, fixture::kSeparator) + "HOST.000");
  // A file made under a folder named in short form lands in that folder.
  const std::string folder = platform::ShortPath(scratch.File("Temp Dir"));
  ASSERT_TRUE(platform::CreateNewFile(folder + fixture::kSeparator + "NEW.REQ", Bytes("r")));
  EXPECT_TRUE(fs::exists(fs::path(scratch.File("Temp Dir")) / "NEW.REQ"));
  // The folder exists and the file does not; the short form is then empty and not a guess made
  // from the long name.
  EXPECT_EQ(platform::ShortPath(scratch.File("Temp Dir/missing.txt")), "");
}

#ifndef _WIN32
// The native stand-in models a volume with short names switched off.
TEST(PlatformFiles, NativeShortNamesCanBeSwitchedOff) {
  TempFolder scratch;
  fixture::WriteText(scratch.File("Temp Dir/HOST.000"), "request");
  const std::string path = scratch.File("Temp Dir/HOST.000");
  // Taken while short names are still on. With them off, this same path must stop working, and
  // once they are on again the same short name must come back, so names do not change between
  // calls.
  const std::string shortPath = platform::ShortPath(path);
  ::setenv("KASSET_SHORT_NAMES", "off", 1);
  EXPECT_EQ(platform::ShortPath(path), "");
  EXPECT_FALSE(platform::ReadWholeFile(shortPath).has_value()) << "no short name names it";
  ::unsetenv("KASSET_SHORT_NAMES");
  EXPECT_EQ(platform::ShortPath(path), shortPath);
}
#endif

// A set, because the order in which a search returns its entries is not part of what is tested.
std::set<std::string> Names(const std::vector<FarFindData>& found) {
  std::set<std::string> names;
  for (const FarFindData& data : found) names.insert(data.cFileName);
  return names;
}

TEST(PlatformFiles, FindFilesByMaskAndAttributes) {
  TempFolder scratch;
  fixture::WriteText(scratch.File("a.tdr"), "12345");
  fixture::WriteText(scratch.File("B.TDR"), "");
  fixture::WriteText(scratch.File("c.txt"), "");
  fixture::WriteText(scratch.File("readonly.tdr"), "");
  // A folder that fits the mask. It must appear only where the allowed attributes include the
  // directory bit, which is what separates the first two cases.
  fs::create_directory(scratch.File("sub.tdr"));
  fs::permissions(scratch.File("readonly.tdr"), fs::perms::owner_write | fs::perms::group_write |
                                                    fs::perms::others_write, fs::perm_options::remove);
  const std::uint32_t files = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
                              platform::kAttrArchive;
  const std::string folder = scratch.Path() + "\\";

  // An entry is returned if its name fits the mask without regard to case and it has no attribute
  // outside Allowed. In "?.t*" the question mark stands for one character, so B.TDR and c.txt fit
  // and readonly.tdr does not.
  const struct {
    std::string Mask;
    std::uint32_t Allowed;
    std::set<std::string> Expected;
  } cases[] = {
      {"*.TDR", files, {"a.tdr", "B.TDR", "readonly.tdr"}},
      {"*.tdr", files | platform::kAttrDirectory, {"a.tdr", "B.TDR", "readonly.tdr", "sub.tdr"}},
      {"?.t*", files, {"a.tdr", "B.TDR", "c.txt"}},
      {"nothing*", files, {}},
  };
  for (const auto& sample : cases)
    EXPECT_EQ(Names(platform::FindFiles(folder + sample.Mask, sample.Allowed)), sample.Expected)
        << sample.Mask;

  const auto now = platform::SystemTimeNow();
  for (const FarFindData& data : platform::FindFiles(folder + "*.tdr", files)) {
    const std::string name = data.cFileName;
    EXPECT_EQ((data.dwFileAttributes & platform::kAttrReadOnly) != 0, name == "readonly.tdr") << name;
    const std::uint32_t size = data.nFileSizeLow;  // the record is packed: read the field by value
    EXPECT_EQ(size, name == "a.tdr" ? 5u : 0u) << name;
    // The time comes in two 32-bit halves. The high one is widened before the shift, as shifting a
    // 32-bit value by 32 is undefined.
    const std::uint64_t written =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // File times count units of 100 nanoseconds, 10000000 to the second, so the limit is one hour.
    // The smaller value is subtracted from the larger because an unsigned difference would wrap if
    // the file's time were slightly ahead of the clock.
    EXPECT_LT(now > written ? now - written : written - now, 3600ull * 10000000ull) << name;
  }
  EXPECT_TRUE(platform::FindFiles(scratch.File("missing") + "\\*.TDR", files).empty());
}

TEST(PlatformFiles, SystemFolderAndNameQueries) {
  EXPECT_EQ(platform::ShortPath("Q:\\no\\such\\path\\anywhere.tdr"), "");
  const std::string temp = platform::TempFolder();
  ASSERT_FALSE(temp.empty());
  // The final separator is part of the result, so a file name can be appended directly.
  EXPECT_TRUE(temp.back() == '\\' || temp.back() == '/');
  EXPECT_FALSE(platform::CurrentFolder().empty());
  const std::string computer = platform::ComputerName();
  // 15 characters is the limit of a NetBIOS computer name, and such a name has no lower-case
  // letters.
  EXPECT_LE(computer.size(), 15u);
  for (char c : computer) EXPECT_FALSE(c >= 'a' && c <= 'z') << computer;
}

// ---- Time ------------------------------------------------------------------------------

TEST(PlatformTime, DosDateAndTimeConvertAsTheyStand) {
  // A DOS date packs the year since 1980 from bit 9, the month from bit 5 and the day below; a
  // time packs the hour from bit 11, the minute from bit 5 and half the seconds. So 12381 = 24*512
  // + 2*32 + 29 is 2004-02-29, and a seconds field of 30 means 60 and is refused. Day 30 of
  // February fits the field, so the calendar has to be checked too. No time zone is applied: the
  // first case is exactly 138426 days after 1601.
  const struct {
    std::uint16_t Date, Time;
    std::optional<std::uint64_t> Expected;
  } cases[] = {
      {0x0021, 0x0000, 119600064000000000ull},   // 1980-01-01 00:00:00
      {12381, 28093, 127225359580000000ull},     // 2004-02-29 13:45:58
      {65439, 49021, 159992927980000000ull},     // 2107-12-31 23:59:58
      {0x0001, 0x0000, std::nullopt},            // month 0
      {0x01A1, 0x0000, std::nullopt},            // month 13
      {0x0020, 0x0000, std::nullopt},            // day 0
      {(21 << 9) | (2 << 5) | 30, 0, std::nullopt},  // 2001-02-30
      {0x0021, 24 << 11, std::nullopt},          // hour 24
      {0x0021, 60 << 5, std::nullopt},           // minute 60
      {0x0021, 30, std::nullopt},                // second 60
  };
  for (const auto& sample : cases)
    EXPECT_EQ(platform::DosToFileTime(sample.Date, sample.Time), sample.Expected)
        << std::hex << sample.Date << " " << sample.Time;
}

TEST(PlatformTime, SystemTimeIsNow) {
  // A lower bound that catches a wrong unit or starting year: a count of seconds since 1970, for
  // example, would be far below it.
  const std::uint64_t year2020 = 132223104000000000ull;  // 2020-01-01
  EXPECT_GT(platform::SystemTimeNow(), year2020);
}

// ---- Processes -------------------------------------------------------------------------

std::string Child() { return Quoted(fixture::ProgramPath("kasset_platform_child")); }

TEST(PlatformProcess, ExitCodesComeBack) {
  // The codes end at 255 because a process on a POSIX system passes back 8 bits of its exit code.
  // Code 0 is compared like the rest, so a program that did not start cannot pass for one that
  // succeeded.
  for (std::uint32_t code : {0u, 1u, 3u, 42u, 255u})
    EXPECT_EQ(platform::RunProcess(Child() + " " + std::to_string(code), ""), code);
}

TEST(PlatformProcess, ProgramsThatCannotStartGiveNothing) {
  TempFolder scratch;
  fixture::WriteText(scratch.File("notaprogram.exe"), "plain text");
  // Four ways to fail: a name found nowhere, a full path without a file, a file that exists but is
  // no program, and an empty line. Each gives no value, so the caller can tell a failed start from
  // a program that ran and returned an error code.
  const std::string lines[] = {
      "kasset-no-such-program-anywhere 1",
      Quoted(scratch.File("missing.exe")) + " 1",
      Quoted(scratch.File("notaprogram.exe")) + " 1",
      "",
  };
  for (const std::string& line : lines) EXPECT_FALSE(platform::RunProcess(line, "").has_value()) << line;
  // The program itself is good here; the missing working folder alone must prevent the start, and
  // the program may not run in some other folder instead.
  EXPECT_FALSE(platform::RunProcess(Child() + " 0", scratch.File("no-such-folder")).has_value());
}

TEST(PlatformProcess, RunsInTheWorkingFolderWithArgumentsSplitAsOnWindows) {
  TempFolder scratch;
  // The line holds the cases where splitting is easy to get wrong: a quoted argument with a space,
  // a backslash that stays because no quote follows it, escaped quotes that become part of the
  // argument, and an empty argument that must not vanish.
  const auto code = platform::RunProcess(Child() + R"( 7 out.txt "two words" back\slash say\"hi\" "")",
                                         scratch.Path());
  ASSERT_EQ(code, 7u);
  // The child was given the bare name out.txt, so finding its report in the scratch folder already
  // shows where it ran.
  const std::string report = fixture::ReadText(scratch.File("out.txt"));
  const std::size_t firstLine = report.find('\n');
  ASSERT_NE(firstLine, std::string::npos);
  // Compared as folders and not as text, since the system may report the same folder under another
  // spelling, for instance through a symbolic link.
  EXPECT_TRUE(fs::equivalent(report.substr(0, firstLine), scratch.Path())) << report;
  // The last of the two closing line breaks belongs to the empty argument, which the child writes
  // as an empty line.
  EXPECT_EQ(report.substr(firstLine + 1), "two words\nback\\slash\nsay\"hi\"\n\n");
}

// ---- Code pages ------------------------------------------------------------------------

// The Cyrillic letters: OEM 866 bytes and the ANSI 1251 bytes of the same letters.
std::pair<std::string, std::string> CyrillicAlphabets() {
  // Both strings list the letters in the same order, so position i means the same letter in each.
  // In 866 the small letters are split: 48 codes from 0x80 cover the 32 capitals and the first 16
  // small ones, and the other 16 start at 0xE0. In 1251 the same 64 letters lie in one run from
  // 0xC0. Ё and ё stand outside these runs in both.
  std::string oem, ansi;
  for (int i = 0; i < 48; ++i) oem += static_cast<char>(0x80 + i);       // А ... Я, а ... п
  for (int i = 0; i < 16; ++i) oem += static_cast<char>(0xE0 + i);       // р ... я
  oem += "\xF0\xF1";                                                     // Ё ё
  for (int i = 0; i < 64; ++i) ansi += static_cast<char>(0xC0 + i);      // А ... я
  ansi += "\xA8\xB8";                                                    // Ё ё
  return {oem, ansi};
}

// On Windows the conversions depend on the system's own code pages, so the expected bytes hold
// only for 1251 and 866 and the tests are skipped elsewhere. Natively the answer is fixed, as no
// system setting decides it.
bool RussianCodePages() {
#ifdef _WIN32
  return ::GetACP() == 1251 && ::GetOEMCP() == 866;
#else
  return true;
#endif
}

TEST(PlatformCodePages, CyrillicLettersRoundTrip) {
  if (!RussianCodePages()) GTEST_SKIP() << "the system's code pages are not 1251 and 866";
  const auto [oem, ansi] = CyrillicAlphabets();
  // Added to both alphabets to show that ASCII passes through unchanged, including the backslash
  // and the signs that paths contain.
  const std::string ascii = "TAPE07 \\DOCS\\README.TXT 0123456789 ~!@#$%^&*()";
  EXPECT_EQ(platform::OemToAnsiText(oem + ascii), ansi + ascii);
  EXPECT_EQ(platform::AnsiToOemText(ansi + ascii), oem + ascii);
  EXPECT_EQ(platform::OemToAnsiText(""), "");
  // Box-drawing lines have no ANSI counterpart: they become similar signs.
  EXPECT_EQ(platform::OemToAnsiText("\xC4\xCD\xC5"), "-=+");
}

TEST(PlatformCodePages, AnsiUpperFollowsTheAnsiCaseRules) {
  if (!RussianCodePages()) GTEST_SKIP() << "the system's code pages are not 1251 and 866";
  // No single offset covers these pairs. The letters from 0xE0 lie 0x20 above their capitals,
  // 0xB8, 0xBA and 0xBF lie 0x10 above theirs, and 0xB3 and 0xA2 just 1 above. Text that is
  // already upper case must come back as it is.
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"tape07.tdr", "TAPE07.TDR"},
      {"\xE0\xE1\xE2\xFE\xFF", "\xC0\xC1\xC2\xDE\xDF"},  // а б в ю я
      {"\xB8\xA8", "\xA8\xA8"},                          // ё Ё
      {"\xC0\xC1 123 _-.", "\xC0\xC1 123 _-."},          // already upper, digits, signs
      {"\xBA\xBF\xB3\xA2", "\xAA\xAF\xB2\xA1"},          // є ї і ў
  };
  for (const auto& sample : cases) EXPECT_EQ(platform::AnsiUpper(sample.Text), sample.Expected) << sample.Text;
}

// ---- The native console stand-in -------------------------------------------------------

#ifndef _WIN32
TEST(PlatformConsole, NativeConsoleKeepsTheTitleAndLogsEveryChange) {
  TempFolder scratch;
  const std::string log = scratch.File("console.log");
  ::setenv("KASSET_CONSOLE_LOG", log.c_str(), 1);
  // Kept so that the title can be put back at the end. Putting it back is a change like any other
  // and has its own line in the log.
  const std::string before = platform::ConsoleTitle();
  platform::SetConsoleTitleText("Arvid is working");
  EXPECT_EQ(platform::ConsoleTitle(), "Arvid is working");
  const auto buffer = platform::ConsoleBuffer();
  ASSERT_TRUE(buffer.has_value());
  if (!::isatty(STDOUT_FILENO)) {
    EXPECT_EQ(buffer->Width, 80);
    EXPECT_EQ(buffer->Height, 25);
  }
  EXPECT_EQ(buffer->Attributes, 7);
  platform::MoveConsoleCursor(0, 0);
  // 2000 is 80 times 25, a complete screen of that size. The zero character is logged as the
  // number 0.
  platform::FillConsole('\0', 7, 2000);
  platform::SetConsoleTitleText(before);
  ::unsetenv("KASSET_CONSOLE_LOG");
  // The log has one line per change, in the order of the calls. Reading the title or the buffer
  // leaves no line, so the comparison also shows that the queries change nothing.
  EXPECT_EQ(fixture::ReadText(log), "title Arvid is working\ncursor 0 0\nfill 0 7 2000\ntitle " + before + "\n");
}
#endif

}  // namespace
