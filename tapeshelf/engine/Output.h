// The shelf's entries and tapes as text: lines for reading, JSON Lines and CSV (RFC 4180) for
// other programs. All output is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tapeshelf/engine/Tape.h"

namespace tapeshelf {

enum class OutputFormat : std::uint8_t { Text, Json, Csv };

// Paths of a tape's entries, built once per folder: entries of one folder lie side by side.
class EntryPaths {
 public:
  explicit EntryPaths(const Tape& tape) : tape_(tape) {}
  // As stored ("GAMES/DOOM/DOOM.EXE" in the code page of the catalogue).
  const std::string& Stored(std::uint32_t index);
  // The same in UTF-8.
  const std::string& Utf8(std::uint32_t index);

 private:
  void Select(std::uint32_t index);
  const Tape& tape_;
  std::uint32_t folder_ = 0xFFFFFFFEu;  // whose paths folderStored_ and folderUtf8_ hold
  std::string folderStored_, folderUtf8_;
  std::uint32_t entry_ = 0xFFFFFFFFu;
  std::string stored_, utf8_;
  bool utf8Ready_ = false;
};

// How an entry is shown as a line of text.
enum class EntryLine : std::uint8_t {
  Found,    // "TAPE:/path  size  date  description" (find, export)
  Listing,  // "kind  size  date  path", as an archive's table of contents shows it (ls)
};

// How one output format writes entries: a JSON object a line, a CSV record, or a line of text
// of either kind. Output.cpp has one for each.
class EntryFormat {
 public:
  virtual ~EntryFormat() = default;
  // The line in front of the first entry (CSV's field names); empty for the others.
  virtual std::string Header() const { return {}; }
  virtual void Append(std::string& out, const Tape& tape, std::uint32_t index, EntryPaths& paths) const = 0;
};

// The entries in the format and, for text, the line chosen.
class EntryWriter {
 public:
  EntryWriter(OutputFormat format, EntryLine line);
  std::string Header() const { return format_->Header(); }
  void Append(std::string& out, const Tape& tape, std::uint32_t index, EntryPaths& paths) const {
    format_->Append(out, tape, index, paths);
  }

 private:
  const EntryFormat* format_;  // one of the formats' single instances, never freed
};

// One row per tape and a total row, for the statistics.
class TapeWriter {
 public:
  explicit TapeWriter(OutputFormat format) : format_(format) {}
  std::string Header() const;
  // A tape's row; for text, rows are gathered and laid out as a table by Table().
  void Append(std::string& out, const TapeSummary& tape);
  void AppendTotal(std::string& out, const TapeStats& total, const std::optional<TdrTapeFigures>& figures);
  // The gathered text rows as an aligned table (text format only).
  std::string Table() const;

 private:
  OutputFormat format_;
  std::vector<std::vector<std::string>> rows_;
};

// A text field of a CSV line, quoted when it holds a comma, a double quote, CR or LF.
void AppendCsvField(std::string& out, std::string_view field);
// A text with every control character (C0 and DEL) shown as "?", for lines meant for reading.
std::string Printable(std::string_view text);

}  // namespace tapeshelf
