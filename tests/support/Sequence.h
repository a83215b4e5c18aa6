// A small deterministic sequence of numbers, so that a generated catalogue is the same on every
// run: the example catalogues, the benchmarks' shelves.
#pragma once

#include <cstdint>

namespace fixture {

class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : state_(seed) {}
  // The next number below `below` (not 0).
  std::uint32_t Next(std::uint32_t below) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) % below;
  }

 private:
  std::uint32_t state_;
};

}  // namespace fixture
