// Writes the seed corpora of the fuzz targets, built from the test fixture builders:
//
//   fuzz_make_seeds FOLDER
//
// makes FOLDER/<target> for each target and fills it with one file per seed (replacing the
// seeds of an earlier run).
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/Seeds.h"
#include "tests/support/Files.h"

namespace {

struct SeedSet {
  const char* Target;
  std::vector<fuzz::Seed> Seeds;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
    return 1;
  }
  try {
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    int written = 0;
    const SeedSet sets[] = {{"avt_listings_fuzz", fuzz::AvtCatalogues()},
                            {"tapcat_list_fuzz", fuzz::TapcatRuns()},
                            {"tdr_image_fuzz", fuzz::TdrFiles()},
                            {"plugin_fuzz", fuzz::PluginScripts()},
                            {"shelf_engine_fuzz", fuzz::ShelfSearches()}};
    for (const SeedSet& set : sets) {
      const fs::path folder = root / set.Target;
      fs::remove_all(folder);
      fs::create_directories(folder);
      int number = 0;
      for (const fuzz::Seed& seed : set.Seeds) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%03d", number++);
        fixture::WriteBytes((folder / name).string(), seed);
        ++written;
      }
    }
    std::printf("%d seeds written to %s\n", written, root.string().c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fuzz_make_seeds: %s\n", error.what());
    return 1;
  }
}
