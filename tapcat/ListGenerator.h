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

// Refuses a run whose list file is the catalogue, the title or the configuration file
// (opened as iniOpenName) under any of its names, as writing the list would destroy it: throws
// RunFailure with kExitOutFileRefused. Nothing has been touched at that point.
void RefuseListOverInput(const Settings& settings, const std::string& iniOpenName);

// Runs the list generation on the catalogue: the list file, the summary table, the statistics
// section, the closing line and the work time (taken once the catalogue is released). Throws
// RunFailure when the list file or the title file fails.
void GenerateList(const Settings& settings, avt::AvtImage catalogue);

}  // namespace tapcat
