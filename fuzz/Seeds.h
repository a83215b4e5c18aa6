// The seed inputs of the fuzz targets, built by code from the test fixture builders: sound
// catalogues of a few shapes, some damaged ones, and for the plugin scripts of a user's steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct SeedSet {
  std::string Target;  // the fuzz target's name (and its corpus folder's)
  std::vector<std::vector<std::uint8_t>> Seeds;
};

std::vector<SeedSet> AllSeeds();

}  // namespace fuzz
