// An AVT catalogue as a tape: exactly the entries that REELLS /R lists, in its order, read in
// its order. That last point matters for damaged files: once a read has gone past the end of
// the file, every later read gives zeros, so what a damaged file shows depends on what was
// read before; reading as the lister does gives what the lister shows.
//
// The lister, folder by folder from the root, depth first: it walks the folder's tree,
// taking each entry's name, description and (for a folder) the size of its subtree; sorts
// them, folders with contents first, then by upper-cased name in code page 866 (equal names
// in the reverse of their walk order); and goes on with each folder with contents in that
// order, except one whose tree is one of the trees on the path from the root (a link back in a
// damaged file). It stops going down once it has listed more items than the file can hold
// entries side by side.
#include <unordered_set>
#include <variant>

#include "avt/AvtImage.h"
#include "tapeshelf/engine/Catalogue.h"
#include "text/ListingOrder.h"

namespace tapeshelf {

namespace {

struct Item {
  std::uint64_t Key;     // the first 8 bytes of the name as compared, the first byte highest
  std::uint64_t Size;
  std::uint64_t TextAt;  // in the tape's texts
  std::uint32_t Time;
  std::uint32_t Child;   // not 0: a folder with contents
  std::uint32_t Walk;    // position in the walk
  std::uint16_t NameLength, DescriptionLength;
  bool IsDir;
};

class AvtReading {
 public:
  // `names`: when given, the files whose stored names it does not match are left out.
  AvtReading(avt::AvtImage& image, Tape& tape, const ByteGlob* names) : image_(image), tape_(tape), names_(names) {}

  void ReadAll() {
    const std::uint32_t root = image_.Header().RootOffset;
    const std::uint64_t itemLimit = image_.Size() / avt::kAvtEntrySize + 1;
    struct Level {
      std::uint32_t Offset;
      std::vector<std::pair<std::uint32_t, std::uint32_t>> Subfolders;  // entry, tree offset
      std::size_t Next = 0;
    };
    std::unordered_set<std::uint32_t> onPath{root};
    std::vector<Level> levels;
    levels.push_back({root, ListFolder(root, kTapeRoot)});
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.Next == level.Subfolders.size() || itemsListed_ > itemLimit) {
        onPath.erase(level.Offset);
        levels.pop_back();
        continue;
      }
      const auto [entry, offset] = level.Subfolders[level.Next++];
      if (!onPath.insert(offset).second) continue;
      std::vector<std::pair<std::uint32_t, std::uint32_t>> inner = ListFolder(offset, entry);
      levels.push_back({offset, std::move(inner)});
    }
  }

 private:
  // Adds the folder's entries to the tape in listing order; gives its folders with contents.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ListFolder(std::uint32_t offset, std::uint32_t folder) {
    items_.clear();
    std::size_t leftOut = 0;
    image_.WalkTree(offset, [this, &leftOut](const avt::AvtEntry& e) {
      std::string& texts = tape_.Texts;
      Item item{};
      item.TextAt = texts.size();
      image_.AppendEntryName(e, texts);
      item.NameLength = static_cast<std::uint16_t>(texts.size() - item.TextAt);
      image_.AppendEntryDescription(e, texts);
      if (names_ != nullptr && !e.IsDir() &&
          !names_->Matches(std::string_view(texts.data() + item.TextAt, item.NameLength))) {
        texts.resize(item.TextAt);
        ++leftOut;
        return;
      }
      item.DescriptionLength = static_cast<std::uint16_t>(texts.size() - item.TextAt - item.NameLength);
      item.Size = e.IsDir() ? image_.DirSize(e.Child()) : e.Size();
      item.Time = e.Time;
      item.Child = e.Child();
      item.Walk = static_cast<std::uint32_t>(items_.size());
      item.IsDir = e.IsDir();
      item.Key = text::NamePrefix(std::string_view(texts.data() + item.TextAt, item.NameLength), text::kAnsiListingBytes);
      items_.push_back(item);
    });
    // The listing order on names kept in code page 1251, as they list once converted to 866.
    const char* texts = tape_.Texts.data();
    text::SortForListing(
        items_, [](const Item& item) { return text::ListingKey{item.Child != 0, item.Key}; },
        [texts](const Item& item) { return std::string_view(texts + item.TextAt, item.NameLength); },
        [](const Item& item) { return item.Walk; }, text::kAnsiListingBytes);
    itemsListed_ += items_.size() + leftOut;

    const std::uint32_t begin = static_cast<std::uint32_t>(tape_.Entries.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> subfolders;
    for (const Item& item : items_) {
      Entry e;
      e.Size = item.Size;
      e.TextAt = item.TextAt;
      e.Parent = folder;
      e.DosTime = item.Time;
      e.NameLength = item.NameLength;
      e.DescriptionLength = item.DescriptionLength;
      e.Kind = item.IsDir ? EntryKind::Folder : EntryKind::File;
      if (item.Child != 0) subfolders.emplace_back(static_cast<std::uint32_t>(tape_.Entries.size()), item.Child);
      tape_.Entries.push_back(e);
    }
    const std::uint32_t end = static_cast<std::uint32_t>(tape_.Entries.size());
    if (folder == kTapeRoot) {
      tape_.RootEnd = end;
    } else {
      tape_.Entries[folder].ChildrenBegin = begin;
      tape_.Entries[folder].ChildrenEnd = end;
    }
    return subfolders;
  }

  avt::AvtImage& image_;
  Tape& tape_;
  const ByteGlob* names_;
  std::vector<Item> items_;
  std::uint64_t itemsListed_ = 0;
};

std::optional<Tape> TapeOf(std::variant<avt::AvtImage, avt::AvtOpenError>& opened, const std::string& path,
                           std::string& fault, const FileFilter& keep) {
  if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
    switch (*error) {
      case avt::AvtOpenError::NotFound: fault = "No such file or directory"; break;
      case avt::AvtOpenError::CannotOpen: fault = "cannot be opened"; break;
      case avt::AvtOpenError::NoMemory: fault = "not enough memory to read it"; break;
      case avt::AvtOpenError::NotAvt: fault = "no AVT signature"; break;
    }
    return std::nullopt;
  }
  avt::AvtImage& image = std::get<avt::AvtImage>(opened);
  Tape tape;
  tape.Name = TapeNameOf(path);
  tape.Catalogue = path;
  tape.Format = CatalogueFormat::Avt;
  tape.CodePage = &Ansi1251();
  const ByteGlob* names = keep ? keep(*tape.CodePage) : nullptr;
  if (names == nullptr) tape.Entries.reserve(std::size_t(image.Size() / avt::kAvtEntrySize));
  AvtReading(image, tape, names).ReadAll();
  tape.Entries.shrink_to_fit();
  return tape;
}

}  // namespace

std::optional<Tape> LoadAvt(std::vector<std::uint8_t> bytes, const std::string& path, std::string& fault,
                            const FileFilter& keep) {
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::FromBytes(bytes);
  bytes = {};
  return TapeOf(opened, path, fault, keep);
}

std::optional<Tape> LoadAvtFile(const std::string& path, std::string& fault, const FileFilter& keep) {
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(path);
  return TapeOf(opened, path, fault, keep);
}

}  // namespace tapeshelf
