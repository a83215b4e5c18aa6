// The seed inputs of the fuzz targets, built by code from the test fixture builders: sound
// catalogues of a few shapes, some damaged ones, and for the list generator, the plugin and the
// shelf tool the runs, scripts and searches of a user's steps.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz {

using Seed = std::vector<std::uint8_t>;

std::vector<Seed> AvtCatalogues();  // avt_listings_fuzz: AVT files
std::vector<Seed> TapcatRuns();     // tapcat_list_fuzz: configuration, catalogue and title
std::vector<Seed> TdrFiles();       // tdr_image_fuzz: TDR files
std::vector<Seed> PluginScripts();  // plugin_fuzz: a TDR file and a sequence of calls
std::vector<Seed> ShelfSearches();  // shelf_engine_fuzz: a search and an AVT or TDR file

}  // namespace fuzz
