#include "avt/AvtReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "avt/Console.h"
#include "files/Lookup.h"
#include "avt/Text.h"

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

// The whole file in memory. A read past the end gives zeros and fails the image for good.
class AvtImage {
 public:
  AvtImage(std::unique_ptr<std::uint8_t[]> bytes, std::uint64_t size) : bytes_(std::move(bytes)), size_(size) {}

  std::uint64_t Size() const { return size_; }
  bool Failed() const { return failed_; }

  void Seek(std::uint32_t position) {
    if (!failed_) position_ = position;
  }

  void Read(std::uint8_t* out, std::size_t count) {
    if (failed_ || position_ >= kAvtFirstBadOffset || position_ + count > size_) {
      failed_ = true;
      std::memset(out, 0, count);
      return;
    }
    std::memcpy(out, bytes_.get() + position_, count);
    position_ += count;
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
};

// Offsets of the entries on the path of one walk in progress: the entries whose trees the walk
// is inside. A link to one of them would go round for ever.
class PathMarks {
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

struct AvtFile {
  AvtFile(std::unique_ptr<std::uint8_t[]> bytes, std::uint64_t size) : Image(std::move(bytes), size) {}

  AvtImage Image;
  AvtHeader Header;
  AvtTapeRecord Tape;
  std::unordered_map<std::uint32_t, std::uint64_t> DirSizes;
  // Walks nest (a folder's size is computed while its parent folder is walked); each open walk
  // has its own marks, kept for reuse and left clear when the walk ends.
  std::vector<std::unique_ptr<PathMarks>> PathPool;
  std::size_t WalksOpen = 0;
};

std::unique_ptr<AvtFile> g_file;

AvtFile& File() {
  // Used only between OpenAvt and CloseAvt; an empty image stands in otherwise, so that a
  // stray call reads zeros rather than crashing.
  if (!g_file) g_file = std::make_unique<AvtFile>(nullptr, 0);
  return *g_file;
}

// The path marks of one walk, for as long as the walk runs.
class WalkPath {
 public:
  WalkPath() : file_(File()) {
    if (file_.WalksOpen == file_.PathPool.size()) file_.PathPool.push_back(std::make_unique<PathMarks>(file_.Image.Size()));
    marks_ = file_.PathPool[file_.WalksOpen++].get();
  }
  ~WalkPath() { --file_.WalksOpen; }
  WalkPath(const WalkPath&) = delete;
  WalkPath& operator=(const WalkPath&) = delete;

  PathMarks& Marks() { return *marks_; }

 private:
  AvtFile& file_;
  PathMarks* marks_;
};

// In a file where no entry is reached twice, one walk reads no more entries than the file holds
// side by side; a walk that gets further is going round shared links and is stopped there.
std::uint64_t VisitLimit() { return File().Image.Size() / kAvtEntrySize + 1; }

[[noreturn]] void Fail(const std::string& message, int code) {
  WriteLine(message);
  ExitProgram(code);
}

bool IsFolder(std::FILE* file, std::uint64_t& size) {
#ifdef _WIN32
  struct _stati64 status;
  if (_fstati64(_fileno(file), &status) != 0) return false;
  size = std::uint64_t(status.st_size);
  return (status.st_mode & _S_IFMT) == _S_IFDIR;
#else
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return false;
  size = std::uint64_t(status.st_size);
  return S_ISDIR(status.st_mode);
#endif
}

std::string InlineName(const AvtEntry& e, std::size_t room) {
  std::size_t n = 0;
  while (n < room && e.TextArea[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(e.TextArea), n);
}

// Pre-order walk of one folder level; `visit` returns false to stop the walk.
template <typename Visit>
void Walk(std::uint32_t offset, Visit&& visit) {
  if (offset == 0) return;
  WalkPath walkPath;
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
  const std::uint64_t limit = VisitLimit();
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.Leave) {
      path.Clear(step.Offset);
      continue;
    }
    if (path.Has(step.Offset)) continue;  // a link back into the path
    if (++visits > limit) return;
    const AvtEntry e = ReadEntry(step.Offset);
    path.Set(step.Offset);
    steps.push_back({step.Offset, true});
    if (!visit(e)) return;
    if (e.Right != 0) steps.push_back({e.Right, false});
    if (e.Left != 0) steps.push_back({e.Left, false});
  }
}

}  // namespace

void OpenAvt(const std::string& fileName, const std::string& shownName) {
  const std::string& name = shownName.empty() ? fileName : shownName;
  const std::string openName = files::ResolveFileCase(fileName);
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(openName.c_str(), "rb"), &std::fclose);
  const int openError = errno != 0 ? errno : ENOENT;
  std::uint64_t size = 0;
  if (!stream || IsFolder(stream.get(), size)) {
    WriteNameLine("Error opening file " + name);  // the name as the program was given it
    ReportFileFailure(name, ErrorText(stream ? EISDIR : openError));
    ExitProgram(3);
  }

  std::unique_ptr<std::uint8_t[]> bytes;
  if (size <= std::numeric_limits<std::size_t>::max() - 1)
    bytes.reset(new (std::nothrow) std::uint8_t[std::size_t(size) + 1]);
  if (!bytes) {
    stream.reset();
    Fail("Can't initialize memory stream", 4);
  }
  // Read errors are not checked: what could not be read stays zero.
  constexpr std::size_t kChunk = 10240;
  std::size_t loaded = 0;
  while (loaded < size) {
    const std::size_t want = std::size_t(std::min<std::uint64_t>(kChunk, size - loaded));
    const std::size_t got = std::fread(bytes.get() + loaded, 1, want, stream.get());
    loaded += got;
    if (got < want) break;
  }
  std::memset(bytes.get() + loaded, 0, std::size_t(size) - loaded + 1);
  stream.reset();

  g_file = std::make_unique<AvtFile>(std::move(bytes), size);
  AvtImage& image = g_file->Image;
  AvtHeader& header = g_file->Header;
  image.Seek(0);
  std::uint8_t raw[kAvtTapeRecordSize];
  image.Read(raw, 4);
  if (std::memcmp(raw, kAvtSignature, 4) != 0) {
    g_file.reset();
    Fail("AVT signature not found", 5);
  }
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
  AvtTapeRecord& tape = g_file->Tape;
  tape.Next = std::int32_t(U32(raw));
  tape.Format = U16(raw + 4);
  tape.Length = U16(raw + 6);
  std::memcpy(tape.NameOrId, raw + 8, sizeof tape.NameOrId);
  std::memcpy(tape.Reserved, raw + 16, sizeof tape.Reserved);
}

void CloseAvt() { g_file.reset(); }

const AvtHeader& Header() { return File().Header; }

const AvtTapeRecord& TapeRecord() { return File().Tape; }

std::uint64_t ImageSize() { return g_file ? g_file->Image.Size() : 0; }

bool ImageFailed() { return g_file && g_file->Image.Failed(); }

AvtEntry ReadEntry(std::uint32_t offset) {
  AvtImage& image = File().Image;
  std::uint8_t raw[kAvtEntrySize];
  image.Seek(offset);
  image.Read(raw, sizeof raw);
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

std::string ReadText(std::uint32_t offset) {
  std::string text;
  AvtImage& image = File().Image;
  // The blocks read so far: a chain that comes back to one of them is not followed further
  // (its text would only repeat). Short chains are checked by a scan, long ones by a set.
  constexpr std::size_t kScanLimit = 32;
  std::vector<std::uint32_t> seen;
  std::unordered_set<std::uint32_t> seenSet;
  const auto alreadyRead = [&](std::uint32_t block) {
    if (seen.size() < kScanLimit) {
      for (std::uint32_t s : seen)
        if (s == block) return true;
      seen.push_back(block);
      if (seen.size() == kScanLimit) seenSet.insert(seen.begin(), seen.end());
      return false;
    }
    return !seenSet.insert(block).second;
  };
  for (std::uint32_t block = offset; block != 0 && !alreadyRead(block);) {
    std::uint8_t raw[kAvtTextBlockSize];
    image.Seek(block);
    image.Read(raw, sizeof raw);
    const std::uint8_t* piece = raw + 4;
    std::size_t n = 0;
    while (n < kAvtTextPieceSize && piece[n] != 0) ++n;
    if (text.size() < kMaxText) text.append(reinterpret_cast<const char*>(piece), std::min(n, kMaxText - text.size()));
    block = U32(raw);
  }
  return ReplaceAll("\r\n", "", text);
}

std::string EntryName(const AvtEntry& e) {
  switch (e.TextKind()) {
    case kTextInline16:
      return WinToDos(InlineName(e, 16));
    case kTextInline12:
    case kTextInline12Desc:
      return WinToDos(InlineName(e, 12));
    default:
      return WinToDos(ReadText(e.NameOffset()));
  }
}

std::string EntryDescription(const AvtEntry& e) {
  if (e.TextKind() < kTextInline12Desc) return {};
  return WinToDos(ReadText(e.DescOffset()));
}

std::uint64_t DirSize(std::uint32_t offset) {
  if (offset == 0) return 0;
  AvtFile& file = File();
  // After a failed read everything reads as zeros: a zero entry with no links.
  if (file.Image.Failed()) return 0;
  if (const auto known = file.DirSizes.find(offset); known != file.DirSizes.end()) return known->second;

  // Reads in the order of the plain recursion: the entry, its Child's trees, its Left tree,
  // its Right tree. Every tree top (the start and each folder's Child) gets its sum recorded.
  enum class Kind : std::uint8_t { Enter, Leave, Record };
  struct Step {
    Kind What;
    std::uint32_t Offset;
    std::uint64_t StartTotal;  // Record: the total when the tree was entered
  };
  std::vector<Step> steps{{Kind::Record, offset, 0}, {Kind::Enter, offset, 0}};
  WalkPath walkPath;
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
  const std::uint64_t limit = VisitLimit();
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    switch (step.What) {
      case Kind::Leave:
        path.Clear(step.Offset);
        continue;
      case Kind::Record:
        file.DirSizes.emplace(step.Offset, total - step.StartTotal);
        continue;
      case Kind::Enter:
        break;
    }
    if (path.Has(step.Offset)) continue;  // a link back into the path
    if (++reads > limit) {
      // Going round shared links: the sums so far stand for the trees still open.
      for (const Step& s : steps)
        if (s.What == Kind::Record) file.DirSizes.emplace(s.Offset, total - s.StartTotal);
      break;
    }
    const AvtEntry e = ReadEntry(step.Offset);
    path.Set(step.Offset);
    steps.push_back({Kind::Leave, step.Offset, 0});
    if (e.Right != 0) steps.push_back({Kind::Enter, e.Right, 0});
    if (e.Left != 0) steps.push_back({Kind::Enter, e.Left, 0});
    if (!e.IsDir()) {
      total += e.Size();
    } else if (const std::uint32_t child = e.Child(); child != 0 && !path.Has(child)) {
      if (const auto known = file.DirSizes.find(child); known != file.DirSizes.end() && !file.Image.Failed()) {
        total += known->second;
      } else if (!file.Image.Failed()) {
        steps.push_back({Kind::Record, child, total});
        steps.push_back({Kind::Enter, child, 0});
      }
    }
  }
  return total;
}

void WalkTree(std::uint32_t offset, const std::function<void(const AvtEntry&)>& visit) {
  Walk(offset, [&](const AvtEntry& e) {
    visit(e);
    return true;
  });
}

std::optional<AvtEntry> FindDir(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::string rest = UpperCase(ReplaceAll("/", "\\", path));
  std::uint32_t current = Header().RootOffset;
  std::optional<AvtEntry> found;
  do {
    const std::size_t cut = rest.find('\\');
    const std::string component = rest.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    found.reset();
    Walk(current, [&](const AvtEntry& e) {
      if (e.IsDir() && UpperCase(EntryName(e)) == component) {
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
