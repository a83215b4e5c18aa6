// The list generator's configuration: the settings of one run, the areas to list, the
// names derived from the configuration file's own name, and the reading of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tapcat {

inline constexpr const char* kVersionText = "1.2";

struct Area {
  std::string Path;         // exactly as written between the separators
  std::string Description;  // may be empty
  bool IncludeDirs = false; // whether the area's sub-folders are listed
};

struct Settings {
  std::string IniName;   // the configuration file's name as used
  std::string FileName;  // FILENAME: the AVT catalogue
  std::string OutFile;   // OUTFILE: the list file
  std::string NewFile;   // NEWFILE: kept, not used by any output
  std::string Title;     // TITLE: copied to the top of the list; empty means none
  bool ShowDots = true;
  bool IncludeDirs = false;
  bool SplitDesc = false;  // kept, no effect
  bool PreserveCase = false;
  bool Statistics = true;
  std::uint8_t NewDays = 30;
  std::uint8_t MaxNameLen = 12;
  std::string Comment;       // as read
  std::string CommentField;  // the comment fitted to the 11 columns of the area boxes
  std::vector<Area> Areas;
};

struct PathParts {
  std::string Directory;  // up to and including the last "\\", "/" or ":"
  std::string BaseName;   // between the directory and the extension
  std::string Extension;  // from the last "." after the directory, dot included; may be empty
};

// Splits a file name. "\\", "/" and ":" all end the directory part, so that names written
// for either system split the same way.
PathParts SplitPath(const std::string& name);

// Settings with IniName and the default file names derived from the command-line
// argument: directory + base name + ".Avt", ".Txt", ".New", ".Tit"; ".Ini" is added to
// the argument when it has no extension.
Settings DeriveNames(const std::string& argument);

// Feeds the bytes of a configuration file to a Settings record, line by line: a line ends
// at CR (an LF right after it belongs to the line end), a lone LF is an ordinary byte,
// 0x1A ends the file, and only the first 255 bytes of a line are kept.
class ConfigurationParser {
 public:
  explicit ConfigurationParser(Settings& settings) : settings_(settings) {}
  void Feed(std::string_view bytes);  // may be called with any split of the file
  void Finish();                      // the end of the file; builds CommentField
  bool Ended() const { return ended_; }  // an end-of-file byte was seen

 private:
  void EndLine();

  Settings& settings_;
  std::string line_;
  bool lineOpen_ = false;
  bool afterCR_ = false;
  bool ended_ = false;
};

// Applies one raw line (at most 255 bytes, without its line end) to the settings.
void ApplyConfigurationLine(Settings& settings, const std::string& rawLine);

// The comment as it appears in the area boxes: exactly 11 bytes, centred between "─"
// line characters, its own spaces kept.
std::string BuildCommentField(const std::string& comment);

// Reads the configuration file (opened under the name given) into settings, then builds
// CommentField. Returns false when the file cannot be opened.
bool ReadConfiguration(Settings& settings, const std::string& openName);

// The "Current configuration" block, one text per console line.
std::vector<std::string> ConfigurationReport(const Settings& settings);

}  // namespace tapcat
