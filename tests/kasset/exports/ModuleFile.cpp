/*
 * Parses PE and ELF images held in memory, and the text of module-definition files, into plain
 * lists and records. Each PE function sets up a bounds-checked Reader, gets the sections and data
 * directories from ReadPeLayout and uses RvaToOffset to turn addresses into file offsets. The
 * version reader goes on down the resource tree to a data entry and then through nested nodes. The
 * ELF function works from the section table, which already gives file offsets. Nothing is kept
 * between calls, and a failed check ends the call with a ModuleFileError.
 */
#include "tests/kasset/exports/ModuleFile.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace modulefile {

namespace {

using Image = std::vector<std::uint8_t>;

// Little-endian reads that refuse any byte outside the image.
class Reader {
 public:
  explicit Reader(const Image& image) : image_(image) {}

  // The size is compared with what remains after the offset, because offset + size could wrap
  // around for values taken from a damaged file. With 100 bytes, offset 98 and size 4 fail as 4 >
  // 2, while offset 100 with size 0 passes.
  void Need(std::uint64_t offset, std::uint64_t size, const char* what) const {
    if (offset > image_.size() || size > image_.size() - offset)
      throw ModuleFileError(std::string(what) + " lies outside the file");
  }
  std::uint16_t U16(std::uint64_t offset, const char* what) const {
    Need(offset, 2, what);
    return static_cast<std::uint16_t>(image_[offset] | image_[offset + 1] << 8);
  }
  std::uint32_t U32(std::uint64_t offset, const char* what) const {
    Need(offset, 4, what);
    // Each byte is widened before its shift; as an int, a byte of 0x80 or more shifted by 24 would
    // reach the sign bit.
    return static_cast<std::uint32_t>(image_[offset]) | static_cast<std::uint32_t>(image_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image_[offset + 2]) << 16 |
           static_cast<std::uint32_t>(image_[offset + 3]) << 24;
  }
  std::uint64_t U64(std::uint64_t offset, const char* what) const {
    return U32(offset, what) | static_cast<std::uint64_t>(U32(offset + 4, what)) << 32;
  }
  // A zero-terminated text; the terminator must lie inside the image too.
  std::string Text(std::uint64_t offset, const char* what) const {
    Need(offset, 1, what);
    std::string text;
    for (std::uint64_t at = offset;; ++at) {
      if (at >= image_.size()) throw ModuleFileError(std::string(what) + " has no end inside the file");
      if (image_[at] == 0) return text;
      text.push_back(static_cast<char>(image_[at]));
    }
  }
  std::size_t Size() const { return image_.size(); }

 private:
  // Only a reference, so the image must outlive the Reader. Each public function keeps its Reader
  // local and the caller owns the bytes.
  const Image& image_;
};

// ---- PE ----

struct PeSection {
  std::uint32_t VirtualAddress, VirtualSize, RawOffset, RawSize;
};

struct PeLayout {
  std::vector<PeSection> Sections;
  // These start at zero, so a directory the file does not declare looks the same as one declared
  // with address 0, and the readers treat both as absent.
  std::uint32_t DirectoryRva[3] = {}, DirectorySize[3] = {};  // export, import, resource
};

// The values are the positions of these entries in the PE data directory, which is why
// ReadPeLayout needs just the first three.
constexpr std::uint32_t kExportDirectory = 0, kImportDirectory = 1, kResourceDirectory = 2;

// Follows the headers in file order: the DOS header points to the PE signature, then come the COFF
// header, the optional header with the directories, and the section table.
PeLayout ReadPeLayout(const Reader& in) {
  if (in.U16(0, "DOS header") != 0x5A4D) throw ModuleFileError("no MZ signature");
  std::uint32_t pe = in.U32(0x3C, "PE header offset");
  if (in.U32(pe, "PE signature") != 0x00004550) throw ModuleFileError("no PE signature");
  // The 64-bit constant keeps the sum from wrapping when the header offset is near the 32-bit
  // limit.
  std::uint64_t coff = pe + 4ull;
  std::uint16_t sectionCount = in.U16(coff + 2, "COFF header");
  std::uint16_t optionalSize = in.U16(coff + 16, "COFF header");
  std::uint64_t optional = coff + 20;
  std::uint16_t magic = in.U16(optional, "optional header");
  std::uint64_t directories;
  std::uint32_t directoryCount;
  // 0x10B is the 32-bit form and 0x20B the 64-bit one. Wider fields in the latter move the
  // directories from offset 96 to 112, with their count in the four bytes before them.
  if (magic == 0x10B) {
    directoryCount = in.U32(optional + 92, "optional header");
    directories = optional + 96;
  } else if (magic == 0x20B) {
    directoryCount = in.U32(optional + 108, "optional header");
    directories = optional + 112;
  } else {
    throw ModuleFileError("unknown optional header kind");
  }
  PeLayout layout;
  for (std::uint32_t d = 0; d < 3 && d < directoryCount; ++d) {
    // Checked against the declared header size as well as the file, or section table bytes could
    // be taken for a directory. In a 32-bit header the third entry ends at 96 + 24 = 120.
    if (directories + 8ull * d + 8 > optional + optionalSize)
      throw ModuleFileError("data directory lies outside the optional header");
    layout.DirectoryRva[d] = in.U32(directories + 8ull * d, "data directory");
    layout.DirectorySize[d] = in.U32(directories + 8ull * d + 4, "data directory");
  }
  // The section table follows the optional header at its declared size, not at a fixed distance.
  std::uint64_t table = optional + optionalSize;
  in.Need(table, 40ull * sectionCount, "section table");
  for (std::uint16_t s = 0; s < sectionCount; ++s) {
    std::uint64_t at = table + 40ull * s;
    // The file stores each size before its address or offset, while PeSection has them the other
    // way round, so the order of these reads matters.
    layout.Sections.push_back({in.U32(at + 12, "section"), in.U32(at + 8, "section"),
                               in.U32(at + 20, "section"), in.U32(at + 16, "section")});
  }
  return layout;
}

// The file offset of a relative virtual address; the address must lie in a section's file data.
std::uint64_t RvaToOffset(const PeLayout& layout, std::uint32_t rva, const char* what) {
  // The test uses RawSize because addresses past it have no bytes in the file. With VirtualAddress
  // 0x1000, RawOffset 0x400 and RawSize 0x200, address 0x1010 gives 0x410 and 0x1200 is refused.
  // The result may still lie beyond a cut file, so callers read through Reader.
  for (const PeSection& s : layout.Sections) {
    if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.RawSize)
      return static_cast<std::uint64_t>(s.RawOffset) + (rva - s.VirtualAddress);
  }
  throw ModuleFileError(std::string(what) + " lies in no section of the file");
}

// One node of the version record: length, value length, type, key, value and children, each
// kept within the node's own length.
struct VersionNode {
  std::uint64_t Begin, End;
  std::uint16_t ValueLength, Type;
  std::string Key;
  std::uint64_t Value, Children;
};

// Rounds up to a multiple of 4 counted from base, the start of the version record, which need not
// be aligned in the file. With base 0x402, position 0x409 is 7 bytes in and becomes 0x40A, 8 bytes
// in.
std::uint64_t Align4(std::uint64_t at, std::uint64_t base) { return base + ((at - base + 3) & ~3ull); }

VersionNode ReadVersionNode(const Reader& in, std::uint64_t at, std::uint64_t limit, std::uint64_t base) {
  VersionNode node{};
  node.Begin = at;
  std::uint16_t length = in.U16(at, "version record");
  node.End = at + length;
  // The minimum of 6 covers the three header fields and makes ForEachChild move forward with each
  // node; a length of 0 would keep it on the same node for ever.
  if (length < 6 || node.End > limit) throw ModuleFileError("version record node overruns its parent");
  node.ValueLength = in.U16(at + 2, "version record");
  node.Type = in.U16(at + 4, "version record");
  std::uint64_t key = at + 6;
  for (;; key += 2) {
    if (key + 2 > node.End) throw ModuleFileError("version record key has no end");
    std::uint16_t c = in.U16(key, "version record");
    if (c == 0) break;
    // Keys and texts are UTF-16 in the file. Units outside ASCII become "?", so such characters
    // cannot be told apart in the result.
    node.Key.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  node.Value = Align4(key + 2, base);
  // For text nodes (type 1) the value length counts 16-bit characters, otherwise bytes: a length
  // of 8 means 16 bytes of text.
  std::uint64_t valueBytes = node.Type == 1 ? 2ull * node.ValueLength : node.ValueLength;
  if (node.Value > node.End || valueBytes > node.End - node.Value)
    node.Value = node.End, valueBytes = 0;  // an empty value may stand at the very end
  node.Children = Align4(node.Value + valueBytes, base);
  return node;
}

template <class Visit>
void ForEachChild(const Reader& in, const VersionNode& parent, std::uint64_t base, Visit visit) {
  // Fewer than 6 bytes cannot hold a node header, so a short rest is taken as padding and ends the
  // walk.
  for (std::uint64_t at = parent.Children; at + 6 <= parent.End;) {
    VersionNode child = ReadVersionNode(in, at, parent.End, base);
    visit(child);
    // A node's length leaves out the padding after it, so the next sibling starts at the following
    // 4-byte boundary.
    at = Align4(child.End, base);
  }
}

// Stops at the first zero character or at the end of the node; the declared value length is not
// consulted.
std::string VersionText(const Reader& in, const VersionNode& node) {
  std::string text;
  for (std::uint64_t at = node.Value; at + 2 <= node.End; at += 2) {
    std::uint16_t c = in.U16(at, "version text");
    if (c == 0) break;
    text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return text;
}

// The resource directory entry with the given id, or 0 when none; returns the entry's offset field.
std::uint32_t FindResourceEntry(const Reader& in, std::uint64_t directory, std::uint32_t id, bool anyId) {
  std::uint32_t named = in.U16(directory + 12, "resource directory");
  std::uint32_t ids = in.U16(directory + 14, "resource directory");
  // Named entries come before those with ids and have the same size, so one loop covers both.
  for (std::uint32_t e = 0; e < named + ids; ++e) {
    std::uint64_t entry = directory + 16 + 8ull * e;
    std::uint32_t name = in.U32(entry, "resource entry");
    std::uint32_t target = in.U32(entry + 4, "resource entry");
    bool isId = (name & 0x80000000u) == 0;
    // With anyId the first entry that leads anywhere is taken, named or not. The target is
    // returned with its top bit, which tells the caller whether it is a subdirectory or a data
    // entry.
    if ((anyId || (isId && name == id)) && target != 0) return target;
  }
  return 0;
}

}  // namespace

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  // The pointer closes the file on each way out, including the throws below; its deleter is not
  // called when fopen returned null.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) throw ModuleFileError("cannot open " + path);
  Image image;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
    image.insert(image.end(), buffer, buffer + n);
  // fread returns 0 both at the end of the file and on an error, so only this check keeps a partly
  // read file from passing as a whole one.
  if (std::ferror(file.get())) throw ModuleFileError("cannot read " + path);
  return image;
}

// Looks at the signature alone, with the size tested before any byte is read. An image too short
// for either signature is Unknown, not an error.
Format DetectFormat(const Image& image) {
  if (image.size() >= 2 && image[0] == 'M' && image[1] == 'Z') return Format::Pe;
  if (image.size() >= 4 && image[0] == 0x7F && image[1] == 'E' && image[2] == 'L' && image[3] == 'F')
    return Format::Elf;
  return Format::Unknown;
}

PeExports ReadPeExports(const Image& image) {
  Reader in(image);
  PeLayout layout = ReadPeLayout(in);
  PeExports exports;
  // A file without exports is valid and gives an empty result with a count of 0.
  if (layout.DirectoryRva[kExportDirectory] == 0) return exports;
  std::uint64_t directory = RvaToOffset(layout, layout.DirectoryRva[kExportDirectory], "export directory");
  in.Need(directory, 40, "export directory");
  exports.LibraryName = in.Text(RvaToOffset(layout, in.U32(directory + 12, "export directory"), "library name"),
                                "library name");
  exports.FunctionCount = in.U32(directory + 20, "export directory");
  std::uint32_t nameCount = in.U32(directory + 24, "export directory");
  if (nameCount > exports.FunctionCount) throw ModuleFileError("more export names than exports");
  // Without names the address of the name table may be 0, which RvaToOffset would refuse, so the
  // return must come first.
  if (nameCount == 0) return exports;
  std::uint64_t names = RvaToOffset(layout, in.U32(directory + 32, "export directory"), "export name table");
  in.Need(names, 4ull * nameCount, "export name table");
  for (std::uint32_t n = 0; n < nameCount; ++n)
    exports.Names.push_back(in.Text(RvaToOffset(layout, in.U32(names + 4ull * n, "export name table"),
                                                "export name"),
                                    "export name"));
  return exports;
}

std::vector<std::string> ReadPeImports(const Image& image) {
  Reader in(image);
  PeLayout layout = ReadPeLayout(in);
  std::vector<std::string> libraries;
  if (layout.DirectoryRva[kImportDirectory] == 0) return libraries;
  std::uint64_t descriptor = RvaToOffset(layout, layout.DirectoryRva[kImportDirectory], "import directory");
  for (;; descriptor += 20) {
    in.Need(descriptor, 20, "import descriptor");
    std::uint32_t name = in.U32(descriptor + 12, "import descriptor");
    // The table has no count: it ends with a zeroed descriptor, recognised here by its name and
    // its first field both being 0.
    if (name == 0 && in.U32(descriptor, "import descriptor") == 0) return libraries;
    libraries.push_back(in.Text(RvaToOffset(layout, name, "imported library name"), "imported library name"));
    // A descriptor takes 20 bytes, so a file of 2000 bytes cannot hold more than 100; a longer
    // list means the end mark is missing.
    if (libraries.size() > in.Size() / 20) throw ModuleFileError("import directory has no end");
  }
}

PeVersion ReadPeVersion(const Image& image) {
  Reader in(image);
  PeLayout layout = ReadPeLayout(in);
  PeVersion version;
  if (layout.DirectoryRva[kResourceDirectory] == 0) return version;
  std::uint64_t root = RvaToOffset(layout, layout.DirectoryRva[kResourceDirectory], "resource directory");
  // Three levels: type (16 = version), name, language; the leaf is a data entry.
  std::uint32_t target = FindResourceEntry(in, root, 16, false);
  for (int level = 0; level < 2 && target != 0; ++level) {
    // The top bit marks a subdirectory. Both the name and the language level must be reached
    // through one, while the target found last must have the bit clear.
    if ((target & 0x80000000u) == 0) throw ModuleFileError("resource tree ends early");
    // Offsets inside the tree count from the resource root, not from the file start or the current
    // directory. The first entry with a target is taken at these levels, so further names or
    // languages are not looked at.
    target = FindResourceEntry(in, root + (target & 0x7FFFFFFFu), 0, true);
  }
  if (target == 0) return version;
  if (target & 0x80000000u) throw ModuleFileError("resource tree too deep");
  std::uint64_t leaf = root + target;
  std::uint32_t dataRva = in.U32(leaf, "resource data entry");
  std::uint32_t dataSize = in.U32(leaf + 4, "resource data entry");
  // Unlike the tree offsets before it, the address in the data entry is relative to the loaded
  // image and has to go through the sections.
  std::uint64_t data = RvaToOffset(layout, dataRva, "version record");
  in.Need(data, dataSize, "version record");

  // The start of the record is also passed as the base for alignment, and the same base must be
  // used for each node below it.
  VersionNode top = ReadVersionNode(in, data, data + dataSize, data);
  if (top.Key != "VS_VERSION_INFO") throw ModuleFileError("version record has the wrong key");
  // 52 bytes is the size of the fixed information and 0xFEEF04BD its signature. The offsets 8, 16
  // and 36 read below all lie within it.
  if (top.ValueLength < 52 || in.U32(top.Value, "fixed file information") != 0xFEEF04BDu)
    throw ModuleFileError("version record lacks its fixed file information");
  // Splits two 32-bit words into four parts, higher half first: 0x00010001 and 0x00000000 give 1,
  // 1, 0, 0.
  auto split = [&](std::uint64_t at, std::uint16_t (&parts)[4]) {
    std::uint32_t high = in.U32(at, "fixed file information"), low = in.U32(at + 4, "fixed file information");
    parts[0] = static_cast<std::uint16_t>(high >> 16);
    parts[1] = static_cast<std::uint16_t>(high);
    parts[2] = static_cast<std::uint16_t>(low >> 16);
    parts[3] = static_cast<std::uint16_t>(low);
  };
  split(top.Value + 8, version.FileVersion);
  split(top.Value + 16, version.ProductVersion);
  version.FileType = in.U32(top.Value + 36, "fixed file information");
  version.Found = true;
  // The strings sit three levels down: StringFileInfo, a table for each language, then the
  // entries. Other children of the top node are skipped.
  ForEachChild(in, top, data, [&](const VersionNode& info) {
    if (info.Key != "StringFileInfo") return;
    ForEachChild(in, info, data, [&](const VersionNode& table) {
      ForEachChild(in, table, data, [&](const VersionNode& entry) {
        // Where two language tables hold the same key, the one read later replaces the earlier.
        version.Strings[entry.Key] = VersionText(in, entry);
      });
    });
  });
  return version;
}

std::vector<std::string> ReadElfExports(const Image& image) {
  Reader in(image);
  if (DetectFormat(image) != Format::Elf) throw ModuleFileError("no ELF signature");
  // The signature check proves only 4 bytes, while the class and byte order are read directly from
  // bytes 4 and 5.
  in.Need(0, 16, "ELF identification");
  bool wide = image[4] == 2;
  if (image[4] != 1 && image[4] != 2) throw ModuleFileError("unknown ELF class");
  if (image[5] != 1) throw ModuleFileError("not a little-endian ELF file");
  // Reads a field as wide as the file's class, 8 bytes or 4, and returns 64 bits in both cases so
  // that the code below is shared.
  auto word = [&](std::uint64_t at, const char* what) { return wide ? in.U64(at, what) : in.U32(at, what); };

  std::uint64_t sectionTable = word(wide ? 0x28 : 0x20, "ELF header");
  std::uint16_t entrySize = in.U16(wide ? 0x3A : 0x2E, "ELF header");
  std::uint16_t count = in.U16(wide ? 0x3C : 0x30, "ELF header");
  // The declared entry size is used as the stride and may be larger than the standard 64 or 40
  // bytes, but a smaller one could not hold the fields read by section().
  if (entrySize < (wide ? 64 : 40)) throw ModuleFileError("ELF section entries too small");
  in.Need(sectionTable, static_cast<std::uint64_t>(entrySize) * count, "ELF section table");

  struct Section { std::uint32_t Type, Link; std::uint64_t Offset, Size, EntrySize; };
  auto section = [&](std::uint32_t index) {
    std::uint64_t at = sectionTable + static_cast<std::uint64_t>(entrySize) * index;
    Section s{in.U32(at + 4, "ELF section"), in.U32(at + (wide ? 40 : 24), "ELF section"),
              word(at + (wide ? 24 : 16), "ELF section"), word(at + (wide ? 32 : 20), "ELF section"),
              word(at + (wide ? 56 : 36), "ELF section")};
    in.Need(s.Type == 8 ? 0 : s.Offset, s.Type == 8 ? 0 : s.Size, "ELF section data");  // 8: no file data
    return s;
  };

  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < count; ++i) {
    Section symbols = section(i);
    if (symbols.Type != 11) continue;  // the dynamic symbol table
    // The link is an index into the section table and comes from the file, so it is checked before
    // section() uses it.
    if (symbols.Link >= count) throw ModuleFileError("dynamic symbols name no string table");
    Section strings = section(symbols.Link);
    std::uint64_t size = wide ? 24 : 16;
    // The lower bound keeps the fields read below inside one entry and rules out a stride of 0,
    // with which the loop would never end.
    if (symbols.EntrySize < size) throw ModuleFileError("dynamic symbol entries too small");
    for (std::uint64_t at = symbols.Offset; at + symbols.EntrySize <= symbols.Offset + symbols.Size;
         at += symbols.EntrySize) {
      std::uint32_t name = in.U32(at, "dynamic symbol");
      // The 64-bit layout has the info byte right after the name, at 4; the 32-bit one puts value
      // and size in between, which moves it to 12.
      std::uint8_t info = image[at + (wide ? 4 : 12)];
      std::uint8_t other = image[at + (wide ? 5 : 13)];
      std::uint16_t shndx = in.U16(at + (wide ? 6 : 14), "dynamic symbol");
      // One byte holds both binding and type: 0x12 gives binding 1 and type 2, a global function.
      unsigned binding = info >> 4, type = info & 0xF, visibility = other & 3;
      // Section index 0 marks a symbol the file needs from elsewhere, so it is not an export.
      bool defined = shndx != 0;
      bool offered = binding == 1 || binding == 2;            // global, weak
      bool visible = visibility == 0 || visibility == 3;      // default, protected
      bool codeOrData = type == 1 || type == 2 || type == 6 || type == 10;  // object, func, tls, ifunc
      if (!defined || !offered || !visible || !codeOrData) continue;
      if (name >= strings.Size) throw ModuleFileError("dynamic symbol name outside its string table");
      std::string text = in.Text(strings.Offset + name, "dynamic symbol name");
      if (text == "_init" || text == "_fini") continue;  // the loader's own hooks
      names.push_back(text);
    }
  }
  return names;
}

std::vector<std::string> ReadDefExports(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream lines(text);
  bool inExports = false;
  for (std::string line; std::getline(lines, line);) {
    // Without a ";" find returns npos, and substr then keeps the whole line.
    line = line.substr(0, line.find(';'));
    std::istringstream words(line);
    std::string first;
    // Word extraction skips white space, including the CR left by CR LF line ends, so blank lines
    // and lines with only a comment stop here.
    if (!(words >> first)) continue;
    bool keyword = first == "EXPORTS" || first == "LIBRARY" || first == "NAME" || first == "IMPORTS" ||
                   first == "SECTIONS" || first == "HEAPSIZE" || first == "STACKSIZE" || first == "VERSION" ||
                   first == "DESCRIPTION";
    if (keyword) {
      // Any other section keyword ends the list of exports until the next EXPORTS. Keywords are
      // matched in upper case only.
      inExports = first == "EXPORTS";
      if (!inExports) continue;
      // Reusing first sends a name on the EXPORTS line through the same steps as a name on a line
      // of its own.
      if (!(words >> first)) continue;  // names may follow EXPORTS on its own line
    }
    if (!inExports) continue;
    // The name before "=" is the one others see. "Configure=Configure@4" gives "Configure", and in
    // "Name @1" the ordinal is a separate word that is never read.
    std::string name = first.substr(0, first.find('='));
    std::size_t at = name.find('@');
    if (at != std::string::npos) name.resize(at);
    // A word that starts with "@" or "=" leaves nothing once cut and is dropped.
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace modulefile
