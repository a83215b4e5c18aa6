#include "avt/AvtImage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

#include "text/CodePages.h"
#include "text/Texts.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <sys/stat.h>
#endif

namespace avt {

namespace {

std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// The size of an open file, or nothing when it is no plain file (a folder) or cannot be asked.
std::optional<std::uint64_t> PlainFileSize(std::FILE* file) {
#ifdef _WIN32
  struct _stati64 status;
  if (_fstati64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR) return std::nullopt;
#else
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
#endif
  return std::uint64_t(status.st_size);
}

// One byte more than the file, so that an empty file has an image too.
std::unique_ptr<std::uint8_t[]> Reserve(std::uint64_t size) {
  if (size > std::numeric_limits<std::size_t>::max() - 1) return nullptr;
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[std::size_t(size) + 1]);
}

void AppendInlineName(const AvtEntry& e, std::size_t room, std::string& out) {
  const auto* name = reinterpret_cast<const char*>(e.TextArea);
  const void* end = std::memchr(name, 0, room);
  out.append(name, end != nullptr ? std::size_t(static_cast<const char*>(end) - name) : room);
}

}  // namespace

// Offsets of the entries on the path of one walk in progress: the entries whose trees the walk
// is inside. A link to one of them would go round for ever.
class AvtImage::PathMarks {
 public:
  explicit PathMarks(std::uint64_t imageSize)
      : limit_(imageSize < kAvtFirstBadOffset ? imageSize : kAvtFirstBadOffset), bits_((limit_ + 63) / 64, 0) {}

  bool Has(std::uint32_t offset) const { return offset < limit_ && (bits_[offset / 64] >> (offset % 64) & 1) != 0; }
  void Set(std::uint32_t offset) {
    if (offset < limit_) bits_[offset / 64] |= std::uint64_t(1) << (offset % 64);
  }
  void Clear(std::uint32_t offset) {
    if (offset < limit_) bits_[offset / 64] &= ~(std::uint64_t(1) << (offset % 64));
  }

 private:
  std::uint64_t limit_;
  std::vector<std::uint64_t> bits_;
};

// The path marks of one walk, for as long as the walk runs.
class AvtImage::WalkPath {
 public:
  explicit WalkPath(AvtImage& image) : image_(image) {
    if (image_.walksOpen_ == image_.pathPool_.size()) image_.pathPool_.push_back(std::make_unique<PathMarks>(image_.size_));
    marks_ = image_.pathPool_[image_.walksOpen_++].get();
  }
  ~WalkPath() { --image_.walksOpen_; }
  WalkPath(const WalkPath&) = delete;
  WalkPath& operator=(const WalkPath&) = delete;

  PathMarks& Marks() { return *marks_; }

 private:
  AvtImage& image_;
  PathMarks* marks_;
};

AvtImage::AvtImage(std::unique_ptr<std::uint8_t[]> bytes, std::uint64_t size)
    : owned_(std::move(bytes)), bytes_(owned_.get()), size_(size) {}
AvtImage::AvtImage(const std::uint8_t* bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}
AvtImage::AvtImage(AvtImage&&) noexcept = default;
AvtImage& AvtImage::operator=(AvtImage&&) noexcept = default;
AvtImage::~AvtImage() = default;

namespace {

// Opens the file for loading: the stream and its size, or why it cannot be loaded.
std::variant<std::unique_ptr<std::FILE, int (*)(std::FILE*)>, AvtOpenError> OpenToLoad(const std::string& fileName,
                                                                                       std::uint64_t& size) {
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!stream) return errno == ENOENT || errno == ENOTDIR ? AvtOpenError::NotFound : AvtOpenError::CannotOpen;
  const std::optional<std::uint64_t> plainSize = PlainFileSize(stream.get());
  if (!plainSize) return AvtOpenError::CannotOpen;
  size = *plainSize;
  return stream;
}

// Reads `size` bytes of the file into `bytes` (room for one more), zeros where it cannot, and
// the zero after them. Read errors are not checked: what could not be read stays zero.
void LoadBytes(std::FILE* stream, std::uint8_t* bytes, std::uint64_t size) {
  constexpr std::size_t kChunk = std::size_t(1) << 20;
  std::size_t loaded = 0;
  while (loaded < size) {
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunk, size - loaded));
    const std::size_t got = std::fread(bytes + loaded, 1, want, stream);
    loaded += got;
    if (got < want) break;
  }
  std::memset(bytes + loaded, 0, std::size_t(size) - loaded + 1);
}

}  // namespace

std::variant<AvtImage, AvtOpenError> AvtImage::Open(const std::string& fileName) {
  std::uint64_t size = 0;
  auto opened = OpenToLoad(fileName, size);
  if (const AvtOpenError* error = std::get_if<AvtOpenError>(&opened)) return *error;
  std::unique_ptr<std::uint8_t[]> bytes = Reserve(size);
  if (!bytes) return AvtOpenError::NoMemory;
  LoadBytes(std::get<0>(opened).get(), bytes.get(), size);
  std::get<0>(opened).reset();
  return Load(AvtImage(std::move(bytes), size));
}

std::variant<AvtImage, AvtOpenError> AvtImage::Open(const std::string& fileName, std::vector<std::uint8_t>& buffer) {
  std::uint64_t size = 0;
  auto opened = OpenToLoad(fileName, size);
  if (const AvtOpenError* error = std::get_if<AvtOpenError>(&opened)) return *error;
  try {
    if (size > std::numeric_limits<std::size_t>::max() - 1) return AvtOpenError::NoMemory;
    if (buffer.size() < size + 1) buffer.resize(std::size_t(size) + 1);
  } catch (const std::bad_alloc&) {
    return AvtOpenError::NoMemory;
  }
  LoadBytes(std::get<0>(opened).get(), buffer.data(), size);
  std::get<0>(opened).reset();
  return Load(AvtImage(buffer.data(), size));
}

std::variant<AvtImage, AvtOpenError> AvtImage::FromBytes(const std::vector<std::uint8_t>& fileBytes) {
  std::unique_ptr<std::uint8_t[]> bytes = Reserve(fileBytes.size());
  if (!bytes) return AvtOpenError::NoMemory;
  if (!fileBytes.empty()) std::memcpy(bytes.get(), fileBytes.data(), fileBytes.size());
  bytes[fileBytes.size()] = 0;
  return Load(AvtImage(std::move(bytes), fileBytes.size()));
}

std::variant<AvtImage, AvtOpenError> AvtImage::Load(AvtImage image) {
  std::uint8_t raw[kAvtTapeRecordSize];
  image.Read(raw, 4);
  if (std::memcmp(raw, kAvtSignature, 4) != 0) return AvtOpenError::NotAvt;
  AvtHeader& header = image.header_;
  std::memcpy(header.Signature, raw, 4);
  image.Read(raw, kAvtHeaderSize - 4);
  header.Version = std::int32_t(U32(raw + 0x00));
  header.Checksum = std::int32_t(U32(raw + 0x04));
  header.Reserved0C = U32(raw + 0x08);
  header.Reserved10 = U32(raw + 0x0C);
  header.RootOffset = U32(raw + 0x10);
  header.UsedSectors = std::int32_t(U32(raw + 0x14));
  header.Reserved1C = U32(raw + 0x18);
  header.TapeOffset = U32(raw + 0x1C);

  image.Seek(header.TapeOffset);
  image.Read(raw, kAvtTapeRecordSize);
  AvtTapeRecord& tape = image.tape_;
  tape.Next = std::int32_t(U32(raw));
  tape.Format = U16(raw + 4);
  tape.Length = U16(raw + 6);
  std::memcpy(tape.NameOrId, raw + 8, sizeof tape.NameOrId);
  std::memcpy(tape.Reserved, raw + 16, sizeof tape.Reserved);
  return image;
}

void AvtImage::Seek(std::uint32_t position) {
  if (!failed_) position_ = position;
}

void AvtImage::Read(std::uint8_t* out, std::size_t count) {
  if (failed_ || position_ >= kAvtFirstBadOffset || position_ + count > size_) {
    failed_ = true;
    std::memset(out, 0, count);
    return;
  }
  std::memcpy(out, bytes_ + position_, count);
  position_ += count;
}

const std::uint8_t* AvtImage::ReadRecord(std::uint32_t offset) {
  static constexpr std::uint8_t kZeros[kAvtEntrySize] = {};  // what a read past the end gives
  Seek(offset);
  if (failed_ || position_ >= kAvtFirstBadOffset || position_ + kAvtEntrySize > size_) {
    failed_ = true;
    return kZeros;
  }
  const std::uint8_t* record = bytes_ + position_;
  position_ += kAvtEntrySize;
  return record;
}

// Pre-order walk of one folder level; `visit` returns false to stop the walk.
template <typename Visit>
void AvtImage::Walk(std::uint32_t offset, Visit&& visit) {
  if (offset == 0) return;
  WalkPath walkPath(*this);
  PathMarks& path = walkPath.Marks();
  struct Step {
    std::uint32_t Offset;
    bool Leave;  // the entry's trees are done: it leaves the path
  };
  std::vector<Step> steps{{offset, false}};
  // Entries still marked when the walk ends early (or the visit throws) leave the path here.
  struct Unmark {
    std::vector<Step>& Steps;
    PathMarks& Path;
    ~Unmark() {
      for (const Step& s : Steps)
        if (s.Leave) Path.Clear(s.Offset);
    }
  } unmark{steps, path};

  std::uint64_t visits = 0;
  const std::uint64_t limit = EntryRoom();
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.Leave) {
      path.Clear(step.Offset);
      continue;
    }
    if (path.Has(step.Offset)) {  // a link back into the path
      irregular_ = true;
      continue;
    }
    if (++visits > limit) {
      irregular_ = true;
      return;
    }
    const AvtEntry e = ReadEntry(step.Offset);
    path.Set(step.Offset);
    steps.push_back({step.Offset, true});
    if (!visit(e)) return;
    if (e.Right != 0) steps.push_back({e.Right, false});
    if (e.Left != 0) steps.push_back({e.Left, false});
  }
}

AvtEntry AvtImage::ReadEntry(std::uint32_t offset) {
  const std::uint8_t* raw = ReadRecord(offset);
  AvtEntry e;
  e.Offset = offset;
  e.Left = U32(raw + kAvtEntryLeft);
  e.Right = U32(raw + kAvtEntryRight);
  e.SizeOrChild = U32(raw + kAvtEntrySizeOrChild);
  e.Time = U32(raw + kAvtEntryTime);
  e.Flags = raw[kAvtEntryFlags];
  std::memcpy(e.TextArea, raw + kAvtEntryTextArea, sizeof e.TextArea);
  return e;
}

void AvtImage::AppendText(std::uint32_t offset, std::string& out) {
  char joined[text::kMaxText];
  std::size_t length = 0;
  // The blocks read so far: a chain that comes back to one of them is not followed further
  // (its text would only repeat). Short chains are checked by a scan, long ones by a set.
  constexpr std::size_t kScanLimit = 32;
  std::uint32_t seen[kScanLimit];
  std::size_t seenCount = 0;
  std::optional<std::unordered_set<std::uint32_t>> seenSet;
  const auto alreadyRead = [&](std::uint32_t block) {
    if (seenCount < kScanLimit) {
      for (std::size_t i = 0; i < seenCount; ++i)
        if (seen[i] == block) return true;
      seen[seenCount++] = block;
      if (seenCount == kScanLimit) seenSet.emplace(seen, seen + kScanLimit);
      return false;
    }
    return !seenSet->insert(block).second;
  };
  static_assert(kAvtTextBlockSize == kAvtEntrySize, "text blocks are read as records");
  for (std::uint32_t block = offset; block != 0 && !alreadyRead(block);) {
    const std::uint8_t* raw = ReadRecord(block);
    const std::uint8_t* piece = raw + 4;
    const void* zero = std::memchr(piece, 0, kAvtTextPieceSize);
    std::size_t n = zero != nullptr ? std::size_t(static_cast<const std::uint8_t*>(zero) - piece) : kAvtTextPieceSize;
    n = std::min(n, text::kMaxText - length);
    std::memcpy(joined + length, piece, n);
    length += n;
    block = U32(raw);
  }
  // CR LF pairs go after the cut, found left to right; most texts have none.
  if (std::memchr(joined, '\r', length) == nullptr) {
    out.append(joined, length);
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (joined[i] == '\r' && i + 1 < length && joined[i + 1] == '\n') {
      ++i;
      continue;
    }
    out += joined[i];
  }
}

std::string AvtImage::ReadText(std::uint32_t offset) {
  std::string text;
  AppendText(offset, text);
  return text;
}

void AvtImage::AppendEntryName(const AvtEntry& e, std::string& out) {
  switch (e.TextKind()) {
    case kTextInline16:
      AppendInlineName(e, 16, out);
      return;
    case kTextInline12:
    case kTextInline12Desc:
      AppendInlineName(e, 12, out);
      return;
    default:
      AppendText(e.NameOffset(), out);
  }
}

void AvtImage::AppendEntryDescription(const AvtEntry& e, std::string& out) {
  if (e.TextKind() >= kTextInline12Desc) AppendText(e.DescOffset(), out);
}

std::string AvtImage::EntryName(const AvtEntry& e) {
  std::string name;
  AppendEntryName(e, name);
  return name;
}

std::string AvtImage::EntryDescription(const AvtEntry& e) {
  std::string description;
  AppendEntryDescription(e, description);
  return description;
}

std::uint64_t AvtImage::DirSize(std::uint32_t offset) {
  if (offset == 0) return 0;
  // After a failed read everything reads as zeros: a zero entry with no links.
  if (failed_) return 0;
  if (const auto known = dirSizes_.find(offset); known != dirSizes_.end()) return known->second;

  // Reads in the order of the plain recursion: the entry, its Child's trees, its Left tree,
  // its Right tree. Every tree top (the start and each folder's Child) gets its sum recorded,
  // from the total when its tree was entered (kept on a stack of its own).
  enum class Kind : std::uint32_t { Enter, Leave, Record };
  struct Step {
    Kind What;
    std::uint32_t Offset;
  };
  struct Open {
    std::uint32_t Offset;
    std::uint64_t StartTotal;
  };
  std::vector<Step> steps{{Kind::Record, offset}, {Kind::Enter, offset}};
  std::vector<Open> open{{offset, 0}};
  WalkPath walkPath(*this);
  PathMarks& path = walkPath.Marks();
  struct Unmark {
    std::vector<Step>& Steps;
    PathMarks& Path;
    ~Unmark() {
      for (const Step& s : Steps)
        if (s.What == Kind::Leave) Path.Clear(s.Offset);
    }
  } unmark{steps, path};

  std::uint64_t total = 0;
  std::uint64_t reads = 0;
  const std::uint64_t limit = EntryRoom();
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    switch (step.What) {
      case Kind::Leave:
        path.Clear(step.Offset);
        continue;
      case Kind::Record:
        dirSizes_.emplace(step.Offset, total - open.back().StartTotal);
        open.pop_back();
        continue;
      case Kind::Enter:
        break;
    }
    if (path.Has(step.Offset)) continue;  // a link back into the path
    if (++reads > limit) {
      // Going round shared links: the sums so far stand for the trees still open.
      for (const Open& o : open) dirSizes_.emplace(o.Offset, total - o.StartTotal);
      break;
    }
    const std::uint8_t* raw = ReadRecord(step.Offset);
    const std::uint32_t left = U32(raw + kAvtEntryLeft), right = U32(raw + kAvtEntryRight);
    const std::uint32_t sizeOrChild = U32(raw + kAvtEntrySizeOrChild);
    const bool isDir = (raw[kAvtEntryFlags] & kAvtDirFlag) != 0;
    path.Set(step.Offset);
    steps.push_back({Kind::Leave, step.Offset});
    if (right != 0) steps.push_back({Kind::Enter, right});
    if (left != 0) steps.push_back({Kind::Enter, left});
    if (!isDir) {
      total += sizeOrChild;
    } else if (const std::uint32_t child = sizeOrChild; child != 0 && !path.Has(child)) {
      if (const auto known = dirSizes_.find(child); known != dirSizes_.end() && !failed_) {
        total += known->second;
      } else if (!failed_) {
        steps.push_back({Kind::Record, child});
        open.push_back({child, total});
        steps.push_back({Kind::Enter, child});
      }
    }
  }
  return total;
}

void AvtImage::WalkTree(std::uint32_t offset, const std::function<void(const AvtEntry&)>& visit) {
  Walk(offset, [&](const AvtEntry& e) {
    visit(e);
    return true;
  });
}

std::optional<AvtEntry> AvtImage::FindDir(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string rest = text::UpperCase(text::ReplaceAll("/", "\\", path));
  std::uint32_t current = header_.RootOffset;
  std::optional<AvtEntry> found;
  do {
    const std::size_t cut = rest.find('\\');
    const std::string component = rest.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    found.reset();
    Walk(current, [&](const AvtEntry& e) {
      if (e.IsDir() && text::UpperCase(text::WinToDos(EntryName(e))) == component) {
        found = e;
        return false;
      }
      return true;
    });
    if (!found || found->Child() == 0) return std::nullopt;
    current = found->Child();
  } while (!rest.empty());
  return found;
}

}  // namespace avt
