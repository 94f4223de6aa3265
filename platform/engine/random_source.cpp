/*
 * Draws integers, floats and doubles from one 256-bit state that Seed fills and Next advances. The
 * Range overloads and Value share that sequence, so a seeded run repeats only if the calls come in
 * the same order.
 */
#include "platform/engine/random_source.h"

#include <random>

namespace quarzel {
namespace {

// Advances x in place, so the four calls in Seed yield four different words and the state is not
// all zero, a state Next could never leave.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

RandomSource::RandomSource() {
  std::random_device device;
  const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  Seed(seed);
}

void RandomSource::Seed(std::uint64_t seed) {
  for (auto& s : state)
    s = SplitMix(seed);
}

std::uint64_t RandomSource::Next() {
  // xoshiro256**
  const std::uint64_t result = Rotl(state[1] * 5, 7) * 9;
  const std::uint64_t t = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= t;
  state[3] = Rotl(state[3], 45);
  return result;
}

int RandomSource::Range(int minInclusive, int maxExclusive) {
  // An empty range returns without drawing, so the sequence does not move.
  if (maxExclusive <= minInclusive)
    return minInclusive;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) -
                                               static_cast<std::int64_t>(minInclusive));
  // Rejection sampling removes the modulo bias.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  // limit is a multiple of span, which makes each remainder equally likely. For a span of 6 the
  // top four 64-bit values are drawn again.
  std::uint64_t r = Next();
  while (r >= limit)
    r = Next();
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                          static_cast<std::int64_t>(r % span));
}

float RandomSource::Range(float minInclusive, float maxInclusive) {
  // Dividing 53 bits by their largest value makes 1 reachable, while Value divides by 2^53 and
  // stays below 1.
  const double unit = static_cast<double>(Next() >> 11) * (1.0 / 9007199254740991.0);
  return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * unit);
}

double RandomSource::Value() {
  return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

}  // namespace quarzel
