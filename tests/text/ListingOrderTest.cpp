// The one listing order of the console programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/ListingOrder.h"

namespace {

struct Item {
  bool Folder;
  std::string Name;  // code page 866
  std::string Tag;   // tells equal names apart
};

// Runs the sort on the items and returns their tags in the resulting order, so that a case can be
// compared as a plain list of strings.
std::vector<std::string> Listed(std::vector<Item> items) {
  std::vector<std::pair<Item, std::size_t>> found;
  // The index in the input stands for the order of finding, so the latest found is the one with
  // the highest index.
  for (std::size_t i = 0; i < items.size(); ++i) found.emplace_back(items[i], i);
  // The first callback gives the folder flag and the name's prefix, the second the whole name for
  // names whose prefixes are equal, the third the place that settles full ties. They take the
  // element by reference because the second returns a view into its name, which a copy would leave
  // dangling.
  text::SortForListing(
      found,
      [](const std::pair<Item, std::size_t>& f) { return text::ListingKey{f.first.Folder, text::NamePrefix(f.first.Name)}; },
      [](const std::pair<Item, std::size_t>& f) { return std::string_view(f.first.Name); },
      [](const std::pair<Item, std::size_t>& f) { return f.second; });
  std::vector<std::string> tags;
  // An item without a tag is listed by its name.
  for (const auto& f : found) tags.push_back(f.first.Tag.empty() ? f.first.Name : f.first.Tag);
  return tags;
}

TEST(ListingOrder, FoldersFirstThenUpperCasedNamesThenLatestFirst) {
  const struct {
    const char* What;
    // In the readme case the folder comes first; the three files have equal names once
    // upper-cased, and their places 0, 1 and 3 are listed as 3, 1, 0.
    std::vector<Item> Items;  // in the order found
    std::vector<std::string> Want;
  } cases[] = {
      {"folders before files", {{false, "A", ""}, {true, "Z", ""}, {false, "B", ""}, {true, "M", ""}},
       {"M", "Z", "A", "B"}},
      {"case does not count, in Latin and Cyrillic",
       {{false, "b", ""}, {false, "A", ""}, {false, "\xA1", ""}, {false, "\x80", ""}, {false, "\xE0", ""}},
       {"A", "b", "\x80", "\xA1", "\xE0"}},  // a, b; Cyrillic A (0x80), b (0xA1 as 0x81), r (0xE0 as 0x90)
      {"a name before the longer names it begins", {{false, "ABC", ""}, {false, "AB", ""}, {false, "ABCD", ""}},
       {"AB", "ABC", "ABCD"}},
      {"bytes compare unsigned", {{false, "\xF1", ""}, {false, "z", ""}, {false, "~", ""}},
       {"z", "~", "\xF1"}},  // yo (0xF1) stays as it is and sorts after everything upper-cased
      {"past the first eight bytes", {{false, "SAMEPREFIXb", ""}, {false, "SAMEPREFIXA", ""}, {false, "SAMEPREFI", ""}},
       {"SAMEPREFI", "SAMEPREFIXA", "SAMEPREFIXb"}},
      {"equal keys: the latest found first",
       {{false, "readme", "first"}, {false, "README", "second"}, {true, "readme", "folder"}, {false, "ReadMe", "third"}},
       {"folder", "third", "second", "first"}},
      {"equal long keys too", {{false, "a long equal name", "1"}, {false, "A LONG EQUAL NAME", "2"}}, {"2", "1"}},
      {"empty names first", {{false, "A", ""}, {false, "", "empty"}}, {"empty", "A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Listed(c.Items), c.Want) << c.What;
}

}  // namespace
