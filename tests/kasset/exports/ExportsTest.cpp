// The plugin library as the host's loader sees it: exactly the entry points of the export
// list under their plain names, only system libraries needed, and the version record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tests/kasset/exports/ModuleFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The included text becomes the initialiser of this array, so it has to be made of string
// literals.
const char kExportList[] =
#include "ExportList.inc"
    ;

// Takes its argument by value, so the caller's list keeps its order. Duplicates stay, and a name
// listed twice on one side only makes the comparison fail.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string Upper(std::string text) {
  // toupper is defined only for EOF and values of unsigned char, hence the inner cast for bytes
  // that may be negative as char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::uint8_t> PluginImage() { return modulefile::ReadFile(KASSET_PLUGIN_FILE); }

// The cases cover plain names, stdcall decoration with CR LF line ends, an alias with and without
// spaces around "=", an ordinal, comments, and a name outside any EXPORTS section, which must give
// nothing.
TEST(ExportList, NamesAsTheExportTableCarriesThem) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"LIBRARY KASSET.DLL\nEXPORTS\n  SetStartupInfo\n  GetPluginInfo\n", {"SetStartupInfo", "GetPluginInfo"}},
      {"EXPORTS\r\nSetStartupInfo@4\r\nConfigure=Configure@4\r\n", {"SetStartupInfo", "Configure"}},
      {"EXPORTS ClosePlugin @3 ; by ordinal too\n; OpenPlugin\nProcessKey = ProcessKey@12\n",
       {"ClosePlugin", "ProcessKey"}},
      {"LIBRARY X\nSetStartupInfo\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(modulefile::ReadDefExports(c.text), c.names) << c.text;
}

TEST(PluginLibrary, ExportsExactlyTheListedEntryPointsUnderPlainNames) {
  std::vector<std::string> listed = Sorted(modulefile::ReadDefExports(kExportList));
  // Without this check an empty list would agree with a library that exports nothing, and the test
  // would pass without testing anything.
  ASSERT_FALSE(listed.empty());
  std::vector<std::uint8_t> image = PluginImage();
  switch (modulefile::DetectFormat(image)) {
    case modulefile::Format::Pe: {
      modulefile::PeExports exports = modulefile::ReadPeExports(image);
      EXPECT_EQ(Sorted(exports.Names), listed);
      // FunctionCount counts the slots of the address table. A function exported by ordinal alone
      // takes a slot but adds no name, so five slots with four names fail here.
      EXPECT_EQ(exports.FunctionCount, exports.Names.size()) << "entry points exported by number only";
      EXPECT_EQ(Upper(exports.LibraryName), "KASSET.DLL");
      for (const std::string& name : exports.Names)
        EXPECT_EQ(name.find_first_of("@_?"), std::string::npos) << "decorated export " << name;
      break;
    }
    case modulefile::Format::Elf:
      EXPECT_EQ(Sorted(modulefile::ReadElfExports(image)), listed);
      break;
    case modulefile::Format::Unknown:
      FAIL() << KASSET_PLUGIN_FILE << " is neither a PE nor an ELF file";
  }
}

// What one reader makes of an image as one text, or "refused" when it throws ModuleFileError.
template <typename Read>
std::string Outcome(Read read) {
  try {
    // Any other exception passes through and fails the test, so a reader that breaks in another
    // way is not counted as having refused the file.
    return read();
  } catch (const modulefile::ModuleFileError&) {
    return "refused";
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// Every reading of the file, each as a text, in a fixed order.
std::vector<std::string> Readings(const std::vector<std::uint8_t>& image, bool pe) {
  // The caller passes the format found in the whole file. A cut to zero bytes has no signature
  // left, yet must go through the same readers so that index i means the same reader in both
  // lists.
  if (!pe) return {Outcome([&] { return Joined(modulefile::ReadElfExports(image)); })};
  return {
      Outcome([&] {
        const modulefile::PeExports exports = modulefile::ReadPeExports(image);
        // The count is part of the text, so a reading with the right names but another table size
        // still differs.
        return exports.LibraryName + "\n" + Joined(exports.Names) + std::to_string(exports.FunctionCount);
      }),
      Outcome([&] { return Joined(modulefile::ReadPeImports(image)); }),
      Outcome([&] {
        const modulefile::PeVersion version = modulefile::ReadPeVersion(image);
        std::string text = version.Found ? "found\n" : "none\n";
        for (std::uint16_t part : version.FileVersion) text += std::to_string(part) + ".";
        for (std::uint16_t part : version.ProductVersion) text += std::to_string(part) + ".";
        text += std::to_string(version.FileType) + "\n";
        for (const auto& [key, value] : version.Strings) text += key + "=" + value + "\n";
        return text;
      }),
  };
}

// A cut file is refused, or read exactly as the whole file is: whatever a reader takes lies
// within the bytes kept, so it never makes something else of a shorter file. Cuts inside the
// first header leave nothing to read at all.
TEST(ModuleFile, RefusesCutFilesWithoutReadingPastThem) {
  const std::vector<std::uint8_t> whole = PluginImage();
  const bool pe = modulefile::DetectFormat(whole) == modulefile::Format::Pe;
  const std::vector<std::string> wholeReadings = Readings(whole, pe);
  // The whole file must be readable first; otherwise there would be no proper reading to hold the
  // cut ones against.
  for (const std::string& reading : wholeReadings) ASSERT_NE(reading, "refused");
  // With 2 bytes a PE file keeps just its MZ signature. With 63 it loses the last byte of the PE
  // header offset, which fills bytes 60 to 63. The fixed sizes need an image of at least 1024
  // bytes, as the cut is made with iterators into it.
  for (std::size_t keep : {std::size_t{0}, std::size_t{2}, std::size_t{63}, std::size_t{300},
                           std::size_t{1024}, whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    const std::vector<std::string> readings = Readings(cut, pe);
    for (std::size_t i = 0; i < readings.size(); ++i) {
      if (keep < 64) {
        // From 64 bytes up either result may be right: a cut at the end can remove bytes that one
        // reader needs and another never looks at.
        EXPECT_EQ(readings[i], "refused") << "reader " << i << ", " << keep << " bytes kept";
      } else if (readings[i] != "refused") {
        EXPECT_EQ(readings[i], wholeReadings[i]) << "reader " << i << ", " << keep << " bytes kept";
      }
    }
  }
}

#ifdef _WIN32

// The Windows deliverables run on a bare system: no compiler runtime DLL beside them.
TEST(WindowsDeliverables, ImportOnlySystemLibraries) {
  const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL", "ADVAPI32.DLL", "MSVCRT.DLL",
                                        "SHELL32.DLL", "OLEAUT32.DLL", "OLE32.DLL"};
  for (const char* file : {KASSET_PLUGIN_FILE, REELLS_PROGRAM_FILE, TAPCAT_PROGRAM_FILE}) {
    if (!*file) continue;  // that program is not part of this build
    // Names are compared in upper case because the import table keeps whatever spelling the linker
    // was given, such as "KERNEL32.dll".
    for (const std::string& library : modulefile::ReadPeImports(modulefile::ReadFile(file)))
      EXPECT_TRUE(system.count(Upper(library))) << file << " needs " << library;
  }
}

TEST(PluginLibrary, CarriesItsVersionRecord) {
  // Not const, because operator[] on the string map inserts missing keys. An absent string then
  // reads as empty and fails its comparison instead of throwing.
  modulefile::PeVersion version = modulefile::ReadPeVersion(PluginImage());
  ASSERT_TRUE(version.Found);
  const std::uint16_t expected[4] = {1, 1, 0, 0};
  EXPECT_TRUE(std::equal(expected, expected + 4, version.FileVersion));
  EXPECT_TRUE(std::equal(expected, expected + 4, version.ProductVersion));
  EXPECT_EQ(version.FileType, 2u);
  EXPECT_EQ(version.Strings["FileVersion"], "1.1.0.0");
  EXPECT_EQ(version.Strings["ProductVersion"], "1.1.0.0");
  EXPECT_EQ(version.Strings["InternalName"], "KASSET");
  EXPECT_EQ(version.Strings["ProductName"], "KASSET");
  EXPECT_EQ(version.Strings["OriginalFilename"], "KASSET.DLL");
  // The reference stays valid while the loop below may add keys, since inserting into a std::map
  // does not move its other elements.
  const std::string& description = version.Strings["FileDescription"];
  EXPECT_NE(description.find("TDR"), std::string::npos) << description;
  EXPECT_NE(description.find("FAR 1.5 and later"), std::string::npos) << description;
  for (const char* key : {"CompanyName", "LegalCopyright", "Comments"})
    EXPECT_FALSE(version.Strings[key].empty()) << key;
}

// The system's own reading of the record agrees: it is what the file's properties show.
TEST(PluginLibrary, VersionRecordReadsTheSameThroughTheSystem) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(KASSET_PLUGIN_FILE, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> record(size);
  ASSERT_TRUE(GetFileVersionInfoA(KASSET_PLUGIN_FILE, 0, size, record.data()));
  // VerQueryValueA sets this to point into record, so the buffer has to live as long as the
  // pointer is used.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each 32-bit word packs two parts, the higher one first: 1.1 is 0x00010001 and the 0.0 after it
  // is 0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  modulefile::PeVersion parsed = modulefile::ReadPeVersion(modulefile::ReadFile(KASSET_PLUGIN_FILE));
  for (const char* key : {"FileDescription", "InternalName", "OriginalFilename", "ProductName"}) {
    char* text = nullptr;
    // The system looks in one string table, named by language 0409 and code page 04E4 in
    // hexadecimal. ReadPeVersion merges the strings of every table into one map, so this compares
    // that map with a single table.
    std::string query = std::string("\\StringFileInfo\\040904E4\\") + key;
    ASSERT_TRUE(VerQueryValueA(record.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << key;
    EXPECT_EQ(std::string(text), parsed.Strings[key]) << key;
  }
}

#endif

}  // namespace
