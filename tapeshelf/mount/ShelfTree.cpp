/*
 * Answers a file system's questions about the shelf: it resolves a node number to a tape and an
 * entry of its table, then reads names, attributes and listings from there. The upper 32 bits of a
 * number are the tape's slot, the lower ones its entry. A new tree takes the mounted tapes that
 * are still served from the tree before it, so their numbers and sorted name indexes live on.
 * Lookup and LocalTime fill shared caches without a lock, so the calls that reach them must stay
 * on one thread.
 */
#include "tapeshelf/mount/ShelfTree.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "tapeshelf/engine/Dates.h"

namespace tapeshelf::mount {

namespace {

// Folders up to this many entries are searched one by one; larger ones get a sorted index.
constexpr std::uint32_t kLinearSearch = 32;
constexpr std::uint64_t kBlock = 512;

// A name the file system can carry: not empty, no "/", not "." or "..".
bool Usable(std::string_view name) {
  // A NUL is refused as well: names go to the kernel as C strings, which it would cut short.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::time_t FromFields(const Moment& m) {
  std::tm fields{};
  fields.tm_year = m.Year - 1900;
  fields.tm_mon = m.Month - 1;
  fields.tm_mday = m.Day;
  fields.tm_hour = m.Hour;
  fields.tm_min = m.Minute;
  fields.tm_sec = m.Second;
  // -1 leaves it to mktime to find out whether summer time holds at that moment.
  fields.tm_isdst = -1;
  const std::time_t t = std::mktime(&fields);
  return t == std::time_t(-1) ? 0 : t;
}

// Seconds from 1970-01-01 of a day of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so a leap day is the last day of its year and shifts no month
  // behind it.
  y -= m <= 2;
  // Division truncates toward zero; the -399 makes it round down for negative years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days. 1970-01-01 counts as year 1969, day 306: era 4, doe
  // 135080, and 584388 + 135080 - 719468 = 0.
  return std::int64_t(era) * 146097 + doe - 719468;
}

}  // namespace

std::time_t LocalTime(std::uint32_t dosTime) {
  const std::optional<Moment> m = DosMoment(dosTime);
  if (!m) return 0;
  // The local offset of each DOS date, found once: a listing of a million entries asks the
  // time zone rules for each day at most once instead of for each entry. A day whose offset
  // changes (a switch to or from summer time) is converted entry by entry.
  static constexpr std::int32_t kUnknown = INT32_MIN, kChanging = INT32_MIN + 1;
  // One place for each value of the 16-bit date word, so the index needs no range check.
  static std::array<std::int32_t, 65536> offsets = [] {
    std::array<std::int32_t, 65536> a;
    a.fill(kUnknown);
    return a;
  }();
  const std::int64_t day = DaysFromCivil(m->Year, m->Month, m->Day) * 86400;
  std::int32_t& offset = offsets[dosTime >> 16];
  if (offset == kUnknown) {
    // Midnight and 23:59:58, the last time that DOS's two-second steps can express, bound the day.
    const std::time_t start = FromFields({m->Year, m->Month, m->Day, 0, 0, 0});
    const std::time_t end = FromFields({m->Year, m->Month, m->Day, 23, 59, 58});
    // A day of constant offset spans 86398 seconds between the two. At UTC+3 the offset is 10800;
    // a day one hour short spans 82798 and is marked as changing.
    offset = end - start == 86400 - 2 ? std::int32_t(day - start) : kChanging;
  }
  if (offset == kChanging) return FromFields(*m);
  return std::time_t(day + m->Hour * 3600 + m->Minute * 60 + m->Second - offset);
}

ShelfTree::ShelfTree(std::shared_ptr<const serve::Shelf> shelf, const ShelfTree* previous, Owner owner)
    : shelf_(std::move(shelf)), owner_(owner) {
  // Tapes are matched by the address of their ServedTape: the same object means the same table, so
  // its node numbers still hold.
  std::unordered_map<const serve::ServedTape*, std::shared_ptr<MountedTape>> kept;
  if (previous) {
    // Slots count on from the previous tree, so the number of a tape that went resolves to nothing
    // instead of to a newer tape.
    nextSlot_ = previous->nextSlot_;
    for (const auto& t : previous->tapes_) kept.emplace(t->Served.get(), t);
  }
  for (const serve::ShelfTape& t : shelf_->Tapes) {
    std::shared_ptr<MountedTape> tape;
    if (const auto it = kept.find(t.Served.get()); it != kept.end()) {
      tape = it->second;
    } else {
      tape = std::make_shared<MountedTape>();
      tape->Served = t.Served;
      tape->Slot = nextSlot_++;
    }
    bySlot_.emplace(tape->Slot, tapes_.size());
    // tapes_ keeps the order of shelf_->Tapes; Lookup, List and TapeFolders take the name of tape
    // i from there.
    tapes_.push_back(std::move(tape));
  }
}

std::string ShelfTree::EntryName(const MountedTape& tape, std::uint32_t entry) {
  const Tape& t = tape.Served->Tape;
  std::string name = t.Utf8(t.EntryName(t.Entries[entry]));
  // Twins as the catalogue's reader numbered them in the tape model; the N-th is "NAME (N)", as
  // the web view labels it, the folder a path names NAME:N.
  t.AppendTwinNumber(name, entry);
  return name;
}

std::optional<ShelfTree::Place> ShelfTree::Resolve(Inode node) const {
  if (node == kTopInode) return Place{};
  const auto it = bySlot_.find(std::uint32_t(node >> 32));
  if (it == bySlot_.end()) return std::nullopt;
  MountedTape* tape = tapes_[it->second].get();
  const std::uint32_t low = std::uint32_t(node);
  // A low half of 0 is the tape's own folder, and entry numbers are shifted up by one to make room
  // for it.
  if (low == 0) return Place{tape, kTapeRoot};
  if (low - 1 >= tape->Served->Tape.Entries.size()) return std::nullopt;
  return Place{tape, low - 1};
}

Inode ShelfTree::NodeOf(const MountedTape& tape, std::uint32_t entry) const {
  // Slot 3 and entry 4 give 3 << 32 | 5; Resolve takes this apart again.
  return (Inode(tape.Slot) << 32) | (entry == kTapeRoot ? 0 : Inode(entry) + 1);
}

bool ShelfTree::IsFolder(Inode node) const {
  const auto place = Resolve(node);
  return place && (!place->Tape || place->Entry == kTapeRoot ||
                   place->Tape->Served->Tape.Entries[place->Entry].Kind == EntryKind::Folder);
}

void ShelfTree::FillAttributes(const Place& place, Inode node, struct stat& a) const {
  // Clearing first matters because List reuses one struct for all its entries; a folder's size and
  // blocks stay 0.
  a = {};
  a.st_ino = node;
  a.st_uid = owner_.User;
  a.st_gid = owner_.Group;
  a.st_blksize = kBlock;
  const auto folder = [&](std::size_t subFolders, std::time_t time) {
    a.st_mode = S_IFDIR | 0555;
    // "." and the parent's link, and each folder's ".." (tools that count links to skip
    // looking at files get the true count).
    a.st_nlink = 2 + subFolders;
    a.st_mtim.tv_sec = a.st_ctim.tv_sec = a.st_atim.tv_sec = time;
  };
  if (!place.Tape) {
    folder(tapes_.size(), owner_.Started);
    return;
  }
  const Tape& tape = place.Tape->Served->Tape;
  const auto subFolders = [&](std::uint32_t f) {
    const auto [begin, end] = tape.Children(f);
    std::size_t n = 0;
    for (std::uint32_t i = begin; i < end; ++i) n += tape.Entries[i].Kind == EntryKind::Folder;
    return n;
  };
  if (place.Entry == kTapeRoot) {
    const TapeStats& stats = place.Tape->Served->Summary.Stats;
    // A tape whose NewestKey is 0 has no newest date to show and takes the start time instead.
    folder(subFolders(kTapeRoot), stats.NewestKey ? LocalTime(stats.Newest) : owner_.Started);
    return;
  }
  const Entry& e = tape.Entries[place.Entry];
  if (e.Kind == EntryKind::Folder) {
    folder(subFolders(place.Entry), LocalTime(e.DosTime));
    return;
  }
  a.st_mode = S_IFREG | 0444;
  a.st_nlink = 1;
  a.st_size = off_t(e.Size);
  // Rounds up to whole blocks: 513 bytes take 2, an empty file none.
  a.st_blocks = blkcnt_t((e.Size + kBlock - 1) / kBlock);
  a.st_mtim.tv_sec = a.st_ctim.tv_sec = a.st_atim.tv_sec = LocalTime(e.DosTime);
}

bool ShelfTree::Attributes(Inode node, struct stat& attributes) const {
  const auto place = Resolve(node);
  if (!place) return false;
  FillAttributes(*place, node, attributes);
  return true;
}

std::optional<std::uint32_t> ShelfTree::FindInFolder(MountedTape& mounted, std::uint32_t folder,
                                                     std::string_view name) {
  const serve::ServedTape& served = *mounted.Served;
  const Tape& tape = served.Tape;
  const auto [begin, end] = tape.Children(folder);
  if (end - begin <= kLinearSearch) {
    for (std::uint32_t i = begin; i < end; ++i)
      if (EntryName(mounted, i) == name) return i;
    return std::nullopt;
  }
  // ByName has a place for each entry of the tape. A folder sorts only the range of its own
  // children, so all the folders share one array. The extra flag in Sorted is for the tape's own
  // folder, which has no entry.
  if (mounted.ByName.empty()) {
    mounted.ByName.resize(tape.Entries.size());
    mounted.Sorted.resize(tape.Entries.size() + 1);
  }
  const std::size_t flag = folder == kTapeRoot ? tape.Entries.size() : folder;
  const auto first = mounted.ByName.begin() + begin, last = mounted.ByName.begin() + end;
  if (!mounted.Sorted[flag]) {
    // The names are built once for sorting and then dropped; only the entry numbers stay in the
    // index.
    std::vector<std::pair<std::string, std::uint32_t>> names;
    names.reserve(end - begin);
    for (std::uint32_t i = begin; i < end; ++i) names.emplace_back(EntryName(mounted, i), i);
    // Equal names in table order: the first is the one found, as in a small folder.
    std::stable_sort(names.begin(), names.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t k = 0; k < names.size(); ++k) first[k] = names[k].second;
    mounted.Sorted[flag] = true;
  }
  // Names are built anew for each comparison, about ten for a folder of 1000 entries. The order
  // must be the one sorted by above, plain byte order.
  const auto it = std::lower_bound(first, last, name, [&](std::uint32_t e, std::string_view n) {
    return EntryName(mounted, e) < n;
  });
  if (it != last && EntryName(mounted, *it) == name) return *it;
  return std::nullopt;
}

std::optional<Inode> ShelfTree::Lookup(Inode parent, std::string_view name) {
  const auto place = Resolve(parent);
  if (!place || !Usable(name)) return std::nullopt;
  if (!place->Tape) {
    for (std::size_t i = 0; i < tapes_.size(); ++i)
      if (shelf_->Tapes[i].Id == name) return NodeOf(*tapes_[i], kTapeRoot);
    return std::nullopt;
  }
  const Tape& tape = place->Tape->Served->Tape;
  // A file has no children to search, so it is refused as a parent before its entry is used as a
  // folder.
  if (place->Entry != kTapeRoot && tape.Entries[place->Entry].Kind != EntryKind::Folder) return std::nullopt;
  const auto found = FindInFolder(*place->Tape, place->Entry, name);
  if (!found) return std::nullopt;
  return NodeOf(*place->Tape, *found);
}

// Positions are 0 for ".", 1 for ".." and k + 2 for child k. take gets the position to go on from;
// when it returns false, that entry was not taken and comes first in the next call. The result is
// false only when the node no longer resolves, so a full buffer still gives true.
bool ShelfTree::List(Inode folder, std::size_t from, const Take& take) const {
  const auto place = Resolve(folder);
  if (!place) return false;
  struct stat a {};
  // The top folder is its own parent, and a tape's folder has the top as parent.
  Inode parent = kTopInode;
  if (place->Tape && place->Entry != kTapeRoot)
    parent = NodeOf(*place->Tape, place->Tape->Served->Tape.Entries[place->Entry].Parent);
  for (std::size_t at = from; at < 2; ++at) {
    const Inode node = at == 0 ? folder : parent;
    if (const auto p = Resolve(node)) FillAttributes(*p, node, a);
    if (!take(at == 0 ? "." : "..", node, a, at + 1)) return true;
  }
  const std::size_t skip = from < 2 ? 0 : from - 2;
  if (!place->Tape) {
    for (std::size_t i = skip; i < tapes_.size(); ++i) {
      const Inode node = NodeOf(*tapes_[i], kTapeRoot);
      FillAttributes({tapes_[i].get(), kTapeRoot}, node, a);
      if (!take(shelf_->Tapes[i].Id, node, a, i + 3)) return true;
    }
    return true;
  }
  const serve::ServedTape& served = *place->Tape->Served;
  const auto [begin, end] = served.Tape.Children(place->Entry);
  // A position behind the last child gives an empty listing, which tells the reader that it has
  // reached the end.
  for (std::size_t i = begin + skip; i < end; ++i) {
    const std::uint32_t entry = std::uint32_t(i);
    const std::string name = EntryName(*place->Tape, entry);
    // A name left out still uses up its position, so positions stay tied to the table and a
    // listing resumes at the right entry.
    if (!Usable(name)) continue;
    const Inode node = NodeOf(*place->Tape, entry);
    FillAttributes({place->Tape, entry}, node, a);
    // The child at offset 2 hands out 5; the next call skips 3 and starts at offset 3.
    if (!take(name, node, a, i - begin + 3)) return true;
  }
  return true;
}

std::vector<std::pair<std::string, Inode>> ShelfTree::TapeFolders() const {
  std::vector<std::pair<std::string, Inode>> folders;
  // Pairing name and node lets a comparison of two trees show a tape read again: the name is the
  // same, the number new.
  for (std::size_t i = 0; i < tapes_.size(); ++i) folders.emplace_back(shelf_->Tapes[i].Id, NodeOf(*tapes_[i], kTapeRoot));
  return folders;
}

std::vector<Inode> ShelfTree::FoldersLeftOutOf(const ShelfTree& next) const {
  std::vector<Inode> folders;
  for (const auto& tape : tapes_) {
    // Slots are compared, not names: a tape read again under its old name has a new slot, so its
    // old folders are listed.
    if (next.bySlot_.count(tape->Slot) != 0) continue;
    folders.push_back(NodeOf(*tape, kTapeRoot));
    const std::vector<Entry>& entries = tape->Served->Tape.Entries;
    for (std::uint32_t e = 0; e < entries.size(); ++e)
      if (entries[e].Kind == EntryKind::Folder) folders.push_back(NodeOf(*tape, e));
  }
  return folders;
}

std::optional<std::string> ShelfTree::Attribute(Inode node, std::string_view name) const {
  const auto place = Resolve(node);
  if (!place || !place->Tape) return std::nullopt;
  const serve::ServedTape& served = *place->Tape->Served;
  if (name == kCatalogueAttribute) return served.Tape.Catalogue;
  if (place->Entry == kTapeRoot) {
    // The tape's folder has no entry of its own, so its bytes come from the summary.
    if (name == kBytesAttribute) return std::to_string(served.Summary.Stats.Bytes);
    return std::nullopt;
  }
  const Entry& e = served.Tape.Entries[place->Entry];
  // Files get no such attribute, as their st_size already gives the bytes; a folder's st_size is
  // 0.
  if (name == kBytesAttribute && e.Kind == EntryKind::Folder) return std::to_string(e.Size);
  if (name == kDescriptionAttribute && e.DescriptionLength != 0)
    return served.Tape.Utf8(served.Tape.EntryDescription(e));
  return std::nullopt;
}

std::vector<std::string> ShelfTree::AttributeNames(Inode node) const {
  std::vector<std::string> names;
  for (const std::string_view name : {kDescriptionAttribute, kCatalogueAttribute, kBytesAttribute})
    if (Attribute(node, name)) names.emplace_back(name);
  return names;
}

}  // namespace tapeshelf::mount
