// The lines of the list file and of the console summary table, built from plain values.
// Frame characters are code page 866 bytes. Number columns are padded to their width and
// never cut: a figure wider than its column is shown whole and pushes the frame out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tapcat/Clock.h"

namespace tapcat {

namespace frame {
inline constexpr std::string_view kLine = "\xC4";              // light horizontal
inline constexpr std::string_view kDoubleLine = "\xCD";        // double horizontal
inline constexpr std::string_view kDoubleBar = "\xBA";         // double vertical
inline constexpr std::string_view kTopLeft = "\xD6";           // double down, light right
inline constexpr std::string_view kTopTee = "\xD2";
inline constexpr std::string_view kTopRight = "\xB7";
inline constexpr std::string_view kMiddleLeft = "\xC7";
inline constexpr std::string_view kBottomTee = "\xD0";
inline constexpr std::string_view kMiddleRight = "\xB6";
inline constexpr std::string_view kBottomLeft = "\xD3";
inline constexpr std::string_view kBottomRight = "\xBD";
inline constexpr std::string_view kDoubleTopLeft = "\xC9";
inline constexpr std::string_view kDoubleTopRight = "\xBB";
inline constexpr std::string_view kDoubleBottomLeft = "\xC8";
inline constexpr std::string_view kDoubleBottomRight = "\xBC";
inline constexpr std::string_view kShadow = "\xB0";            // light shade
inline constexpr std::string_view kDark = "\xB2";              // dark shade
inline constexpr std::string_view kBar = "\xB3";               // table: light vertical
inline constexpr std::string_view kTeeDown = "\xC2";
inline constexpr std::string_view kCross = "\xC5";
inline constexpr std::string_view kTeeUp = "\xC1";
inline constexpr char kCutMark = '\x10';                       // ends a name cut to its column
}  // namespace frame

struct ListItem {
  std::string Name;
  std::string Description;
  std::uint64_t Size = 0;  // a file's bytes, or the total of all files below a folder
  std::uint32_t Time = 0;  // packed DOS date and time
  bool IsDir = false;
  bool IsNew = false;
};

// Decimal text of n, with "," between groups of three digits when showDots.
std::string SizeText(std::uint64_t n, bool showDots);
// SizeText of bytes / 1024, rounded towards zero.
std::string KText(std::uint64_t bytes, bool showDots);

std::vector<std::string> AreaBoxHead(std::int64_t number, const std::string& description,
                                     const std::string& path, const std::string& commentField);
std::vector<std::string> AreaBoxFoot(const std::string& kbytes, std::int64_t files,
                                     std::int64_t dirs);
std::vector<std::string> TotalBox(std::int64_t areas, std::int64_t files, std::int64_t dirs,
                                  const std::string& kbytes);

// "This list created at Tue, 15 Dec 2026, 07:16"
std::string CreationLine(const DateTime& time);

// The name column. With maxNameLen 1 to 255 a longer name keeps its first maxNameLen - 1
// bytes and gets the cut mark, a shorter one is padded to maxNameLen. With maxNameLen 0
// names are never cut and are padded to unlimitedWidth (the longest name of the area).
std::string NameColumn(const std::string& name, int maxNameLen, std::size_t unlimitedWidth);

struct EntryLineFormat {
  bool ShowDots = true;
  bool PreserveCase = false;
  int MaxNameLen = 12;
  std::size_t UnlimitedWidth = 0;  // name width when MaxNameLen is 0
};

// The name as the list shows it: folders in capitals, files in small letters, unless the
// case is preserved.
std::string DisplayName(const ListItem& item, bool preserveCase);

// One entry line: name column, size column, DD-MM-YY date, new mark, description.
std::string EntryLine(const ListItem& item, const EntryLineFormat& format);

// The console summary table and its copy for the statistics section.
namespace table {
std::string Top();
std::string Head();
std::string Separator();
std::string Bottom();
// The row of a found area up to and including the bar after the description.
std::string RowStart(std::int64_t number, const std::string& path, const std::string& description);
// The rest of that row; dirs is empty for an area without its sub-folders ("---").
std::string RowEnd(std::int64_t files, std::optional<std::int64_t> dirs, const std::string& kbytes);
std::string NotFoundRow(const std::string& path);
std::string TotalsRow(std::int64_t areas, std::int64_t files, std::int64_t dirs,
                      const std::string& kbytes);
}  // namespace table

}  // namespace tapcat
