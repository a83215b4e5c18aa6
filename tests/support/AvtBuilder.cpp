/*
 * Turns the description of a tape into the bytes of an AVT image, held in one growing vector.
 * LayOut takes the folders breadth first, reserves a block for the entries of each, fills them
 * through FillEntry and then patches the block's offset into the folder above or into the header;
 * AvtWriter offers such steps one record at a time. Records refer to each other by offset from the
 * start of the image, so growth does not upset them. The header lies at 0, which leaves 0 free to
 * mean no link, child or text.
 */
#include "tests/support/AvtBuilder.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace fixture {

namespace {

constexpr std::uint32_t kHeaderSize = 36;
constexpr std::uint32_t kTapeRecordSize = 40;
// A text block is the 4-byte offset of the next block followed by 36 bytes of text.
constexpr std::uint32_t kTextBlockSize = 40;
constexpr std::uint32_t kTextPiece = 36;
constexpr std::uint8_t kDirFlag = 0x10;

// Returns an offset and not a pointer, as resizing may move the bytes. The new bytes are zero,
// which already stands for no link and pads short texts.
std::uint32_t Append(std::vector<std::uint8_t>& bytes, std::uint32_t count) {
  const auto at = static_cast<std::uint32_t>(bytes.size());
  bytes.resize(bytes.size() + count, 0);
  return at;
}

// Left and right link (as indexes, -1 = none) of each of n entries laid out so that a
// pre-order walk gives them in index order.
std::vector<std::pair<long, long>> LinkIndexes(std::size_t n, TreeShape shape) {
  std::vector<std::pair<long, long>> links(n, {-1, -1});
  switch (shape) {
    case TreeShape::RightChain:
      // Written as i + 1 < n because n - 1 would wrap round for an empty list.
      for (std::size_t i = 0; i + 1 < n; ++i) links[i].second = long(i + 1);
      break;
    case TreeShape::LeftChain:
      for (std::size_t i = 0; i + 1 < n; ++i) links[i].first = long(i + 1);
      break;
    case TreeShape::Balanced: {
      // Range [lo, hi): its first index is the node, the next half its Left tree, the rest
      // its Right tree.
      std::vector<std::pair<std::size_t, std::size_t>> ranges;
      if (n > 0) ranges.push_back({0, n});
      while (!ranges.empty()) {
        const auto [lo, hi] = ranges.back();
        ranges.pop_back();
        // For [0, 5) mid is 3: entry 0 gets [1, 3) on the left and [3, 5) on the right. For [0, 2)
        // mid is 1, so the Left tree is empty and entry 1 goes to the right.
        const std::size_t mid = lo + 1 + (hi - lo - 1) / 2;
        if (lo + 1 < mid) {
          links[lo].first = long(lo + 1);
          ranges.push_back({lo + 1, mid});
        }
        if (mid < hi) {
          links[lo].second = long(mid);
          ranges.push_back({mid, hi});
        }
      }
      break;
    }
  }
  return links;
}

void WriteTapeRecord(std::vector<std::uint8_t>& bytes, std::uint32_t at, const AvtTape& tape) {
  PutU32(bytes, at, static_cast<std::uint32_t>(tape.Next));
  bytes[at + 4] = std::uint8_t(tape.Format & 0xFF);
  bytes[at + 5] = std::uint8_t(tape.Format >> 8);
  bytes[at + 6] = std::uint8_t(tape.Length & 0xFF);
  bytes[at + 7] = std::uint8_t(tape.Length >> 8);
  // Name and number share the field at offset 8. A name is cut to 8 bytes, and a shorter one is
  // followed by the zeros already there.
  if (tape.Format <= 8) {
    for (std::size_t i = 0; i < tape.TapeName.size() && i < 8; ++i)
      bytes[at + 8 + i] = std::uint8_t(tape.TapeName[i]);
  } else {
    PutU32(bytes, at + 8, tape.TapeId);
  }
}

// The 40 bytes at `at` must already be reserved. A textKind outside 0 to 3 is replaced by the
// smallest that fits; a given one is obeyed, so kinds 0 and 1 store no description and a name too
// long for its room is cut.
void FillEntry(AvtWriter& writer, std::uint32_t at, const std::string& name, bool isDir,
               std::uint32_t sizeOrChild, std::uint32_t time, const std::string& description,
               int textKind) {
  if (textKind < 0 || textKind > 3) textKind = SmallestTextKind(name, description);
  // Texts first: they may grow the image.
  const std::uint32_t nameOffset = textKind == 3 ? writer.AddText(name) : 0;
  const std::uint32_t descOffset = textKind >= 2 ? writer.AddText(description) : 0;
  auto& bytes = writer.Bytes();
  PutU32(bytes, at + kEntrySizeOrChild, sizeOrChild);
  PutU32(bytes, at + kEntryTime, time);
  // The kind sits in bits 2 and 3, below the folder bit: a folder with kind 3 gets 3 << 2 | 0x10 =
  // 0x1C.
  bytes[at + kEntryFlags] = std::uint8_t((textKind << 2) | (isDir ? kDirFlag : 0));
  if (textKind == 3) {
    PutU32(bytes, at + kEntryTextArea, nameOffset);
  } else {
    // The text area is the last 16 bytes of the entry. Kind 0 gives them all to the name; in kind
    // 2 the last 4 hold the offset of the description.
    const std::size_t room = textKind == 0 ? 16 : 12;
    std::copy_n(name.begin(), std::min(room, name.size()), bytes.begin() + at + kEntryTextArea);
  }
  if (textKind >= 2) PutU32(bytes, at + kEntryTextArea + 12, descOffset);
}

AvtLayout LayOut(const AvtTape& tape, TreeShape shape, bool keepMap) {
  AvtWriter writer(tape);
  AvtLayout layout;
  struct Folder {
    const std::vector<AvtNode>* Children;
    std::uint32_t ParentEntry;  // 0: the root
    std::string Path;
  };
  std::deque<Folder> pending;
  pending.push_back({&tape.Root, 0, {}});
  while (!pending.empty()) {
    // Moved out first, since pop_front destroys the element.
    Folder folder = std::move(pending.front());
    pending.pop_front();
    const auto& children = *folder.Children;
    // Only an empty root gets here, as empty folders are not queued; the root offset in the header
    // then stays 0.
    if (children.empty()) continue;
    // The whole block is reserved before a text of its entries is added, so siblings lie side by
    // side and links follow from their indexes. The first block starts at 36 + 40 = 76, its second
    // entry at 116.
    const std::uint32_t base = Append(writer.Bytes(), std::uint32_t(children.size()) * kEntrySize);
    const auto links = LinkIndexes(children.size(), shape);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const AvtNode& node = children[i];
      const std::uint32_t at = base + std::uint32_t(i) * kEntrySize;
      // A folder's child offset is 0 until its own block has a place; for an empty folder it stays
      // 0.
      FillEntry(writer, at, node.Name, node.IsDir, node.IsDir ? 0 : node.Size, node.Time,
                node.Description, node.TextKind);
      const auto offsetOf = [&](long index) { return index < 0 ? 0u : base + std::uint32_t(index) * kEntrySize; };
      writer.SetLinks(at, offsetOf(links[i].first), offsetOf(links[i].second));
      std::string path;
      if (keepMap) {
        path = folder.Path + "\\" + node.Name;
        layout.Entries.emplace(path, at);
      }
      // The pointer leads into the caller's tape, which must stay unchanged until the queue is
      // empty.
      if (node.IsDir && !node.Children.empty()) pending.push_back({&node.Children, at, std::move(path)});
    }
    if (folder.ParentEntry == 0)
      writer.SetRoot(base);
    else
      writer.SetChild(folder.ParentEntry, base);
  }
  layout.Bytes = std::move(writer.Bytes());
  return layout;
}

}  // namespace

AvtNode File(std::string name, std::uint32_t size, std::uint32_t time, std::string description) {
  AvtNode node;
  node.Name = std::move(name);
  node.Size = size;
  node.Time = time;
  node.Description = std::move(description);
  return node;
}

AvtNode Dir(std::string name, std::vector<AvtNode> children, std::uint32_t time, std::string description) {
  AvtNode node;
  node.Name = std::move(name);
  node.IsDir = true;
  node.Time = time;
  node.Description = std::move(description);
  node.Children = std::move(children);
  return node;
}

AvtNode WithTextKind(AvtNode node, int textKind) {
  node.TextKind = textKind;
  return node;
}

// The year takes 7 bits from 1980 on, so 1980 to 2107 fit, and seconds are halved, so odd ones
// round down. The parts must be in range, as nothing masks them. DosTime(1998, 3, 1, 11, 0) gives
// 18 << 25 | 3 << 21 | 1 << 16 | 11 << 11 = 0x24615800.
std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
  return std::uint32_t(year - 1980) << 25 | std::uint32_t(month) << 21 | std::uint32_t(day) << 16 |
         std::uint32_t(hour) << 11 | std::uint32_t(minute) << 5 | std::uint32_t(second / 2);
}

// A name of 14 bytes fits kind 0 alone, but with a description it needs kind 3, because kind 2 has
// room for only 12.
int SmallestTextKind(const std::string& name, const std::string& description) {
  if (description.empty() && name.size() <= 16) return 0;
  if (name.size() <= 12) return description.empty() ? 1 : 2;
  return 3;
}

std::vector<std::uint8_t> BuildAvt(const AvtTape& tape, TreeShape shape) {
  return LayOut(tape, shape, false).Bytes;
}

AvtLayout LayOutAvt(const AvtTape& tape, TreeShape shape) { return LayOut(tape, shape, true); }

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) joined += part;
  return joined;
}

// Writes the low byte first and never grows the image. The offset is widened before 4 is added, so
// with a 64-bit size_t a value near 2^32 cannot wrap round and pass the check.
void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint32_t value) {
  if (std::size_t(at) + 4 > bytes.size()) throw std::out_of_range("PutU32 past the end of the image");
  for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t GetU32(const std::vector<std::uint8_t>& bytes, std::uint32_t at) {
  if (std::size_t(at) + 4 > bytes.size()) throw std::out_of_range("GetU32 past the end of the image");
  // Each byte is made unsigned before its shift; as an int, a top byte of 0x80 or more would not
  // fit after << 24.
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
         std::uint32_t(bytes[at + 3]) << 24;
}

// The root offset stays 0, an empty root, until SetRoot is called. Negative numbers are stored as
// two's complement, so a checksum of -5 becomes 0xFFFFFFFB.
AvtWriter::AvtWriter(const AvtTape& tape) : bytes_(kHeaderSize + kTapeRecordSize, 0) {
  const char signature[4] = {'A', 'V', 'T', 'P'};
  std::copy_n(signature, 4, bytes_.begin());
  PutU32(bytes_, 0x04, static_cast<std::uint32_t>(tape.Version));
  PutU32(bytes_, 0x08, static_cast<std::uint32_t>(tape.Checksum));
  PutU32(bytes_, 0x18, static_cast<std::uint32_t>(tape.UsedSectors));
  PutU32(bytes_, kHeaderTapeOffset, kHeaderSize);
  WriteTapeRecord(bytes_, kHeaderSize, tape);
}

std::uint32_t AvtWriter::AddText(const std::string& text) {
  if (text.empty()) return 0;
  // Rounds up: 36 bytes take one block, 37 take two. The last block keeps 0 as its next offset,
  // which ends the chain.
  const std::size_t blocks = (text.size() + kTextPiece - 1) / kTextPiece;
  const std::uint32_t first = Append(bytes_, std::uint32_t(blocks) * kTextBlockSize);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint32_t at = first + std::uint32_t(b) * kTextBlockSize;
    if (b + 1 < blocks) PutU32(bytes_, at, at + kTextBlockSize);
    const std::size_t from = b * kTextPiece;
    const std::size_t count = std::min<std::size_t>(kTextPiece, text.size() - from);
    std::copy_n(text.begin() + long(from), count, bytes_.begin() + at + 4);
  }
  return first;
}

std::uint32_t AvtWriter::AddEntry(const std::string& name, bool isDir, std::uint32_t sizeOrChild,
                                  std::uint32_t time, const std::string& description, int textKind) {
  // The entry is reserved before its texts are added, so they land behind it and the returned
  // offset stays valid.
  const std::uint32_t at = Append(bytes_, kEntrySize);
  FillEntry(*this, at, name, isDir, sizeOrChild, time, description, textKind);
  return at;
}

// Sets both links at once, so a caller changing one must pass the other again.
void AvtWriter::SetLinks(std::uint32_t entry, std::uint32_t left, std::uint32_t right) {
  PutU32(bytes_, entry + kEntryLeft, left);
  PutU32(bytes_, entry + kEntryRight, right);
}

void AvtWriter::SetChild(std::uint32_t entry, std::uint32_t child) { PutU32(bytes_, entry + kEntrySizeOrChild, child); }

void AvtWriter::SetRoot(std::uint32_t entry) { PutU32(bytes_, kHeaderRootOffset, entry); }

std::vector<std::uint8_t> SharedTreesCatalogue(int levels) {
  AvtWriter shared;
  std::uint32_t below = shared.AddEntry("LEAF", false, 1);
  for (int level = 0; level < levels; ++level) {
    const auto first = shared.AddEntry("L", true, below);
    const auto second = shared.AddEntry("R", true, below);
    // Only the first folder is linked to the level above, so the second hangs on its Right link.
    // Each level adds two entries and doubles the paths: 30 levels make 61 entries and 2^30 paths
    // to LEAF.
    shared.SetLinks(first, 0, second);
    below = first;
  }
  shared.SetRoot(below);
  return shared.Bytes();
}

}  // namespace fixture
