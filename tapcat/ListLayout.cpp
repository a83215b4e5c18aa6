/*
 * Turns figures, names and dates into finished text rows: framed area and total boxes, entry lines
 * and a ruled summary table. The functions share no state; the box and table builders join fixed
 * pieces through Cat, while EntryLine fills its columns through DisplayName, NameColumn and
 * SizeText. Widths are counted in bytes, one per frame character, and add up across the rows of a
 * block, so a width changed in one row has to change in its neighbours.
 */
#include "tapcat/ListLayout.h"

#include "avt/AvtFormat.h"
#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/DosTime.h"
#include "text/Numbers.h"

namespace tapcat {

using namespace frame;
using text::PadLeftAligned;
using text::PadRightAligned;
using text::Repeat;

namespace {

// The pieces are only views. Temporaries such as the result of Repeat stay valid here because they
// live until the end of the caller's full expression.
std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string result;
  for (std::string_view p : pieces) result += p;
  return result;
}

std::string Number(std::int64_t v) { return text::IntToStr(v); }

}  // namespace

std::string SizeText(std::uint64_t n, bool showDots) {
  const std::string digits = std::to_string(n);  // the whole unsigned range, never negative
  return showDots ? text::ThousandSep(digits) : digits;
}

std::string KText(std::uint64_t bytes, bool showDots) { return SizeText(bytes / 1024, showDots); }

std::vector<std::string> AreaBoxHead(std::int64_t number, const std::string& description,
                                     const std::string& path, const std::string& commentField) {
  // Rows are 79 bytes wide except the first, which is 77 because the shadow on the right begins
  // one row lower. The left cell is 13 bytes: 9 of label, 2 of number and 2 spaces. In the last
  // row it is a line byte, commentField and a line byte, so commentField has to be 11 bytes long
  // to keep the frame straight.
  return {
      Repeat(kDark, 77),
      Cat({Repeat(kDark, 2), kTopLeft, Repeat(kLine, 13), kTopTee, " Desc ", Repeat(kLine, 30),
           kTopTee, " Dir ", Repeat(kLine, 14), kTopRight, Repeat(kDark, 3), Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 2), kDoubleBar, "  Area # ", text::ZeroPad(number, 2), "  ", kDoubleBar, " ",
           text::FitLeftAligned(description, 35), kDoubleBar, " ", text::FitLeftAligned(path, 18), kDoubleBar,
           kShadow, Repeat(kDark, 2), Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 2), kMiddleLeft, kLine, commentField, kLine, kBottomTee, Repeat(kLine, 36),
           kBottomTee, Repeat(kLine, 19), kMiddleRight, kShadow, Repeat(kDark, 2),
           Repeat(kShadow, 2)}),
  };
}

std::vector<std::string> AreaBoxFoot(const std::string& kbytes, std::int64_t files,
                                     std::int64_t dirs) {
  // Between the bars stand 12 + 10 + 11 + 4 + 11 + 2 + 20 = 70 bytes, matching the 70 line bytes
  // of the bottom edge.
  return {
      Cat({Repeat(kDark, 2), kDoubleBar, Repeat(" ", 12), PadRightAligned(kbytes, 10), " Kbytes in ",
           PadRightAligned(Number(files), 4), " files and ", PadRightAligned(Number(dirs), 2),
           " dirs in this area  ", kDoubleBar, kShadow, Repeat(kDark, 2), Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 2), kBottomLeft, Repeat(kLine, 70), kBottomRight, kShadow, Repeat(kDark, 2),
           Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 3), Repeat(kShadow, 72), Repeat(kDark, 2), Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 77), Repeat(kShadow, 2)}),
      Cat({" ", Repeat(kShadow, 78)}),
  };
}

std::vector<std::string> TotalBox(std::int64_t areas, std::int64_t files, std::int64_t dirs,
                                  const std::string& kbytes) {
  const std::string counts =
      Number(areas) + " areas, " + Number(files) + " files, " + Number(dirs) + " dirs";
  // Between the bars 9 + 35 + 19 + 8 bytes make up the 71 of the edges. The size label takes 7 of
  // its 19, leaving 12 for the figure.
  return {
      Repeat(kDark, 77),
      Cat({Repeat(kDark, 2), kDoubleTopLeft, Repeat(kDoubleLine, 71), kDoubleTopRight,
           Repeat(kDark, 2), Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 2), kDoubleBar, " Total : ", PadLeftAligned(counts, 35),
           PadRightAligned("Size : " + kbytes, 19), " Kbytes ", kDoubleBar, Repeat(kDark, 2),
           Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 2), kDoubleBottomLeft, Repeat(kDoubleLine, 71), kDoubleBottomRight,
           Repeat(kDark, 2), Repeat(kShadow, 2)}),
      Cat({Repeat(kDark, 77), Repeat(kShadow, 2)}),
      Cat({" ", Repeat(kShadow, 78)}),
  };
}

std::string CreationLine(const DateTime& t) {
  static constexpr const char* kWeekDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1 to 12 is taken as January, which keeps the index into kMonths within the
  // table; the weekday is worked out from the same month.
  const int month = t.Month >= 1 && t.Month <= 12 ? t.Month : 1;
  return std::string("This list created at ") + kWeekDays[WeekDay(t.Year, month, t.Day)] + ", " +
         text::IntToStr(t.Day) + " " + kMonths[month - 1] + " " + text::IntToStr(t.Year) + ", " +
         text::ZeroPad(t.Hour, 2) + ":" + text::ZeroPad(t.Minute, 2);
}

std::string NameColumn(const std::string& name, int maxNameLen, std::size_t unlimitedWidth) {
  if (maxNameLen <= 0) return PadLeftAligned(name, static_cast<int>(unlimitedWidth));
  const auto width = static_cast<std::size_t>(maxNameLen);
  // The mark takes the last byte of the column: at width 12 a 16-byte name keeps 11 bytes plus the
  // mark, and a 12-byte name stays whole.
  if (name.size() > width) return name.substr(0, width - 1) + kCutMark;
  return name + std::string(width - name.size(), ' ');
}

std::string DisplayName(const ListItem& item, bool preserveCase) {
  if (preserveCase) return item.Name;
  return item.IsDir ? text::UpperCase(item.Name) : text::LowerCase(item.Name);
}

std::string EntryLine(const ListItem& item, const EntryLineFormat& format) {
  const std::string size = SizeText(item.Size, format.ShowDots);
  // The space after a file's size stands where a folder has its closing bracket, so the last
  // digits of both fall in the same column.
  const std::string sizeField = item.IsDir ? "<" + size + ">" : size + " ";
  const text::DosDateTime date = text::DecodeDosTime(item.Time);
  std::string line = NameColumn(DisplayName(item, format.PreserveCase), format.MaxNameLen,
                                format.UnlimitedWidth);
  line += ' ';
  // Inside the brackets this leaves room for 11 plain digits, or for 10 digits with their 3
  // separators.
  line += PadRightAligned(sizeField, format.ShowDots ? 15 : 13);
  line += ' ';
  line += text::ZeroPad(date.Day, 2) + "-" + text::ZeroPad(date.Month, 2) + "-" +
          text::ZeroPad(date.Year % 100, 2);
  line += item.IsNew ? "* " : "  ";
  line += item.Description;
  return line;
}

namespace table {

namespace {
// The runs are the column widths, 74 bytes plus 5 joints; a column changed here has to change in
// Head and in the row functions too.
std::string Border(std::string_view joint) {
  return Cat({Repeat(kLine, 3), joint, Repeat(kLine, 17), joint, Repeat(kLine, 31), joint,
              Repeat(kLine, 7), joint, Repeat(kLine, 5), joint, Repeat(kLine, 11)});
}
}  // namespace

std::string Top() { return Border(kTeeDown); }
std::string Separator() { return Border(kCross); }
std::string Bottom() { return Border(kTeeUp); }

std::string Head() {
  return Cat({"## ", kBar, "       Dir       ", kBar, "          Description          ", kBar,
              " Files ", kBar, " Dir ", kBar, "  Size (K)"});
}

std::string RowStart(std::int64_t number, const std::string& path, const std::string& description) {
  // The final space is already the first byte of the Files cell, so RowEnd's text has to follow
  // directly.
  return Cat({text::ZeroPad(number, 2), " ", kBar, " ", text::FitLeftAligned(path, 16), kBar, " ",
              text::FitLeftAligned(description, 30), kBar, " "});
}

std::string RowEnd(std::int64_t files, std::optional<std::int64_t> dirs, const std::string& kbytes) {
  return Cat({text::ZeroPad(files, 5), " ", kBar, " ", dirs ? text::ZeroPad(*dirs, 3) : "---", " ",
              kBar, PadRightAligned(kbytes, 11)});
}

std::string NotFoundRow(const std::string& path) {
  return Cat({"   ", kBar, " ", text::FitLeftAligned(path, 16), kBar, " <Not found>", Repeat(" ", 19), kBar,
              Repeat(" ", 7), kBar, Repeat(" ", 5), kBar});
}

std::string TotalsRow(std::int64_t areas, std::int64_t files, std::int64_t dirs,
                      const std::string& kbytes) {
  return Cat({text::ZeroPad(areas, 2), " ", kBar, Repeat(" ", 17), kBar, Repeat(" ", 31), kBar, " ",
              text::ZeroPad(files, 5), " ", kBar, " ", text::ZeroPad(dirs, 3), " ", kBar,
              PadRightAligned(kbytes, 11)});
}

}  // namespace table

}  // namespace tapcat
