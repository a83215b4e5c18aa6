/*
 * Builds the settings of a run in two steps: default names come from the command-line argument,
 * then the lines of the configuration file override them. ReadConfiguration passes blocks of bytes
 * to a ConfigurationParser, which cuts them into lines and gives each one to
 * ApplyConfigurationLine; Finish closes the last line and fits the comment. DeriveNames returns a
 * fresh record, so it has to run before the file is read, or it would replace what the file set.
 */
#include "tapcat/Config.h"

#include <cstdio>
#include <memory>

#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/Numbers.h"
#include "text/Texts.h"

namespace tapcat {

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr char kEndOfFile = '\x1A';
constexpr char kLineChar = '\xC4';       // "─"
constexpr char kSpaceStandIn = '\xFF';   // keeps the comment's own spaces through the centring

std::string YesNo(bool value) { return value ? "TRUE" : "FALSE"; }

// Only YES, in upper or lower case, turns a setting on; TRUE or 1 turns it off.
bool YesValue(const std::string& line) { return text::UpperCase(text::AlnumWordAt(2, line)) == "YES"; }

// Keeps the low 8 bits, so values outside 0 to 255 wrap: 300 becomes 44 and -1 becomes 255.
std::uint8_t ByteValue(const std::string& line) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(text::StrToInt(text::AlnumWordAt(2, line))) & 0xFFu);
}

std::string DropFirst(const std::string& s, std::size_t count) {
  return count >= s.size() ? std::string() : s.substr(count);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool IsSeparatorOfDirectory(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

PathParts SplitPath(const std::string& name) {
  std::size_t directoryEnd = 0;  // length of the directory part
  for (std::size_t i = name.size(); i > 0; --i) {
    if (IsSeparatorOfDirectory(name[i - 1])) {
      directoryEnd = i;
      break;
    }
  }
  PathParts parts;
  parts.Directory = name.substr(0, directoryEnd);
  const std::size_t dot = name.rfind('.');
  // A dot inside the directory part starts no extension: in C:\lists.old\disk the last dot is at 8
  // and the directory ends at 13. A dot right at the start of the name does count, so .ini has an
  // empty base name.
  if (dot != std::string::npos && dot >= directoryEnd) {
    parts.BaseName = name.substr(directoryEnd, dot - directoryEnd);
    parts.Extension = name.substr(dot);
  } else {
    parts.BaseName = name.substr(directoryEnd);
  }
  return parts;
}

Settings DeriveNames(const std::string& argument) {
  Settings settings;
  settings.IniName = text::CutText(argument);
  const PathParts parts = SplitPath(settings.IniName);
  const std::string stem = parts.Directory + parts.BaseName;
  settings.FileName = text::CutText(stem + ".Avt");
  settings.Title = text::CutText(stem + ".Tit");
  settings.OutFile = text::CutText(stem + ".Txt");
  settings.NewFile = text::CutText(stem + ".New");
  // A lone final dot is an extension too, so the argument "disk." is used unchanged while "disk"
  // becomes "disk.Ini".
  if (parts.Extension.empty()) settings.IniName = text::CutText(stem + ".Ini");
  return settings;
}

void ApplyConfigurationLine(Settings& settings, const std::string& rawLine) {
  const std::string line = text::Trim(rawLine);
  if (line.empty() || line[0] == ';' || line[0] == '#') return;
  const std::string key = text::UpperCase(text::WordAt(1, line));

  if (key == "FILENAME") {
    settings.FileName = text::WordAt(2, line);
  } else if (key == "OUTFILE") {
    settings.OutFile = text::WordAt(2, line);
  } else if (key == "NEWFILE") {
    settings.NewFile = text::WordAt(2, line);
  } else if (key == "TITLE") {
    settings.Title = text::WordAt(2, line);
  } else if (key == "SHOWDOTS") {
    settings.ShowDots = YesValue(line);
  } else if (key == "INCLUDEDIRS") {
    settings.IncludeDirs = YesValue(line);
  } else if (key == "SPLITDESC") {
    settings.SplitDesc = YesValue(line);
  } else if (key == "PRESERVECASE") {
    settings.PreserveCase = YesValue(line);
  } else if (key == "STATISTICS") {
    settings.Statistics = YesValue(line);
  } else if (key == "NEWDAYS") {
    settings.NewDays = ByteValue(line);
  } else if (key == "MAXNAMELEN") {
    settings.MaxNameLen = ByteValue(line);
  } else if (key == "COMMENT") {
    // The 8 covers the keyword and one separator. Trimming comes before the quotes are removed, so
    // blanks just inside the quotes stay.
    settings.Comment = text::RemoveChar(text::Trim(DropFirst(line, 8)), '"');
  } else if (key == "AREA") {
    std::string rest = text::Trim(DropFirst(line, 4));
    Area area;
    area.Path = text::CutToken(rest, ';');
    area.Description = text::CutToken(rest, ';');
    // An area without a third field takes INCLUDEDIRS as set so far; an INCLUDEDIRS line further
    // down does not change it. With a third field, only 1 turns sub-folders on.
    area.IncludeDirs = rest.empty() ? settings.IncludeDirs : text::StrToInt(rest) == 1;
    settings.Areas.push_back(std::move(area));
  }
}

void ConfigurationParser::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (ended_) return;
    if (c == kEndOfFile) {
      ended_ = true;
      if (lineOpen_) EndLine();
      return;
    }
    // The flag outlives the call, so a CR at the end of one block and its LF at the start of the
    // next still make one line end.
    if (afterCR_) {
      afterCR_ = false;
      if (c == '\n') continue;
    }
    if (c == '\r') {
      EndLine();
      afterCR_ = true;
      continue;
    }
    lineOpen_ = true;
    if (line_.size() < kMaxLine) line_ += c;
  }
}

void ConfigurationParser::EndLine() {
  ApplyConfigurationLine(settings_, line_);
  line_.clear();
  lineOpen_ = false;
}

void ConfigurationParser::Finish() {
  if (!ended_ && lineOpen_) EndLine();
  ended_ = true;
  // Built after the last line because a later COMMENT line replaces an earlier one.
  settings_.CommentField = BuildCommentField(settings_.Comment);
}

std::string BuildCommentField(const std::string& comment) {
  // Only the padding may turn into line characters, so the comment's own spaces are hidden first:
  // "My disks" has 8 bytes, the centring adds 3 blanks, those become lines, and the space after
  // "My" comes back last.
  std::string field = text::ReplaceChar(comment, ' ', kSpaceStandIn);
  if (field.size() > 11) field.resize(11);
  field = text::Center(field, 11);
  field = text::ReplaceChar(field, ' ', kLineChar);
  return text::ReplaceChar(field, kSpaceStandIn, ' ');
}

bool ReadConfiguration(Settings& settings, const std::string& openName) {
  // Binary mode lets CR and 0x1A reach the parser unchanged.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(openName.c_str(), "rb"));
  if (!file) return false;
  ConfigurationParser parser(settings);
  std::vector<char> buffer(64 * 1024);
  while (!parser.Ended()) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got == 0) break;
    parser.Feed(std::string_view(buffer.data(), got));
  }
  parser.Finish();
  return true;
}

std::vector<std::string> ConfigurationReport(const Settings& s) {
  std::vector<std::string> lines = {
      "",
      "Current configuration",
      "   Configuration file : " + s.IniName,
      "   Source file        : " + s.FileName,
      "   Output file        : " + s.OutFile,
      "   Title  file        : " + s.Title,
      "   Comment            : " + s.Comment,
      "   Show dots          : " + YesNo(s.ShowDots),
      "   Include dirs       : " + YesNo(s.IncludeDirs),
      "   New files age      : " + text::IntToStr(s.NewDays) + " days",
      "   Preserve case      : " + YesNo(s.PreserveCase),
      "   Statistics         : " + YesNo(s.Statistics),
      "   Areas to proceed   : " + text::IntToStr(static_cast<std::int64_t>(s.Areas.size())),
      "",
  };
  for (std::string& line : lines) line = text::CutText(std::move(line));
  return lines;
}

}  // namespace tapcat
