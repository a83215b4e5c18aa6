// An AVT catalogue as a tape: exactly the entries that REELLS /R lists, in its order, read in
// its order (the reader's folder walk, avt/AvtWalk.h).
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
  // `names`: when given, the files whose stored names it does not match are left out.
  AvtReading(Tape& tape, const ByteGlob* names) : tape_(tape), names_(names) {}

  bool KeepFile(std::string_view storedName) override { return names_ == nullptr || names_->Matches(storedName); }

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
  AvtReading reading(tape, names);
  avt::WalkFolders(image, image.Header().RootOffset, kTapeRoot, reading);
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
