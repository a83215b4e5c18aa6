/*
 * Renders tape entries and tape statistics as JSON Lines, CSV or plain text, appending to a string
 * the caller owns. EntryWriter picks one of four stateless formats when it is built; that format
 * writes each entry, with its path from an EntryPaths that remembers the last folder and entry.
 * The JSON object and its serializer are kept per thread, so threads can share a format.
 * TapeWriter writes JSON and CSV rows at once but holds text rows back until Table, because a
 * column's width depends on every row, the total included.
 */
#include "tapeshelf/engine/Output.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tapeshelf/engine/Dates.h"

namespace tapeshelf {

namespace {

using Json = nlohmann::ordered_json;

// Texts that are no UTF-8 (file names on disk may be anything) are shown with U+FFFD.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A value that is no calendar date gives an empty text here and null in DateJson.
std::string DateOrEmpty(std::uint32_t dosTime) {
  const std::optional<Moment> m = DosMoment(dosTime);
  return m ? IsoText(*m) : std::string();
}

Json DateJson(std::uint32_t dosTime) {
  const std::optional<Moment> m = DosMoment(dosTime);
  return m ? Json(IsoText(*m)) : Json(nullptr);
}

// One entry's object, kept by each thread and refilled for every entry, so that its keys and
// the room of its texts are made once.
struct EntryJson {
  Json Object;
  // These point into Object, so a copied EntryJson would write into the original, and adding a key
  // after construction could leave them dangling.
  std::string *Tape, *Catalogue, *Path, *Kind, *Description;
  Json *Size, *DosTime, *Date, *Attributes;

  EntryJson() {
    // Keys are written in the order they are added here. The empty texts also fix the type:
    // get_ref below throws for a value that is not a string.
    for (const char* key : {"tape", "catalogue", "path", "kind"}) Object[key] = "";
    Object["size"] = 0;
    Object["dos_time"] = 0;
    Object["date"] = nullptr;
    Object["description"] = "";
    Object["attributes"] = nullptr;
    // Addresses are taken only now that every key exists, since ordered_json keeps its members in
    // a vector and moves them as it grows.
    Tape = &Object["tape"].get_ref<std::string&>();
    Catalogue = &Object["catalogue"].get_ref<std::string&>();
    Path = &Object["path"].get_ref<std::string&>();
    Kind = &Object["kind"].get_ref<std::string&>();
    Description = &Object["description"].get_ref<std::string&>();
    Size = &Object["size"];
    DosTime = &Object["dos_time"];
    Date = &Object["date"];
    Attributes = &Object["attributes"];
  }
};

EntryJson& ThreadEntryJson() {
  // The next entry on this thread overwrites the object, so it has to be written out before then.
  thread_local EntryJson json;
  return json;
}

// Each thread's writer of JSON text, as Dump writes it: its serializer and the text it writes
// into are made once, not for every entry.
class JsonText {
 public:
  // The adapter holds a reference to text_, so this object has to stay where it was built.
  JsonText() : serializer_(nlohmann::detail::output_adapter<char>(text_), ' ', Json::error_handler_t::replace) {}
  void Append(std::string& out, const Json& j) {
    text_.clear();
    // Not indented, and letters beyond ASCII written as they are, the same choices as in Dump.
    serializer_.dump(j, false, false, 0);
    out += text_;
  }

 private:
  std::string text_;
  nlohmann::detail::serializer<Json> serializer_;
};

JsonText& ThreadJsonText() {
  thread_local JsonText text;
  return text;
}

void AppendNumber(std::string& out, std::uint64_t value) { out += std::to_string(value); }

void AppendCsvLine(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) out += ',';
    AppendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

// Counts characters, not bytes: UTF-8 bytes of the form 10xxxxxx continue a character and are
// passed over. "Ёж" is four bytes and two places wide.
std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  return width;
}

// CsvEntries::Append writes its fields in this order without looking here, and EntryJson adds its
// keys in it; a change to one has to be made in all three.
const char* const kEntryFields[] = {"tape", "catalogue", "path", "kind", "size", "dos_time", "date", "description",
                                    "attributes"};
// The same bond holds with both branches of AppendStatsRecord, which list these 14 fields by hand.
const char* const kTapeFields[] = {"tape",    "catalogue", "format",       "entries",          "files",
                                   "folders", "bytes",     "oldest",       "newest",           "tape_minutes",
                                   "recorded_minutes",     "used_mb",      "free_mb",          "total_mb"};

// The pointer to member lets one function serve each of the tape figures; a tape without figures
// gives an empty field.
std::string OptionalNumber(const std::optional<TdrTapeFigures>& f, std::int64_t TdrTapeFigures::*field) {
  return f ? std::to_string((*f).*field) : std::string();
}

Json OptionalJson(const std::optional<TdrTapeFigures>& f, std::int64_t TdrTapeFigures::*field) {
  return f ? Json((*f).*field) : Json(nullptr);
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
  // A field is quoted only if it holds a comma, a quote, CR or LF, and quotes inside are doubled:
  // 5" disk becomes "5"" disk".
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Keeps a line feed or tab in a name from breaking a line or a column. Bytes of 80 and above are
// left alone, so UTF-8 letters stay whole.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// Makes the entry at index the current one. The stored path is built here, while the UTF-8 path is
// only marked stale and is built when Utf8 asks for it.
void EntryPaths::Select(std::uint32_t index) {
  if (index == entry_) return;
  entry_ = index;
  utf8Ready_ = false;
  const Entry& e = tape_.Entries[index];
  // Entries of one folder in a row reuse its path in both encodings; only a change of parent has
  // it built again.
  if (e.Parent != folder_) {
    folder_ = e.Parent;
    folderStored_ = e.Parent == kTapeRoot ? std::string() : tape_.StoredPath(e.Parent);
    folderUtf8_ = tape_.Utf8(folderStored_);
  }
  stored_ = folderStored_;
  // An entry at the root gets no leading slash: "A.TXT" there, "DOS/A.TXT" inside a folder.
  if (e.Parent != kTapeRoot) stored_ += '/';
  stored_ += tape_.EntryName(e);
}

// The reference leads to a buffer that the next call for another entry overwrites; the same holds
// for Utf8.
const std::string& EntryPaths::Stored(std::uint32_t index) {
  Select(index);
  return stored_;
}

const std::string& EntryPaths::Utf8(std::uint32_t index) {
  Select(index);
  if (!utf8Ready_) {
    const Entry& e = tape_.Entries[index];
    // The folder's part is already converted, so only the entry's own name is decoded here.
    utf8_ = folderUtf8_;
    if (e.Parent != kTapeRoot) utf8_ += '/';
    utf8_ += tape_.Utf8(tape_.EntryName(e));
    utf8Ready_ = true;
  }
  return utf8_;
}

namespace {

// JSON Lines: one object a line, with the keys of kEntryFields in that order.
class JsonEntries final : public EntryFormat {
 public:
  void Append(std::string& out, const Tape& tape, std::uint32_t index, EntryPaths& paths) const override {
    const Entry& e = tape.Entries[index];
    EntryJson& j = ThreadEntryJson();
    // Entries of the same tape in a row leave these two texts untouched.
    if (*j.Tape != tape.Name) *j.Tape = tape.Name;
    if (*j.Catalogue != tape.Catalogue) *j.Catalogue = tape.Catalogue;
    *j.Path = paths.Utf8(index);
    *j.Kind = KindName(e.Kind);
    *j.Size = e.Size;
    *j.DosTime = e.DosTime;
    if (const std::optional<Moment> m = DosMoment(e.DosTime)) {
      // The entry before may have left null here. It has to become a string again before get_ref,
      // and the reference is fetched anew each time because null destroys the string.
      if (!j.Date->is_string()) *j.Date = "";
      std::string& date = j.Date->get_ref<std::string&>();
      date.clear();
      AppendIsoText(date, *m);
    } else {
      *j.Date = nullptr;
    }
    *j.Description = tape.Utf8(tape.EntryDescription(e));
    // A negative value means that the entry has no attributes; 0 is a real value and is written as
    // 0.
    if (e.Attributes < 0)
      *j.Attributes = nullptr;
    else
      *j.Attributes = e.Attributes;
    ThreadJsonText().Append(out, j.Object);
    out += '\n';
  }
};

// CSV: the field names of kEntryFields, then one record an entry ending in CR LF.
class CsvEntries final : public EntryFormat {
 public:
  std::string Header() const override {
    std::string out;
    AppendCsvLine(out, std::vector<std::string>(std::begin(kEntryFields), std::end(kEntryFields)));
    return out;
  }
  void Append(std::string& out, const Tape& tape, std::uint32_t index, EntryPaths& paths) const override {
    const Entry& e = tape.Entries[index];
    AppendCsvField(out, tape.Name);
    out += ',';
    AppendCsvField(out, tape.Catalogue);
    out += ',';
    AppendCsvField(out, paths.Utf8(index));
    out += ',';
    out += KindName(e.Kind);
    out += ',';
    AppendNumber(out, e.Size);
    out += ',';
    AppendNumber(out, e.DosTime);
    out += ',';
    // Without a calendar date nothing is written between the two commas, so the later fields keep
    // their places.
    if (const std::optional<Moment> m = DosMoment(e.DosTime)) AppendIsoText(out, *m);
    out += ',';
    AppendCsvField(out, tape.Utf8(tape.EntryDescription(e)));
    out += ',';
    // The test for a negative value comes before the cast, which would turn -1 into a huge
    // unsigned number.
    if (e.Attributes >= 0) AppendNumber(out, std::uint64_t(e.Attributes));
    out += "\r\n";
  }
};

// "TAPE:/path  size  date  description", the description left out when there is none.
class FoundLines final : public EntryFormat {
 public:
  void Append(std::string& out, const Tape& tape, std::uint32_t index, EntryPaths& paths) const override {
    const Entry& e = tape.Entries[index];
    out += Printable(tape.Name);
    out += ":/";
    out += Printable(paths.Utf8(index));
    out += "  ";
    AppendNumber(out, e.Size);
    out += "  ";
    // The dash holds the date's place, so a description is still the fourth part of the line.
    if (const std::optional<Moment> moment = DosMoment(e.DosTime))
      AppendIsoText(out, *moment);
    else
      out += '-';
    if (e.DescriptionLength != 0) {
      out += "  ";
      out += Printable(tape.Utf8(tape.EntryDescription(e)));
    }
    out += '\n';
  }
};

// "kind  size  date  path": "d" or "-", the size right-aligned in 13 places, the date with a
// space for the "T", and a folder's path ending in "/".
class ListingLines final : public EntryFormat {
 public:
  void Append(std::string& out, const Tape& tape, std::uint32_t index, EntryPaths& paths) const override {
    const Entry& e = tape.Entries[index];
    out += e.Kind == EntryKind::Folder ? 'd' : '-';
    const std::string size = std::to_string(e.Size);
    // A size of 7 digits gets 6 spaces. One of 13 digits or more still gets one, which parts it
    // from the kind letter but pushes the rest of the line to the right.
    out.append(size.size() < 13 ? 13 - size.size() : 1, ' ');
    out += size;
    out += ' ';
    if (const std::optional<Moment> moment = DosMoment(e.DosTime)) {
      std::string date = IsoText(*moment);
      // Position 10 is the "T" of "YYYY-MM-DDTHH:MM:SS".
      date[10] = ' ';
      out += date;
    } else {
      // Padded to the width of a date, so that the paths stay in one column.
      out += "-                  ";
    }
    out += ' ';
    out += Printable(paths.Utf8(index));
    if (e.Kind == EntryKind::Folder) out += '/';
    out += '\n';
  }
};

// The formats hold no state, so one constant object of each serves every writer. The line style
// matters for text only; JSON and CSV ignore it.
const EntryFormat& FormatOf(OutputFormat format, EntryLine line) {
  static const JsonEntries json;
  static const CsvEntries csv;
  static const FoundLines found;
  static const ListingLines listing;
  switch (format) {
    case OutputFormat::Json:
      return json;
    case OutputFormat::Csv:
      return csv;
    case OutputFormat::Text:
      break;
  }
  // The two branches are different classes, and the cast gives the conditional their common base.
  return line == EntryLine::Found ? static_cast<const EntryFormat&>(found) : listing;
}

}  // namespace

// The pointer leads to a static object, so the writer owns nothing and can be copied freely.
EntryWriter::EntryWriter(OutputFormat format, EntryLine line) : format_(&FormatOf(format, line)) {}

// Only CSV has a header, to be put out before the first row; the headings of the text form come
// from Table.
std::string TapeWriter::Header() const {
  if (format_ != OutputFormat::Csv) return {};
  std::string out;
  AppendCsvLine(out, std::vector<std::string>(std::begin(kTapeFields), std::end(kTapeFields)));
  return out;
}

namespace {

// A row of the statistics as JSON or CSV: a tape's, or with no tape the total row, whose tape,
// catalogue and format are null in JSON and empty in CSV.
void AppendStatsRecord(std::string& out, OutputFormat format, const TapeSummary* tape, const TapeStats& stats,
                       const std::optional<TdrTapeFigures>& f) {
  if (format == OutputFormat::Json) {
    Json j;
    j["tape"] = tape ? Json(tape->Name) : Json(nullptr);
    j["catalogue"] = tape ? Json(tape->Catalogue) : Json(nullptr);
    j["format"] = tape ? Json(FormatName(tape->Format)) : Json(nullptr);
    j["entries"] = stats.Entries;
    j["files"] = stats.Files;
    j["folders"] = stats.Folders;
    j["bytes"] = stats.Bytes;
    // The key tells whether any date was found; without it Oldest is not looked at.
    j["oldest"] = stats.OldestKey ? DateJson(stats.Oldest) : Json(nullptr);
    j["newest"] = stats.NewestKey ? DateJson(stats.Newest) : Json(nullptr);
    j["tape_minutes"] = OptionalJson(f, &TdrTapeFigures::TapeMinutes);
    j["recorded_minutes"] = OptionalJson(f, &TdrTapeFigures::RecordedMinutes);
    j["used_mb"] = OptionalJson(f, &TdrTapeFigures::UsedMB);
    j["free_mb"] = OptionalJson(f, &TdrTapeFigures::FreeMB);
    j["total_mb"] = OptionalJson(f, &TdrTapeFigures::TotalMB);
    out += Dump(j);
    out += '\n';
    return;
  }
  AppendCsvLine(out, {tape ? tape->Name : "", tape ? tape->Catalogue : "", tape ? FormatName(tape->Format) : "",
                      std::to_string(stats.Entries), std::to_string(stats.Files), std::to_string(stats.Folders),
                      std::to_string(stats.Bytes), stats.OldestKey ? DateOrEmpty(stats.Oldest) : "",
                      stats.NewestKey ? DateOrEmpty(stats.Newest) : "", OptionalNumber(f, &TdrTapeFigures::TapeMinutes),
                      OptionalNumber(f, &TdrTapeFigures::RecordedMinutes), OptionalNumber(f, &TdrTapeFigures::UsedMB),
                      OptionalNumber(f, &TdrTapeFigures::FreeMB), OptionalNumber(f, &TdrTapeFigures::TotalMB)});
}

}  // namespace

void TapeWriter::Append(std::string& out, const TapeSummary& tape) {
  const std::optional<TdrTapeFigures>& f = tape.Figures;
  const TapeStats& stats = tape.Stats;
  // JSON and CSV go to out right away. For text out is left untouched, and the row waits in rows_
  // for Table.
  if (format_ != OutputFormat::Text) {
    AppendStatsRecord(out, format_, &tape, stats, f);
    return;
  }
  // Keeps the "YYYY-MM-DD" part. A dash stands for no date at all.
  auto day = [](bool has, std::uint32_t dos) { return has ? DateOrEmpty(dos).substr(0, 10) : std::string("-"); };
  auto figure = [&](std::int64_t TdrTapeFigures::*field) {
    return f ? std::to_string((*f).*field) : std::string("-");
  };
  // The cells follow the headings in Table, 14 in all, with the catalogue last.
  rows_.push_back({Printable(tape.Name), FormatName(tape.Format), std::to_string(stats.Entries),
                   std::to_string(stats.Files), std::to_string(stats.Folders), std::to_string(stats.Bytes),
                   day(stats.OldestKey.has_value(), stats.Oldest), day(stats.NewestKey.has_value(), stats.Newest),
                   figure(&TdrTapeFigures::TapeMinutes), figure(&TdrTapeFigures::RecordedMinutes),
                   figure(&TdrTapeFigures::UsedMB), figure(&TdrTapeFigures::FreeMB), figure(&TdrTapeFigures::TotalMB),
                   Printable(tape.Catalogue)});
}

// Has to come after the last tape, since Table prints the rows in the order they were added.
void TapeWriter::AppendTotal(std::string& out, const TapeStats& total, const std::optional<TdrTapeFigures>& f) {
  if (format_ != OutputFormat::Text) {
    AppendStatsRecord(out, format_, nullptr, total, f);
    return;
  }
  // The format given here only fills the structure. Its name lands in cell 1 of the new row and is
  // blanked below, together with the catalogue in cell 13.
  Append(out, TapeSummary{"total", "", CatalogueFormat::Avt, f, total});
  rows_.back()[1] = "";
  rows_.back()[13] = "";
}

std::string TapeWriter::Table() const {
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"TAPE", "FORMAT", "ENTRIES", "FILES", "FOLDERS", "BYTES", "OLDEST", "NEWEST", "TAPE_MIN",
                  "REC_MIN", "USED_MB", "FREE_MB", "TOTAL_MB", "CATALOGUE"});
  rows.insert(rows.end(), rows_.begin(), rows_.end());
  // The headings set the number of columns, and every row is read up to it, so each must have that
  // many cells.
  const std::size_t columns = rows.front().size();
  std::vector<std::size_t> widths(columns, 0);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < columns; ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
  // Names, formats, dates and paths read from the left; figures line up on the right.
  auto leftAligned = [](std::size_t c) { return c <= 1 || c == 6 || c == 7 || c == 13; };
  std::string out;
  for (const auto& row : rows) {
    // The total row ends in an empty cell, which would leave the two-space gap at the end of its
    // line; trailing spaces are therefore stripped once the line is complete.
    std::string line;
    for (std::size_t c = 0; c < columns; ++c) {
      // Never below zero, since the width is the largest in the column. Padding counts characters,
      // so Cyrillic names line up as well.
      const std::size_t pad = widths[c] - DisplayWidth(row[c]);
      if (c != 0) line += "  ";
      if (!leftAligned(c)) line.append(pad, ' ');
      line += row[c];
      if (leftAligned(c) && c + 1 != columns) line.append(pad, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace tapeshelf
