#pragma once

#include <cstdint>

namespace quarzel {

// The engine's general random source. Its own generator and range reduction keep
// a seeded sequence identical on every platform and standard library.
class RandomSource {
 public:
  RandomSource();  // seeded from the operating system
  explicit RandomSource(std::uint64_t seed) { Seed(seed); }

  void Seed(std::uint64_t seed);
  std::uint64_t Next();
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  // Uniform in [0, 1).
  double Value();

 private:
  std::uint64_t state[4] = {};
};

}  // namespace quarzel
