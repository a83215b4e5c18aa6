// Builds AVT images from a readable description of a tape, for tests, the example catalogue
// and the benchmarks. Layout: header at 0, tape record at 36, then for each folder (breadth
// first) its entries side by side, followed by the text chains of those entries.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Files.h"  // WriteBytes

namespace fixture {

struct AvtNode {
  std::string Name;            // code page 1251 bytes
  bool IsDir = false;
  std::uint32_t Size = 0;      // files only
  std::uint32_t Time = 0;      // DOS packed date (upper 16 bits) and time
  std::string Description;     // code page 1251, may hold CR LF
  std::vector<AvtNode> Children;
  int TextKind = -1;           // -1: the smallest kind that holds name and description
};

AvtNode File(std::string name, std::uint32_t size, std::uint32_t time = 0, std::string description = {});
AvtNode Dir(std::string name, std::vector<AvtNode> children, std::uint32_t time = 0,
            std::string description = {});
// The same node with an explicit text kind.
AvtNode WithTextKind(AvtNode node, int textKind);

struct AvtTape {
  std::int32_t Version = 1, Checksum = 0, UsedSectors = 0, Next = 0;
  std::uint16_t Format = 8, Length = 0;
  std::string TapeName;        // Format <= 8
  std::uint32_t TapeId = 0;    // Format > 8
  std::vector<AvtNode> Root;
};

// How a folder's entries are linked. For every shape a pre-order walk of the tree (entry,
// Left tree, Right tree) gives the entries in the order of Children.
enum class TreeShape { Balanced, RightChain, LeftChain };

std::uint32_t DosTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

std::vector<std::uint8_t> BuildAvt(const AvtTape& tape, TreeShape shape = TreeShape::Balanced);

// The image and where each entry landed, for tests that damage an image on purpose.
struct AvtLayout {
  std::vector<std::uint8_t> Bytes;
  // Entry offset by path: the names from the root joined by "\" with a leading "\"
  // ("\GAMES\DOOM"), as given (code page 1251). The first entry wins for equal paths.
  std::map<std::string, std::uint32_t> Entries;
};
AvtLayout LayOutAvt(const AvtTape& tape, TreeShape shape = TreeShape::Balanced);

// The parts one after the other. (Joining a literal and a temporary text with "+" draws false
// -Wrestrict alarms from GCC 12 in optimised builds.)
std::string Join(std::initializer_list<std::string_view> parts);

// ---- Record-level writing, for images no tree description gives --------------------------

// Field positions, from the format: entries.
constexpr std::uint32_t kEntrySize = 40;
constexpr std::uint32_t kEntryLeft = 0x00;
constexpr std::uint32_t kEntryRight = 0x04;
constexpr std::uint32_t kEntrySizeOrChild = 0x08;
constexpr std::uint32_t kEntryTime = 0x0C;
constexpr std::uint32_t kEntryFlags = 0x15;
constexpr std::uint32_t kEntryTextArea = 0x18;
// Header.
constexpr std::uint32_t kHeaderRootOffset = 0x14;
constexpr std::uint32_t kHeaderTapeOffset = 0x20;

void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t at, std::uint32_t value);
std::uint32_t GetU32(const std::vector<std::uint8_t>& bytes, std::uint32_t at);

// Appends records to an image that starts with the header and the tape record of `tape`
// (its Root is ignored). Offsets returned are where the records begin.
class AvtWriter {
 public:
  explicit AvtWriter(const AvtTape& tape = {});

  // A text chain of 36-byte pieces; 0 for an empty text.
  std::uint32_t AddText(const std::string& text);
  // One entry with its texts (written before it). Links and child start at 0.
  std::uint32_t AddEntry(const std::string& name, bool isDir, std::uint32_t sizeOrChild,
                         std::uint32_t time = 0, const std::string& description = {}, int textKind = -1);
  void SetLinks(std::uint32_t entry, std::uint32_t left, std::uint32_t right);
  void SetChild(std::uint32_t entry, std::uint32_t child);
  void SetRoot(std::uint32_t entry);

  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A catalogue whose root is `levels` levels of two folders, L and R, both over one tree, down
// to the file LEAF: 2^levels paths through few entries, as a damaged file may hold them.
std::vector<std::uint8_t> SharedTreesCatalogue(int levels);

// The smallest text kind that holds the name and the description.
int SmallestTextKind(const std::string& name, const std::string& description);

}  // namespace fixture
