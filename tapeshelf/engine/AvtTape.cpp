// An AVT catalogue as a tape: exactly the entries that REELLS /R lists, in its order, read in
// its order (the reader's folder walk, avt/AvtWalk.h).
#include <functional>
#include <variant>

#include "avt/AvtImage.h"
#include "avt/AvtWalk.h"
#include "tapeshelf/engine/Catalogue.h"

namespace tapeshelf {

namespace {

// Adds each folder's entries to the tape as the walk hands them out; a folder item's tag is
// its entry's index.
class AvtReading : public avt::FolderVisitor {
 public:
  // `names`: when given, the files whose stored names it does not match are left out, and
  // unless `sizeEveryFolder`, the sizes of the folders whose names it does not match.
  AvtReading(Tape& tape, const ByteGlob* names, bool sizeEveryFolder)
      : tape_(tape), names_(names), sizeEveryFolder_(sizeEveryFolder) {}

  bool KeepFile(std::string_view storedName) override { return names_ == nullptr || names_->Matches(storedName); }
  // A folder whose name the pattern does not match is never found: its size is never shown.
  bool SizeFolder(std::string_view storedName) override { return sizeEveryFolder_ || KeepFile(storedName); }

  bool VisitFolder(std::uint32_t tag, avt::FolderList& folder) override {
    const auto parent = static_cast<std::uint32_t>(tag);
    const auto begin = static_cast<std::uint32_t>(tape_.Entries.size());
    for (avt::FolderItem& item : folder.Items()) {
      Entry e;
      e.Size = item.Size;
      e.TextAt = AddTexts(tape_, folder.Name(item), folder.Description(item));
      e.Parent = parent;
      e.DosTime = item.Time;
      e.NameLength = item.NameLength;
      e.DescriptionLength = item.DescriptionLength;
      e.Kind = item.IsDir ? EntryKind::Folder : EntryKind::File;
      item.Tag = static_cast<std::uint32_t>(tape_.Entries.size());
      if (item.Twin > 1) tape_.Twins.emplace_back(item.Tag, item.Twin);
      tape_.Entries.push_back(e);
    }
    const auto end = static_cast<std::uint32_t>(tape_.Entries.size());
    if (parent == kTapeRoot) {
      tape_.RootEnd = end;
    } else {
      tape_.Entries[parent].ChildrenBegin = begin;
      tape_.Entries[parent].ChildrenEnd = end;
    }
    return true;
  }

 private:
  Tape& tape_;
  const ByteGlob* names_;
  bool sizeEveryFolder_;
};

// Opens the image again from where it came, for a second walk.
using Reopen = std::function<std::variant<avt::AvtImage, avt::AvtOpenError>()>;

std::optional<Tape> TapeOf(std::variant<avt::AvtImage, avt::AvtOpenError>& opened, const std::string& path,
                           std::string& fault, const FileFilter& keep, const Reopen& reopen) {
  if (const avt::AvtOpenError* error = std::get_if<avt::AvtOpenError>(&opened)) {
    switch (*error) {
      case avt::AvtOpenError::NotFound: fault = "No such file or directory"; break;
      case avt::AvtOpenError::CannotOpen: fault = "cannot be opened"; break;
      case avt::AvtOpenError::NoMemory: fault = "not enough memory to read it"; break;
      case avt::AvtOpenError::NotAvt: fault = "no AVT signature"; break;
    }
    return std::nullopt;
  }
  Tape tape;
  tape.Name = TapeNameOf(path);
  tape.Catalogue = path;
  tape.Format = CatalogueFormat::Avt;
  tape.CodePage = &Ansi1251();
  const ByteGlob* names = keep ? keep(*tape.CodePage) : nullptr;
  if (names == nullptr) tape.Entries.reserve(std::size_t(std::get<avt::AvtImage>(opened).Size() / avt::kAvtEntrySize));
  const auto walk = [&](avt::AvtImage& image, bool sizeEveryFolder) {
    tape.Entries.clear();
    tape.Texts.clear();
    tape.Twins.clear();
    tape.RootEnd = 0;
    AvtReading reading(tape, names, sizeEveryFolder);
    return avt::WalkFolders(image, image.Header().RootOffset, kTapeRoot, reading);
  };
  // A filtered walk leaves out the sizes of the folders it cannot find; in a damaged file that
  // may change what the walk reads, so such a file is walked again as a whole.
  if (!walk(std::get<avt::AvtImage>(opened), names == nullptr) && names != nullptr) {
    std::variant<avt::AvtImage, avt::AvtOpenError> again = reopen();
    if (avt::AvtImage* image = std::get_if<avt::AvtImage>(&again)) walk(*image, true);
  }
  tape.Entries.shrink_to_fit();
  return tape;
}

}  // namespace

std::optional<Tape> LoadAvt(std::vector<std::uint8_t> bytes, const std::string& path, std::string& fault,
                            const FileFilter& keep) {
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::FromBytes(bytes);
  if (!keep) bytes = {};
  return TapeOf(opened, path, fault, keep, [&] { return avt::AvtImage::FromBytes(bytes); });
}

std::optional<Tape> LoadAvtFile(const std::string& path, std::string& fault, const FileFilter& keep) {
  // Each thread loads its catalogues into one buffer of its own: the memory of the catalogues
  // is asked of the system once, not once per catalogue by every thread at the same time.
  thread_local std::vector<std::uint8_t> buffer;
  std::variant<avt::AvtImage, avt::AvtOpenError> opened = avt::AvtImage::Open(path, buffer);
  return TapeOf(opened, path, fault, keep, [&] { return avt::AvtImage::Open(path); });
}

}  // namespace tapeshelf
