/*
 * Builds the double-six set and computes a tile's index from its halves; both must keep the same
 * order.
 */
#include "engine/rules/domino.h"

#include <algorithm>

namespace quarzel::rules {

DominoSet MakeDominoSet() {
  DominoSet set;
  int id = 0;
  for (int high = 0; high <= kMaxDots; ++high) {
    for (int low = 0; low <= high; ++low) {
      Domino& tile = set[static_cast<std::size_t>(id)];
      tile.name = std::to_string(high) + "-" + std::to_string(low);
      tile.rightDots = high;
      tile.leftDots = low;
      tile.id = id;
      ++id;
    }
  }
  return set;
}

int DominoIdOf(int dotsA, int dotsB) {
  if (dotsA < 0 || dotsB < 0 || dotsA > kMaxDots || dotsB > kMaxDots) {
    return kNoDominoId;
  }
  const int high = std::max(dotsA, dotsB);
  const int low = std::min(dotsA, dotsB);
  // Rows 0 to high - 1 hold 1 + 2 + ... + high tiles. For 3 and 5: 5 * 6 / 2 + 3 = 18.
  return high * (high + 1) / 2 + low;
}

Domino MakeAbsentDomino() {
  return Domino{};
}

}  // namespace quarzel::rules
