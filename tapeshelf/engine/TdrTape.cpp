// A TDR catalogue as a tape: the folders and files as the tape's panel shows them (the reader's
// tree, tdr/TdrTree.h): in each folder its subfolders first, then its files, both in table
// order; the Arvid log files of the root left out; twin folders numbered in table order.
#include <string_view>
#include <vector>

#include "tdr/TdrImage.h"
#include "tdr/TdrTree.h"
#include "tapeshelf/engine/Catalogue.h"

namespace tapeshelf {

namespace {

Entry MakeEntry(Tape& tape, const tdr::TdrImage& image, const tdr::TdrEntry& stored, std::string_view name,
                EntryKind kind, std::uint32_t parent) {
  Entry e;
  const std::string_view description = image.DescriptionText(stored);
  e.TextAt = AddTexts(tape, name, description);
  e.NameLength = static_cast<std::uint16_t>(name.size());
  e.DescriptionLength = static_cast<std::uint16_t>(description.size());
  e.Size = kind == EntryKind::File ? stored.ByteSize : 0;
  e.DosTime = std::uint32_t{stored.DosDate} << 16 | stored.DosTime;
  e.Attributes = stored.Attributes;
  e.Kind = kind;
  e.Parent = parent;
  return e;
}

}  // namespace

std::optional<Tape> LoadTdr(std::vector<std::uint8_t> bytes, const std::string& path, std::string& fault,
                            const FileFilter& keep) {
  std::optional<tdr::TdrImage> loaded;
  try {
    loaded.emplace(tdr::TdrImage::FromBytes(std::move(bytes), path));
  } catch (const tdr::TdrError& e) {
    fault = e.Fault();
    return std::nullopt;
  }
  const tdr::TdrImage& image = *loaded;
  const tdr::TdrTree tree(image);

  Tape tape;
  tape.Name = TapeNameOf(path);
  tape.Catalogue = path;
  tape.Format = CatalogueFormat::Tdr;
  tape.CodePage = &Oem866();

  const ByteGlob* names = keep ? keep(*tape.CodePage) : nullptr;
  if (names == nullptr) {
    tape.Entries.reserve(std::size_t{image.FolderCount()} + image.FileEntryCount());
    tape.Texts.reserve(std::size_t{image.FolderCount() + image.FileEntryCount()} * 12);
  }

  // Folder by folder, depth first: the entries of one folder, then those of its subfolders.
  struct Pending {
    std::uint32_t Record;
    std::uint32_t Entry;  // its entry, kTapeRoot for the root
  };
  std::vector<Pending> stack{{tdr::TdrTree::kRoot, kTapeRoot}};
  std::vector<Pending> inner;
  while (!stack.empty()) {
    const Pending folder = stack.back();
    stack.pop_back();
    const std::uint32_t begin = static_cast<std::uint32_t>(tape.Entries.size());
    inner.clear();
    char name[tdr::kShownNameRoom];
    for (const std::uint32_t k : tree.ChildFolders(folder.Record)) {
      const auto at = static_cast<std::uint32_t>(tape.Entries.size());
      inner.push_back({k, at});
      if (tree.Twin(k) > 1) tape.Twins.emplace_back(at, tree.Twin(k));
      const tdr::TdrEntry stored = image.DirRecord(k).Entry;
      tape.Entries.push_back(MakeEntry(tape, image, stored, {name, tdr::WriteEntryName(stored, name)}, EntryKind::Folder,
                                       folder.Entry));
    }
    // Files add their sizes to their folder here, those left out as well; folders add theirs
    // to their parents below.
    std::uint64_t files = 0;
    tree.ForEachFile(folder.Record, [&](std::uint32_t, const tdr::TdrEntry& stored) {
      files += stored.ByteSize;
      const std::string_view shown(name, tdr::WriteEntryName(stored, name));
      if (names != nullptr && !names->Matches(shown)) return;
      tape.Entries.push_back(MakeEntry(tape, image, stored, shown, EntryKind::File, folder.Entry));
    });
    const std::uint32_t end = static_cast<std::uint32_t>(tape.Entries.size());
    if (folder.Entry == kTapeRoot) {
      tape.RootEnd = end;
    } else {
      tape.Entries[folder.Entry].ChildrenBegin = begin;
      tape.Entries[folder.Entry].ChildrenEnd = end;
      tape.Entries[folder.Entry].Size += files;
    }
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(*it);
  }
  // A folder's entries lie behind it, so one pass from the end sums every folder's size.
  for (std::size_t i = tape.Entries.size(); i-- > 0;)
    if (const std::uint32_t parent = tape.Entries[i].Parent;
        parent != kTapeRoot && tape.Entries[i].Kind == EntryKind::Folder)
      tape.Entries[parent].Size += tape.Entries[i].Size;

  const tdr::TdrHeader& head = image.Header();
  const tdr::TapeFigures& figures = image.Figures();
  TdrTapeFigures shown;
  shown.TapeMinutes = head.TapeSeconds / 60;
  shown.RecordedMinutes = head.RecordedSeconds / 60;
  shown.UsedMB = tdr::CeilMegabytes(figures.UsedKB);
  shown.FreeMB = tdr::CeilMegabytes(figures.FreeKB);
  shown.TotalMB = tdr::CeilMegabytes(tdr::TotalKB(figures));
  tape.Figures = shown;
  return tape;
}

}  // namespace tapeshelf
