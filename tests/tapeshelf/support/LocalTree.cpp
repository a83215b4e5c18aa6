/*
 * Turns a list of specs into real files and folders, one entry at a time: parent folders first,
 * then the file, its size and its times through one open descriptor.
 */
#include "tests/tapeshelf/support/LocalTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tapeshelf/engine/Match.h"

namespace fixture {

void MakeLocalTree(const std::string& root, const std::vector<LocalSpec>& entries) {
  namespace fs = std::filesystem;
  fs::create_directories(root);
  for (const LocalSpec& e : entries) {
    const std::string path = root + "/" + e.Path;
    if (!e.Path.empty() && e.Path.back() == '/') {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(e.Size)) != 0) throw std::runtime_error("cannot make " + path);
    // futimens takes the access time first and the modification time second.
    const timespec times[2] = {
        {static_cast<time_t>(tapeshelf::CivilSeconds(e.Year, e.Month, e.Day, e.Hour, e.Minute, e.Second)), 0},
        {static_cast<time_t>(tapeshelf::CivilSeconds(e.Year, e.Month, e.Day, e.Hour, e.Minute, e.Second)), 0}};
    // Comes after ftruncate, which would renew the modification time. The result is kept so that
    // the descriptor is closed before the throw.
    const bool dated = ::futimens(fd, times) == 0;
    ::close(fd);
    if (!dated) throw std::runtime_error("cannot date " + path);
  }
}

}  // namespace fixture
