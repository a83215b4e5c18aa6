#include "fuzz/Seeds.h"

#include <string>

#include "fuzz/FuzzInput.h"

namespace fuzz {

// The searches of a user's steps on the first sound AVT and TDR catalogues: names, paths,
// descriptions, kinds, sizes and dates, in each output format.
std::vector<Seed> ShelfSearches() {
  const std::vector<Seed> avt = AvtCatalogues(), tdr = TdrFiles();
  struct Search {
    std::uint8_t Flags;
    std::string Pattern, Description, Larger, Smaller, Newer, Older;
  };
  const std::vector<Search> searches = {
      {0x00, "*.TXT", "", "", "", "", ""},
      {0x01 | 0x08, "games/d[o-z]*", "", "", "", "", ""},
      {0x02 | 0x10 | 0x40, "", "game", "1K", "20M", "", ""},
      {0x04 | 0x20, "*", "", "", "", "2026-01-01", "2027-01-01T00:00:00"},
      {0x00 | 0x40, "[!a-m]?*", "\xd0\xb8", "", "", "", ""},
  };
  std::vector<Seed> seeds;
  for (const Seed& catalogue : {avt.front(), tdr.front()}) {
    for (const Search& search : searches) {
      InputWriter input;
      input.Byte(search.Flags).Text(search.Pattern).Text(search.Description).Text(search.Larger);
      input.Text(search.Smaller).Text(search.Newer).Text(search.Older).Raw(catalogue);
      seeds.push_back(input.Bytes());
    }
  }
  return seeds;
}

}  // namespace fuzz
