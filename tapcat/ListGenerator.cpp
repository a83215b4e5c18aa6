/*
 * Writes the list file and, alongside it, the console table for the configured areas. A Generator
 * starts the list with the title, then for each area finds its folder, collects and sorts the
 * entries, and writes the area's box and lines. Totals and the kept table rows build up over the
 * areas and are written after the last one. Failures of the list or title leave as a RunFailure,
 * and the new list replaces the old one only at the final Commit. RefuseListOverInput has to be
 * called before that, since Commit would overwrite an input that is the same file.
 */
#include "tapcat/ListGenerator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "console/Files.h"
#include "console/Output.h"
#include "files/Lookup.h"
#include "tapcat/Clock.h"
#include "tapcat/ListFile.h"
#include "tapcat/RunFailure.h"
#include "text/CodePages.h"
#include "text/Columns.h"
#include "text/DosTime.h"
#include "text/ListingOrder.h"
#include "text/Numbers.h"
#include "text/Texts.h"

namespace tapcat {

namespace {

constexpr std::size_t kTitleBlock = 262144;
constexpr char kEndOfFile = '\x1A';

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

RunFailure WriteFailure(const Settings& s, int error) {
  return {text::CutText("Error writing file " + s.OutFile), kExitFileError, s.OutFile,
          std::string(console::ErrorText(error))};
}
RunFailure ReadFailure(const Settings& s, int error) {
  return {text::CutText("Error reading file " + s.Title), kExitFileError, s.Title,
          std::string(console::ErrorText(error))};
}

bool SomethingExists(const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::exists(std::filesystem::path(name), error);
}

// Copies the title file to the new list file. End-of-file bytes at the very end of the
// title are left out, so that a viewer does not stop before the list itself.
void CopyTitle(const Settings& s, const std::string& titleOpenName, ListFile& list) {
  errno = 0;
  // The title is opened before the list is created, so a title that cannot be opened ends the run
  // with no new file made.
  std::unique_ptr<std::FILE, FileCloser> title(std::fopen(titleOpenName.c_str(), "rb"));
  if (!title) throw ReadFailure(s, errno);
  if (!list.Create(s.OutFile)) throw WriteFailure(s, list.Error());
  std::vector<char> block(kTitleBlock);
  // Trailing 0x1A bytes are held back until later data proves they were not the end. With blocks
  // "AB 1A" and "CD 1A 1A", the first writes AB and holds one; the second writes that one, then
  // CD, and holds two, which are dropped.
  std::size_t heldEndOfFileBytes = 0;
  while (true) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), title.get());
    if (got == 0) break;
    std::size_t keep = got;
    while (keep > 0 && block[keep - 1] == kEndOfFile) --keep;
    if (keep > 0) {
      list.Write(std::string(heldEndOfFileBytes, kEndOfFile));
      heldEndOfFileBytes = 0;
      list.Write(std::string_view(block.data(), keep));
    }
    heldEndOfFileBytes += got - keep;
  }
  if (std::ferror(title.get())) throw ReadFailure(s, EIO);
  if (list.Failed()) throw WriteFailure(s, list.Error());
}

// Starts the list file, with the title copied in when there is one. The old list stays as
// it is until the new one is complete.
void StartList(const Settings& s, ListFile& list) {
  if (!s.Title.empty()) {
    const std::string titleOpenName = files::ResolveFileCase(s.Title);
    if (console::FileExists(titleOpenName)) {
      CopyTitle(s, titleOpenName, list);
      return;
    }
    // A name that is there but cannot be opened as a file is an error, not a missing title.
    if (SomethingExists(titleOpenName)) throw ReadFailure(s, console::ReadError(titleOpenName));
  }
  // Reached when no title is set or none is found. CopyTitle creates the list itself, and a second
  // Create after it would throw away the title already written.
  if (!list.Create(s.OutFile)) throw WriteFailure(s, list.Error());
}

struct Totals {
  std::int64_t Areas = 0;
  std::int64_t Files = 0;
  std::int64_t Dirs = 0;
  std::uint64_t Bytes = 0;
};

struct AreaContents {
  std::vector<ListItem> Items;
  std::int64_t Files = 0;
  std::int64_t Dirs = 0;
  std::uint64_t Bytes = 0;
  std::size_t LongestName = 0;
};

AreaContents CollectEntries(avt::AvtImage& catalogue, const avt::AvtEntry& folder, const Area& area,
                            const Settings& s, const DateTime& start) {
  AreaContents contents;
  catalogue.WalkTree(folder.Child(), [&](const avt::AvtEntry& e) {
    // This leaves out the folder's own item; the callback returns nothing, so it cannot tell the
    // walk to pass over what lies inside.
    if (e.IsDir() && !area.IncludeDirs) return;
    ListItem item;
    item.Name = text::WinToDos(catalogue.EntryName(e));
    item.Description = text::WinToDos(catalogue.EntryDescription(e));
    item.Time = e.Time;
    item.IsDir = e.IsDir();
    if (item.IsDir) {
      item.Size = catalogue.DirSize(e.Child());
      ++contents.Dirs;
    } else {
      item.Size = e.Size();
      ++contents.Files;
    }
    const text::DosDateTime date = text::DecodeDosTime(e.Time);
    const int age = AgeInDays(date.Year, date.Month, date.Day, start);
    // The limit itself still counts: with NewDays 30, age 30 is new and 31 is not. An entry dated
    // after the start gets an age of about a century, beyond the 255 that NewDays can hold, so it
    // is not marked.
    item.IsNew = age >= 0 && age <= s.NewDays;
    contents.Bytes += item.Size;
    contents.LongestName = std::max(contents.LongestName, item.Name.size());
    contents.Items.push_back(std::move(item));
  });
  return contents;
}

class Generator {
 public:
  Generator(const Settings& s, avt::AvtImage catalogue) : s_(s), catalogue_(std::move(catalogue)) {}

  void Run() {
    // One reading serves the creation line and the age of every entry, so a run across midnight
    // judges them all by the same date. Run takes its second reading just for the work time; a
    // further one in between would shift the values taken from TAPCAT_CLOCK.
    const DateTime start = ReadClock();
    StartList(s_, list_);
    list_.WriteLine();
    list_.WriteLine(CreationLine(start));
    list_.WriteLine();
    // A list that cannot be written (a full disk) shows at once, before any area is listed.
    if (!list_.WriteOut()) throw WriteFailure(s_, list_.Error());

    Keep(table::Top());
    PrintAndKeep(table::Head());
    PrintAndKeep(table::Separator());
    for (const Area& area : s_.Areas) {
      ProcessArea(area, start);
      // ListFile drops writes after its first failure, so one check per area is enough to stop the
      // run.
      if (list_.Failed()) throw WriteFailure(s_, list_.Error());
    }
    PrintAndKeep(table::Separator());
    PrintAndKeep(table::TotalsRow(totals_.Areas, totals_.Files, totals_.Dirs,
                                  KText(totals_.Bytes, s_.ShowDots)));
    Keep(table::Bottom());
    console::WriteLine();

    for (const std::string& line : TotalBox(totals_.Areas, totals_.Files, totals_.Dirs,
                                            KText(totals_.Bytes, s_.ShowDots)))
      list_.WriteLine(line);
    if (s_.Statistics) {
      list_.WriteLine();
      list_.WriteLine();
      list_.WriteLine(text::TrimRight(text::Center("S T A T I S T I C S", 80)));
      list_.WriteLine();
      for (const std::string& line : statLines_) list_.WriteLine(line);
      statLines_.clear();
    }
    list_.WriteLine();
    list_.WriteLine(std::string("This list created by TAPCAT v") + kVersionText);
    // Close writes out what is still buffered, so late write errors show here, before the old list
    // is touched.
    if (!list_.Close()) throw WriteFailure(s_, list_.Error());
    catalogue_.reset();

    const Duration work = WorkTime(start, ReadClock());
    const std::string workTime = "Work time : " + text::ZeroPad(work.Hours, 2) + ":" +
                                 text::ZeroPad(work.Minutes, 2) + ":" + text::ZeroPad(work.Seconds, 2);
    // The list takes the old one's place last: a console that cannot be written, or memory
    // that runs out, ends the run before, with the old list kept. Nothing after it can fail
    // but the console, which is empty now.
    console::Flush();
    if (!list_.Commit()) throw WriteFailure(s_, list_.Error());
    console::WriteLine(workTime);
  }

 private:
  void Keep(const std::string& line) {
    if (s_.Statistics) statLines_.push_back(line);
  }
  void PrintAndKeep(const std::string& line) {
    console::WriteLine(line);
    Keep(line);
  }

  void ProcessArea(const Area& area, const DateTime& start) {
    const std::optional<avt::AvtEntry> folder = catalogue_->FindDir(area.Path);
    if (!folder) {
      console::WriteLine(table::NotFoundRow(area.Path));
      return;
    }
    // The number is raised only for a folder that was found: when the second of three areas is
    // missing, the others get 1 and 2. A missing area shows on the console but leaves no trace in
    // the list, the statistics or the totals.
    const std::int64_t number = ++totals_.Areas;
    const std::string description =
        area.Description.empty() ? text::WinToDos(catalogue_->EntryDescription(*folder)) : area.Description;

    const std::string rowStart = table::RowStart(number, area.Path, description);
    // The row's first half is written before the walk and the second after it, since the counts
    // are known only then; the statistics get both as one line.
    console::Write(rowStart);
    for (const std::string& line : AreaBoxHead(number, description, area.Path, s_.CommentField))
      list_.WriteLine(line);

    const AreaContents contents = CollectEntries(*catalogue_, *folder, area, s_, start);
    totals_.Files += contents.Files;
    totals_.Dirs += contents.Dirs;
    totals_.Bytes += contents.Bytes;

    const std::string kbytes = KText(contents.Bytes, s_.ShowDots);
    const std::string rowEnd =
        table::RowEnd(contents.Files,
                      area.IncludeDirs ? std::optional<std::int64_t>(contents.Dirs) : std::nullopt,
                      kbytes);
    console::WriteLine(rowEnd);
    Keep(rowStart + rowEnd);

    for (const std::string& line : AreaBoxFoot(kbytes, contents.Files, contents.Dirs))
      list_.WriteLine(line);
    list_.WriteLine();
    EntryLineFormat format;
    format.ShowDots = s_.ShowDots;
    format.PreserveCase = s_.PreserveCase;
    format.MaxNameLen = s_.MaxNameLen;
    // The longest name is known only once every entry is collected, so no entry line can be
    // written during the walk.
    format.UnlimitedWidth = contents.LongestName;
    for (const std::size_t index : SortedOrder(contents.Items))
      list_.WriteLine(EntryLine(contents.Items[index], format));
    list_.WriteLine();
  }

  const Settings& s_;
  std::optional<avt::AvtImage> catalogue_;  // released before the work time is taken
  // When Run throws, this member's destructor closes and removes the unfinished new file.
  ListFile list_;
  Totals totals_;
  std::vector<std::string> statLines_;
};

}  // namespace

std::vector<std::size_t> SortedOrder(const std::vector<ListItem>& items) {
  std::vector<std::uint64_t> prefixes;
  prefixes.reserve(items.size());
  // Each prefix is worked out once here, so the sort need not rebuild it at every comparison.
  for (const ListItem& item : items) prefixes.push_back(text::NamePrefix(item.Name));
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only the indices move; the items keep their places. The index is also handed over to settle
  // ties: equal items at 2 and 5 come out as 5, then 2.
  text::SortForListing(
      order, [&](std::size_t i) { return text::ListingKey{items[i].IsDir, prefixes[i]}; },
      [&](std::size_t i) { return std::string_view(items[i].Name); }, [](std::size_t i) { return i; });
  return order;
}

void RefuseListOverInput(const Settings& s, const std::string& iniOpenName) {
  struct Input {
    const char* Setting;
    std::string Name;      // as configured
    std::string OpenName;  // as found
  };
  // The order decides which setting the message names when several are the same file as the list:
  // FILENAME first, then TITLE.
  const Input inputs[] = {
      {"FILENAME", s.FileName, files::ResolveFileCase(s.FileName)},
      {"TITLE", s.Title, s.Title.empty() ? std::string() : files::ResolveFileCase(s.Title)},
      {"the configuration file", s.IniName, iniOpenName},
  };
  const std::string listName = files::ResolveFileCase(s.OutFile);
  for (const Input& input : inputs) {
    if (!files::SameFile(listName, input.OpenName)) continue;
    const std::string sameAs = std::string("the same file as ") + input.Setting + " " + input.Name;
    throw RunFailure{text::CutText("OUTFILE " + s.OutFile + " is " + sameAs), kExitOutFileRefused, s.OutFile, sameAs};
  }
}

void GenerateList(const Settings& settings, avt::AvtImage catalogue) {
  Generator generator(settings, std::move(catalogue));
  generator.Run();
}

}  // namespace tapcat
