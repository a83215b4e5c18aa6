// An AVT catalogue as a tape. (The reader of AVT files as an object of its own comes with
// the shared readers; until then AVT catalogues are refused.)
#include "tapeshelf/engine/Catalogue.h"

namespace tapeshelf {

std::optional<Tape> LoadAvt(std::vector<std::uint8_t>, const std::string&, std::string& fault) {
  fault = "AVT catalogues cannot be read yet";
  return std::nullopt;
}

}  // namespace tapeshelf
