// One tape of the shelf as the engine holds it: every file and folder below the tape's root,
// in listing order, with their texts as the catalogue stores them (converted to UTF-8 only
// when shown).
//
// Listing order: the root's entries, then each of its folders' entries in turn, depth first,
// so that the entries of one folder always lie side by side. A folder's entries follow the
// folder itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tapeshelf/engine/CodePages.h"

namespace tapeshelf {

enum class CatalogueFormat : std::uint8_t { Avt, Tdr };
const char* FormatName(CatalogueFormat format);  // "AVT", "TDR"

enum class EntryKind : std::uint8_t { File, Folder };
const char* KindName(EntryKind kind);  // "file", "folder"

constexpr std::uint32_t kTapeRoot = 0xFFFFFFFFu;

struct Entry {
  std::uint64_t Size = 0;          // a file's size; a folder's: everything below it
  std::uint64_t TextAt = 0;        // name, then description, in Tape::Texts
  std::uint32_t Parent = kTapeRoot;  // the folder's entry, or kTapeRoot
  std::uint32_t DosTime = 0;       // as stored: date in the upper 16 bits
  std::uint32_t ChildrenBegin = 0; // a folder's entries: [ChildrenBegin, ChildrenEnd)
  std::uint32_t ChildrenEnd = 0;
  std::uint16_t NameLength = 0;
  std::uint16_t DescriptionLength = 0;
  std::int16_t Attributes = -1;    // TDR entries: the DOS attributes; -1 for none
  EntryKind Kind = EntryKind::File;
};

// The figures a TDR catalogue gives for its tape, as the tape's information panel shows them.
struct TdrTapeFigures {
  std::int64_t TapeMinutes = 0;
  std::int64_t RecordedMinutes = 0;
  std::int64_t UsedMB = 0;
  std::int64_t FreeMB = 0;
  std::int64_t TotalMB = 0;
};

struct Tape {
  std::string Name;        // UTF-8, upper-cased
  std::string Catalogue;   // the catalogue file's path as found
  CatalogueFormat Format = CatalogueFormat::Avt;
  const CodePageTable* CodePage = nullptr;  // of the texts
  std::vector<Entry> Entries;
  std::string Texts;
  std::uint32_t RootEnd = 0;  // the root's entries: [0, RootEnd)
  std::optional<TdrTapeFigures> Figures;  // TDR catalogues only
  // Twin folders, as their catalogue's reader numbers them: (entry, N) for the N-th folder of
  // its name in its folder, N of 2 and more, by entry. The first keeps the plain name.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Twins;

  std::string_view EntryName(const Entry& e) const { return {Texts.data() + e.TextAt, e.NameLength}; }
  std::string_view EntryDescription(const Entry& e) const {
    return {Texts.data() + e.TextAt + e.NameLength, e.DescriptionLength};
  }
  // 1, or N for the N-th twin folder of its name.
  std::uint32_t Twin(std::uint32_t index) const;
  // Appends ":N" for the N-th twin folder, nothing for the others: paths name a twin NAME:N.
  void AppendTwinMark(std::string& out, std::uint32_t index) const;
  // Appends " (N)" for the N-th twin folder, nothing for the others: the name a file-system view
  // of the tape gives it (the mount, the mtree export), where NAME:N is no portable file name.
  void AppendTwinNumber(std::string& out, std::uint32_t index) const;
  // The entry's path inside the tape, components joined by "/", as stored (code page bytes),
  // twin folders marked.
  std::string StoredPath(std::uint32_t index) const;
  std::string Utf8(std::string_view stored) const { return ToUtf8(stored, *CodePage); }
  // The index range of a folder's entries; kTapeRoot for the root.
  std::pair<std::uint32_t, std::uint32_t> Children(std::uint32_t folder) const;
};

// Adds an entry's texts to the tape's text store and gives its TextAt.
std::uint64_t AddTexts(Tape& tape, std::string_view name, std::string_view description);

// A tape's sums.
struct TapeStats {
  std::uint64_t Entries = 0, Files = 0, Folders = 0, Bytes = 0;
  std::optional<std::int64_t> OldestKey, NewestKey;  // of the dated entries
  std::uint32_t Oldest = 0, Newest = 0;               // their DOS times
};
TapeStats ComputeStats(const Tape& tape);
// Adds one tape's sums to a total.
void AddStats(TapeStats& total, const TapeStats& tape);

// What the statistics show of a tape, without its entries.
struct TapeSummary {
  std::string Name, Catalogue;
  CatalogueFormat Format = CatalogueFormat::Avt;
  std::optional<TdrTapeFigures> Figures;
  TapeStats Stats;
};
TapeSummary Summarize(const Tape& tape);
// Adds a TDR tape's figures to a total.
void AddFigures(std::optional<TdrTapeFigures>& total, const TdrTapeFigures& tape);

}  // namespace tapeshelf
