// Writing the list file and the console summary table for the configured areas, and the
// end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "avt/AvtImage.h"
#include "tapcat/Config.h"
#include "tapcat/ListLayout.h"

namespace tapcat {

// The items of one area in the console programs' listing order (text/ListingOrder.h): folders
// before files, then by the upper-case name; among equal items a later one comes first.
// Returns the item indices in list order.
std::vector<std::size_t> SortedOrder(const std::vector<ListItem>& items);

// Runs the list generation on the catalogue: the list file, the summary table, the statistics
// section, the closing line and the work time (taken once the catalogue is released). Throws
// RunFailure when the list file or the title file fails.
void GenerateList(const Settings& settings, avt::AvtImage catalogue);

}  // namespace tapcat
