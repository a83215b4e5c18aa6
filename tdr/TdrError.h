// The one error of the TDR reader: a file that cannot be read or is damaged. The message names
// the file and the fault ("NAME : folder table lies outside the file").
#pragma once

#include <stdexcept>

namespace tdr {

class TdrError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tdr
