// Reading the configuration file: derived names, line syntax, every key and the comment
// field of the area boxes.
#include <gtest/gtest.h>

#include <string>

#include "tapcat/Config.h"

namespace tapcat {
namespace {

Settings Parse(std::string_view text) {
  Settings settings = DeriveNames("TAPE7");
  ConfigurationParser parser(settings);
  parser.Feed(text);
  parser.Finish();
  return settings;
}

TEST(SplitPath, SeparatesDirectoryBaseNameAndExtension) {
  struct Case {
    const char* name;
    const char* directory;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"LISTS\\TAPE7", "LISTS\\", "TAPE7", ""},
      {"TAPE7.CFG", "", "TAPE7", ".CFG"},
      {"C:\\A.B\\LIST", "C:\\A.B\\", "LIST", ""},  // a dot in the directory is no extension
      {"C:LIST.INI", "C:", "LIST", ".INI"},
      {"lists/tape7", "lists/", "tape7", ""},
      {"lists.d/tape7.ini", "lists.d/", "tape7", ".ini"},
      {"a.b.c", "", "a.b", ".c"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.name);
    EXPECT_EQ(parts.Directory, c.directory) << c.name;
    EXPECT_EQ(parts.BaseName, c.base) << c.name;
    EXPECT_EQ(parts.Extension, c.extension) << c.name;
  }
}

TEST(DeriveNames, DefaultsFollowTheConfigurationName) {
  struct Case {
    const char* argument;
    const char* ini;
    const char* avt;
    const char* txt;
  };
  const Case cases[] = {
      {"LISTS\\TAPE7", "LISTS\\TAPE7.Ini", "LISTS\\TAPE7.Avt", "LISTS\\TAPE7.Txt"},
      {"TAPE7.CFG", "TAPE7.CFG", "TAPE7.Avt", "TAPE7.Txt"},
      {"C:\\A.B\\LIST", "C:\\A.B\\LIST.Ini", "C:\\A.B\\LIST.Avt", "C:\\A.B\\LIST.Txt"},
      {"lists/tape7", "lists/tape7.Ini", "lists/tape7.Avt", "lists/tape7.Txt"},
  };
  for (const Case& c : cases) {
    const Settings s = DeriveNames(c.argument);
    EXPECT_EQ(s.IniName, c.ini);
    EXPECT_EQ(s.FileName, c.avt);
    EXPECT_EQ(s.OutFile, c.txt);
  }
  const Settings s = DeriveNames("LISTS\\TAPE7");
  EXPECT_EQ(s.Title, "LISTS\\TAPE7.Tit");
  EXPECT_EQ(s.NewFile, "LISTS\\TAPE7.New");
  EXPECT_EQ(DeriveNames(std::string(300, 'x')).IniName.size(), 255u);
}

TEST(ReadConfiguration, DefaultsWithoutAnyKey) {
  const Settings s = Parse("; nothing but a comment\r\n");
  EXPECT_TRUE(s.ShowDots);
  EXPECT_FALSE(s.IncludeDirs);
  EXPECT_FALSE(s.SplitDesc);
  EXPECT_FALSE(s.PreserveCase);
  EXPECT_TRUE(s.Statistics);
  EXPECT_EQ(s.NewDays, 30);
  EXPECT_EQ(s.MaxNameLen, 12);
  EXPECT_EQ(s.Comment, "");
  EXPECT_EQ(s.FileName, "TAPE7.Avt");
  EXPECT_TRUE(s.Areas.empty());
}

TEST(ReadConfiguration, YesNoValues) {
  const std::pair<const char*, bool> cases[] = {
      {"SHOWDOTS no", false},   {"SHOWDOTS", false},      {"SHOWDOTS maybe", false},
      {"ShowDots Yes", true},   {"SHOWDOTS = yes", true}, {"showdots: YES", true},
      {"SHOWDOTS=yes", true},   // not the key SHOWDOTS: the default stays
      {"SHOWDOTS yesterday", false},
  };
  for (const auto& [line, expected] : cases)
    EXPECT_EQ(Parse(std::string(line) + "\r\n").ShowDots, expected) << line;
  const Settings s = Parse("INCLUDEDIRS yes\rSPLITDESC yes\rPRESERVECASE yes\rSTATISTICS no\r");
  EXPECT_TRUE(s.IncludeDirs);
  EXPECT_TRUE(s.SplitDesc);
  EXPECT_TRUE(s.PreserveCase);
  EXPECT_FALSE(s.Statistics);
}

TEST(ReadConfiguration, ByteValuesWrapAndRejectGarbage) {
  const std::pair<const char*, int> cases[] = {
      {"NEWDAYS 300", 44}, {"NEWDAYS 1A", 0}, {"NEWDAYS 0", 0},  {"NEWDAYS = 7", 7},
      {"NEWDAYS -5", 5},   {"NEWDAYS", 0},    {"NEWDAYS 255", 255},
  };
  for (const auto& [line, expected] : cases)
    EXPECT_EQ(Parse(std::string(line) + "\r\n").NewDays, expected) << line;
  EXPECT_EQ(Parse("MAXNAMELEN 20\r\n").MaxNameLen, 20);
  EXPECT_EQ(Parse("MAXNAMELEN 256\r\n").MaxNameLen, 0);
}

TEST(ReadConfiguration, FileNamesAndComment) {
  const Settings s = Parse(
      "FILENAME other.avt trailing words\r\nOUTFILE out.txt\r\nNEWFILE n.new\r\nTITLE\r\n"
      "COMMENT first\r\nCOMMENT  \"Tape \"7\"\"  \r\n");
  EXPECT_EQ(s.FileName, "other.avt");
  EXPECT_EQ(s.OutFile, "out.txt");
  EXPECT_EQ(s.NewFile, "n.new");
  EXPECT_EQ(s.Title, "");
  EXPECT_EQ(s.Comment, "Tape 7");
  EXPECT_EQ(Parse("FILENAME\r\n").FileName, "");
}

TEST(ReadConfiguration, Areas) {
  const Settings s = Parse(
      "AREA GAMES\r\n"
      "AREA GAMES\\DOOM ; Doom\r\n"
      "INCLUDEDIRS YES\r\n"
      "AREA MUSIC;Music\r\n"
      "AREA SOFT;Soft;1\r\n"
      "AREA A;;0\r\n"
      "AREA B;;2\r\n"
      "AREA C;;yes\r\n"
      "AREA D;x;y;1\r\n"
      "AREA\r\n");
  struct Expected {
    const char* path;
    const char* description;
    bool includeDirs;
  };
  const Expected expected[] = {
      {"GAMES", "", false},  {"GAMES\\DOOM ", " Doom", false}, {"MUSIC", "Music", true},
      {"SOFT", "Soft", true}, {"A", "", false}, {"B", "", false}, {"C", "", false},
      {"D", "x", false},  // the flag text is "y;1"
      {"", "", true},
  };
  ASSERT_EQ(s.Areas.size(), std::size(expected));
  for (std::size_t i = 0; i < s.Areas.size(); ++i) {
    EXPECT_EQ(s.Areas[i].Path, expected[i].path) << i;
    EXPECT_EQ(s.Areas[i].Description, expected[i].description) << i;
    EXPECT_EQ(s.Areas[i].IncludeDirs, expected[i].includeDirs) << i;
  }
}

TEST(ReadConfiguration, LineEndsAndFileEnd) {
  // CR alone ends a line like CR LF; a lone LF is an ordinary byte of the line.
  EXPECT_EQ(Parse("AREA A\rAREA B\r\nAREA C").Areas.size(), 3u);
  const Settings lf = Parse("AREA A\nAREA B\nAREA C\n");
  ASSERT_EQ(lf.Areas.size(), 1u);
  EXPECT_EQ(lf.Areas[0].Path, "A\nAREA B\nAREA C\n");
  // 0x1A ends the file, even in the middle of a line.
  const Settings eof = Parse("AREA A\r\nAREA B\x1A" "C\r\nAREA D\r\n");
  ASSERT_EQ(eof.Areas.size(), 2u);
  EXPECT_EQ(eof.Areas[1].Path, "B");
  // Comments, also after leading spaces; unknown keys are skipped.
  EXPECT_TRUE(Parse("  ; AREA A\r\n# AREA B\r\nAREAS C\r\nXYZ 1\r\n").Areas.empty());
}

TEST(ReadConfiguration, LongLinesKeepTheirFirst255Bytes) {
  const std::string path(300, 'P');
  const Settings s = Parse("AREA " + path + "\r\nAREA B\r\n");
  ASSERT_EQ(s.Areas.size(), 2u);
  EXPECT_EQ(s.Areas[0].Path, std::string(250, 'P'));
  EXPECT_EQ(s.Areas[1].Path, "B");
}

TEST(ReadConfiguration, AnySplitOfTheBytesReadsTheSame) {
  const std::string text = "AREA A\r\nCOMMENT x\r\r\nAREA B;d;1\r";
  Settings whole = Parse(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Settings s = DeriveNames("TAPE7");
    ConfigurationParser parser(s);
    parser.Feed(std::string_view(text).substr(0, cut));
    parser.Feed(std::string_view(text).substr(cut));
    parser.Finish();
    ASSERT_EQ(s.Areas.size(), whole.Areas.size()) << cut;
    EXPECT_EQ(s.Areas[1].Description, "d") << cut;
    EXPECT_EQ(s.Comment, "x") << cut;
  }
}

TEST(ReadConfiguration, BinaryBytesNeverBreakTheReader) {
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 37 + 11) % 256 == 0x1A ? 0 : (i * 37 + 11) % 256);
  const Settings s = Parse(noise + "\rAREA Z\r");
  ASSERT_FALSE(s.Areas.empty());
  EXPECT_EQ(s.Areas.back().Path, "Z");
}

TEST(CommentField, ElevenBytesBetweenLineCharacters) {
  const std::string line = "\xC4";
  const std::pair<const char*, std::string> cases[] = {
      {"", std::string(11, '\xC4')},
      {"Games", line + line + line + "Games" + line + line + line},
      {"Tape 7", line + line + "Tape 7" + line + line + line},
      {"Longer than eleven", "Longer than"},
      {"ab cd efgh ij", "ab cd efgh "},
  };
  for (const auto& [comment, field] : cases) EXPECT_EQ(BuildCommentField(comment), field) << comment;
}

TEST(ConfigurationReport, ShowsEverySettingAsRead) {
  Settings s = Parse("COMMENT \"Tape 7\"\r\nSHOWDOTS no\r\nNEWDAYS 300\r\nAREA A\r\nAREA B\r\n");
  const std::vector<std::string> expected = {
      "",
      "Current configuration",
      "   Configuration file : TAPE7.Ini",
      "   Source file        : TAPE7.Avt",
      "   Output file        : TAPE7.Txt",
      "   Title  file        : TAPE7.Tit",
      "   Comment            : Tape 7",
      "   Show dots          : FALSE",
      "   Include dirs       : FALSE",
      "   New files age      : 44 days",
      "   Preserve case      : FALSE",
      "   Statistics         : TRUE",
      "   Areas to proceed   : 2",
      "",
  };
  EXPECT_EQ(ConfigurationReport(s), expected);
}

}  // namespace
}  // namespace tapcat
