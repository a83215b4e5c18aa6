// The TDR reader on any bytes: a file it refuses must be refused with its error; a file it
// loads must let every folder be entered (its file range and subfolders found as the tape
// panel finds them), listed (every entry decoded, named, dated, described) and probed (reads
// at and past the ends of the tables), with no read outside the image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tdr/TdrImage.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "TDR image fault: %s\n", what);
  std::abort();
}

void ProbeEntry(const tdr::TdrImage& image, const tdr::TdrEntry& entry) {
  const std::string name = tdr::EntryName(entry);
  const std::string matched = tdr::FolderMatchName(entry);
  if (name.size() > 12 || matched.size() > 12) Fault("a name longer than 8.3");
  if (const auto description = image.Description(entry)) {
    if (entry.DescriptionOffset == 0) Fault("a description for an entry without one");
    if (description->size() > image.ImageSize()) Fault("a description larger than the image");
  }
}

template <class Read>
void ExpectOutOfRange(Read read) {
  try {
    read();
  } catch (const std::out_of_range&) {
    return;
  }
  Fault("a read past a table's end was not refused");
}

void Explore(const tdr::TdrImage& image) {
  const std::uint32_t folders = image.FolderCount();
  const std::uint32_t files = image.FileEntryCount();
  if (folders == 0) Fault("a loaded image without a root record");
  if (image.DirDepth(0) != 0) Fault("a root record of depth other than 0");
  (void)image.Figures();

  // Entering each folder: its files follow those of every record before it.
  std::uint64_t firstFile = 0;
  for (std::uint32_t k = 0; k < folders; ++k) {
    const tdr::TdrDirRecord record = image.DirRecord(k);
    if (record.Depth != image.DirDepth(k) || record.FileCount != image.DirFileCount(k))
      Fault("a folder record read two ways gives two values");
    ProbeEntry(image, record.Entry);

    // Listing it: the subfolders are the records right behind it one level deeper.
    const int childDepth = record.Depth + 1;
    for (std::uint32_t child = k + 1; child < folders; ++child) {
      const int depth = image.DirDepth(child);
      if (depth < childDepth) break;
      if (depth == childDepth) ProbeEntry(image, image.DirRecord(child).Entry);
    }
    if (firstFile + record.FileCount > files) Fault("a folder's files lie past the file table");
    for (std::uint64_t i = firstFile; i < firstFile + record.FileCount; ++i)
      ProbeEntry(image, image.FileEntry(static_cast<std::uint32_t>(i)));
    firstFile += record.FileCount;
  }
  if (firstFile != files) Fault("the folders' files do not make up the file table");

  ExpectOutOfRange([&] { image.DirRecord(folders); });
  ExpectOutOfRange([&] { image.DirDepth(folders); });
  ExpectOutOfRange([&] { image.DirFileCount(folders); });
  ExpectOutOfRange([&] { image.FileEntry(files); });

  // An entry not read from the image may name a block anywhere.
  tdr::TdrEntry stray;
  for (const std::uint32_t offset : {1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    stray.DescriptionOffset = offset;
    ProbeEntry(image, stray);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tdr::IsTdrFile("FUZZ.TDR", data, size);
  std::vector<std::uint8_t> bytes(data, data + size);
  try {
    const tdr::TdrImage image = tdr::TdrImage::FromBytes(std::move(bytes), "FUZZ.TDR");
    if (image.ImageSize() > size) Fault("an image larger than its file");
    Explore(image);
  } catch (const std::out_of_range& error) {
    std::fprintf(stderr, "%s\n", error.what());
    Fault("a read inside the tables was refused");
  } catch (const std::runtime_error&) {
    // A damaged file, refused as such.
  }
  return 0;
}
